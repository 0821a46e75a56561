#pragma once

// Export of a grid to a CSV file a spreadsheet opens directly: the columns
// the grid shows, in its order, read from a cursor of its own over the
// grid's select, so that the rows held by the grid stay as they are.

#include "GridExport.h"

#include <QString>

class TWinTbl;

using TCsvProgress = TExportProgress;

// Writes the grid's visible columns (headings first) and all its rows to
// the file: UTF-8 with a byte order mark, ';' between fields where the
// decimal separator is a comma and ',' elsewhere, CRLF line ends, texts
// as the grid shows them; a text a spreadsheet would run as a formula
// (starting with =, +, - or @) gets a single quote in front. The file
// appears only when complete; false when the progress stopped it (nothing
// is written then).
bool ExportCsv(TWinTbl& AWinTbl, const QString& AFileName, const TCsvProgress& AProgress = {});

// Asks for the file name, then exports with a progress dialog that can
// cancel; a cancelled export says that nothing was written.
void ExportCsvClick(TWinTbl& AWinTbl);
