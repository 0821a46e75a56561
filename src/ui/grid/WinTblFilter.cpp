// Filters on a cell's value: "Только «…»" and "Кроме «…»" in the context
// menu of a cell narrow the rows on the server, joined to the search and the
// definition's filters by "and"; the filters in force stand as a line of
// buttons above the rows, each taking its filter away.

#include "WinTbl.h"

#include "Format.h"
#include "IBSQL.h"
#include "Obj.h"
#include "Sql.h"
#include "Tbl.h"
#include "TblModel.h"
#include "Toolkit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

namespace {

// The value as a menu item or a button names it: short, on one line.
QString ShownValue(const QString& AText)
{
    constexpr int Longest = 40;
    QString text = AText.simplified();
    if (text.size() > Longest)
        text = text.left(Longest - 1) + "…";
    return text;
}

}  // namespace

QStringList TWinTbl::ValueFilterCaptions() const
{
    QStringList captions;
    for (const TValueFilter& filter : TblSql->ValueFilters)
        captions << Format("%s: %s «%s»", {FModel->headerData(filter.Column, Qt::Horizontal, Qt::DisplayRole).toString(),
                                           filter.Except ? "кроме" : "только", ShownValue(filter.Text)});
    return captions;
}

void TWinTbl::AddValueFilterItems(QMenu& AMenu)
{
    const QModelIndex cell = vt->currentIndex();
    if (!IBSQLSelect->Open() || !cell.isValid() || !TblSql->ColumnShown(cell.column()))
        return;
    const int row = cell.row();
    const int column = cell.column();
    const QString text = ShownValue(FModel->data(cell, Qt::DisplayRole).toString());
    AddMenuItem(AMenu, Format("Только «%s»", {text}), [this, row, column] { FilterByValue(row, column, false); });
    AddMenuItem(AMenu, Format("Кроме «%s»", {text}), [this, row, column] { FilterByValue(row, column, true); });
}

void TWinTbl::FilterByValue(int ARow, int AColumn, bool AExcept)
{
    if (ARow < 0 || ARow >= Rows.Count() || !TblSql->ColumnShown(AColumn))
        return;
    TValueFilter filter;
    filter.Column = AColumn;
    filter.Except = AExcept;
    filter.Text = FModel->data(FModel->index(ARow, AColumn), Qt::DisplayRole).toString();
    const Variant value = Rows.Value(ARow, AColumn);
    if (TblSql->SelectFldList[std::size_t(AColumn)]->TblFld->Fld->FldType == ftBoolean) {
        // A flag is set (1) or not (0 or empty): "not set" is "all but set".
        filter.Value = Variant(1);
        if (value.IsNull() || value.AsString().isEmpty())
            filter.Except = !AExcept;
    } else {
        filter.Value = value;
    }
    std::vector<TValueFilter> filters = TblSql->ValueFilters;
    filters.push_back(filter);
    ChangeSelect(TblSql->SortColumn, TblSql->SortDescending, TblSql->SearchText, std::move(filters));
}

void TWinTbl::RemoveValueFilter(int AIndex)
{
    if (AIndex < 0 || AIndex >= int(TblSql->ValueFilters.size()))
        return;
    std::vector<TValueFilter> filters = TblSql->ValueFilters;
    filters.erase(filters.begin() + AIndex);
    ChangeSelect(TblSql->SortColumn, TblSql->SortDescending, TblSql->SearchText, std::move(filters));
}

void TWinTbl::ShowValueFilters()
{
    if (!FilterBar)
        return;
    auto* layout = static_cast<QHBoxLayout*>(FilterBar->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList captions = ValueFilterCaptions();
    FilterBar->setVisible(!captions.empty());
    if (captions.empty())
        return;
    layout->addWidget(new QLabel("Фильтры:", FilterBar));
    for (int k = 0; k < int(captions.size()); ++k) {
        const QString& capt = captions[k];
        auto* button = new QToolButton(FilterBar);
        button->setText(capt + "  ✕");
        button->setAccessibleName("Убрать фильтр " + capt);
        button->setToolTip("Убрать фильтр");
        button->setAutoRaise(true);
        // Queued: the button goes away with the filter it stands for.
        QObject::connect(button, &QToolButton::clicked, FilterBar, [this, k] {
            QMetaObject::invokeMethod(
                FilterBar, [this, k] { Guard([this, k] { RemoveValueFilter(k); }); }, Qt::QueuedConnection);
        });
        layout->addWidget(button);
    }
    layout->addStretch(1);
}
