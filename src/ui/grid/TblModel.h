#pragma once

// The Qt model that shows a grid's row store. It reads only the store;
// fetching from the database is the grid's, asked for through FetchMore.

#include "RowStore.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <vector>

class TTblModel : public QAbstractTableModel {
public:
    struct TColumn {
        QString Capt;
        bool AlignRight = false;
        int Decimals = -1;  // fixed decimals of numeric columns, -1 for none
    };

    explicit TTblModel(TRowStore* rows, QObject* parent = nullptr);

    // Whether more rows can be fetched, and the fetch itself.
    std::function<bool()> CanFetchMore;
    std::function<void()> FetchMore;

    void SetColumns(std::vector<TColumn> columns);
    const TColumn& Column(int index) const { return FColumns[index]; }
    // The text of a stored value in the user's formats.
    QString CellText(const Variant& value, int column) const;

    // Announces rows the grid has appended to the store since the last call.
    void PublishAppended();
    // Inserts, replaces and removes rows of the store, announcing each.
    void InsertRow(int index, TRow row);
    void SetRow(int index, TRow row);
    void RemoveRow(int index);
    // Empties the store.
    void Clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    TRowStore* FRows;
    int FShown = 0;  // rows announced to the views
    std::vector<TColumn> FColumns;
};
