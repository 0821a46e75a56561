#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

// The one error type of the system. Database errors carry the client's or
// server's formatted text, with the SQLSTATE, the first error code and the
// statement that failed; a lock conflict and a lost connection to the server
// say so in a sentence of their own before that text.
class Error : public std::exception {
public:
    explicit Error(QString message);
    Error(QString message, QString sqlState, long gdsCode, QString sql);

    const QString& Message() const { return FMessage; }
    const QString& SqlState() const { return FSqlState; }
    long GdsCode() const { return FGdsCode; }
    const QString& Sql() const { return FSql; }
    // The server cannot be reached, or the connection to it has broken.
    bool ConnectionLost() const;

    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QString FSqlState;
    long FGdsCode = 0;
    QString FSql;
    QByteArray FUtf8;
};

// A failure the user has already been told about, or a step the user chose
// to abandon: the handler stops quietly and the window stays as it is.
class TAbort {};
