/*
 * Gives a grid its export and print commands, along with the save dialog and progress window the
 * exports share. InstallGridExport adds two parts to the grid's context menu and a key handler.
 * Each item is enabled only while the grid's select is open. RunExport hands the export a progress
 * callback that updates the label, pumps events and reports a cancel. When the export returns
 * false, a message tells the user that nothing was written.
 */
#include "GridExport.h"

#include "CsvExport.h"
#include "GridPrint.h"
#include "GridRows.h"
#include "IBSQL.h"
#include "PrintReport.h"
#include "Toolkit.h"
#include "WinTbl.h"
#include "XlsxExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressDialog>
#include <QTreeView>

namespace {

// The key that exports to CSV, beside the context menu's item.
const QKeySequence CsvExportKey(Qt::CTRL | Qt::SHIFT | Qt::Key_E);

}  // namespace

QString AskExportFile(TWinTbl& AWinTbl, const QString& ATitle, const QString& AFilter, const QString& AExtension)
{
    // The dialog is parented to the grid's top window and proposes a path built from the grid's
    // caption and the extension.
    return QFileDialog::getSaveFileName(AWinTbl.vt->window(), ATitle, ProposedFilePath(GridCaption(AWinTbl), AExtension),
                                        AFilter);
}

void RunExport(TWinTbl& AWinTbl, const QString& AFileName, const std::function<bool(const TExportProgress&)>& AExport)
{
    QProgressDialog progress(AWinTbl.vt->window());
    progress.setWindowTitle("Экспорт");
    progress.setLabelText("Экспорт в файл " + QDir::toNativeSeparators(AFileName));
    progress.setCancelButtonText("Отмена");
    progress.setWindowModality(Qt::WindowModal);
    // Auto reset and auto close stay off, so the dialog stays up until close() below, whatever
    // values it is given.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // A range of 0 to 0 makes the dialog show a busy indicator instead of a percentage.
    progress.setRange(0, 0);  // the number of rows is not known ahead
    progress.setMinimumDuration(0);
    progress.show();
    // The export runs on this thread, so processEvents is what lets a click on Отмена reach the
    // dialog; the callback then returns false and the export stops.
    const bool written = AExport([&](int ADone) {
        progress.setLabelText(
            QString("Экспорт в файл %1\nЗаписано строк: %2").arg(QDir::toNativeSeparators(AFileName)).arg(ADone));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.close();
    // written is false only when the export was stopped; an error thrown by the export skips both
    // close() and this message.
    if (!written)
        MessageDlgAt("Экспорт отменён, файл не записан.", mtInformation, mbOK, AWinTbl.vt);
}

void InstallGridExport(TWinTbl& AWinTbl)
{
    TWinTbl* grid = &AWinTbl;
    AWinTbl.AddMenuPart([grid](QMenu& menu) {
        const bool open = grid->IBSQLSelect->Open();
        QAction* csv = AddMenuItem(menu, "Экспорт в CSV…", [grid] { ExportCsvClick(*grid); });
        csv->setShortcut(CsvExportKey);  // shown beside the item; the grid's key handler runs it
        csv->setEnabled(open);
        AddMenuItem(menu, "Экспорт в Excel…", [grid] { ExportXlsxClick(*grid); })->setEnabled(open);
    });
    AWinTbl.AddMenuPart([grid](QMenu& menu) {
        const bool open = grid->IBSQLSelect->Open();
        AddMenuItem(menu, "Печать…", [grid] { PrintGridClick(*grid); })->setEnabled(open);
        AddMenuItem(menu, "Сохранить в PDF…", [grid] { SaveGridPdfClick(*grid); })->setEnabled(open);
    });
    OnKeyDown(AWinTbl.vt, [grid](QKeyEvent* e) {
        // The key obeys the same rule as the menu item: nothing happens while the select is
        // closed.
        if (QKeySequence(e->keyCombination()) == CsvExportKey && grid->IBSQLSelect->Open())
            ExportCsvClick(*grid);
    });
}
