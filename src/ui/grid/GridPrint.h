#pragma once

// A grid on paper or in a PDF file: the columns it shows with their
// headings, and every row of its select as it runs now (sort, search and
// filters), read through a cursor of its own.

#include "PrintReport.h"

#include <QString>

class TWinTbl;

// The grid's rows as a table of texts, the columns as wide as on screen;
// titled with ATitle.
TPrintTable GridTable(TWinTbl& AWinTbl, const QString& ATitle = QString());
// The page header's and footer's texts for a window of the grid's object:
// its caption, the search and filters in force, the login, now.
TPrintReport GridReportFrame(const TWinTbl& AWinTbl);
// The grid's report: the frame and its one table.
TPrintReport GridReport(TWinTbl& AWinTbl);

// "Печать…": the print preview of the grid.
void PrintGridClick(TWinTbl& AWinTbl);
// "Сохранить в PDF…": asks for the file and writes the grid there.
void SaveGridPdfClick(TWinTbl& AWinTbl);
