// A database made without the catalogue, adopted, then used through the
// real main window the way a user does: log in, the "Данные" menu, a data
// window, and a record added, changed and deleted through its card, each
// time looked up in the user's own table.

#include "Adopt.h"
#include "CardFixture.h"
#include "LegacyDatabase.h"

#include "LoginForm.h"
#include "MDI.h"
#include "MainForm.h"
#include "WinTbl.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

// The legacy database adopted once per test binary.
QString AdoptedLegacyTemplate()
{
    static const QString path = [] {
        const QString p = QDir(ScratchDir()).filePath("adopted-legacy.fdb");
        QFile::copy(LegacyTemplate(), p);
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner);
        AdoptDatabase(p, "SYSDBA", QString(), false);
        return p;
    }();
    return path;
}

// The first row of a grid whose visible cells hold text.
int RowHolding(QTreeView* view, const QString& text)
{
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (RowText(view, r).split(" | ").contains(text))
            return r;
    return -1;
}

class AdoptedDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Path = FreshDatabaseCopy(AdoptedLegacyTemplate());
        // The shell connects by itself, through client.ini, in a session.
        InitSession();
        Ini = std::make_unique<TClientIni>(("[DataBase]\nDataBaseName=" + Path + "\n").toUtf8());
        Main = std::make_unique<TMainForm>();
        // The user adopt made is the one the login dialog offers.
        AnswerLogin(
            [](TLoginForm* d) {
                EXPECT_EQ(d->leLogin->text(), "demouser");
                QTest::mouseClick(d->btOk, Qt::LeftButton);
            },
            [&] { Main->show(); });
        Main->resize(1000, 640);
        ProcessEvents();
    }
    void TearDown() override
    {
        DropPendingAnswers();
        Main.reset();
        Ini.reset();
        DoneSession();
        QFile::remove(Path);
    }

    QStringList DataItems() const
    {
        QStringList items;
        for (QAction* a : Main->miModul->actions())
            items << a->text();
        return items;
    }
    // Opens the data window of the object captioned capt; gives its grid.
    TWinTbl* Open(const QString& capt)
    {
        ChooseData(*Main, capt);
        for (int i = 0; i < MDIList->Count(); ++i)
            if (auto* w = dynamic_cast<TDataTbl*>((*MDIList)[i]); w && w->Form->windowTitle() == capt)
                return w->WinTbl.get();
        ADD_FAILURE() << "no data window " << capt.toStdString();
        return nullptr;
    }
    // The user's table as another program sees it.
    QStringList Select(const QString& sql) const { return SelectRows(Path, sql); }

    QString Path;
    std::unique_ptr<TClientIni> Ini;
    std::unique_ptr<TMainForm> Main;
};

TEST_F(AdoptedDatabaseTest, TheDataMenuListsTheAdoptedObjectsOnly)
{
    ASSERT_TRUE(Main->InitedMainForm);
    EXPECT_EQ(DataItems(), QStringList({"Клиенты", "EVENT", "ORDERS", "PAYMENT"}));
    // The customers' grid reads the user's rows, the self-reference shown
    // by the parent's name.
    TWinTbl* customers = Open("Клиенты");
    ASSERT_NE(customers, nullptr);
    ASSERT_EQ(customers->Rows.Count(), 2);
    EXPECT_GE(RowHolding(customers->vt, "Иванов"), 0);
    const int petrov = RowHolding(customers->vt, "Петров");
    ASSERT_GE(petrov, 0);
    EXPECT_TRUE(RowText(customers->vt, petrov).split(" | ").count("Иванов") == 1)
        << RowText(customers->vt, petrov).toStdString();
}

// An order added through its card (Insert), with the customer picked from
// the customers' grid, the column defaults filled in; changed (F2); deleted
// (Delete, "Да").
TEST_F(AdoptedDatabaseTest, ARecordIsAddedChangedAndDeletedThroughItsCard)
{
    TWinTbl* orders = Open("ORDERS");
    ASSERT_NE(orders, nullptr);
    ASSERT_EQ(orders->Rows.Count(), 2);
    FocusRow(orders->vt, 0);

    QString picked;
    QStringList defaults;
    auto noBox = std::make_unique<TNoMessageBox>();  // a refused record would say why in one
    WhenCard([&](QDialog* form) {
        EXPECT_EQ(form->windowTitle(), "ORDERS");
        defaults << TextOf(form, "STATE") << TextOf(form, "PRIORITY") << TextOf(form, "AUTHOR");
        Retype(EditorOf(form, "NOTE"), "Срочный");
        PickWith([](QTreeView* view) { return RowHolding(view, "Петров"); }, &picked);
        Press(EditorOf(form, "CUSTOMER_ID"), Qt::Key_F2);
        EXPECT_EQ(TextOf(form, "CUSTOMER_ID"), "Петров");
        Press(EditorOf(form, "NOTE"), Qt::Key_Return);
    });
    Press(orders->vt, Qt::Key_Insert);
    ProcessEvents();
    EXPECT_EQ(defaults, QStringList({"новый", "3", ""}));
    EXPECT_TRUE(picked.split(" | ").contains("Петров")) << picked.toStdString();
    // The key from the sequence adopt made past the largest key; the
    // defaults the card filled in and those the table gave.
    EXPECT_EQ(Select("select ORDER_NO, CUSTOMER_ID, STATE, PRIORITY, iif(OPENED = current_date, 'today', OPENED), "
                     "iif(DUE = current_date, 'today', DUE), DISCOUNT, FEE, AUTHOR from ORDERS where NOTE = 'Срочный'"),
              QStringList{"21|2|новый|3|today|today|5|1.25|SYSDBA"});
    ASSERT_EQ(orders->Rows.Count(), 3);
    const int added = RowHolding(orders->vt, "Срочный");
    ASSERT_GE(added, 0);
    EXPECT_TRUE(RowText(orders->vt, added).split(" | ").contains("Петров")) << RowText(orders->vt, added).toStdString();
    EXPECT_TRUE(Main->grab().save("/tmp/adopted-grid.png"));

    // Changed: the note and the customer, picked again.
    FocusRow(orders->vt, added);
    WhenCard([&](QDialog* form) {
        EXPECT_EQ(TextOf(form, "NOTE"), "Срочный");
        EXPECT_EQ(TextOf(form, "STATE"), "новый");
        Retype(EditorOf(form, "NOTE"), "Отложенный");
        Retype(EditorOf(form, "PRIORITY"), "7");
        PickWith([](QTreeView* view) { return RowHolding(view, "Иванов"); });
        Press(EditorOf(form, "CUSTOMER_ID"), Qt::Key_F2);
        Press(EditorOf(form, "NOTE"), Qt::Key_Return);
    });
    Press(orders->vt, Qt::Key_F2);
    ProcessEvents();
    EXPECT_EQ(Select("select ORDER_NO, CUSTOMER_ID, NOTE, STATE, PRIORITY, FEE, AUTHOR from ORDERS "
                     "where ORDER_NO = 21"),
              QStringList{"21|1|Отложенный|новый|7|1.25|SYSDBA"});
    EXPECT_EQ(Select("select count(*) from ORDERS"), QStringList{"3"});
    noBox.reset();

    // Deleted, after the question is answered "Да".
    const int changed = RowHolding(orders->vt, "Отложенный");
    ASSERT_GE(changed, 0);
    FocusRow(orders->vt, changed);
    QString asked;
    AnswerMessageBox(QMessageBox::Yes, &asked);
    Press(orders->vt, Qt::Key_Delete);
    ProcessEvents();
    EXPECT_EQ(asked, "Удалить запись?");
    EXPECT_EQ(Select("select ORDER_NO from ORDERS order by 1"), QStringList({"10", "20"}));
    EXPECT_EQ(orders->Rows.Count(), 2);
    EXPECT_EQ(RowHolding(orders->vt, "Отложенный"), -1);
}

// A table with a required column the catalogue leaves out takes no new
// records: "Добавить" stays disabled; its rows can still be changed.
TEST_F(AdoptedDatabaseTest, AnObjectWithoutNewRecordsHasAddDisabled)
{
    TWinTbl* events = Open("EVENT");
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->Rows.Count(), 1);
    FocusRow(events->vt, 0);
    ProcessEvents();
    QAbstractButton* add = ButtonOf(events->Panel, "Добавить");
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(ButtonOf(events->Panel, "Изменить")->isEnabled());

    WhenCard([](QDialog* form) {
        Retype(EditorOf(form, "TITLE"), "Закрытие");
        Press(EditorOf(form, "TITLE"), Qt::Key_Return);
    });
    Press(events->vt, Qt::Key_F2);
    ProcessEvents();
    EXPECT_EQ(Select("select EVENT_ID, TITLE, cast(HAPPENED as varchar(30)) from EVENT"),
              QStringList{"1|Закрытие|2024-05-01 10:30:00.0000"});
    // Another object keeps "Добавить" enabled.
    TWinTbl* payments = Open("PAYMENT");
    ASSERT_NE(payments, nullptr);
    EXPECT_TRUE(ButtonOf(payments->Panel, "Добавить")->isEnabled());
}

}  // namespace
