/*
 * Tests putting deleted records back from the history bin and undoing a user's last change, on
 * orders P whose TOTAL sums the AMOUNT of their lines C, which the orders delete in cascade, with
 * history kept for both. Build creates this schema and the starting rows, and each test changes
 * data through Commit, reads the bin with ReadDeletedRecords or the newest change with Last, then
 * calls RestoreRecord or UndoChange. Order and Lines turn the data into short strings, so one
 * comparison checks names, totals and lines together. Table-driven tests call TearDown and SetUp
 * between cases, so each case starts from the same database. A refused restore or undo must throw
 * Error carrying a given text, and the data and the HIST row count must stay as they were before
 * the call.
 */
#include "Error.h"
#include "ExampleCatalogue.h"
#include "History.h"
#include "HistoryRestore.h"
#include "Obj.h"
#include "Session.h"
#include "TestDatabase.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Orders P with a total of their lines C (deleted with their order), both
// keeping history; the session's user is "tester".
class HistoryRestoreTest : public SessionTest {
protected:
    // Build is kept apart from SetUp so the server test can build the same schema again after
    // reopening the database on a server.
    void SetUp() override
    {
        SessionTest::SetUp();
        Build();
    }

    void Build()
    {
        LoadMeta();
        P = AddObject("P", "Заказы");
        AddField(P, "PNAME", ftString, 40, false, "Имя")->Main = true;
        C = AddObject("C", "Строки");
        TFld* amount = AddField(C, "AMOUNT", ftNum152, 0, false, "Сумма");
        // One character longer than HistValueLength, so the history keeps no value for NOTE:
        // FieldsNotKept reports it, and a restored line comes back with NOTE null.
        AddField(C, "NOTE", ftString, HistValueLength + 1, false, "Примечание");
        TObjLink* link = AddLink(P, AddField(C, "P_ID", ftFK, 0, false, "Заказ"), fkCascade);
        auto total = std::make_unique<TFld>();
        total->Obj = P;
        total->Field = "TOTAL";
        total->Capt = "Итого";
        total->FldType = ftNum152;
        total->AgrObjLink = link;
        total->AgrFld = amount;
        total->CreateField();
        P->FldList->Add(std::move(total));
        // The new fields are committed before history is switched on for both objects.
        DBCommit();
        // Each object gets three things that must agree: the OBJ_HIST flag in the database, its
        // history trigger, and the in-memory Hist flag.
        for (TObj* obj : {P, C}) {
            Exec(QString("update OBJ set OBJ_HIST = 1 where OBJ_ID = %1").arg(obj->Id));
            ApplyHistTrigger(*obj, true);
            obj->Hist = true;
        }
        DBCommit();
        // Every change below is written under the user "tester", which the bin reports back as
        // User.
        SetHistUser("tester");
        // Order 1 with two lines, order 2 alone.
        Exec("insert into P (P_ID, PNAME) values (1, 'Первый')");
        Exec("insert into C (C_ID, P_ID, AMOUNT, NOTE) values (10, 1, 7.50, 'длинный текст')");
        Exec("insert into C (C_ID, P_ID, AMOUNT) values (11, 1, 2.25)");
        Exec("insert into P (P_ID, PNAME) values (2, 'Второй')");
        DBCommit();
    }

    // For example "Первый|9.75": the order's name and its aggregated total.
    QString Order(int id) { return Scalar(QString("select PNAME || '|' || TOTAL from P where P_ID = %1").arg(id)); }
    // One "line|order|amount" string per line, by line id, for example "10|1|7.50".
    QStringList Lines() { return Column("select C_ID || '|' || P_ID || '|' || AMOUNT from C order by C_ID"); }
    void Commit(const QString& sql)
    {
        Exec(sql);
        DBCommit();
    }
    // The newest change of the object made by the session's history user, or none.
    std::optional<TRecordChange> Last(const TObj& obj) { return FindLastChange(obj, HistUserName()); }
    // ASSERT_TRUE in this void helper only leaves the helper; the calling test goes on.
    void Undo(const TObj& obj)
    {
        const std::optional<TRecordChange> change = Last(obj);
        ASSERT_TRUE(change);
        UndoChange(obj, *change);
    }

    TObj* P = nullptr;
    TObj* C = nullptr;
};

TEST_F(HistoryRestoreTest, TheBinPutsBackARecordWithItsDetailsAndTotals)
{
    EXPECT_EQ(Order(1), "Первый|9.75");
    Commit("delete from C where C_ID = 11");
    Commit("delete from P where P_ID = 1");
    ASSERT_EQ(Lines(), QStringList());

    const std::vector<TDeletedRecord> bin = ReadDeletedRecords(*P);
    ASSERT_EQ(bin.size(), 1u);
    EXPECT_EQ(bin[0].RecId, 1);
    EXPECT_EQ(bin[0].User, "tester");
    EXPECT_TRUE(bin[0].Time.isValid());
    ASSERT_EQ(bin[0].DetailCount(), 1);  // the line deleted before the order is not under it
    EXPECT_EQ(bin[0].Details[0].RecId, 10);
    EXPECT_EQ(FieldsNotKept(bin[0]), QStringList{"Примечание"});
    // The line deleted alone waits in the lines' bin; the order's line too
    // until the order comes back.
    EXPECT_EQ(ReadDeletedRecords(*C).size(), 2u);

    RestoreRecord(bin[0]);
    EXPECT_EQ(Order(1), "Первый|7.50");  // the total counts the line that came back, once
    EXPECT_EQ(Lines(), QStringList{"10|1|7.50"});
    EXPECT_TRUE(ReadDeletedRecords(*P).empty());
    ASSERT_EQ(ReadDeletedRecords(*C).size(), 1u);
    EXPECT_EQ(ReadDeletedRecords(*C)[0].RecId, 11);
    EXPECT_EQ(Scalar("select count(*) from C where C_ID = 10 and NOTE is null"), "1");  // its value was not kept

    // Committed: another attachment sees it.
    EXPECT_EQ(SelectRows(DbPath, "select count(*) from C where P_ID = 1"), QStringList{"1"});
}

TEST_F(HistoryRestoreTest, ARestoreThatCannotBeDoneIsRefusedAndWritesNothing)
{
    struct TCase {
        const char* Name;
        bool LineAlone;      // line 10 deleted before its order, and restored
        QStringList Before;  // after order 1 is deleted and the bin read
        QString Message;
    };
    // Expected messages are matched as substrings of the Error's text.
    const TCase cases[] = {
        {"the key is taken again", false, {"insert into P (P_ID, PNAME) values (1, 'Новый')"}, "уже есть"},
        {"a line's key is taken again: the order written before it goes too",
         false,
         {"insert into C (C_ID, P_ID, AMOUNT) values (10, 2, 1)"},
         "Запись 10 объекта «Строки» уже есть"},
        {"the order of a line is gone", true, {}, "Запись 1 объекта «Заказы», на которую ссылается поле «Заказ»"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The first case uses the database the fixture's own SetUp made.
        if (&c != cases) {  // a fresh database for each case
            TearDown();
            SetUp();
        }
        const bool lineAlone = c.LineAlone;
        if (lineAlone)
            Commit("delete from C where C_ID = 10");
        Commit("delete from P where P_ID = 1");
        // The bin as a window shows it, while others go on working.
        const std::vector<TDeletedRecord> bin = ReadDeletedRecords(lineAlone ? *C : *P);
        ASSERT_FALSE(bin.empty());
        // rec is what the case tries to restore: for LineAlone the line from the lines' bin,
        // otherwise order 1.
        const TDeletedRecord& rec = lineAlone ? bin.back() : bin.front();
        for (const QString& sql : c.Before)
            Commit(sql);
        // Snapshots of lines, orders and the HIST row count, so the checks after the refusal show
        // nothing was written, not even history.
        const QStringList lines = Lines();
        const QStringList orders = Column("select P_ID from P order by P_ID");
        const QString hist = Scalar("select count(*) from HIST");
        try {
            RestoreRecord(rec);
            // Reached only if RestoreRecord returned without throwing.
            ADD_FAILURE() << "restored";
        } catch (const Error& e) {
            EXPECT_TRUE(e.Message().contains(c.Message)) << e.Message().toStdString();
        }
        EXPECT_EQ(Lines(), lines);
        EXPECT_EQ(Column("select P_ID from P order by P_ID"), orders);
        EXPECT_EQ(Scalar("select count(*) from HIST"), hist);
    }
}

TEST_F(HistoryRestoreTest, TwoRestoresOfOneRecordOneWinsTheOtherIsTold)
{
    Commit("delete from P where P_ID = 1");
    // A copy of the bin entry, so the second restore uses the same record after the first has
    // emptied the bin.
    const TDeletedRecord rec = ReadDeletedRecords(*P).front();
    RestoreRecord(rec);
    try {
        RestoreRecord(rec);
        ADD_FAILURE() << "restored twice";
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains("Запись 1 объекта «Заказы» уже есть")) << e.Message().toStdString();
    }
    // Order 1 exists once with both lines: the total is still 9.75, not doubled.
    EXPECT_EQ(Order(1), "Первый|9.75");
    EXPECT_EQ(Lines().size(), 2);
}

TEST_F(HistoryRestoreTest, UndoRevertsTheUsersLastChangeOfEachKind)
{
    struct TCase {
        const char* Name;
        const char* Change;
        bool OnLines;
        THistAction Action;
        QString Description;
    };
    // OnLines says whether the change is looked up on the lines or on the orders; Description is
    // matched as a substring of UndoDescription.
    const TCase cases[] = {
        {"a change", "update P set PNAME = 'Изменён' where P_ID = 1", false, haChanged,
         "Поля «Имя» записи 1 получат значения"},
        {"an addition", "insert into P (P_ID, PNAME) values (3, 'Третий')", false, haAdded,
         "Запись 3, добавленная"},
        {"an addition with details", "insert into C (C_ID, P_ID, AMOUNT) values (12, 2, 1)", true, haAdded,
         "Запись 12, добавленная"},
        {"a deletion with details", "delete from P where P_ID = 1", false, haDeleted,
         "Запись 1, удалённая"},
        {"a line's amount, which the order's total follows", "update C set AMOUNT = 1 where C_ID = 10", true,
         haChanged, "Поля «Сумма» записи 10"},
        {"a line deleted", "delete from C where C_ID = 11", true, haDeleted, "Запись 11, удалённая"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        // The orders with their totals plus the lines; after the undo they must read back exactly,
        // which also checks totals follow undone line changes.
        const QStringList before = Column("select P_ID || '|' || PNAME || '|' || TOTAL from P order by P_ID") + Lines();
        Commit(c.Change);
        const TObj& obj = c.OnLines ? *C : *P;
        const std::optional<TRecordChange> change = Last(obj);
        ASSERT_TRUE(change);
        EXPECT_EQ(change->Action, c.Action);
        EXPECT_TRUE(UndoDescription(obj, *change).contains(c.Description))
            << UndoDescription(obj, *change).toStdString();
        UndoChange(obj, *change);
        EXPECT_EQ(Column("select P_ID || '|' || PNAME || '|' || TOTAL from P order by P_ID") + Lines(), before);
    }
}

TEST_F(HistoryRestoreTest, UndoAgainWalksBackAndPassesOverTotalsAndItsOwnWrites)
{
    Commit("update P set PNAME = 'Б' where P_ID = 1");
    Commit("update P set PNAME = 'В' where P_ID = 1");
    // A line added: the order's total changes by the same user, but that is
    // not a change of the order to undo.
    Commit("insert into C (C_ID, P_ID, AMOUNT) values (12, 1, 1)");
    const std::optional<TRecordChange> last = Last(*P);
    ASSERT_TRUE(last);
    ASSERT_EQ(last->Fields.size(), 1u);
    EXPECT_EQ(last->Fields[0].New.AsString(), "В");

    Undo(*P);
    EXPECT_EQ(Order(1), "Б|10.75");
    Undo(*P);
    EXPECT_EQ(Order(1), "Первый|10.75");
    // Next: order 2's addition, the newest change not undone yet.
    const std::optional<TRecordChange> next = Last(*P);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->RecId, 2);
    EXPECT_EQ(next->Action, haAdded);
    // A new login forgets this session's undos: the last change is the undo.
    SetHistUser("tester");
    ASSERT_TRUE(Last(*P));
    EXPECT_EQ(Last(*P)->RecId, 1);
}

TEST_F(HistoryRestoreTest, UndoIsRefusedWhenSomebodyElseChangedTheRecordSince)
{
    Commit("update P set PNAME = 'Моё' where P_ID = 1");
    const std::optional<TRecordChange> mine = Last(*P);
    ASSERT_TRUE(mine);
    {
        // Another program adds a line: only the order's total follows.
        TOtherConnection other(DbPath);
        other.Exec("insert into C (C_ID, P_ID, AMOUNT) values (13, 1, 4)");
        other.Tr->Commit();
    }
    DBCommit();  // a new snapshot sees the other's work
    // Only the total changed since, which does not count, so no other user is named.
    EXPECT_EQ(ChangedSinceBy(*P, *mine, HistUserName()), QString());
    {
        TOtherConnection other(DbPath);
        other.Exec("update P set PNAME = 'Чужое' where P_ID = 1");
        other.Tr->Commit();
    }
    DBCommit();
    const QString by = ChangedSinceBy(*P, *mine, HistUserName());
    // The text starts with the other user's name, here the database user.
    EXPECT_TRUE(by.startsWith("SYSDBA, ")) << by.toStdString();
}

TEST_F(HistoryRestoreTest, TwoClientsOfAServerSeeEachOthersLoginsAndRestoreOnce)
{
    const TTestServer server = TestServer();
    if (server.Host.isEmpty())
        GTEST_SKIP() << "no Firebird server: run the tests through scripts/test, which starts one";
    // The embedded session is closed and its database file removed, so the same schema is rebuilt
    // on the server.
    DoneSession();
    QFile::remove(DbPath);
    OpenOnServer(server);
    Build();
    SetHistUser("anna");
    Commit("delete from P where P_ID = 1");
    const TDeletedRecord rec = ReadDeletedRecords(*P).front();
    {
        // Another client, logged in as boris, changes order 2 and puts back
        // order 1 before anna does.
        TOtherConnection boris(DbPath, server.Password);
        // boris's changes are recorded under the name set in this USER_SESSION context variable,
        // as the history read below shows.
        boris.Exec("select rdb$set_context('USER_SESSION', 'MILENTRA_USER', 'boris') from RDB$DATABASE");
        boris.Exec("update P set PNAME = 'Борис' where P_ID = 2");
        // Order 1 is put back with no lines, so anna's later restore finds its key taken.
        boris.Exec("insert into P (P_ID, PNAME) values (1, 'Первый')");
        boris.Tr->Commit();
    }
    DBCommit();
    const std::vector<THistRow> history = ReadRecordHistory(*P, 2);
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history[0].User, "boris");
    EXPECT_EQ(history[0].New.AsString(), "Борис");
    try {
        RestoreRecord(rec);
        ADD_FAILURE() << "restored twice";
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains("уже есть")) << e.Message().toStdString();
    }
    EXPECT_EQ(Lines(), QStringList());  // anna's restore wrote none of the lines
    // Once order 1 exists again, the orders' bin is expected to be empty.
    EXPECT_TRUE(ReadDeletedRecords(*P).empty());
}

}  // namespace
