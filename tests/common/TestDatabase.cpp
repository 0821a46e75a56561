/*
 * Provides the database plumbing for the session tests. The whole binary shares one scratch
 * directory and one catalogue template, built once; each test attaches to a copy of that template
 * with a random name. SessionTest connects the global session to such a copy, or to a new database
 * on a server, and disposes of it at TearDown. FServerPassword decides both how Attach logs in and
 * whether TearDown deletes a local file or drops the database on the server. TOtherConnection,
 * PreparedCount and SelectRows each use an attachment of their own, so they see the database as
 * another user does.
 */
#include "TestDatabase.h"

#include "Error.h"
#include "Schema.h"
#include "Session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

namespace {

QTemporaryDir& Scratch()
{
    // The XXXXXX part is replaced with random characters. The static lives until program exit,
    // when QTemporaryDir removes the directory with everything in it.
    static QTemporaryDir dir(QDir::tempPath() + "/milentra-test-XXXXXX");
    return dir;
}

}  // namespace

// Only Error is caught, so any other exception passes through to the test.
QString Raised(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.Message();
    }
    return "<no error>";
}

QString ScratchDir() { return Scratch().path(); }

QString TemplateDatabasePath()
{
    static const QString path = [] {
        const QString p = Scratch().filePath("template.fdb");
        CreateCatalogueDatabase(p, "SYSDBA", QString());
        return p;
    }();
    return path;
}

QString FreshDatabaseCopy(const QString& templ)
{
    // A UUID file name keeps every copy made during the run distinct.
    const QString copy = Scratch().filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb");
    if (!QFile::copy(templ, copy))
        throw std::runtime_error("cannot copy the template database");
    // Makes the copy writable by its owner, whatever permissions came over with the file.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

void SessionTest::SetUp() { OpenDatabase(); }

void SessionTest::OpenDatabase() { OpenCopyOf(TemplateDatabasePath()); }

void SessionTest::OpenOnServer(const TTestServer& server)
{
    // For example, Host "srv" and Dir "/db" give "srv:/db/<uuid>.fdb".
    DbPath = server.Host + ":" + server.Dir + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb";
    CreateCatalogueDatabase(DbPath, "SYSDBA", server.Password);
    FServerPassword = server.Password;
    Attach();
}

void SessionTest::OpenCopyOf(const QString& templ)
{
    DbPath = FreshDatabaseCopy(templ);
    Attach();
}

void SessionTest::Attach()
{
    // The session must exist before Database and Transaction are used.
    InitSession();
    Database->DatabaseName = DbPath;
    Database->Params << "user_name=SYSDBA" << "lc_ctype=UTF8";
    // Local copies attach without a password; only a server database gets one.
    if (!FServerPassword.isEmpty())
        Database->Params << "password=" + FServerPassword;
    Database->Open();
    Transaction->StartTransaction();
    Connected = true;
}

TOtherConnection::TOtherConnection(const QString& path, const QString& password) : Db(CreateDatabase())
{
    Db->DatabaseName = path;
    Db->Params << "user_name=SYSDBA" << "lc_ctype=UTF8";
    if (!password.isEmpty())
        Db->Params << "password=" + password;
    Db->Open();
    Tr = CreateTransaction(Db.get());
    Tr->StartTransaction();
}

// Rolls back whatever Exec left uncommitted. The transaction is released before Db closes, because
// it runs on that attachment.
TOtherConnection::~TOtherConnection()
{
    if (Tr->InTransaction())
        Tr->Rollback();
    Tr.reset();
    Db->Close();
}

void TOtherConnection::Exec(const QString& sql)
{
    // Nothing is committed here; the statement's work stays in Tr until the destructor rolls it
    // back.
    TIBSQL q(Db.get(), Tr.get());
    q.SQL << sql;
    q.ExecQuery();
}

void SessionTest::TearDown()
{
    // The session detaches first, so the file is no longer in use when it is removed or dropped.
    DoneSession();
    if (DbPath.isEmpty())  // skipped before a database was made
        return;
    if (FServerPassword.isEmpty()) {
        QFile::remove(DbPath);
        return;
    }
    // A server database cannot be deleted as a file, so it is dropped through a new attachment
    // that logs in with the password.
    TIBDatabase db;
    db.DatabaseName = DbPath;
    db.Params << "user_name=SYSDBA" << "password=" + FServerPassword;
    db.Open();
    db.DropDatabase();
    FServerPassword.clear();
}

QString SessionTest::Scalar(const QString& sql)
{
    auto q = NewIBSQL();
    q->SQL << sql;
    q->ExecQuery();
    return q->Eof() ? QString() : q->Fields(0).AsString();
}

QStringList SessionTest::Column(const QString& sql)
{
    auto q = NewIBSQL();
    q->SQL << sql;
    QStringList values;
    for (q->ExecQuery(); !q->Eof(); q->Next())
        values << q->Fields(0).AsString();
    return values;
}

void SessionTest::Exec(const QString& sql)
{
    auto q = NewIBSQL();
    q->SQL << sql;
    q->ExecQuery();
}

TClientIni::TClientIni(const QByteArray& content) : FPath(QDir(ExeDir()).filePath("client.ini"))
{
    QFile f(FPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        throw std::runtime_error("cannot write client.ini beside the test executable");
}

TClientIni::~TClientIni() { QFile::remove(FPath); }

TTestServer TestServer()
{
    return {qEnvironmentVariable("MILENTRA_FB_SERVER"), qEnvironmentVariable("MILENTRA_FB_PASSWORD"),
            qEnvironmentVariable("MILENTRA_FB_DIR")};
}

int PreparedCount(const QString& path, const QString& text)
{
    TIBDatabase db;
    db.DatabaseName = path;
    db.Params << "user_name=SYSDBA";
    db.Open();
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL q(&db, &tr);
    // current_connection excludes this counting attachment itself. The text is cast so that the
    // blob column can be compared with the parameter.
    q.SQL << "select count(*) from MON$STATEMENTS S join MON$ATTACHMENTS A"
          << "on A.MON$ATTACHMENT_ID = S.MON$ATTACHMENT_ID"
          << "where A.MON$ATTACHMENT_ID <> current_connection and cast(S.MON$SQL_TEXT as varchar(1000)) = :T";
    q.ParamByName("T").SetAsString(text);
    q.ExecQuery();
    return q.Fields(0).AsLong();
}

QStringList SelectRows(const QString& path, const QString& sql, const QString& password)
{
    TIBDatabase db;
    SetLogin(db, path, "SYSDBA", password);
    db.Open();
    TIBTransaction tr(&db);
    tr.StartTransaction();
    TIBSQL q(&db, &tr);
    q.SQL = QStringList{sql};
    QStringList rows;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        QStringList cols;
        for (int i = 0; i < q.FieldCount(); ++i)
            cols << (q.Fields(i).IsNull() ? "<null>" : q.Fields(i).AsString());
        rows << cols.join('|');
    }
    q.FreeHandle();
    return rows;
}
