#pragma once

// "Импорт…" in a grid's context menu: asks for a CSV file or an Excel
// workbook and opens the import window for the grid's object; after a load
// the grid reads its rows again.

#include <QString>

class TWinTbl;

// Whether the grid's rows may be imported: an open grid of a plain object
// (not a catalogue or system one) the user may add to, not read-only and
// not under a parent record.
bool CanImport(const TWinTbl& AWinTbl);

// Opens the import window on the file for the grid's object.
void ImportFile(TWinTbl& AWinTbl, const QString& AFileName);

void InstallGridImport(TWinTbl& AWinTbl);
