#pragma once

// The names the catalogue takes in a database it is made in: found free
// before adopt writes anything, and taken back, with the rest of what a
// failed run wrote, when the run fails.

#include <QHash>
#include <QString>
#include <QStringList>

// The names the catalogue creates, by kind: "table", "domain", "sequence",
// "constraint" and "index" from its scripts, and the sequences its content
// adds.
QHash<QString, QStringList> CatalogueNames();

// Raises, naming each ("представление DEP", "индекс PK_OBJ таблицы U"), when
// something of the session's database holds a name the catalogue creates.
void CheckCatalogueNamesFree();

// Takes away, on a connection of its own, a catalogue that a failed run made:
// the foreign keys between its tables (they refer to one another), the
// tables, its sequences and domains. Their names were free before the run, so
// whatever holds one now was made by it.
void RemoveCatalogue(const QString& name, const QString& user, const QString& password);

// Drops the columns of OBJ a failed run added to an older catalogue.
void DropObjColumns(const QString& name, const QString& user, const QString& password, const QStringList& columns);
