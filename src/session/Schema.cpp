/*
 * Creates a new catalogue database and fills it from the SQL scripts built into the program's
 * resources. SetLogin names the database and login, CreateCatalogueDatabase creates and connects
 * it, and RunCatalogueScripts runs each script in its own transaction on that connection.
 * SplitSqlScript turns each script into single statements. If anything fails after the database
 * exists, it is dropped again and the original error is rethrown.
 */
#include "Schema.h"

#include "Error.h"
#include "IBDatabase.h"
#include "IBSQL.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QStringList SplitSqlScript(const QString& script)
{
    QStringList statements;
    QStringList current;
    for (const QString& line : script.split('\n')) {
        const QString trimmed = line.trimmed();
        // Blank and comment lines before a statement starts are dropped, so they never open an
        // empty statement.
        if (current.isEmpty() && (trimmed.isEmpty() || trimmed.startsWith("--")))
            continue;
        // A comment line inside a statement is also dropped, but a blank line there is kept. Only
        // a whole line whose trimmed text starts with "--" counts as a comment.
        if (trimmed.startsWith("--"))
            continue;
        // The untrimmed line is kept so the statement keeps its indentation, and a trailing '\r'
        // from CRLF files is removed.
        QString text = line;
        if (text.endsWith('\r'))
            text.chop(1);
        // Only a ";" at the end of a line ends a statement; one in mid-line stays in the text. For
        // example, "  select 1;  " trims to "select 1;" and is stored as "select 1".
        if (trimmed.endsWith(';')) {
            text = text.trimmed();
            text.chop(1);
            current << text;
            statements << current.join('\n').trimmed();
            current.clear();
        } else {
            current << text;
        }
    }
    // Text after the last ";" still becomes a statement, so a script whose final statement lacks
    // ";" loses nothing.
    const QString rest = current.join('\n').trimmed();
    if (!rest.isEmpty())
        statements << rest;
    return statements;
}

QStringList CatalogueScriptNames()
{
    // Sorted by name, so the scripts run in alphabetical order ("01.sql" before "02.sql").
    QStringList names = QDir(":/schema").entryList({"*.sql"}, QDir::Files, QDir::Name);
    for (QString& name : names)
        name.prepend(":/schema/");
    return names;
}

void RunCatalogueScripts(TIBDatabase& database)
{
    const QStringList scripts = CatalogueScriptNames();
    // Without any script the new database would stay empty, so this is an error.
    if (scripts.isEmpty())
        throw Error("The catalogue scripts are missing from the program");
    TIBTransaction transaction(&database);
    // With nowait, a lock conflict fails at once instead of waiting.
    transaction.Params << "concurrency" << "nowait";
    TIBSQL query(&database, &transaction);
    for (const QString& path : scripts) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QString("Cannot read %1").arg(path));
        // A new transaction is started for each script, after its file has opened.
        transaction.StartTransaction();
        for (const QString& statement : SplitSqlScript(QString::fromUtf8(file.readAll()))) {
            query.SQL = QStringList{statement};
            try {
                query.ExecQuery();
            } catch (const Error& e) {
                // The message names the script file and the failing statement, and the original
                // SQL state and GDS code are kept.
                throw Error(QString("%1: %2\n%3").arg(QFileInfo(path).fileName(), e.Message(), statement),
                            e.SqlState(), e.GdsCode(), statement);
            }
            query.Close();
        }
        query.FreeHandle();  // a prepared statement would keep its tables in use
        transaction.Commit();
    }
}

void SetLogin(TIBDatabase& database, const QString& name, const QString& user, const QString& password)
{
    database.DatabaseName = name;
    database.Params << "user_name=" + user;
    if (!password.isEmpty())
        database.Params << "password=" + password;
    database.Params << "lc_ctype=UTF8";
}

void CreateCatalogueDatabase(const QString& name, const QString& user, const QString& password)
{
    // A name containing ':' is taken as a server name, so the existence check and the file removal
    // below apply only to local paths.
    const bool local = !name.contains(':');
    if (local && QFileInfo::exists(name))
        throw Error(QString("Файл \"%1\" уже существует").arg(name));
    TIBDatabase database;
    SetLogin(database, name, user, password);
    database.CreateDatabase("UTF8");
    try {
        RunCatalogueScripts(database);
        database.Close();
    } catch (...) {
        try {
            // Dropping needs a connection, and a failure in RunCatalogueScripts may have happened
            // after Close.
            if (!database.Connected())
                database.Open();
            database.DropDatabase();
        } catch (const Error&) {
            // If the drop itself fails, a local file is removed directly.
            if (local)
                QFile::remove(name);
        }
        // The error that stopped the creation is rethrown, not any error from the cleanup.
        throw;
    }
}
