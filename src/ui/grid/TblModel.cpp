/*
 * Presents a TRowStore to Qt views and makes text from stored values only when a view asks for a
 * cell. FShown counts the rows the views have been told about. The grid may append to the store on
 * its own and announce those rows later with PublishAppended. InsertRow, SetRow, RemoveRow and
 * Clear change the store and announce the change in one step. Fetching is left to the CanFetchMore
 * and FetchMore callbacks.
 */
#include "TblModel.h"

#include "Format.h"
#include "Locale.h"

TTblModel::TTblModel(TRowStore* rows, QObject* parent) : QAbstractTableModel(parent), FRows(rows) {}

void TTblModel::SetColumns(std::vector<TColumn> columns)
{
    beginResetModel();
    FColumns = std::move(columns);
    // The reset makes the views reread everything, so every row already in the store counts as
    // shown.
    FShown = FRows->Count();
    endResetModel();
}

QString TTblModel::CellText(const Variant& value, int column) const
{
    const int decimals = column < int(FColumns.size()) ? FColumns[column].Decimals : -1;
    switch (value.Type()) {
    case TVarType::Unassigned:
    case TVarType::Null:
        return QString();
    case TVarType::Currency:
    case TVarType::Float:
        // For example, a Float of 3.14159 in a column with Decimals 2 gives "3.14", and "3,14"
        // when the user's decimal separator is a comma.
        if (decimals >= 0) {
            QString text = QString::number(value.AsFloat(), 'f', decimals);
            if (FormatSettings.DecimalSeparator != '.')
                text.replace('.', FormatSettings.DecimalSeparator);
            return text;
        }
        return value.Type() == TVarType::Currency ? CurrToStr(value.AsCurrency()) : FloatToStr(value.AsFloat());
    case TVarType::Date:
        return value.AsDate().toString(FormatSettings.ShortDateFormat);
    default:
        return value.AsString();
    }
}

void TTblModel::PublishAppended()
{
    const int count = FRows->Count();
    if (count <= FShown)
        return;
    beginInsertRows(QModelIndex(), FShown, count - 1);
    FShown = count;
    endInsertRows();
}

void TTblModel::InsertRow(int index, TRow row)
{
    // Appended rows are announced first, so the views' count matches the store before the
    // insertion at index is announced against it.
    PublishAppended();
    beginInsertRows(QModelIndex(), index, index);
    FRows->Insert(index, std::move(row));
    FShown = FRows->Count();
    endInsertRows();
}

void TTblModel::SetRow(int index, TRow row)
{
    FRows->Set(index, std::move(row));
    // A replaced row the views have not been told about needs no signal; it appears when
    // PublishAppended announces it.
    if (index < FShown)
        emit dataChanged(this->index(index, 0), this->index(index, columnCount() - 1));
}

void TTblModel::RemoveRow(int index)
{
    PublishAppended();
    beginRemoveRows(QModelIndex(), index, index);
    FRows->Remove(index);
    FShown = FRows->Count();
    endRemoveRows();
}

void TTblModel::Clear()
{
    beginResetModel();
    FRows->Clear();
    FShown = 0;
    endResetModel();
}

int TTblModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FShown; }

int TTblModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FColumns.size()); }

QVariant TTblModel::data(const QModelIndex& index, int role) const
{
    // Rows past FShown are in the store but not yet announced, so they read as empty.
    if (!index.isValid() || index.row() >= FShown)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return CellText(FRows->Value(index.row(), index.column()), index.column());
    if (role == Qt::TextAlignmentRole) {
        const bool right = index.column() < int(FColumns.size()) && FColumns[index.column()].AlignRight;
        return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
    }
    return QVariant();
}

QVariant TTblModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < int(FColumns.size()))
        return FColumns[section].Capt;
    return QVariant();
}

bool TTblModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && CanFetchMore && CanFetchMore();
}

void TTblModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid() && FetchMore)
        FetchMore();
}
