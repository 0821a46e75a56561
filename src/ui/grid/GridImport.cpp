/*
 * Adds "Импорт…" to a grid's context menu and runs the import window for the grid's object. The
 * item appears only when the grid has a table definition with an object, and CanImport decides
 * whether it is enabled. ImportClick checks CanImport again before it asks for a file. After the
 * window reports a load, the grid is refreshed and its OnAfterChange handler, when set, is told.
 */
#include "GridImport.h"

#include "IBSQL.h"
#include "Obj.h"
#include "Sql.h"
#include "Tbl.h"
#include "Toolkit.h"
#include "WinImport.h"
#include "WinTbl.h"

#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QStandardPaths>

namespace {

void ImportClick(TWinTbl& AWinTbl)
{
    if (!CanImport(AWinTbl))
        return;
    // The open dialog starts in the documents folder, or in the home folder when that folder does
    // not exist.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString fileName = QFileDialog::getOpenFileName(AWinTbl.vt->window(), "Импорт",
                                                          QDir(documents).exists() ? documents : QDir::homePath(),
                                                          "CSV и Excel (*.csv *.txt *.xlsx)");
    if (!fileName.isEmpty())
        ImportFile(AWinTbl, fileName);
}

}  // namespace

bool CanImport(const TWinTbl& AWinTbl)
{
    const TObj* obj = AWinTbl.Tbl ? AWinTbl.Tbl->Obj : nullptr;
    // Tbl->Obj is checked before use, but IBSQLSelect and TblSql are dereferenced as they are.
    return obj && !obj->Meta && !obj->Sys && !obj->NoAdd && !AWinTbl.ReadOnly && AWinTbl.IBSQLSelect->Open() &&
           !AWinTbl.TblSql->ParentFilter;
}

void ImportFile(TWinTbl& AWinTbl, const QString& AFileName)
{
    TWinImport window(*AWinTbl.Tbl->Obj, AFileName, AWinTbl.vt->window());
    TWinTbl* grid = &AWinTbl;
    // The callback keeps a pointer to the grid, which stays alive because exec below is modal.
    window.OnLoaded = [grid] {
        grid->RefreshClick();
        if (grid->OnAfterChange)
            grid->OnAfterChange(grid);
    };
    window.exec();
}

void InstallGridImport(TWinTbl& AWinTbl)
{
    TWinTbl* grid = &AWinTbl;
    AWinTbl.AddMenuPart([grid](QMenu& menu) {
        if (grid->Tbl && grid->Tbl->Obj)
            AddMenuItem(menu, "Импорт…", [grid] { ImportClick(*grid); })->setEnabled(CanImport(*grid));
    });
}
