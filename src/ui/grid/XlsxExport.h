#pragma once

// Export of a grid to an Excel workbook: the columns the grid shows, in its
// order, under their headings; numbers and dates as typed cells in the
// grid's formats, texts as the grid shows them. All rows of the grid's
// select as it runs now, read from a cursor of the export's own and streamed
// into the file row by row.

#include "GridExport.h"

#include <QString>

class TWinTbl;

// Writes the workbook; the file appears only when complete. False when the
// progress stopped it (nothing is written then).
bool ExportXlsx(TWinTbl& AWinTbl, const QString& AFileName, const TExportProgress& AProgress = {});

// Asks for the file name, then exports with a progress dialog that can
// cancel.
void ExportXlsxClick(TWinTbl& AWinTbl);
