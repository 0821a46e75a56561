/*
 * Turns a grid into a print report: a frame holding the caption, conditions, login and time, plus
 * one table of cell texts built through TGridRows. The print and PDF commands pass that report to
 * the preview and to the PDF saver.
 */
#include "GridPrint.h"

#include "GridRows.h"
#include "Session.h"
#include "WinTbl.h"

#include <QTreeView>

TPrintTable GridTable(TWinTbl& AWinTbl, const QString& ATitle)
{
    TGridRows rows(AWinTbl);
    TPrintTable table;
    table.Title = ATitle;
    for (int c : rows.Columns())
        table.Columns.push_back({rows.Heading(c), rows.Width(c), rows.AlignRight(c)});
    // The column list is taken from the header before Open runs the select. Every row is held in
    // memory as text before the report is shown.
    rows.Open();
    TRow row;
    while (rows.Next(row)) {
        QStringList cells;
        for (int c : rows.Columns())
            cells << rows.Text(row, c);
        table.Rows.push_back(std::move(cells));
    }
    return table;
}

TPrintReport GridReportFrame(const TWinTbl& AWinTbl)
{
    TPrintReport report;
    report.Caption = GridCaption(AWinTbl);
    report.Conditions = GridConditions(AWinTbl);
    report.User = UserName;
    // The time is taken when the report is built, not when it is printed.
    report.When = QDateTime::currentDateTime();
    return report;
}

TPrintReport GridReport(TWinTbl& AWinTbl)
{
    TPrintReport report = GridReportFrame(AWinTbl);
    report.Tables.push_back(GridTable(AWinTbl));
    return report;
}

void PrintGridClick(TWinTbl& AWinTbl)
{
    PreviewReport(GridReport(AWinTbl), AWinTbl.vt->window());
}

void SaveGridPdfClick(TWinTbl& AWinTbl)
{
    SaveReportPdfClick(GridReport(AWinTbl), AWinTbl.vt->window());
}
