/*
 * TGridRows records the view's visible columns when it is constructed. Open then runs a fresh
 * query bound to the grid's current select, and each Next call reads one row through the grid's
 * own ReadRow, so cells come out as the grid renders them. Facts about a column come from the
 * grid's model, view and select field list, by logical column index. GridCaption and
 * GridConditions give the texts a printed page shows above the rows.
 */
#include "GridRows.h"

#include "FilterList.h"
#include "IBSQL.h"
#include "Session.h"
#include "Sql.h"
#include "Tbl.h"
#include "TblModel.h"
#include "WinTbl.h"

#include <QHeaderView>
#include <QTreeView>

TGridRows::TGridRows(TWinTbl& AWinTbl) : FWinTbl(AWinTbl)
{
    const QHeaderView* header = FWinTbl.vt->header();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            FColumns.push_back(logical);
    }
}

TGridRows::~TGridRows() = default;

QString TGridRows::Heading(int AColumn) const
{
    return FWinTbl.Model()->headerData(AColumn, Qt::Horizontal, Qt::DisplayRole).toString();
}

TFldType TGridRows::FldType(int AColumn) const
{
    // The select's field list is indexed directly by the model's logical column.
    return FWinTbl.TblSql->SelectFldList[AColumn]->TblFld->Fld->FldType;
}

int TGridRows::Decimals(int AColumn) const { return FWinTbl.Model()->Column(AColumn).Decimals; }

bool TGridRows::AlignRight(int AColumn) const { return FWinTbl.Model()->Column(AColumn).AlignRight; }

int TGridRows::Width(int AColumn) const { return FWinTbl.vt->columnWidth(AColumn); }

QString TGridRows::Text(const TRow& ARow, int AColumn) const
{
    return FWinTbl.Model()->CellText(ARow.Value(AColumn), AColumn);
}

void TGridRows::Open()
{
    // The closer holds a reference to the current query, so it is reset before FQuery is replaced;
    // a second Open thus closes the earlier cursor first.
    FCloser.reset();
    FQuery = NewIBSQL();
    FCloser = std::make_unique<TQueryCloser>(*FQuery, true);
    FWinTbl.BindSelect(*FQuery);  // the grid's order and search as they are now
    // The flag columns are taken at the same moment as the select, so ReadRow reads rows in the
    // same shape.
    FFlags = FWinTbl.FlagColumns();
    FQuery->ExecQuery();
}

bool TGridRows::Next(TRow& ARow)
{
    // Calling Next before Open returns false.
    if (!FQuery || FQuery->Eof())
        return false;
    ARow = FWinTbl.ReadRow(*FQuery, FFlags);
    FQuery->Next();
    return true;
}

QString GridCaption(const TWinTbl& AWinTbl)
{
    return AWinTbl.Tbl->Obj ? AWinTbl.Tbl->Obj->Capt : AWinTbl.Tbl->Capt;
}

QStringList GridConditions(const TWinTbl& AWinTbl)
{
    QStringList conditions;
    if (!AWinTbl.SearchText().isEmpty())
        conditions << QString("Поиск: «%1»").arg(AWinTbl.SearchText());
    if (AWinTbl.TblSql->FilterList)
        for (const auto& filter : *AWinTbl.TblSql->FilterList)
            if (filter.get() != AWinTbl.TblSql->ParentFilter)
                conditions << "Отбор: " + (filter->Capt.isEmpty() ? filter->Name : filter->Capt);
    for (const QString& caption : AWinTbl.ValueFilterCaptions())
        conditions << "Фильтр: " + caption;
    return conditions;
}
