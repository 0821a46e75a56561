#pragma once

// Compares the catalogue of the connected session (ObjList loaded) with the
// physical schema of its database: one line per difference, naming the
// table and column.

#include <QStringList>

QStringList CheckSchema();

// Connects to the database, loads its catalogue and compares. A catalogue
// that cannot be loaded is one difference that says why.
QStringList CheckDatabase(const QString& name, const QString& user, const QString& password);
