#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <ostream>

class TIBDatabase;
class TIBTransaction;

// Readable texts in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("\" | \"").toStdString() << ']'; }
inline void PrintTo(const QDate& d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }

// The message of the error f raises, or "<no error>".
QString Raised(const std::function<void()>& f);

// The catalogue database made once per test binary; each test works on a
// copy of its file.
QString TemplateDatabasePath();
QString FreshDatabaseCopy(const QString& templ = TemplateDatabasePath());
// A scratch directory of this test binary, removed when it ends.
QString ScratchDir();

struct TTestServer;

// A test in a fresh session connected to a fresh copy of the template:
// Database open, Transaction started, Connected set.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the database SetUp works on: a fresh copy of the template.
    virtual void OpenDatabase();
    // The same on a fresh copy of another template (SetUp uses the catalogue's).
    void OpenCopyOf(const QString& templ);
    // The same on a new catalogue database made through the server; it is
    // dropped at TearDown.
    void OpenOnServer(const TTestServer& server);

    // Runs one statement in the session transaction and returns the first
    // column of its first row as text ("" when there is no row).
    QString Scalar(const QString& sql);
    void Exec(const QString& sql);
    // The first column of every row, as text.
    QStringList Column(const QString& sql);

    QString DbPath;

private:
    // Connects the session to DbPath.
    void Attach();
    QString FServerPassword;  // set while DbPath is a database on a server
};

// A second attachment to a database with its transaction started: another
// user of the same database, for conflicts.
struct TOtherConnection {
    // A database on a server takes the password.
    explicit TOtherConnection(const QString& path, const QString& password = QString());
    ~TOtherConnection();
    TOtherConnection(const TOtherConnection&) = delete;
    TOtherConnection& operator=(const TOtherConnection&) = delete;
    // Runs one statement in this attachment's transaction.
    void Exec(const QString& sql);

    std::unique_ptr<TIBDatabase> Db;
    std::unique_ptr<TIBTransaction> Tr;
};

// Every row of a select on a database file, read through an attachment of
// its own: its columns as text joined by '|' ("<null>" for NULL). A database
// on a server takes the password.
QStringList SelectRows(const QString& path, const QString& sql, const QString& password = QString());

// The prepared statements with this text (parameters as '?') of the other
// attachments to the database, counted through an attachment of its own.
int PreparedCount(const QString& path, const QString& text);

// Writes client.ini beside the test executable for the life of the object.
class TClientIni {
public:
    explicit TClientIni(const QByteArray& content);
    ~TClientIni();
    TClientIni(const TClientIni&) = delete;
    TClientIni& operator=(const TClientIni&) = delete;

private:
    QString FPath;
};

// The server for client/server tests, from the environment scripts/test sets:
// empty host when no server is available.
struct TTestServer {
    QString Host;
    QString Password;
    QString Dir;  // a directory the server may create databases in
};
TTestServer TestServer();
