#pragma once

// What a grid offers beside its rows: export to CSV and to Excel, print and
// PDF, through its context menu (and Ctrl+Shift+E for CSV); the progress
// window the exports share.

#include <QString>
#include <functional>

class TWinTbl;

// Told how many rows have been written, before the first row, after each
// batch and at the end; returning false stops the export.
using TExportProgress = std::function<bool(int ADone)>;
// Rows written between two reports to the progress.
constexpr int ExportProgressBatch = 200;

// Asks for the file to write, proposing the grid's caption in the documents
// folder; empty when the user cancelled.
QString AskExportFile(TWinTbl& AWinTbl, const QString& ATitle, const QString& AFilter, const QString& AExtension);

// Runs the export with the progress window "Экспорт" that names the file and
// offers "Отмена"; a cancelled export says that nothing was written.
void RunExport(TWinTbl& AWinTbl, const QString& AFileName,
               const std::function<bool(const TExportProgress&)>& AExport);

// The grid's context menu: "Экспорт в CSV…", "Экспорт в Excel…",
// "Печать…" and "Сохранить в PDF…"; and Ctrl+Shift+E for CSV.
void InstallGridExport(TWinTbl& AWinTbl);
