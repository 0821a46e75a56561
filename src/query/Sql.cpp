#include "Sql.h"

#include "Error.h"
#include "FilterList.h"
#include "Format.h"
#include "Obj.h"
#include "Tbl.h"

#include <QRegularExpression>

namespace {

// A node whose value goes into a numbered parameter.
bool TakesParam(const TFilterTreeItem* node)
{
    return node->Fld && node->FilterTreeType != ftEmpty && node->Fld->FldType != ftBoolean;
}

QString NodeName(const TFilterTreeItem* node) { return node->Name.isEmpty() ? QString::number(node->Id) : node->Name; }

// "Фильтр "CAPTION" (ID): условие "NODE" " - how builder errors name a filter's node.
QString Where(const TFilter* filter, const TFilterTreeItem* node)
{
    return Format("Фильтр \"%s\" (%d): условие \"%s\"", {filter->Capt.isEmpty() ? filter->Name : filter->Capt,
                                                           filter->Id, NodeName(node)});
}

// The comparisons that take one value, as operators plain and negated.
struct TComparison {
    TFilterTreeType Type;
    const char* Plain;
    const char* Negated;
};
constexpr TComparison Comparisons[] = {
    {ftEqual, "=", "<>"},
    {ftGreater, ">", "<="},
    {ftLess, "<", ">="},
    {ftContaining, "containing", "not containing"},
};

const char* KindName(TFilterTreeType type)
{
    static const char* const names[] = {"And", "Or", "Equal", "Greater", "Less", "Empty", "Containing", "Between", "In",
                                        "Exist"};
    return type >= ftAnd && type <= ftExist ? names[type] : "?";
}

// The key field of an object; every object has one.
TFld* KeyOf(TObj* obj)
{
    TFld* key = obj->FldList ? obj->FldList->GetPKFld() : nullptr;
    if (!key)
        throw Error(Format("Объект %d (%s) не имеет поля первичного ключа", {obj->Id, obj->Table}));
    return key;
}

// The link whose child field is the foreign key fld of obj.
TObjLink* LinkOf(TObj* obj, TFld* fld)
{
    TObjLink* link = obj->ParentList ? obj->ParentList->GetByFld(fld) : nullptr;
    if (!link)
        throw Error(Format("Поле %s.%s: связь не найдена", {obj->Table, fld->Field}));
    return link;
}

}  // namespace

// ---------------------------------------------------------------------------
// Texts

QString TSelectFld::AsString() const { return Format("T%d.%s as T%0:d%1:s", {Index, TblFld->Fld->Field}); }

QString TJoin::AsFromString() const { return Format("%s T%d", {Obj1->Table, Ind1}); }

QString TJoin::AsJoinString(bool AAlwaysLeft) const
{
    return Format("%sjoin %s T%d on T%2:d.%s = T%d.%s",
                  {(AAlwaysLeft || Left) ? "left " : "", Obj1->Table, Ind1, Fld1->Field, Ind2, Fld2->Field});
}

// ---------------------------------------------------------------------------
// TTblSql

TTblSql::TTblSql() : FilterList(std::make_unique<TFilterList>()) {}

TTblSql::~TTblSql() = default;

void TTblSql::Clear()
{
    Tbl = nullptr;
    AliasIndex = 0;
    ParamIndex = 0;
    SelectFldList.clear();
    JoinList.clear();
    WhereSelectList.clear();
    WhereRefreshList.clear();
    WhereDeleteList.clear();
    FilterList->Clear();
    ParentFilter = nullptr;
    RefreshFilter.reset();
    DeleteFilter.reset();
    SortColumn = -1;
    SortDescending = false;
    SearchText.clear();
    ValueFilters.clear();
}

TJoin* TTblSql::AddJoin(bool left, TObj* obj, TFld* key, int alias, TFld* ref, int refAlias, bool refresh)
{
    auto join = std::make_unique<TJoin>();
    join->Left = left;
    join->Obj1 = obj;
    join->Fld1 = key;
    join->Ind1 = alias;
    join->Fld2 = ref;
    join->Ind2 = refAlias;
    join->Refresh = refresh;
    JoinList.push_back(std::move(join));
    return JoinList.back().get();
}

void TTblSql::CreateBaseSQL(TTbl* ATbl)
{
    Tbl = ATbl;
    if (!Tbl->TblFld)
        throw Error(Format("Таблица \"%s\" (%d): нет дерева колонок", {Tbl->Capt, Tbl->Id}));
    const TFld* root = Tbl->TblFld->Fld;
    if (!root || root->FldType != ftPK || root->Obj != Tbl->Obj)
        throw Error(Format("Таблица \"%s\" (%d): корень дерева колонок не является ключом объекта", {Tbl->Capt, Tbl->Id}));
    WalkColumns(Tbl->TblFld.get(), AliasIndex);
}

void TTblSql::WalkColumns(TTblFld* node, int alias)
{
    TFld* fld = node->Fld;
    if (!fld)
        return;  // a field deleted since: no column, no join, nothing below
    if (fld->FldType != ftFK) {
        if (fld->FldType != ftPK || AliasIndex != 0 || node->Lft == 1) {
            auto select = std::make_unique<TSelectFld>();
            select->Index = alias;
            select->TblFld = node;
            SelectFldList.push_back(std::move(select));
        }
        if (fld->FldType == ftPK && AliasIndex == 0 && node->Lft != 1)
            ShowPKCol = true;
    }
    if (fld->FldType == ftPK && node->Lft == 1) {
        AddJoin(false, fld->Obj, nullptr, alias, nullptr, 0, true);
        for (const auto& child : *node)
            WalkColumns(child.get(), alias);
    } else if (fld->FldType == ftFK) {
        TObjLink* link = LinkOf(fld->Obj, fld);
        ++AliasIndex;
        const int joined = AliasIndex;
        AddJoin(true, link->ParentObj, KeyOf(link->ParentObj), joined, fld, alias, true);
        for (const auto& child : *node)
            WalkColumns(child.get(), joined);
    }
}

std::unique_ptr<TFilter> TTblSql::MakeKeyFilter(TFld* fld) const
{
    auto filter = std::make_unique<TFilter>();
    filter->Obj = Tbl->Obj;
    filter->FilterTree = std::make_unique<TFilterTreeItem>();
    filter->FilterTree->FilterTreeType = ftEqual;
    filter->FilterTree->Fld = fld;
    return filter;
}

TJoin* TTblSql::BaseJoin() const
{
    if (JoinList.empty())
        throw Error("TTblSql: the statements are not built (CreateBaseSQL first)");
    return JoinList.front().get();
}

void TTblSql::LoadFilters()
{
    if (!Tbl)
        throw Error("TTblSql: no grid definition (CreateBaseSQL first)");
    RefreshFilter.reset();
    FilterList->Load(Tbl);
    if (Tbl->ObjLink) {
        ParentFilter = FilterList->Add(MakeKeyFilter(Tbl->ObjLink->ChildFld));
    }
    RefreshFilter = MakeKeyFilter(KeyOf(Tbl->Obj));
    DeleteFilter = MakeKeyFilter(KeyOf(Tbl->Obj));
}

void TTblSql::Build(TTbl* ATbl)
{
    Clear();
    CreateBaseSQL(ATbl);
    LoadFilters();
    AddFilters();
}

void TTblSql::AddFilters()
{
    for (const auto& filter : *FilterList)
        RenderFilter(filter.get(), WhereSelectList);
    if (RefreshFilter)
        RenderFilter(RefreshFilter.get(), WhereRefreshList);
    if (DeleteFilter)
        RenderFilter(DeleteFilter.get(), WhereDeleteList);
}

void TTblSql::RenderFilter(TFilter* filter, std::vector<QStringList>& where)
{
    if (!filter->FilterTree)
        return;
    QStringList lines;
    RenderNode(filter, filter->FilterTree.get(), lines);
    where.push_back(lines);
}

int TTblSql::PathAlias(TFilter* filter, TFilterTreeItem* node)
{
    TJoin* current = BaseJoin();
    for (TFld* step : node->FldList) {
        TJoin* next = nullptr;
        for (size_t i = 1; i < JoinList.size() && !next; ++i)
            if (JoinList[i]->Fld2 == step && JoinList[i]->Ind2 == current->Ind1)
                next = JoinList[i].get();
        if (!next) {
            TObjLink* link = current->Obj1->ParentList ? current->Obj1->ParentList->GetByFld(step) : nullptr;
            if (!link)
                throw Error(Where(filter, node) + Format(": путь проходит через поле %s, которое не ссылается из объекта %s",
                                                         {step->Field, current->Obj1->Table}));
            ++AliasIndex;
            next = AddJoin(false, link->ParentObj, KeyOf(link->ParentObj), AliasIndex, step, current->Ind1, false);
        }
        current = next;
    }
    return current->Ind1;
}

void TTblSql::RenderNode(TFilter* filter, TFilterTreeItem* node, QStringList& lines)
{
    const TFilterTreeType kind = node->FilterTreeType;
    if (kind == ftBetween || kind == ftIn || kind == ftExist)
        throw Error(Where(filter, node) + Format(" вида %s не поддерживается", {KindName(kind)}));

    // A node with a field finds its table and takes its parameter number
    // first, whatever its kind.
    int alias = 0;
    if (node->Fld) {
        alias = PathAlias(filter, node);
        if (TakesParam(node))
            node->ParamIndex = Variant(ParamIndex++);
    }
    if (kind == ftAnd || kind == ftOr) {
        lines << "  (";
        bool first = true;
        for (const auto& child : *node) {
            if (!first)
                lines << (kind == ftAnd ? "  and" : "  or");
            first = false;
            RenderNode(filter, child.get(), lines);
        }
        lines << "  )";
        return;
    }
    if (!node->Fld)
        throw Error(Where(filter, node) + " не задаёт поле");

    const QString& f = node->Fld->Field;
    const bool boolean = node->Fld->FldType == ftBoolean;
    if (kind == ftEmpty) {
        lines << Format(node->No ? "  T%d.%s is not null" : "  T%d.%s is null", {alias, f});
        return;
    }
    if (kind == ftEqual && boolean) {
        lines << Format(node->No ? "  T%d.%s <> 1" : "  T%d.%s = 1", {alias, f});
        return;
    }
    if ((kind == ftGreater || kind == ftLess) && boolean)
        throw Error(Where(filter, node) + Format(" вида %s неприменимо к логическому полю %s", {KindName(kind), f}));
    for (const TComparison& c : Comparisons)
        if (c.Type == kind) {
            lines << Format("  T%d.%s %s :%d", {alias, f, node->No ? c.Negated : c.Plain, VarToIntNotNull(node->ParamIndex)});
            return;
        }
}

namespace {

// The selected columns, one a line.
QStringList FieldLines(const std::vector<std::unique_ptr<TSelectFld>>& list)
{
    QStringList fields;
    for (size_t i = 0; i < list.size(); ++i)
        fields << "  " + list[i]->AsString() + (i + 1 < list.size() ? "," : "");
    return fields;
}

// Groups of conditions joined by "and".
QStringList Conditions(const std::vector<QStringList>& where)
{
    QStringList lines;
    for (size_t i = 0; i < where.size(); ++i) {
        if (i > 0)
            lines << "and";
        lines << where[i];
    }
    return lines;
}

}  // namespace

const char* const TTblSql::SearchParam = "SEARCH";
const int TTblSql::SearchMaxLength;

void TTblSql::SetSQL(QStringList& ASelectStrings, QStringList& ARefreshStrings, QStringList& ADeleteStrings) const
{
    const TJoin* base = BaseJoin();
    SetSelectSQL(ASelectStrings);

    ARefreshStrings.clear();
    ARefreshStrings << "select" << FieldLines(SelectFldList) << "from";
    for (size_t i = 0; i < JoinList.size(); ++i)
        if (JoinList[i]->Refresh)
            ARefreshStrings << "  " + (i == 0 ? JoinList[i]->AsFromString() : JoinList[i]->AsJoinString(true));
    ARefreshStrings << "where" << Conditions(WhereRefreshList);

    ADeleteStrings.clear();
    ADeleteStrings << "delete" << "from" << "  " + base->AsFromString() << "where"
                   << Conditions(WhereDeleteList);
}

void TTblSql::SetSelectSQL(QStringList& ASelectStrings) const
{
    BaseJoin();
    if (SortColumn >= int(SelectFldList.size()))
        throw Error(Format("TTblSql: нет колонки %d для сортировки", {SortColumn}));
    std::vector<QStringList> where = WhereSelectList;
    if (Searching())
        where.push_back(SearchLines());
    for (int k = 0; k < int(ValueFilters.size()); ++k)
        where.push_back(ValueFilterLines(k));

    ASelectStrings.clear();
    ASelectStrings << "select" << FieldLines(SelectFldList) << "from";
    for (size_t i = 0; i < JoinList.size(); ++i)
        ASelectStrings << "  " + (i == 0 ? JoinList[i]->AsFromString() : JoinList[i]->AsJoinString(false));
    if (!where.empty())
        ASelectStrings << "where" << Conditions(where);
    if (SortColumn >= 0)
        ASelectStrings << OrderByLine();
}

bool TTblSql::ColumnShown(int AIndex) const
{
    return AIndex >= 0 && AIndex < int(SelectFldList.size()) && (AIndex > 0 || ShowPKCol);
}

QString TTblSql::ColumnExpr(int AIndex) const
{
    const TSelectFld& sf = *SelectFldList[AIndex];
    return Format("T%d.%s", {sf.Index, sf.TblFld->Fld->Field});
}

namespace {

// Whether the text can be part of how a number or a date reads as text
// ("-1234.50", "2026-03-01"): digits, minus signs and points only.
bool MayBeNumberText(const QString& AText)
{
    for (const QChar c : AText)
        if (!c.isDigit() && c != '-' && c != '.')
            return false;
    return true;
}

// A number as the grid shows it ("1 234,50") in the server's text of
// numbers ("1234.50"): without the group blanks, the decimal comma a point.
QString NumberServerText(const QString& AText)
{
    QString text = AText;
    text.remove(QChar(' ')).remove(QChar(0x00A0)).remove(QChar(0x202F));
    text.replace(',', '.');
    return text;
}

// A date as the grid shows it in the server's text of dates: "01.03.2026"
// as "2026-03-01", "03.2026" as "2026-03", "01.03" as "-03-01"; any other
// text as it is.
QString DateServerText(const QString& AText)
{
    static const QRegularExpression dayMonthYear("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$");
    static const QRegularExpression monthYear("^(\\d{1,2})\\.(\\d{4})$");
    static const QRegularExpression dayMonth("^(\\d{1,2})\\.(\\d{1,2})$");
    const auto two = [](const QString& part) { return part.rightJustified(2, '0'); };
    QRegularExpressionMatch m = dayMonthYear.match(AText);
    if (m.hasMatch())
        return m.captured(3) + "-" + two(m.captured(2)) + "-" + two(m.captured(1));
    m = monthYear.match(AText);
    if (m.hasMatch())
        return m.captured(2) + "-" + two(m.captured(1));
    m = dayMonth.match(AText);
    if (m.hasMatch())
        return "-" + two(m.captured(2)) + "-" + two(m.captured(1));
    return AText;
}

}  // namespace

// What a column is searched for: the text typed, and for numbers and dates
// the same in the server's text of them, so that what the grid shows is
// found. A text the same in either form keeps the one parameter.
QString TTblSql::SearchTextOf(int AIndex) const
{
    switch (SelectFldList[AIndex]->TblFld->Fld->FldType) {
    case ftString: return SearchText;
    case ftDate: return DateServerText(SearchText);
    default: return NumberServerText(SearchText);
    }
}

QString TTblSql::SearchParamOf(int AIndex) const
{
    const QString text = SearchTextOf(AIndex);
    if (text == SearchText)
        return SearchParam;
    return SelectFldList[AIndex]->TblFld->Fld->FldType == ftDate ? "SEARCHDATE" : "SEARCHNUMBER";
}

// A column the search looks in: a shown one that has text of its own (a
// boolean column shows "да" or nothing), and for numbers and dates only
// when their text could hold the search text, so that a search for a name
// does not turn every number of the table into text.
bool TTblSql::Searchable(int AIndex) const
{
    if (!ColumnShown(AIndex))
        return false;
    const TFldType type = SelectFldList[AIndex]->TblFld->Fld->FldType;
    return type == ftString || (type != ftBoolean && MayBeNumberText(SearchTextOf(AIndex)));
}

bool TTblSql::Searching() const { return !SearchText.isEmpty(); }

// Any searchable column containing the text; numbers and dates by their
// text. CONTAINING ignores case and has no wildcards. The parameter has a
// type of its own: typed after a column, a text longer than it would be
// refused. With no column to look in, no row is found.
QStringList TTblSql::SearchLines() const
{
    QStringList lines{"  ("};
    for (int i = 0; i < int(SelectFldList.size()); ++i) {
        if (!Searchable(i))
            continue;
        if (lines.size() > 1)
            lines << "  or";
        const QString column = ColumnExpr(i);
        if (SelectFldList[i]->TblFld->Fld->FldType == ftString)
            lines << Format("  %s containing cast(:%s as varchar(%d))", {column, SearchParam, SearchMaxLength});
        else
            lines << Format("  cast(%s as varchar(40)) containing cast(:%s as varchar(%d))",
                            {column, SearchParamOf(i), SearchMaxLength});
    }
    if (lines.size() == 1)
        lines << "  1 = 0";
    lines << "  )";
    return lines;
}

QString TTblSql::ValueFilterParam(int AIndex) { return Format("VALUE%d", {AIndex}); }

// The column equal to the value, or not equal to it; "not equal" keeps the
// rows where the column is empty, as the user reads "all but this value".
QStringList TTblSql::ValueFilterLines(int AIndex) const
{
    const TValueFilter& filter = ValueFilters[std::size_t(AIndex)];
    if (filter.Column < 0 || filter.Column >= int(SelectFldList.size()))
        throw Error(Format("TTblSql: нет колонки %d для фильтра", {filter.Column}));
    const QString column = ColumnExpr(filter.Column);
    if (filter.Value.IsUnassignedOrNull())
        return {Format("  %s is %s", {column, filter.Except ? "not null" : "null"})};
    if (filter.Except)
        return {Format("  (%s <> :%s or %0:s is null)", {column, ValueFilterParam(AIndex)})};
    return {Format("  %s = :%s", {column, ValueFilterParam(AIndex)})};
}

// The column, then the object's key in the same direction: rows of equal
// values keep one order from one fetch to the next, and one index on both
// columns, read forwards or backwards, serves either direction.
QString TTblSql::OrderByLine() const
{
    const QString direction = SortDescending ? " desc" : "";
    const QString column = ColumnExpr(SortColumn);
    const QString key = Format("T%d.%s", {BaseJoin()->Ind1, KeyOf(Tbl->Obj)->Field});
    if (column == key)
        return "order by " + column + direction;
    return "order by " + column + direction + ", " + key + direction;
}

void TTblSql::SetParams(TIBSQL& AIBSQL, TSQLType ASQLType) const
{
    std::function<void(TFilterTreeItem*)> bind = [&](TFilterTreeItem* node) {
        if (TakesParam(node)) {
            CheckNotNull(node->Value);
            AIBSQL.ParamByName(QString::number(VarToIntNotNull(node->ParamIndex))).SetAsVariant(node->Value);
        }
        if (node->FilterTreeType == ftAnd || node->FilterTreeType == ftOr)
            for (const auto& child : *node)
                bind(child.get());
    };
    auto bindFilter = [&](const TFilter* filter) {
        if (filter && filter->FilterTree)
            bind(filter->FilterTree.get());
    };
    switch (ASQLType) {
    case stSelect:
        for (const auto& filter : *FilterList)
            bindFilter(filter.get());
        if (Searching()) {
            // Each parameter the search condition holds, once.
            QStringList bound;
            for (int i = 0; i < int(SelectFldList.size()); ++i) {
                if (!Searchable(i) || bound.contains(SearchParamOf(i)))
                    continue;
                bound << SearchParamOf(i);
                AIBSQL.ParamByName(bound.back()).SetAsString(SearchTextOf(i).left(SearchMaxLength));
            }
        }
        for (int k = 0; k < int(ValueFilters.size()); ++k)
            if (!ValueFilters[std::size_t(k)].Value.IsUnassignedOrNull())
                AIBSQL.ParamByName(ValueFilterParam(k)).SetAsVariant(ValueFilters[std::size_t(k)].Value);
        break;
    case stRefresh: bindFilter(RefreshFilter.get()); break;
    case stDelete: bindFilter(DeleteFilter.get()); break;
    case stUpdate: break;
    }
}
