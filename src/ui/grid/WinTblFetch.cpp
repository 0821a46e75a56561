// The grid's fetching: rows read from its open select into the store, a
// row, a screenful or all of them at once.

#include "WinTbl.h"

#include "IBSQL.h"
#include "Obj.h"
#include "RowStore.h"
#include "Sql.h"
#include "Tbl.h"
#include "TblModel.h"

#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

void TWinTbl::FetchRow()
{
    if (FSelectRunning)
        return;  // the server is busy with the next select
    if (!IBSQLSelect->Open() || IBSQLSelect->Eof())
        return;
    Rows.Append(ReadRow(*IBSQLSelect));
    IBSQLSelect->Next();
    FModel->PublishAppended();
}

void TWinTbl::FetchPage()
{
    if (FSelectRunning)
        return;  // the server is busy with the next select
    if (!IBSQLSelect->Open())
        return;
    const int rowHeight = std::max(1, vt->sizeHintForRow(0) > 0 ? vt->sizeHintForRow(0) : vt->fontMetrics().height());
    const int page = std::max(1, vt->viewport()->height() / rowHeight + 1);
    const std::vector<char> flags = FlagColumns();
    for (int i = 0; i < page && !IBSQLSelect->Eof(); ++i) {
        Rows.Append(ReadRow(*IBSQLSelect, flags));
        IBSQLSelect->Next();
    }
    FModel->PublishAppended();
}

void TWinTbl::FillViewport()
{
    if (FSelectRunning)
        return;  // the server is busy with the next select
    if (!IBSQLSelect->Open() || IBSQLSelect->Eof())
        return;
    const int rowHeight = std::max(1, vt->sizeHintForRow(0) > 0 ? vt->sizeHintForRow(0) : vt->fontMetrics().height());
    if (Rows.Count() * rowHeight < vt->viewport()->height())
        FetchPage();
}

void TWinTbl::GotoEnd()
{
    if (FSelectRunning)
        return;  // the server is busy with the next select
    if (!IBSQLSelect->Open())
        return;
    const std::vector<char> flags = FlagColumns();
    while (!IBSQLSelect->Eof()) {
        Rows.Append(ReadRow(*IBSQLSelect, flags));
        IBSQLSelect->Next();
    }
    FModel->PublishAppended();
}

std::vector<char> TWinTbl::FlagColumns() const
{
    std::vector<char> flags;
    for (const auto& f : TblSql->SelectFldList)
        flags.push_back(f->TblFld->Fld->FldType == ftBoolean);
    return flags;
}

TRow TWinTbl::ReadRow(TIBSQL& AIBSQL, const std::vector<char>& AFlags) const
{
    thread_local TRowWriter writer;
    static const char yes[] = "да";  // a set flag as the grid shows it, in UTF-8
    if (!AIBSQL.Open())
        AIBSQL.Prepare();  // the columns of the current text
    const int count = AIBSQL.FieldCount();
    const int flags = int(AFlags.size());
    writer.Begin(count);
    for (int i = 0; i < count; ++i) {
        const char* text = nullptr;
        int size = 0;
        if (i < flags && AFlags[i]) {
            const Variant v = AIBSQL.ColumnValue(i);
            const bool set = !v.IsNull() && v.AsInt64() == 1;
            writer.AddUtf8(yes, set ? int(sizeof yes) - 1 : 0);
        } else if (AIBSQL.ColumnUtf8(i, text, size)) {
            writer.AddUtf8(text, size);
        } else {
            writer.Add(AIBSQL.ColumnValue(i));
        }
    }
    return writer.Finish();
}
