/*
 * Runs the milentra-db backup and restore commands end to end. The fixture builds a two-row table,
 * commits it and ends its own session. The tool then backs up the database, the table is dropped,
 * and the backup is restored into a new file whose rows must equal those read before the drop. The
 * embedded case also checks the name the tool picks for the backup and that neither command writes
 * over an existing file. The server case logs in with the server's password through Login;
 * Password stays empty in the embedded case, so Login adds no arguments there.
 */
#include "IBDatabase.h"
#include "Schema.h"
#include "Session.h"
#include "TestDatabase.h"
#include "ToolsTesting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Ordering by ID gives both reads the same row order, so the list taken before the backup can be
// compared for equality with the one read after the restore.
const char* const RowsSelect = "select ID, NAME, AMOUNT from BKP_T order by ID";

// milentra-db backup and restore on a database with a table of rows that is
// dropped after the backup.
class BackupToolTest : public SessionTest {
protected:
    // The table with its rows, committed; the session is done, so that the
    // tool can open an embedded file. Gives the rows.
    QStringList MakeTableAndLeave()
    {
        // The create is committed before the inserts use the table. Row 1 holds a non-ASCII UTF8
        // name; row 2 holds a null name and a negative amount, so the restore must also carry
        // nulls and signs.
        Exec("create table BKP_T (ID integer not null primary key, NAME varchar(40) character set UTF8, "
             "AMOUNT numeric(15,2))");
        DBCommit();
        Exec("insert into BKP_T values (1, 'Иванов', 1234.56)");
        Exec("insert into BKP_T values (2, null, -0.01)");
        DBCommit();
        DoneSession();
        // SelectRows reads through a connection of its own with the given password; its result is
        // the baseline every restore is compared against.
        return SelectRows(DbPath, RowsSelect, Password);
    }

    // Opens its own connection as SYSDBA with the fixture's password, then drops the table and
    // commits. After that, a restore can bring the rows back only from the backup file.
    void DropTable()
    {
        TIBDatabase db;
        SetLogin(db, DbPath, "SYSDBA", Password);
        db.Open();
        TIBTransaction tr(&db);
        tr.StartTransaction();
        TIBSQL q(&db, &tr);
        q.SQL = QStringList{"drop table BKP_T"};
        q.ExecQuery();
        q.FreeHandle();
        tr.Commit();
    }

    QStringList Login() const { return Password.isEmpty() ? QStringList{} : QStringList{"--password", Password}; }

    QString Password;  // set for a database on the server
};

TEST_F(BackupToolTest, BacksUpBesideTheDatabaseAndRestoresEveryRowIntoANewFile)
{
    const QStringList before = MakeTableAndLeave();
    ASSERT_EQ(before.size(), 2);

    // Only the database path is given, so the tool picks the backup's name and place itself.
    const TRun backup = RunTool({"backup", DbPath});
    ASSERT_EQ(backup.ExitCode, 0) << backup.Err.toStdString();
    QStringList lines = backup.Out.split('\n', Qt::SkipEmptyParts);
    // The engine's progress, then where the file is: beside the database,
    // named after it and the time.
    EXPECT_TRUE(lines.filter("BKP_T").size() > 0) << backup.Out.toStdString();
    // The directory and base name are escaped so that dots in the path match literally.
    // completeBaseName strips only the last suffix, so for D/test.fdb the line must end in
    // D/test-, eight digits, a dash, six digits and .fbk.
    const QString base = QFileInfo(DbPath).completeBaseName();
    const QRegularExpression done("^Резервная копия создана: (" +
                                  QRegularExpression::escape(QFileInfo(DbPath).path() + "/" + base) +
                                  "-\\d{8}-\\d{6}\\.fbk)$");
    const auto match = done.match(lines.last());
    ASSERT_TRUE(match.hasMatch()) << lines.last().toStdString();
    const QString file = match.captured(1);
    EXPECT_TRUE(QFileInfo(file).size() > 0);

    DropTable();
    // A fresh UUID name in the scratch directory ensures the restore target does not exist yet.
    const QString restored = QDir(ScratchDir()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb");
    const TRun restore = RunTool({"restore", file, restored});
    ASSERT_EQ(restore.ExitCode, 0) << restore.Err.toStdString();
    lines = restore.Out.split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.filter("BKP_T").size() > 0) << restore.Out.toStdString();
    EXPECT_EQ(lines.last(), "База данных восстановлена: " + restored);
    EXPECT_EQ(SelectRows(restored, RowsSelect), before);

    // Neither a backup file nor a database is written over.
    const qint64 restoredSize = QFileInfo(restored).size();
    // Each refusal repeats a command whose target now exists: the restore into the file just
    // restored, and a backup named after the backup just made.
    const struct {
        QStringList Args;
        QString Says;
    } refusals[] = {
        {{"restore", file, restored}, "milentra-db: База данных не восстановлена: файл \"" + restored + "\" уже существует\n"},
        {{"backup", DbPath, file}, "milentra-db: Резервная копия не создана: файл \"" + file + "\" уже существует\n"},
    };
    // A refusal must exit with 1, print exactly its message on stderr and print nothing on stdout.
    for (const auto& r : refusals) {
        const TRun run = RunTool(r.Args);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, r.Says);
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
    }
    // An unchanged size and the same rows show that the refused restore left the restored database
    // as it was.
    EXPECT_EQ(QFileInfo(restored).size(), restoredSize);
    EXPECT_EQ(SelectRows(restored, RowsSelect), before);
    QFile::remove(file);
    QFile::remove(restored);
}

TEST_F(BackupToolTest, ThroughTheServerTheFilesLieOnTheServersMachine)
{
    // An empty host means no server was started, so the test is skipped rather than failed.
    const TTestServer server = TestServer();
    if (server.Host.isEmpty())
        GTEST_SKIP() << "no Firebird server: run the tests through scripts/test, which starts one";
    // The embedded session is ended and its file removed before the session is reopened on the
    // server.
    DoneSession();
    QFile::remove(DbPath);
    OpenOnServer(server);
    // Password is set before MakeTableAndLeave, so its SelectRows and every later Login pass the
    // server's password.
    Password = server.Password;
    const QStringList before = MakeTableAndLeave();

    // The name has no suffix; the backup adds .fbk and the restore .fdb, both in the server's
    // directory.
    const QString name = server.Dir + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const TRun backup = RunTool(QStringList{"backup", DbPath, name + ".fbk"} + Login());
    ASSERT_EQ(backup.ExitCode, 0) << backup.Err.toStdString();
    EXPECT_TRUE(backup.Out.endsWith("Резервная копия создана на сервере " + server.Host + ": " + name + ".fbk\n"))
        << backup.Out.toStdString();

    DropTable();
    // The host:path form makes the restore target a database on the server, not a local file.
    const QString restored = server.Host + ":" + name + ".fdb";
    const TRun restore = RunTool(QStringList{"restore", name + ".fbk", restored} + Login());
    ASSERT_EQ(restore.ExitCode, 0) << restore.Err.toStdString();
    EXPECT_EQ(SelectRows(restored, RowsSelect, Password), before);
    // The restored database is dropped through a connection to the server rather than by removing
    // a file.
    TIBDatabase db;
    SetLogin(db, restored, "SYSDBA", Password);
    db.Open();
    db.DropDatabase();
    QFile::remove(name + ".fbk");  // a user other than the server's may not
}

}  // namespace
