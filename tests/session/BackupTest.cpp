#include "Backup.h"
#include "Error.h"
#include "IBDatabase.h"
#include "Session.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <QTemporaryDir>
#include <functional>

#include <gtest/gtest.h>

namespace {

const char* const RowsSelect = "select ID, NAME, AMOUNT, PAID from BKP_T order by ID";

// A database saved by the engine's backup while the session works on it, a
// table with rows dropped, and the rows read back from a restored copy.
class BackupTest : public SessionTest {
protected:
    // A table with values of several kinds, NULLs and Cyrillic text among
    // them; committed. Gives its rows.
    QStringList MakeTableWithRows()
    {
        Exec("create table BKP_T (ID integer not null primary key, NAME varchar(40) character set UTF8, "
             "AMOUNT numeric(15,2), PAID date)");
        DBCommit();
        Exec("insert into BKP_T values (1, 'Иванов', 1234.56, '2024-02-29')");
        Exec("insert into BKP_T values (2, null, -0.01, null)");
        Exec("insert into BKP_T values (3, 'O''Brien', null, '1999-12-31')");
        DBCommit();
        return SelectRows(DbPath, RowsSelect, Password);
    }

    void DropTable()
    {
        Exec("drop table BKP_T");
        DBCommit();
        EXPECT_EQ(Scalar("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'BKP_T'"), "0");
    }

    QStringList Params() const
    {
        QStringList params{"user_name=SYSDBA", "lc_ctype=UTF8"};
        if (!Password.isEmpty())
            params << "password=" + Password;
        return params;
    }

    // Backs the session's database up into file, drops the table and
    // restores the file into restored; the progress lines of both.
    void BackUpDropAndRestore(const QString& file, const QString& restored)
    {
        Before = MakeTableWithRows();
        ASSERT_EQ(Before.size(), 3);
        BackupDatabase(DbPath, Params(), file, [&](const QString& line) { BackupLines << line; });
        DropTable();
        RestoreDatabase(file, restored, Params(), [&](const QString& line) { RestoreLines << line; });
    }

    QString Password;  // set for a database on the server
    QStringList Before, BackupLines, RestoreLines;
};

TEST_F(BackupTest, ADroppedTableComesBackFromTheBackupOfAnEmbeddedDatabase)
{
    const QString file = QDir(ScratchDir()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fbk");
    const QString restored = FreshDatabaseCopy() + ".restored.fdb";
    BackUpDropAndRestore(file, restored);
    EXPECT_EQ(SelectRows(restored, RowsSelect), Before);
    // The engine's verbose output, table by table, came as progress.
    EXPECT_TRUE(BackupLines.filter("BKP_T").size() > 0) << BackupLines.join('\n').toStdString();
    EXPECT_TRUE(RestoreLines.filter("BKP_T").size() > 0) << RestoreLines.join('\n').toStdString();

    // Restored with the replace flag over a database that lacks the table.
    const QString replaced = FreshDatabaseCopy();
    RestoreDatabase(file, replaced, Params(), {}, true);
    EXPECT_EQ(SelectRows(replaced, RowsSelect), Before);
    QFile::remove(file);
    QFile::remove(restored);
    QFile::remove(replaced);
}

TEST_F(BackupTest, ADroppedTableComesBackFromTheBackupMadeByTheServer)
{
    const TTestServer server = TestServer();
    if (server.Host.isEmpty())
        GTEST_SKIP() << "no Firebird server: run the tests through scripts/test, which starts one";
    DoneSession();
    QFile::remove(DbPath);
    OpenOnServer(server);
    Password = server.Password;
    // Both files lie on the server's machine, named as the server sees them.
    const QString name = server.Dir + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString restored = server.Host + ":" + name + ".fdb";
    BackUpDropAndRestore(name + ".fbk", restored);
    EXPECT_EQ(SelectRows(restored, RowsSelect, Password), Before);
    EXPECT_TRUE(BackupLines.filter("BKP_T").size() > 0) << BackupLines.join('\n').toStdString();
    TIBDatabase db;
    db.DatabaseName = restored;
    db.Params = Params();
    db.Open();
    db.DropDatabase();
    QFile::remove(name + ".fbk");  // a user other than the server's may not
}

TEST_F(BackupTest, FailuresSayWhatWasNotDoneAndKeepEveryFile)
{
    const QString existing = QDir(ScratchDir()).filePath("existing.fbk");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a backup");
    }
    const QString missing = QDir(ScratchDir()).filePath("missing.fdb");
    const QString fresh = QDir(ScratchDir()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb");
    const struct {
        const char* What;
        std::function<void()> Run;
        QString Says;
    } cases[] = {
        {"a backup over a file that is there",
         [&] { BackupDatabase(DbPath, Params(), existing); },
         "Резервная копия не создана: файл \"" + existing + "\" уже существует"},
        {"a backup of a database that is not there",
         [&] { BackupDatabase(missing, Params(), fresh); },
         "Резервная копия не создана: I/O error during \"open\" operation for file \"" + missing + "\""},
        {"a restore over a database that is there",
         [&] { RestoreDatabase(existing, DbPath, Params()); },
         "База данных не восстановлена: файл \"" + DbPath + "\" уже существует"},
        {"a restore of a file that is no backup",
         [&] { RestoreDatabase(existing, fresh, Params()); },
         "База данных не восстановлена: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QString message = Raised(c.Run);
        EXPECT_TRUE(message.startsWith(c.Says)) << message.toStdString();
        EXPECT_FALSE(QFile::exists(fresh));
    }
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a backup"));
    EXPECT_EQ(Scalar("select count(*) from USR"), "1");  // the session's database is whole
}

TEST(BackupFileNameTest, NamesTheFileAfterTheDatabaseAndTheTime)
{
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
    const struct {
        const char* Database;
        const char* Folder;
        const char* File;
    } cases[] = {
        {"/data/base.fdb", "", "/data/base-20260102-030405.fbk"},
        {"/data/my.base.FDB", "", "/data/my.base-20260102-030405.fbk"},
        {"base.fdb", "", "base-20260102-030405.fbk"},
        {"/data/base", "", "/data/base-20260102-030405.fbk"},
        {"/data/base.fdb", "/backups", "/backups/base-20260102-030405.fbk"},
        {"/data/base.fdb", "/backups/", "/backups/base-20260102-030405.fbk"},
        {"db.example.org:/srv/db/base.fdb", "", "/srv/db/base-20260102-030405.fbk"},
        {"127.0.0.1/3051:/srv/db/base.fdb", "", "/srv/db/base-20260102-030405.fbk"},
        {"127.0.0.1:/srv/db/base.fdb", "/var/backups", "/var/backups/base-20260102-030405.fbk"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackupFileName(c.Database, c.Folder, when), QString(c.File)) << c.Database << " in " << c.Folder;
}

// Two backups within one second: the second gets a number, the first's file
// stays as it is.
TEST(BackupFileNameTest, ANameTakenWithinTheSameSecondGetsANumber)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
    const QString database = dir.filePath("base.fdb");
    const QString first = dir.filePath("base-20260102-030405.fbk");
    ASSERT_EQ(BackupFileName(database, "", when), first);
    for (const QString& taken : {first, dir.filePath("base-20260102-030405-2.fbk")}) {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(BackupFileName(database, "", when), dir.filePath("base-20260102-030405-3.fbk"));
}

}  // namespace
