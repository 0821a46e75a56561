/*
 * Runs the session against a Firebird server reached over the network. Each test creates a fresh
 * catalogue database in the server's directory, names it by a new UUID, connects through a client
 * ini built from that name, and has the database dropped again in TearDown. The checks cover four
 * things: the attachment really uses TCP, a bad password surfaces the server's own message, two
 * attachments conflict on one row, and an open cursor keeps fetching across retaining commits and
 * rollbacks.
 */
#include "Error.h"
#include "OpenCursorCheck.h"
#include "Schema.h"
#include "Session.h"
#include "TestDatabase.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Client/server mode against the Firebird server that scripts/test starts on
// the loopback interface.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Server = TestServer();
        // An empty host means no server was started. The skip then reports the test as skipped
        // rather than failed, and TearDown tests the same field so it does nothing in that case.
        if (Server.Host.isEmpty())
            GTEST_SKIP() << "no Firebird server: run the tests through scripts/test, which starts one";
        // The "host:" prefix makes the client attach through the server rather than open the file
        // itself. The random UUID keeps repeated or concurrent runs from sharing one file.
        Name = Server.Host + ":" + Server.Dir + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb";
        CreateCatalogueDatabase(Name, "SYSDBA", Server.Password);
        InitSession();
    }

    void TearDown() override
    {
        if (Server.Host.isEmpty())
            return;
        // The session is shut down first, so its own attachment is gone before a separate
        // TIBDatabase opens the file and drops it.
        DoneSession();
        TIBDatabase db;
        db.DatabaseName = Name;
        db.Params << "user_name=SYSDBA" << "password=" + Server.Password;
        db.Open();
        db.DropDatabase();
    }

    QByteArray Ini(const QString& password) const
    {
        // The password is a parameter so the wrong-password test can build the same ini with only
        // that value changed.
        return ("[DataBase]\nDataBaseName=" + Name + "\nuser_name=SYSDBA\npassword=" + password + "\n").toUtf8();
    }

    TTestServer Server;
    QString Name;
};

TEST_F(ServerTest, ConnectsThroughTheServerAndWorks)
{
    TClientIni ini(Ini(Server.Password));
    Connect();
    EXPECT_TRUE(Connected);
    auto q = NewIBSQL();
    q->SQL << "select USR_LOGIN, mon$remote_protocol from USR, MON$ATTACHMENTS where "
              "mon$attachment_id = current_connection";
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0).AsString(), "demouser");
    EXPECT_EQ(q->Fields(1).AsString(), "TCPv4");  // really over the network
    q->Close();
    // Two draws in a row must be consecutive, for example 41 and then 42, which shows the
    // generator works over the network connection.
    const int id = GenId("USR_ID");
    EXPECT_EQ(GenId("USR_ID"), id + 1);
    Disconnect();
}

TEST_F(ServerTest, AWrongPasswordRaisesTheServersMessage)
{
    TClientIni ini(Ini("wrong-password"));
    try {
        Connect();
        FAIL() << "connected with a wrong password";
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains("password")) << e.Message().toStdString();
    }
    EXPECT_FALSE(Connected);
}

TEST_F(ServerTest, TwoUsersConflictAtOnce)
{
    TClientIni ini(Ini(Server.Password));
    Connect();
    auto q = NewIBSQL();
    q->SQL << "update USR set USR_NAME = 'first' where USR_LOGIN = 'demouser'";
    q->ExecQuery();

    // A second attachment with its own transaction plays the other user, independent of the
    // session's global database and transaction.
    auto other = CreateDatabase();
    InitDatabase(*other, "/nonexistent.ini", Name, "UTF8");
    other->Params = QStringList{"user_name=SYSDBA", "password=" + Server.Password, "lc_ctype=UTF8"};
    other->Open();
    auto otherTr = CreateTransaction(other.get());
    otherTr->StartTransaction();
    TIBSQL update(other.get(), otherTr.get());
    update.SQL << "update USR set USR_NAME = 'second' where USR_LOGIN = 'demouser'";
    // The session's update of the same row is still uncommitted, so the second attachment's update
    // must throw rather than go through.
    EXPECT_THROW(update.ExecQuery(), Error);
    DBCommit();
    // Once the session commits and so releases the row, the very same statement on the other
    // attachment is expected to succeed.
    update.ExecQuery();
    otherTr->Commit();
    other->Close();
}

// Over the network the client fetches rows in batches: the cursor must go on
// past the batch it held when the transaction was committed or rolled back.
TEST_F(ServerTest, AnOpenSelectKeepsFetchingAcrossCommitAndRollbackRetaining)
{
    TClientIni ini(Ini(Server.Password));
    Connect();
    // 3000 rows span many network fetch batches, so retaining commits and rollbacks fall between
    // batches and not only inside the first one.
    ExpectTheCursorToOutliveRetainingEnds(3000);
}

}  // namespace
