#pragma once

// A grid's rows read anew, for export and print: a cursor of its own over
// the grid's select as it runs now (its sort, search and filters), the
// columns the grid shows in its order, and each cell as the grid makes it.
// The rows held by the grid stay as they are.

#include "Obj.h"
#include "RowStore.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TIBSQL;
class TQueryCloser;
class TWinTbl;

class TGridRows {
public:
    explicit TGridRows(TWinTbl& AWinTbl);
    ~TGridRows();
    TGridRows(const TGridRows&) = delete;
    TGridRows& operator=(const TGridRows&) = delete;

    // The model's columns the view shows, in the view's order.
    const std::vector<int>& Columns() const { return FColumns; }
    QString Heading(int AColumn) const;
    TFldType FldType(int AColumn) const;
    // Fixed decimals of a numeric column, -1 for none.
    int Decimals(int AColumn) const;
    bool AlignRight(int AColumn) const;
    // The column's width on screen, in pixels.
    int Width(int AColumn) const;
    // The cell's text as the grid shows it.
    QString Text(const TRow& ARow, int AColumn) const;

    // Runs the select; then Next gives the rows one by one, false at the end.
    void Open();
    bool Next(TRow& ARow);

private:
    TWinTbl& FWinTbl;
    std::vector<int> FColumns;
    std::unique_ptr<TIBSQL> FQuery;
    std::vector<char> FFlags;  // the grid's flag columns
    std::unique_ptr<TQueryCloser> FCloser;
};

// The object's caption, or the grid definition's when it has no object.
QString GridCaption(const TWinTbl& AWinTbl);
// The search and filters the grid's rows follow, one text each:
// "Поиск: «…»", "Отбор: <the filter's caption>" and "Фильтр: <heading>:
// только «…»".
QStringList GridConditions(const TWinTbl& AWinTbl);
