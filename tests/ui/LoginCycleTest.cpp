// One working session on the demo and the next login: every data window,
// a card of each, everything closed again, and nothing of it left behind:
// no window or card still there, and, where LeakSanitizer runs, no memory
// that nothing points to any more.

#include "CardFixture.h"

#include "LoginForm.h"
#include "MDI.h"
#include "MainForm.h"
#include "WinTbl.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#if defined(__SANITIZE_ADDRESS__)
#define MILENTRA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MILENTRA_ASAN 1
#endif
#endif

// LeakSanitizer's check that reports and goes on; present where the process
// runs with it (the sanitizer build, or its runtime preloaded).
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

#ifdef MILENTRA_ASAN
// GCC 12's sanitizer runtime reads the bounds of a dynamic TLS block that
// starts 16 bytes into a page from a glibc header it expects in front of it.
// Blocks from the ASan allocator start there with no such header, so the
// embedded engine's threads get bounds that point nowhere and a leak check
// while they run (the one below) crashes. Without that interception the
// blocks are still scanned: each thread's own TLS table points to them.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace {

#ifdef MILENTRA_ASAN
constexpr bool SanitizerBuild = true;
#else
constexpr bool SanitizerBuild = false;
#endif

bool LeakSanitizerRuns() { return __lsan_do_recoverable_leak_check != nullptr; }

// True when LeakSanitizer finds memory nothing points to (and prints where
// it was allocated); suppressed libraries aside.
bool Leaked() { return LeakSanitizerRuns() && __lsan_do_recoverable_leak_check() != 0; }

// The windows of the application, shown or not: a card, dialog or menu left
// behind stays among them.
QStringList TopLevelWindows()
{
    QStringList windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows << QString("%1 %2").arg(w->metaObject()->className(), w->windowTitle());
    windows.sort();
    return windows;
}

class LoginCycleTest : public DemoCardTest {
protected:
    void SetUp() override
    {
        DemoCardTest::SetUp();
        // The main window connects by itself, through client.ini.
        FreeMeta();
        Disconnect();
        Ini = std::make_unique<TClientIni>(("[DataBase]\nDataBaseName=" + DbPath + "\n").toUtf8());
    }

    void TearDown() override
    {
        Main.reset();
        Ini.reset();
        DemoCardTest::TearDown();
    }

    // Runs start, which brings up the login dialog, and logs in as the
    // demo user with "ОК".
    void LogIn(const std::function<void()>& start)
    {
        AnswerLogin(
            [](TLoginForm* dialog) {
                EXPECT_EQ(dialog->leLogin->text(), "demouser");
                QTest::mouseClick(dialog->btOk, Qt::LeftButton);
            },
            start);
        ASSERT_TRUE(Main->InitedMainForm);
    }

    QList<QAction*> DataItems() const { return Main->miModul->actions(); }

    QStringList DataCaptions() const
    {
        QStringList captions;
        for (QAction* a : DataItems())
            captions << a->text();
        return captions;
    }

    // Opens the data window of the menu item and, on its first row, the
    // record's card (F2, then Enter saves it and closes it) and an add card
    // (Insert, then Escape before anything is typed). Gives the window.
    QWidget* OpenWindowAndCards(QAction* item)
    {
        const int before = MDIList->Count();
        item->trigger();
        ProcessEvents();
        if (MDIList->Count() != before + 1) {
            ADD_FAILURE() << "no data window";
            return nullptr;
        }
        auto* window = dynamic_cast<TDataTbl*>((*MDIList)[before]);
        if (!window || window->WinTbl->Rows.Count() == 0) {
            ADD_FAILURE() << "no data window with rows";
            return nullptr;
        }
        QTreeView* grid = window->WinTbl->vt;
        FocusRow(grid, 0);
        const Variant key = window->WinTbl->FocusedRecId();
        QString editTitle, addTitle;
        WhenCard([&](QDialog* form) {
            editTitle = form->windowTitle();
            Press(form->focusWidget() ? form->focusWidget() : form, Qt::Key_Return);
        });
        Press(grid, Qt::Key_F2);
        const Variant savedKey = window->WinTbl->FocusedRecId();
        WhenCard([&](QDialog* form) {
            addTitle = form->windowTitle();
            Press(form->focusWidget() ? form->focusWidget() : form, Qt::Key_Escape);
        });
        Press(grid, Qt::Key_Insert);
        ProcessEvents();
        EXPECT_EQ(editTitle, item->text());
        EXPECT_EQ(addTitle, item->text());
        EXPECT_EQ(savedKey, key);  // the saved row stays the focused one
        return window->Form;
    }

    std::unique_ptr<TClientIni> Ini;
    std::unique_ptr<TMainForm> Main;
};

TEST_F(LoginCycleTest, EveryDemoWindowAndCardClosedAndTheNextLoginLeavesNothingBehind)
{
    if (SanitizerBuild) {
        ASSERT_TRUE(LeakSanitizerRuns()) << "the sanitizer build has no LeakSanitizer interface";
    }
    const bool leakedBefore = Leaked();

    Main = std::make_unique<TMainForm>();
    LogIn([&] { Main->show(); });
    Main->resize(900, 600);
    ProcessEvents();
    const QStringList demoObjects = {"Группы товаров", "Товары",     "Города", "Валюты",
                                     "Сотрудники",     "Клиенты",    "Заказы", "Строки заказов"};
    ASSERT_EQ(DataCaptions(), demoObjects);
    const QStringList windowsAtLogin = TopLevelWindows();

    QList<QPointer<QWidget>> opened;
    {
        TNoMessageBox noMessage;
        for (QAction* item : DataItems()) {
            SCOPED_TRACE(item->text().toStdString());
            opened << OpenWindowAndCards(item);
            DropPendingAnswers();
        }
    }
    ASSERT_EQ(MDIList->Count(), demoObjects.size());
    ASSERT_EQ(Main->MDIArea->subWindowList().size(), demoObjects.size());

    Main->MDIArea->closeAllSubWindows();
    ProcessEvents();
    EXPECT_EQ(MDIList->Count(), 0);
    EXPECT_TRUE(Main->MDIArea->subWindowList().isEmpty());
    for (const QPointer<QWidget>& form : opened)
        EXPECT_TRUE(form.isNull()) << "a data window outlived its closing";
    // No card, picker or message box left behind.
    EXPECT_EQ(TopLevelWindows(), windowsAtLogin);

    LogIn([&] { Main->miLogin->trigger(); });
    EXPECT_TRUE(Connected);
    EXPECT_EQ(DataCaptions(), demoObjects);
    EXPECT_EQ(MDIList->Count(), 0);
    EXPECT_EQ(TopLevelWindows(), windowsAtLogin);
    // The new session opens windows as the first one did.
    DataItems().front()->trigger();
    ProcessEvents();
    ASSERT_EQ(MDIList->Count(), 1);
    auto* again = dynamic_cast<TDataTbl*>((*MDIList)[0]);
    ASSERT_NE(again, nullptr);
    EXPECT_GT(again->WinTbl->Rows.Count(), 0);

    // Whatever the first session held is freed or still in use by the
    // second one.
    EXPECT_FALSE(Leaked()) << (leakedBefore ? "LeakSanitizer's reports above; some of the memory was lost before "
                                              "the cycle, by a test run earlier in this binary"
                                            : "LeakSanitizer's report above: memory the cycle lost");
}

}  // namespace
