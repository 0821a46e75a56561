/*
 * Tests the session's global connection and transaction helpers. ConnectTest starts from an
 * unconnected session and drives Connect through ini text. It checks the resolved database name,
 * the attachment and transaction parameters, and that a failed connect leaves everything
 * disconnected. The SessionTest cases work on an already connected session and cover sequence
 * draws, retaining commit and rollback, the TDBChange guard, the recording preview, debug output,
 * and what Disconnect does with pending work.
 */
#include "Error.h"
#include "IBSQL.h"
#include "Session.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A session created the way the program starts: nothing connected.
class ConnectTest : public ::testing::Test {
protected:
    void SetUp() override { InitSession(); }
    void TearDown() override { DoneSession(); }
};

TEST_F(ConnectTest, ConnectsWithClientIniBesideTheExecutable)
{
    const QString db = FreshDatabaseCopy();
    // The ini gives no password. The expected params show the session supplies one itself and
    // appends lc_ctype=UTF8.
    TClientIni ini("[DataBase]\nDataBaseName=" + db.toUtf8() + "\nuser_name=SYSDBA\n");
    EXPECT_FALSE(Connected);
    Connect();
    EXPECT_TRUE(Connected);
    EXPECT_EQ(Database->DatabaseName, db);
    EXPECT_EQ(Database->Params, QStringList({"user_name=SYSDBA", "password=quintavel", "lc_ctype=UTF8"}));
    EXPECT_TRUE(Transaction->InTransaction());
    // read_committed with rec_version reads the latest committed row versions, and nowait makes a
    // conflicting update fail at once instead of waiting for the other transaction.
    EXPECT_EQ(Transaction->Params, QStringList({"read_committed", "rec_version", "nowait"}));
    auto q = NewIBSQL();
    q->SQL << "select USR_NAME from USR where USR_LOGIN = :USR_LOGIN";
    q->ParamByName("USR_LOGIN").SetAsString("demouser");
    q->ExecQuery();
    EXPECT_FALSE(q->Eof());
    q->Close();
    Disconnect();
    EXPECT_FALSE(Connected);
    EXPECT_FALSE(Database->Connected());
    QFile::remove(db);
}

TEST_F(ConnectTest, ARelativeNameResolvesBesideTheExecutable)
{
    const QString name = "relative-test.fdb";
    // A relative name must resolve against the executable's directory, not the working directory,
    // so the copy is placed there and the full path is compared.
    const QString beside = QDir(ExeDir()).filePath(name);
    // QFile::copy does not overwrite, so a copy left by an earlier aborted run is removed first.
    QFile::remove(beside);
    ASSERT_TRUE(QFile::copy(TemplateDatabasePath(), beside));
    TClientIni ini("[DataBase]\nDataBaseName=" + name.toUtf8() + "\n");
    Connect();
    EXPECT_EQ(Database->DatabaseName, beside);
    Disconnect();
    QFile::remove(beside);
}

TEST_F(ConnectTest, AMissingDatabaseRaisesTheClientsMessage)
{
    TClientIni ini("[DataBase]\nDataBaseName=/nonexistent/dir/none.fdb\n");
    try {
        Connect();
        FAIL() << "connected to a missing database";
    } catch (const Error& e) {
        // The message must carry both the path and the client's I/O error text, so the user sees
        // which file could not be opened and why.
        EXPECT_TRUE(e.Message().contains("/nonexistent/dir/none.fdb")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("I/O error")) << e.Message().toStdString();
    }
    // After the failure every layer is back to its starting state: the session flag, the database
    // attachment and the transaction.
    EXPECT_FALSE(Connected);
    EXPECT_FALSE(Database->Connected());
    EXPECT_FALSE(Transaction->InTransaction());
}

TEST_F(ConnectTest, AFileThatIsNoDatabaseRaisesAndStaysDisconnected)
{
    const QString path = QDir(ScratchDir()).filePath("garbage.fdb");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The file is filled with one repeated byte, so it cannot pass as a database and the open
    // fails after the file itself was found.
    f.write(QByteArray(8192, 'x'));
    f.close();
    TClientIni ini("[DataBase]\nDataBaseName=" + path.toUtf8() + "\n");
    EXPECT_THROW(Connect(), Error);
    EXPECT_FALSE(Connected);
}

TEST_F(SessionTest, GenIdDrawsSuccessiveValuesNotGivenBackByRollback)
{
    const int first = GenId("TBL_ID");
    const int second = GenId("TBL_ID");
    // A worked case: if the first draw gives 10, the second gives 11.
    EXPECT_EQ(second, first + 1);
    DBRollback();
    // Sequence increments live outside transactions, so the rollback does not return 11, and the
    // next draw gives 12.
    EXPECT_EQ(GenId("TBL_ID"), second + 1);
    EXPECT_THROW(GenId("NO_SUCH_SEQUENCE"), Error);
    // After the unknown sequence throws, the next draw gives 13, continuing the run without a gap.
    EXPECT_EQ(GenId("TBL_ID"), second + 2);  // the statement stays usable after a failure
    try {
        // A name carrying a second statement must fail as a single unknown name, with its whole
        // text quoted in the message.
        GenId("X; drop table OBJ");
        FAIL();
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains("X; drop table OBJ"));
    }
}

TEST_F(SessionTest, CommitAndRollbackRetainTheTransaction)
{
    Exec("insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (100, 'a', 'A')");
    // A retaining rollback undoes the insert, so the count is 0 and the transaction stays open for
    // the next insert.
    DBRollback();
    EXPECT_EQ(Scalar("select count(*) from USR where USR_ID = 100"), "0");
    Exec("insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (100, 'a', 'A')");
    DBCommit();
    // The rollback after a commit cannot undo the committed row. Because both ends are retaining,
    // the transaction is still active for the count that follows.
    DBRollback();
    EXPECT_TRUE(Transaction->InTransaction());
    EXPECT_EQ(Scalar("select count(*) from USR where USR_ID = 100"), "1");
}

TEST_F(SessionTest, AChangeGuardRollsBackUnlessCommitted)
{
    try {
        TDBChange change;
        Exec("insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (101, 'b', 'B')");
        // The duplicate key throws before Commit is reached. Leaving the scope without Commit
        // makes the guard roll back, so the first insert of 101 is undone too.
        Exec("insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (101, 'b', 'B')");
        change.Commit();
        FAIL();
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains("PRIMARY")) << e.Message().toStdString();
    }
    EXPECT_EQ(Scalar("select count(*) from USR where USR_ID = 101"), "0");
    {
        TDBChange change;
        Exec("insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (102, 'c', 'C')");
        change.Commit();
    }
    // This rollback follows the guard's Commit, so row 102 surviving it shows that Commit really
    // committed.
    DBRollback();
    EXPECT_EQ(Scalar("select count(*) from USR where USR_ID = 102"), "1");
}

// A preview runs a change up to its commit and undoes it: the table, the
// sequence and the rows it made are gone, with or without an error, and it
// gives what ran with the values written in.
TEST_F(SessionTest, APreviewRecordsTheStatementsAndRollsEverythingBack)
{
    // change(fail) builds the work to preview: DDL, a sequence draw and a parameterized insert.
    // With fail set it throws before reaching its Commit.
    const auto change = [this](bool fail) {
        return [this, fail] {
            TDBChange change;
            Exec("create table PREVIEWED (ID integer not null)");
            Exec("create sequence PREVIEWED_ID");
            GenId("PREVIEWED_ID");
            auto q = NewIBSQL();
            q->SQL << "insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (:ID, :LOGIN, :NAME)";
            q->ParamByName("ID").SetAsInteger(103);
            q->ParamByName("LOGIN").SetAsString("o'k");
            q->ParamByName("NAME").SetAsVariant(Variant::Null());
            q->ExecQuery();
            if (fail)
                throw Error("Отказ");
            change.Commit();
            // This insert runs after the guard's Commit inside the preview. It must vanish as
            // well, so the preview undoes everything up to its end, not only the guarded part.
            Exec("insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (104, 'after', 'After')");
        };
    };
    const auto left = [this] {
        // Joins three counts with '|', so "0|0|0" means no PREVIEWED table, no PREVIEWED_ID
        // sequence and neither row 103 nor row 104.
        return Scalar("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'PREVIEWED'") + "|" +
               Scalar("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME = 'PREVIEWED_ID'") + "|" +
               Scalar("select count(*) from USR where USR_ID in (103, 104)");
    };
    // Row 105 is committed before the preview and must outlive both previews.
    Exec("insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (105, 'mine', 'Mine')");
    DBCommit();

    const std::vector<TSqlRecorder::TEntry> ran = PreviewChange(change(false));
    QStringList changes, selects;
    // Entries are split by their Select flag: the sequence draw is recorded as a select and
    // everything else as a change.
    for (const auto& e : ran)
        (e.Select ? selects : changes) << e.Text;
    // Parameter values are written into the recorded text: 103 as a number, o'k with its quote
    // doubled, and the null variant as null.
    EXPECT_EQ(changes, QStringList({"create table PREVIEWED (ID integer not null)", "create sequence PREVIEWED_ID",
                                    "insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (103, 'o''k', null)"}));
    EXPECT_EQ(selects, QStringList({"select gen_id(PREVIEWED_ID, 1) from RDB$DATABASE"}));
    EXPECT_FALSE(PreviewRunning());
    EXPECT_EQ(left(), "0|0|0");

    EXPECT_THROW(PreviewChange(change(true)), Error);
    EXPECT_FALSE(PreviewRunning());
    EXPECT_EQ(left(), "0|0|0");
    // Even after a throwing preview no recorder is left active, so later statements are not
    // recorded.
    EXPECT_EQ(TSqlRecorder::Active(), nullptr);

    // Committed work before it stays; commits after it commit again.
    EXPECT_EQ(Scalar("select count(*) from USR where USR_ID = 105"), "1");
    // After the previews, commit behaves normally again: row 106 is committed and survives the
    // rollback that follows.
    Exec("insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (106, 'later', 'Later')");
    DBCommit();
    DBRollback();
    EXPECT_EQ(Scalar("select count(*) from USR where USR_ID = 106"), "1");
}

TEST_F(SessionTest, DebugMessagesShowOnlyWhenSwitchedOn)
{
    QStringList shown;
    // The handler collects messages into a local list instead of showing them.
    DebMsgHandler = [&](const QString& text) { shown << text; };
    DebMsg("hidden");
    DebFmt("%d %d %d", {"not", "numbers"});  // not even formatted while off
    EXPECT_TRUE(shown.isEmpty());
    ShowDebMsg = true;
    DebMsg("shown");
    DebFmt("%s = %d", {"X", 5});
    EXPECT_EQ(shown, QStringList({"shown", "X = 5"}));
    // Once output is switched on, a text argument for %d throws, although the same kind of call
    // was silent while output was off.
    EXPECT_THROW(DebFmt("%d", {"text"}), Error);
    // The handler captures the local list by reference, so it is cleared before that list goes out
    // of scope.
    DebMsgHandler = nullptr;
}

TEST_F(SessionTest, DisconnectCommitsTheActiveTransaction)
{
    Exec("insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (103, 'd', 'D')");
    // Disconnect commits the pending insert. Reopening and starting a fresh transaction then finds
    // row 103.
    Disconnect();
    EXPECT_FALSE(Connected);
    Database->Open();
    Transaction->StartTransaction();
    EXPECT_EQ(Scalar("select count(*) from USR where USR_ID = 103"), "1");
}

}  // namespace
