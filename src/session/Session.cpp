/*
 * Keeps the process-wide session state in globals, together with the functions that create,
 * connect, use and tear it down. InitSession creates the unconnected Database and Transaction.
 * Connect reads client.ini beside the executable, opens Database and starts the single long-lived
 * Transaction. Statements from NewIBSQL and GenId run on that transaction, and DBCommit and
 * DBRollback use the retaining forms so it stays open. TDBChange rolls a change back unless it was
 * committed, and DoneSession frees everything and resets the values.
 */
#include "Session.h"

#include "Error.h"
#include "Ini.h"
#include "Obj.h"
#include "Rate.h"
#include "SqlName.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

std::unique_ptr<TIBDatabase> Database;
std::unique_ptr<TIBTransaction> Transaction;
std::unique_ptr<TObjList> ObjList;
std::unique_ptr<TCurrRateTable> CurrRateTable;
int UserId = 0;
QString UserName;
bool ShowDebMsg = false;
bool DevMode = false;
QString BackupDir;
QString SessionBackup;
bool Connected = false;
bool MetaLoaded = false;
std::function<void(int, int)> LoadProgress;
std::function<void(const QString&)> DebMsgHandler;

namespace {
// It is kept across calls and released in DoneSession.
std::unique_ptr<TIBSQL> IdStatement;  // created by the first GenId
}  // namespace

void InitSession()
{
    Database = CreateDatabase();
    Transaction = CreateTransaction(Database.get());
}

void DoneSession()
{
    // The catalogue is freed while the connection still exists.
    FreeMeta();
    // The connection goes first: closing it commits an active transaction.
    Database.reset();
    Transaction.reset();
    IdStatement.reset();
    UserId = 0;
    UserName.clear();
    ShowDebMsg = false;
    DevMode = false;
    BackupDir.clear();
    SessionBackup.clear();
    Connected = false;
    MetaLoaded = false;
    // DebMsgHandler is left as it was set.
    LoadProgress = nullptr;
}

void InitDatabase(TIBDatabase& database, const QString& iniPath, const QString& defaultName,
                  const QString& charSet)
{
    const TIniFile ini(iniPath);
    const QString section = "DataBase";
    database.DatabaseName = ini.ReadString(section, "DataBaseName", defaultName);
    database.Params.clear();
    // The plain user name is added only when the section has no crypt_user_name entry. The same
    // rule applies to the password with crypt_password, and a missing entry falls back to a
    // default.
    if (!ini.ValueExists(section, "crypt_user_name"))
        database.Params << "user_name=" + ini.ReadString(section, "user_name", "SYSDBA");
    if (!ini.ValueExists(section, "crypt_password"))
        database.Params << "password=" + ini.ReadString(section, "password", "quintavel");
    database.Params << "lc_ctype=" + charSet;
}

std::unique_ptr<TIBDatabase> CreateDatabase()
{
    auto database = std::make_unique<TIBDatabase>();
    // No login dialog: the credentials come only from Params.
    database->LoginPrompt = false;
    return database;
}

std::unique_ptr<TIBTransaction> CreateTransaction(TIBDatabase* database)
{
    // A null argument selects the session's Database.
    auto transaction = std::make_unique<TIBTransaction>(database ? database : Database.get());
    // Read committed with rec_version sees the latest committed version of a row. With nowait, a
    // lock conflict fails at once instead of blocking.
    transaction->Params << "read_committed" << "rec_version" << "nowait";
    return transaction;
}

std::unique_ptr<TIBSQL> NewIBSQL() { return std::make_unique<TIBSQL>(Database.get(), Transaction.get()); }

void DBCommit() { Transaction->CommitRetaining(); }

void DBRollback() { Transaction->RollbackRetaining(); }

int GenId(const QString& sequence)
{
    // The name is pasted into the statement text, so only plain names are accepted.
    if (!IsPlainSqlName(sequence))
        throw Error(QString("Недопустимое имя последовательности \"%1\"").arg(sequence));
    if (!IdStatement)
        IdStatement = NewIBSQL();
    // gen_id(G, 1) increments the sequence by one and returns the new value. The text is rebuilt
    // on every call, because the sequence differs.
    IdStatement->SQL = QStringList{Format("select gen_id(%s, 1) from RDB$DATABASE", {sequence})};
    // The closer closes the query when the function returns or throws, so the statement can be
    // reused by the next call.
    TQueryCloser closer(*IdStatement);
    IdStatement->ExecQuery();
    return IdStatement->Fields(0).AsLong();
}

void DebMsg(const QString& text)
{
    if (!ShowDebMsg)
        return;
    if (DebMsgHandler)
        DebMsgHandler(text);
    else
        qInfo().noquote() << text;
}

void DebFmt(const QString& templ, const QList<Variant>& args)
{
    // The template is formatted only when messages are shown, so a hidden message costs no
    // formatting.
    if (ShowDebMsg)
        DebMsg(Format(templ, args));
}

QString ExeDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object, the directory comes from the /proc/self/exe link.
    return QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
}

QString ResolveDatabaseName(const QString& name, const QString& baseDir)
{
    if (name.contains(':') || QDir::isAbsolutePath(name))
        return name;  // a server name, or a path that needs no base
    // For example, "base.fdb" with baseDir "/opt/app" becomes "/opt/app/base.fdb".
    return QDir(baseDir).filePath(name);
}

void Connect()
{
    if (Database->Connected())
        throw Error("Соединение с базой данных уже открыто");
    const QString dir = ExeDir();
    InitDatabase(*Database, QDir(dir).filePath("client.ini"), "base.fdb", "UTF8");
    Database->DatabaseName = ResolveDatabaseName(Database->DatabaseName, dir);
    // BackupDir is read from the same client.ini, empty when the key is absent.
    BackupDir = TIniFile(QDir(dir).filePath("client.ini")).ReadString("DataBase", "BackupDir", QString());
    // A new login has made no backup yet.
    SessionBackup.clear();
    Database->Open();
    try {
        Transaction->StartTransaction();
    } catch (...) {
        // If the transaction cannot start, the connection is closed again, so Connected stays
        // false and a later Connect can call Open again.
        Database->Close();
        throw;
    }
    Connected = true;
}

void Disconnect()
{
    // The flag is cleared before Close, so it is false even if Close throws.
    Connected = false;
    Database->Close();
}

TDBChange::~TDBChange()
{
    // A committed change needs no rollback.
    if (FDone)
        return;
    try {
        DBRollback();
    } catch (const Error&) {
        // the error that brought us here is the one the caller must see
    }
}

void TDBChange::Commit()
{
    DBCommit();
    // FDone is set only after DBCommit returns, so a commit that throws is still rolled back by
    // the destructor.
    FDone = true;
}
