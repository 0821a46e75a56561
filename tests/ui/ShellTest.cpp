// The application shell on a real database: login through client.ini, the
// "Данные" menu, one MDI window per object, re-login and close.

#include "UiFixture.h"

#include "LoginForm.h"
#include "MDI.h"
#include "MainForm.h"
#include "Obj.h"
#include "TblModel.h"
#include "WinTbl.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

namespace {

// Fixture for a shell that logs in by itself. SetUp calls MakeGrid for the CITY and CUST objects,
// adds one city and the user 'tester', and commits. It then frees the metadata and disconnects, so
// each test starts with nothing loaded. TearDown destroys the main window first, then the ini
// object, and only then runs the base teardown.
class ShellTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        MakeGrid(Obj("CITY"), {Fld("CITY", "CITY_NAME")});
        MakeGrid(Obj("CUST"), {Fld("CUST", "CUST_NAME")});
        Exec("insert into CITY (CITY_ID, CITY_NAME) values (1, 'Тверь')");
        Exec("insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (gen_id(USR_ID, 1), 'tester', 'Иван Тестов')");
        DBCommit();
        // Read before Disconnect, while the fixture's own connection still answers. The login test
        // expects the dialog's progress bar to end at this count.
        ObjCount = Scalar("select count(*) from OBJ").toInt();
        // The shell connects by itself, through client.ini.
        FreeMeta();
        Disconnect();
        // The ini names only the database. The dialog in the login test shows the password field
        // disabled, so only a login is typed.
        Ini = std::make_unique<TClientIni>(("[DataBase]\nDataBaseName=" + DbPath + "\n").toUtf8());
    }

    void TearDown() override
    {
        // The window goes before the ini object it was started with, and both go before the base
        // fixture tears the database down.
        Main.reset();
        Ini.reset();
        UiTest::TearDown();
    }

    // Shows the main window; the login dialog comes by itself. Returns
    // after the dialog has been answered by act.
    void StartWith(const std::function<void(TLoginForm*)>& act)
    {
        // Each call makes a new frame. The final test resets Main and calls this again to act as
        // the next run of the program. show() brings the login dialog, and AnswerLogin hands that
        // dialog to act.
        Main = std::make_unique<TMainForm>();
        AnswerLogin(act, [&] { Main->show(); });
    }

    // Types the login and presses OK. The login tests check that the dialog closes on success and
    // stays open on failure.
    static void Ok(TLoginForm* d, const QString& login)
    {
        d->leLogin->setText(login);
        QTest::mouseClick(d->btOk, Qt::LeftButton);
    }

    // The captions of the data menu's items, in menu order. This is what a user sees for the
    // objects of the current login.
    QStringList DataItems() const
    {
        QStringList items;
        for (QAction* a : Main->miModul->actions())
            items << a->text();
        return items;
    }

    void Choose(const QString& caption) { ChooseData(*Main, caption); }

    int ObjCount = 0;
    std::unique_ptr<TClientIni> Ini;
    std::unique_ptr<TMainForm> Main;
};

TEST_F(ShellTest, LoginShowsTheObjectsAndTheUser)
{
    // -1 stays if the dialog never finishes, so a missed signal fails both comparisons below.
    int progressMax = -1, progressValue = -1;
    StartWith([&](TLoginForm* d) {
        // The frame is up and still without its data menus while its login asks.
        EXPECT_TRUE(Main->isVisible());
        EXPECT_FALSE(Main->miModul->menuAction()->isVisible());
        EXPECT_FALSE(Main->miSetup->menuAction()->isVisible());
        EXPECT_EQ(Main->sb->text(), "");
        EXPECT_FALSE(Connected);
        EXPECT_EQ(d->windowTitle(), "Авторизация");
        EXPECT_EQ(d->leLogin->text(), "demouser");
        EXPECT_FALSE(d->lePass->isEnabled());
        EXPECT_EQ(d->lePass->echoMode(), QLineEdit::Password);
        // Fixed sizes: 284 by 161. Cancel starts 6 pixels after OK's right edge (101 + 75 + 6 =
        // 182).
        EXPECT_EQ(d->size(), QSize(284, 161));
        EXPECT_EQ(d->btOk->geometry(), QRect(101, 123, 75, 25));
        EXPECT_EQ(d->btCancel->geometry(), QRect(182, 123, 75, 25));
        // d is copied into the handler. The progress bar is read when the dialog finishes, after
        // loading has run: both its maximum and its value should equal the OBJ row count.
        QObject::connect(d, &QDialog::finished, [&, d] {
            progressMax = d->pb->maximum();
            progressValue = d->pb->value();
        });
        Ok(d, "tester");
    });
    EXPECT_TRUE(Connected);
    EXPECT_TRUE(MetaLoaded);
    EXPECT_TRUE(Main->InitedMainForm);
    EXPECT_EQ(Main->windowTitle(), "Платформа Milentra");
    EXPECT_EQ(UserName, "Иван Тестов");
    EXPECT_EQ(Main->sb->text(), "Пользователь: Иван Тестов");
    EXPECT_EQ(progressMax, ObjCount);
    EXPECT_EQ(progressValue, ObjCount);
    EXPECT_TRUE(Main->miModul->menuAction()->isVisible());
    EXPECT_TRUE(Main->miSetup->menuAction()->isVisible());
    // Catalogue objects stay out of the menu outside developer mode.
    EXPECT_EQ(DataItems(), QStringList({"Города", "Клиенты", "Сотрудники", "Заказы"}));
    EXPECT_FALSE(Main->miDevMode->isVisible());
    Main->activateWindow();
    // The shortcut goes to the window handle, so the frame must really be active first, or the key
    // click is lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    // Ctrl+Shift+D reveals the developer items without switching developer mode on.
    QTest::keyClick(Main->windowHandle(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Main->miDevMode->isVisible());
    EXPECT_TRUE(Main->miShowDebMsg->isVisible());
}

TEST_F(ShellTest, UnknownLoginKeepsTheDialogOpenAndDisconnects)
{
    StartWith([&](TLoginForm* d) {
        QString message;
        // Answers the error box of the failed login with OK and keeps its text.
        AnswerMessageBox(QMessageBox::Ok, &message);
        Ok(d, "nobody");
        EXPECT_EQ(message, "Неверный логин или пароль");
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(Connected);
        EXPECT_FALSE(MetaLoaded);
        Ok(d, "tester");  // a second try succeeds
    });
    EXPECT_TRUE(Main->InitedMainForm);
    EXPECT_TRUE(Connected);
}

TEST_F(ShellTest, CancelLeavesAnEmptyFrame)
{
    // After Cancel only the File menu is left, and "Авторизация" stays enabled for another try.
    StartWith([](TLoginForm* d) { QTest::mouseClick(d->btCancel, Qt::LeftButton); });
    EXPECT_FALSE(Connected);
    EXPECT_FALSE(Main->InitedMainForm);
    EXPECT_FALSE(Main->miModul->menuAction()->isVisible());
    EXPECT_FALSE(Main->miSetup->menuAction()->isVisible());
    EXPECT_TRUE(Main->miFile->menuAction()->isVisible());
    EXPECT_EQ(Main->miLogin->text(), "Авторизация");
    EXPECT_TRUE(Main->miLogin->isEnabled());
    EXPECT_EQ(Main->sb->text(), "");
}

TEST_F(ShellTest, OneWindowPerObjectAndAFreshOneAfterClose)
{
    StartWith([](TLoginForm* d) { Ok(d, "tester"); });
    // A known frame size, so both windows are placed inside it before their offsets are compared.
    Main->resize(900, 600);
    ProcessEvents();
    Choose("Города");
    Choose("Клиенты");
    ASSERT_EQ(MDIList->Count(), 2);
    // The second window a cascade step from the first, inside the frame.
    EXPECT_EQ((*MDIList)[1]->SubWindow()->pos() - (*MDIList)[0]->SubWindow()->pos(), QPoint(24, 24));
    auto* cities = dynamic_cast<TDataTbl*>((*MDIList)[0]);
    ASSERT_NE(cities, nullptr);
    EXPECT_EQ(cities->Form->windowTitle(), "Города");
    EXPECT_EQ(cities->WinTbl->Rows.Count(), 1);
    EXPECT_EQ(Main->MDIArea->activeSubWindow(), (*MDIList)[1]->SubWindow());

    Choose("Города");  // brought to the front, not made again
    EXPECT_EQ(MDIList->Count(), 2);
    EXPECT_EQ(Main->MDIArea->activeSubWindow(), cities->SubWindow());

    // The closed window leaves MDIList once events run. Choosing the object again makes a new
    // window, which reads the single city row afresh.
    cities->SubWindow()->close();
    ProcessEvents();
    ASSERT_EQ(MDIList->Count(), 1);
    EXPECT_EQ((*MDIList)[0]->Obj, Obj("CUST"));
    Choose("Города");
    ASSERT_EQ(MDIList->Count(), 2);
    EXPECT_EQ(dynamic_cast<TDataTbl*>((*MDIList)[1])->WinTbl->Rows.Count(), 1);
}

TEST_F(ShellTest, DeveloperModeTakesEffectAtTheNextLoginWhichClosesEveryWindow)
{
    StartWith([](TLoginForm* d) { Ok(d, "tester"); });
    Choose("Города");
    Choose("Клиенты");
    ASSERT_EQ(Main->MDIArea->subWindowList().size(), 2);
    Main->ShowDeveloperItems();
    // The mode switches at once, but the menu keeps its old items until the next login.
    Main->miDevMode->trigger();
    EXPECT_TRUE(DevMode);
    EXPECT_FALSE(DataItems().contains("Объекты"));

    int windowsWhenAsked = -1;
    AnswerLogin(
        [&](TLoginForm* d) {
            windowsWhenAsked = int(Main->MDIArea->subWindowList().size());
            EXPECT_FALSE(Connected);
            Ok(d, "tester");
        },
        [&] { Main->miLogin->trigger(); });
    EXPECT_EQ(windowsWhenAsked, 0);
    EXPECT_EQ(MDIList->Count(), 0);
    EXPECT_GT(DataItems().size(), 4);
    EXPECT_TRUE(DataItems().contains("Города"));
}

// The first start, with nothing remembered, opens a frame of three quarters
// of the screen in its middle: the configurator's six tabs fit.
TEST_F(ShellTest, TheFirstStartTakesThreeQuartersOfTheScreenCentred)
{
    StartWith([](TLoginForm* d) { Ok(d, "tester"); });
    const QRect work = Main->screen()->availableGeometry();
    const QRect frame = Main->geometry();
    // EXPECT_NEAR allows one pixel for integer rounding. For example, a 1920 by 1040 work area
    // gives a 1440 by 780 frame centred within a pixel.
    EXPECT_NEAR(frame.width(), work.width() * 3 / 4, 1);
    EXPECT_NEAR(frame.height(), work.height() * 3 / 4, 1);
    EXPECT_NEAR(frame.center().x(), work.center().x(), 1);
    EXPECT_NEAR(frame.center().y(), work.center().y(), 1);
}

TEST_F(ShellTest, ClosingTheMainWindowEndsTheSession)
{
    StartWith([](TLoginForm* d) { Ok(d, "tester"); });
    Choose("Клиенты");
    // Closing the frame disconnects, frees the metadata, drops MDIList and leaves the MDI area
    // empty.
    Main->close();
    ProcessEvents();
    EXPECT_FALSE(Connected);
    EXPECT_FALSE(MetaLoaded);
    EXPECT_EQ(MDIList, nullptr);
    EXPECT_TRUE(Main->MDIArea->subWindowList().isEmpty());
}

// What a user arranged comes back at the next login and in the next run:
// the data window's place and size, its column widths and sort, the frame's
// size; another user gets the defaults. The active window's search shows in
// the status bar.
TEST_F(ShellTest, EachUserFindsWindowsColumnsAndSortAsLeft)
{
    // The first window whose object's table is CUST, or null when there is none.
    const auto customers = [] {
        for (int i = 0; i < MDIList->Count(); ++i)
            if ((*MDIList)[i]->Obj && (*MDIList)[i]->Obj->Table == "CUST")
                return dynamic_cast<TDataTbl*>((*MDIList)[i]);
        return static_cast<TDataTbl*>(nullptr);
    };
    // Column 1 of row 0 as the model shows it, so the result reflects the current sort.
    const auto firstName = [](const TWinTbl& grid) {
        return grid.Model()->data(grid.Model()->index(0, 1), Qt::DisplayRole).toString();
    };
    // A login through the menu closes every window, so the customers window is chosen again after
    // it.
    const auto relogin = [&](const char* login) {
        AnswerLogin([&](TLoginForm* d) { Ok(d, login); }, [&] { Main->miLogin->trigger(); });
        Choose("Клиенты");
    };

    StartWith([](TLoginForm* d) { Ok(d, "tester"); });
    // The customers are inserted out of order, after the login, with a second user 'other' for the
    // defaults check.
    for (const char* name : {"Борисов", "Алексеев", "Власова"})
        Exec(QString("insert into CUST (CUST_ID, CUST_NAME) values (gen_id(CUST_ID, 1), '%1')").arg(name));
    Exec("insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (gen_id(USR_ID, 1), 'other', 'Пётр Другой')");
    DBCommit();
    Main->resize(900, 640);
    ProcessEvents();
    Choose("Клиенты");
    TDataTbl* window = customers();
    ASSERT_NE(window, nullptr);
    const QRect defaultPlace = window->SubWindow()->geometry();
    const QRect place(40, 30, 520, 330);
    window->SubWindow()->setGeometry(place);
    TWinTbl& grid = *window->WinTbl;
    grid.vt->setColumnWidth(1, 231);
    QHeaderView* header = grid.vt->header();
    // The first click sorts column 1 ascending and the second sorts it descending. Of Алексеев,
    // Борисов and Власова, Власова then comes first. Each click lands 10 pixels into the section,
    // at mid-height of the header.
    for (int click = 0; click < 2; ++click)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    EXPECT_EQ(firstName(grid), "Власова");

    // The search of the active window, in the status bar while it lasts.
    EXPECT_FALSE(Main->sbSearch->isVisible());
    // While a search lasts, the status bar shows it in guillemets. An empty search hides it again.
    grid.Search("ов");
    EXPECT_TRUE(Main->sbSearch->isVisible());
    EXPECT_EQ(Main->sbSearch->text(), "Поиск: «ов»");
    grid.Search("");
    EXPECT_FALSE(Main->sbSearch->isVisible());

    // The same user gets back the place, the 231-pixel width and the descending sort on column 1.
    relogin("tester");
    window = customers();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->SubWindow()->geometry(), place);
    EXPECT_EQ(window->WinTbl->vt->columnWidth(1), 231);
    EXPECT_EQ(window->WinTbl->SortColumn(), 1);
    EXPECT_TRUE(window->WinTbl->SortDescending());
    EXPECT_TRUE(window->WinTbl->vt->header()->isSortIndicatorShown());
    EXPECT_EQ(firstName(*window->WinTbl), "Власова");

    relogin("other");
    window = customers();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->SubWindow()->geometry(), defaultPlace);
    EXPECT_NE(window->WinTbl->vt->columnWidth(1), 231);
    // -1: no sort column for a user who set none.
    EXPECT_EQ(window->WinTbl->SortColumn(), -1);

    // The next run: a new frame of the size left, the first user's window.
    Main->close();
    // The frame is closed and destroyed. A new one opens at the 900 by 640 size left by the first,
    // and 'tester' gets back the window's place and sort.
    Main.reset();
    StartWith([](TLoginForm* d) { Ok(d, "tester"); });
    EXPECT_EQ(Main->size(), QSize(900, 640));
    Choose("Клиенты");
    window = customers();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->SubWindow()->geometry(), place);
    EXPECT_EQ(window->WinTbl->SortColumn(), 1);
}

}  // namespace
