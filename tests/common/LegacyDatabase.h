#pragma once

// A database made without the catalogue, the way users have them, for the
// tests of adopting one: integer, character and composite keys, a table
// without a key, a self-reference, numerics of several scales, dates,
// timestamps, a blob, a float, column defaults, a required timestamp
// without a default, foreign keys with different rules and a sequence fed
// by a trigger.

#include <QString>
#include <QStringList>

// The user tables of the legacy database.
extern const QStringList LegacyTables;

// The legacy database, made once per test binary in its scratch directory;
// tests work on copies (FreshDatabaseCopy).
QString LegacyTemplate();

// Runs statements on a database as SYSDBA, each in a transaction of its own.
void RunOn(const QString& path, const QStringList& statements);
