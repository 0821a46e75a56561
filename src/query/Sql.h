#pragma once

// Builds the select, refresh and delete statements of a grid from its
// definition and filters, and binds the filters' values to them. The select
// may also be sorted by a column and narrowed by a search text and by
// filters on a column's value; without them it is built as before.

#include "Variant.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TFld;
class TObj;
class TTbl;
class TTblFld;
class TFilter;
class TFilterList;
class TFilterTreeItem;
class TIBSQL;

enum TSQLType { stSelect, stUpdate, stRefresh, stDelete };

// A filter the user set on a cell: only the rows whose column holds its
// value, or all but those (rows with the column empty among them).
struct TValueFilter {
    int Column = -1;  // of SelectFldList
    Variant Value;    // null: the empty cell
    bool Except = false;
    QString Text;     // the value as the grid showed it
};

// One selected column.
struct TSelectFld {
    int Index = 0;               // alias number of the table it is read from
    TTblFld* TblFld = nullptr;   // not owned
    QString AsString() const;    // "T1.NAME as T1NAME"
};

// One table taking part in the statements.
struct TJoin {
    bool Left = false;
    TObj* Obj1 = nullptr;  // the joined object
    TFld* Fld1 = nullptr;  // its key
    int Ind1 = 0;          // its alias number
    TFld* Fld2 = nullptr;  // the foreign key that refers to it
    int Ind2 = 0;          // the alias number of the referring table
    bool Refresh = false;  // takes part in the refresh statement
    QString AsFromString() const;
    QString AsJoinString(bool AAlwaysLeft) const;
};

class TTblSql {
public:
    TTblSql();
    virtual ~TTblSql();
    TTblSql(const TTblSql&) = delete;
    TTblSql& operator=(const TTblSql&) = delete;

    TTbl* Tbl = nullptr;  // not owned
    int AliasIndex = 0;
    int ParamIndex = 0;
    std::vector<std::unique_ptr<TSelectFld>> SelectFldList;
    std::vector<std::unique_ptr<TJoin>> JoinList;  // the base join first
    std::vector<QStringList> WhereSelectList;
    std::vector<QStringList> WhereRefreshList;
    std::vector<QStringList> WhereDeleteList;
    std::unique_ptr<TFilterList> FilterList;  // the parent filter last
    TFilter* ParentFilter = nullptr;          // held in FilterList
    std::unique_ptr<TFilter> RefreshFilter;
    std::unique_ptr<TFilter> DeleteFilter;
    bool ShowPKCol = false;
    // The select's order: a column of SelectFldList, -1 for the definition's.
    int SortColumn = -1;
    bool SortDescending = false;
    // Only rows whose shown columns contain this text (in any case); empty
    // for all. Bound as the parameter SearchParam.
    QString SearchText;
    static const char* const SearchParam;
    // The longest search text; a longer one is cut to it.
    static constexpr int SearchMaxLength = 200;
    // Joined to the definition's filters and the search by "and"; each
    // value is bound as a parameter ValueFilterParam(k).
    std::vector<TValueFilter> ValueFilters;
    static QString ValueFilterParam(int AIndex);

    void Clear();
    void CreateBaseSQL(TTbl* ATbl);
    void LoadFilters();
    void AddFilters();
    // Builds the statements of a grid definition as a grid without filters
    // of its own does: Clear, CreateBaseSQL, LoadFilters, AddFilters.
    void Build(TTbl* ATbl);
    void SetSQL(QStringList& ASelectStrings, QStringList& ARefreshStrings, QStringList& ADeleteStrings) const;
    // The select alone, with the current sort and search.
    void SetSelectSQL(QStringList& ASelectStrings) const;
    void SetParams(TIBSQL& AIBSQL, TSQLType ASQLType) const;
    // Whether the grid shows the column (the key only with ShowPKCol).
    bool ColumnShown(int AIndex) const;
    // Whether the select holds the search condition.
    bool Searching() const;
    // The column as the select names it: "T1.CUST_NAME".
    QString ColumnExpr(int AIndex) const;

private:
    void WalkColumns(TTblFld* node, int alias);
    TJoin* BaseJoin() const;
    TJoin* AddJoin(bool left, TObj* obj, TFld* key, int alias, TFld* ref, int refAlias, bool refresh);
    std::unique_ptr<TFilter> MakeKeyFilter(TFld* fld) const;
    void RenderFilter(TFilter* filter, std::vector<QStringList>& where);
    void RenderNode(TFilter* filter, TFilterTreeItem* node, QStringList& lines);
    int PathAlias(TFilter* filter, TFilterTreeItem* node);
    bool Searchable(int AIndex) const;
    // The text a column is searched for, and its parameter's name.
    QString SearchTextOf(int AIndex) const;
    QString SearchParamOf(int AIndex) const;
    QStringList SearchLines() const;
    QStringList ValueFilterLines(int AIndex) const;
    QString OrderByLine() const;
};
