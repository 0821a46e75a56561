// Live grids: another user (a second attachment) commits a change of a table
// an open grid shows; the grid reads its rows again by itself, with the
// current record kept, no more rows fetched than the user reached, and not
// under a card the user has open. Through the embedded engine and through
// the server.

#include "CardFixture.h"

#include "IBDatabase.h"
#include "IBSQL.h"
#include "LiveEvents.h"
#include "Session.h"
#include "WinCard.h"
#include "WinTbl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QThread>
#include <QTreeView>

namespace {

class LiveGridTest : public CardTest, public ::testing::WithParamInterface<bool> {
protected:
    void OpenDatabase() override
    {
        if (GetParam())
            OpenOnServer(Server);
        else
            CardTest::OpenDatabase();
    }
    void SetUp() override
    {
        Server = TestServer();
        if (GetParam() && Server.Host.isEmpty())
            GTEST_SKIP() << "no Firebird server: run the tests through scripts/test, which starts one";
        CardTest::SetUp();
        StartLiveEvents();
        ASSERT_TRUE(WaitFor([] { return LiveEventsListening(); }));
    }
    void OtherRuns(const QString& sql)
    {
        TOtherConnection other(DbPath, Server.Password);
        other.Exec(sql);
        other.Tr->Commit();
    }
    // Runs the main thread's events until the condition holds or ten
    // seconds pass (a bound for a slow machine, not a measure).
    static bool WaitFor(const std::function<bool()>& condition, int ms = 10000)
    {
        QDeadlineTimer deadline(ms);
        while (!condition() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(5);
        }
        return condition();
    }
    static int KeyAt(TWinTbl& grid, int row) { return grid.Rows.Value(row, 0).AsInteger(); }
    static QStringList Texts(TWinTbl& grid)
    {
        QStringList texts;
        for (int i = 0; i < grid.Rows.Count(); ++i)
            texts << RowText(grid.vt, i).section(" | ", 0, 0);
        return texts;
    }
    TTestServer Server;
};

// Another user adds, renames and deletes documents: the open grid follows
// each commit, keeping its current record while it is there.
TEST_P(LiveGridTest, AnotherUsersCommitsShowWithoutRefresh)
{
    for (const char* name : {"А", "Б", "В", "Г"})
        AddDoc(name);
    DBCommit();
    auto grid = OpenGrid(Doc);
    ASSERT_EQ(grid->Rows.Count(), 4);
    FocusRow(grid->vt, 2);
    const int current = KeyAt(*grid, 2);

    OtherRuns("insert into DOC (DOC_ID, DOC_NAME) values (gen_id(DOC_ID, 1), 'Д')");
    ASSERT_TRUE(WaitFor([&] { return grid->Rows.Count() == 5; })) << Texts(*grid).join(",").toStdString();
    EXPECT_EQ(Texts(*grid), (QStringList{"А", "Б", "В", "Г", "Д"}));
    EXPECT_EQ(grid->FocusedRecId().AsInteger(), current);

    OtherRuns(QString("update DOC set DOC_NAME = 'В2' where DOC_ID = %1").arg(current));
    ASSERT_TRUE(WaitFor([&] { return Texts(*grid).contains("В2"); })) << Texts(*grid).join(",").toStdString();
    EXPECT_EQ(grid->FocusedRecId().AsInteger(), current);
    EXPECT_TRUE(RowText(grid->vt, grid->vt->currentIndex().row()).startsWith("В2"));

    // The current record goes: the row in its place becomes the current one.
    OtherRuns(QString("delete from DOC where DOC_ID = %1").arg(current));
    ASSERT_TRUE(WaitFor([&] { return grid->Rows.Count() == 4; })) << Texts(*grid).join(",").toStdString();
    EXPECT_EQ(Texts(*grid), (QStringList{"А", "Б", "Г", "Д"}));
    EXPECT_EQ(grid->vt->currentIndex().row(), 2);
    EXPECT_EQ(grid->FocusedRecId().AsInteger(), KeyAt(*grid, 2));
}

// A big table: the grid reads again only the rows the user had reached,
// and the scroll position stays.
TEST_P(LiveGridTest, OnlyTheRowsReachedAreReadAgain)
{
    Exec("insert into DOC (DOC_ID, DOC_NAME) with recursive N (I) as (select 0 from RDB$DATABASE union all "
         "select I + 1 from N where I < 499) select gen_id(DOC_ID, 1), 'Документ ' || lpad(I, 3, '0') from N");
    DBCommit();
    auto grid = OpenGrid(Doc);
    Press(grid->vt, Qt::Key_PageDown);
    Press(grid->vt, Qt::Key_PageDown);
    const int reached = grid->Rows.Count();
    ASSERT_LT(reached, 500);
    const int scroll = grid->vt->verticalScrollBar()->value();
    const int current = grid->FocusedRecId().AsInteger();
    ASSERT_GT(scroll, 0);

    OtherRuns("update DOC set DOC_NAME = 'Первый' where DOC_NAME = 'Документ 000'");
    ASSERT_TRUE(WaitFor([&] { return Texts(*grid).value(0) == "Первый"; }));
    EXPECT_EQ(grid->Rows.Count(), reached);
    EXPECT_EQ(grid->vt->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(grid->FocusedRecId().AsInteger(), current);
}

// A card the user has open from the grid holds the reading back; the grid
// reads its rows once the card is closed.
TEST_P(LiveGridTest, AnOpenCardHoldsTheReadingBack)
{
    AddDoc("А");
    DBCommit();
    auto grid = OpenGrid(Doc);
    FocusRow(grid->vt, 0);
    int whileOpen = -1;
    WhenCard([&](QDialog* form) {
        OtherRuns("insert into DOC (DOC_ID, DOC_NAME) values (gen_id(DOC_ID, 1), 'Б')");
        WaitFor([] { return false; }, 1500);
        whileOpen = grid->Rows.Count();
        Click(ButtonOf(form, "Отмена"));
    });
    Press(grid->vt, Qt::Key_F2);
    EXPECT_EQ(whileOpen, 1);
    EXPECT_TRUE(WaitFor([&] { return grid->Rows.Count() == 2; }));
    EXPECT_EQ(Texts(*grid), (QStringList{"А", "Б"}));
}

// The card open on a record another user changes: a line in the card names
// the field, the typed value stays; "Перечитать" brings the other's value
// into the fields the user left alone. A deletion is named the same way.
TEST_P(LiveGridTest, ACardSaysWhatAnotherUserDidToItsRecord)
{
    const int doc = AddDoc("Исходный", 1);
    DBCommit();
    auto grid = OpenGrid(Doc);
    FocusRow(grid->vt, 0);
    const auto note = [](QDialog* form) {
        for (QLabel* label : form->findChildren<QLabel*>())
            if (label->isVisible() && label->text().startsWith("Другой пользователь"))
                return label->text();
        return QString();
    };
    QString changed, afterReread, deleted, name, qty;
    WhenCard([&](QDialog* form) {
        Retype(EditorOf(form, "Количество"), "5");
        OtherRuns(QString("update DOC set DOC_NAME = 'Чужое' where DOC_ID = %1").arg(doc));
        WaitFor([&] { return !note(form).isEmpty(); });
        changed = note(form);
        name = TextOf(form, "Название");
        Click(ButtonOf(form, "Перечитать"));
        afterReread = TextOf(form, "Название") + "/" + TextOf(form, "Количество");
        OtherRuns(QString("delete from DOC where DOC_ID = %1").arg(doc));
        WaitFor([&] { return note(form).contains("удалил"); });
        deleted = note(form);
        AnswerMessageBox(QMessageBox::Yes);
        Click(ButtonOf(form, "Отмена"));
    });
    Press(grid->vt, Qt::Key_F2);
    EXPECT_TRUE(changed.contains("«Название»")) << changed.toStdString();
    EXPECT_EQ(name, "Исходный");  // nothing changes under the user's eyes
    EXPECT_EQ(afterReread, "Чужое/5");
    EXPECT_EQ(deleted, "Другой пользователь удалил эту запись. Сохранить изменения в ней нельзя.");
    EXPECT_TRUE(WaitFor([&] { return grid->Rows.Count() == 0; }));
}

// The card's own detail row moves the record's total through the summing
// trigger: that is not another user's change, and the card says nothing.
TEST_P(LiveGridTest, TheCardsOwnDetailRowsAreNotAnotherUsersChange)
{
    AddDoc("Свой");
    DBCommit();
    auto grid = OpenGrid(Doc);
    FocusRow(grid->vt, 0);
    QString total, shown = "не открыта";
    WhenCard([&](QDialog* form) {
        ChooseTab(form, "Строки");
        WhenCard([&](QDialog* lineForm) {
            Retype(EditorOf(lineForm, "Строка"), "Бумага");
            Retype(EditorOf(lineForm, "Сумма строки"), "12.50");
            Click(ButtonOf(lineForm, "ОК"));
        });
        Click(ButtonOf(form, "Добавить"));
        // Long enough for the commit's event to come back and be looked at.
        WaitFor([] { return false; }, 1500);
        total = TextOf(form, "Итого");
        shown.clear();
        for (QLabel* label : form->findChildren<QLabel*>())
            if (label->isVisible() && label->text().startsWith("Другой пользователь"))
                shown = label->text();
        Click(ButtonOf(form, "ОК"));
    });
    Press(grid->vt, Qt::Key_F2);
    EXPECT_EQ(total, "12.5");
    EXPECT_EQ(shown, "");
}

INSTANTIATE_TEST_SUITE_P(Modes, LiveGridTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Embedded"; });

}  // namespace
