#pragma once

// The command-line tools' way into a database: the process-wide session on
// one database with its catalogue loaded, and the clean-up of a database
// that a failed creation left half made.

#include <QString>

// Connects the session to the database (UTF8), starts its transaction and,
// unless told otherwise, loads the catalogue; the session is done again when
// the object goes, also when the constructor fails.
class TToolSession {
public:
    TToolSession(const QString& name, const QString& user, const QString& password, bool loadMeta = true);
    ~TToolSession();
    TToolSession(const TToolSession&) = delete;
    TToolSession& operator=(const TToolSession&) = delete;
};

// Drops a database that a failure left half made; a local file that cannot
// be dropped as a database is removed.
void DropHalfMadeDatabase(const QString& name, const QString& user, const QString& password);
