#include "ConfContent.h"

#include "Card.h"
#include "DefaultViews.h"
#include "Error.h"
#include "History.h"
#include "LiveEvents.h"
#include "Obj.h"
#include "PhysSchema.h"
#include "Schema.h"
#include "Session.h"
#include "Tbl.h"
#include "Totals.h"
#include "ToolSession.h"
#include "ViewBuild.h"

#include <QFile>
#include <optional>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The description of objects, fields and links: catalogue rows over tables,
// columns and foreign keys that the catalogue scripts made, so no schema
// change runs for them.

// The catalogue's own tables, which the views below are made of.
const char* const SelfTables[] = {"OBJ", "FLD", "DEP", "TBL", "CARD", "DETBOOK"};

struct TFieldRow {
    const char* Field;
    TFldType Type;
    int Size;
    bool NotNull;
    const char* Capt;
    bool Main = false;
    bool Virt = false;
};

struct TTableRow {
    const char* Table;
    const char* Capt;
    std::vector<TFieldRow> Fields;
};

// The code tables, as system reference books: their rows are the codes the
// program matches by name, picked from the field and link cards.
const TTableRow CodeTables[] = {
    {"FLDTYPE",
     "Типы полей",
     {{"FLDTYPE_ID", ftPK, 0, true, "Код"},
      {"FLDTYPE_NAME", ftString, 31, true, "Код в программе"},
      {"FLDTYPE_CAPT", ftString, 31, false, "Наименование", true}}},
    {"FKRULE",
     "Правила удаления",
     {{"FKRULE_ID", ftPK, 0, true, "Код"}, {"FKRULE_NAME", ftString, 31, true, "Наименование", true}}},
};

// What users read for the field types; a database made before the caption
// column gets it with these.
const struct {
    const char* Name;
    const char* Capt;
} FldTypeCaptions[] = {
    {"pk", "Ключ"},
    {"string", "Строка"},
    {"fk", "Ссылка"},
    {"integer", "Целое"},
    {"boolean", "Флаг"},
    {"num134", "Число (13,4)"},
    {"num143", "Число (14,3)"},
    {"num152", "Число (15,2)"},
    {"date", "Дата"},
};

// Fields without a column that the field and link cards work with; those
// that pick a record are links without a link row of their own.
const struct {
    const char* Table;
    TFieldRow Row;
} EditorFields[] = {
    {"FLD", {"OBJ_ID_V", ftFK, 0, false, "Ссылка на объект", false, true}},
    {"FLD", {"FKRULE_ID_V", ftFK, 0, false, "Правило удаления", false, true}},
    {"DEP", {"OBJ_ID_V", ftFK, 0, false, "Объект", false, true}},
    {"DEP", {"FLD_FIELD_V", ftString, 31, false, "Поле", false, true}},
    {"DEP", {"FLD_CAPT_V", ftString, 100, false, "Наименование поля", false, true}},
    {"DEP", {"FLD_NOTNULL_V", ftBoolean, 0, true, "Обязательное", false, true}},
};

// Catalogue columns that later versions added, described as fields of
// their tables.
const struct {
    const char* Table;
    TFieldRow Row;
} AddedColumns[] = {
    {"OBJ", {"OBJ_HIST", ftBoolean, 0, true, "Вести историю"}},
};

// Catalogue columns with a foreign key of the catalogue scripts, described
// as links with the delete rule of that key.
const struct {
    const char* Child;
    const char* Field;
    const char* Parent;
    TFKRule Rule;
    const char* Capt;
} RefColumns[] = {
    {"FLD", "FLDTYPE_ID", "FLDTYPE", fkNoAction, "Поля этого типа"},
    {"DEP", "FKRULE_ID", "FKRULE", fkNoAction, "Связи с этим правилом"},
    {"FLD", "DEP_ID_AGR", "DEP", fkSetNull, "Поля, суммирующие связь"},
    {"FLD", "FLD_ID_AGR", "FLD", fkSetNull, "Поля, суммирующие поле"},
};

// One statement on the session transaction.
class TStatement {
public:
    explicit TStatement(const QString& sql) : Q(NewIBSQL()) { Q->SQL = QStringList{sql}; }
    TStatement& Set(const char* param, int value)
    {
        Q->ParamByName(param).SetAsInteger(value);
        return *this;
    }
    TStatement& Set(const char* param, const QString& value)
    {
        Q->ParamByName(param).SetAsString(value);
        return *this;
    }
    TStatement& Set(const char* param, bool value)
    {
        Q->ParamByName(param).SetAsBoolean(value);
        return *this;
    }
    void Run()
    {
        Q->ExecQuery();
        Q->Close();
    }
    // The first column of the first row; none without a row.
    std::optional<int> Int()
    {
        TQueryCloser closer(*Q);
        Q->ExecQuery();
        if (Q->Eof())
            return std::nullopt;
        return Q->Fields(0).AsLong();
    }
    TIBSQL& Query() { return *Q; }

private:
    std::unique_ptr<TIBSQL> Q;
};

std::optional<int> ObjIdOf(const QString& table)
{
    return TStatement("select OBJ_ID from OBJ where OBJ_TABLE = :OBJ_TABLE").Set("OBJ_TABLE", table).Int();
}

// A field row: its id and type code.
struct TFieldAt {
    int Id;
    int TypeCode;
};

std::optional<TFieldAt> FieldOf(int objId, const QString& field)
{
    TStatement s("select FLD_ID, FLDTYPE_ID from FLD where OBJ_ID = :OBJ_ID and FLD_FIELD = :FLD_FIELD");
    s.Set("OBJ_ID", objId).Set("FLD_FIELD", field);
    TQueryCloser closer(s.Query());
    s.Query().ExecQuery();
    if (s.Query().Eof())
        return std::nullopt;
    return TFieldAt{s.Query().Fields(0).AsLong(), s.Query().Fields(1).AsLong()};
}

TFieldAt NeedField(int objId, const QString& table, const QString& field)
{
    const std::optional<TFieldAt> f = FieldOf(objId, field);
    if (!f)
        throw Error(QString("Каталог не описывает поле %1.%2").arg(table, field));
    return *f;
}

int NeedObjId(const QString& table)
{
    const std::optional<int> id = ObjIdOf(table);
    if (!id)
        throw Error(QString("Каталог не описывает таблицу %1").arg(table));
    return *id;
}

void InsertField(int objId, const TFieldRow& f)
{
    TStatement("insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_SIZE, FLD_NOTNULL, FLD_CAPT, FLD_DEF, "
               "FLD_MAIN, FLD_FORMULA, FLD_VIRT, FLD_SYS) values (:FLD_ID, :OBJ_ID, :FLD_FIELD, :FLDTYPE_ID, "
               ":FLD_SIZE, :FLD_NOTNULL, :FLD_CAPT, '', :FLD_MAIN, '', :FLD_VIRT, 1)")
        .Set("FLD_ID", GenId("FLD_ID"))
        .Set("OBJ_ID", objId)
        .Set("FLD_FIELD", QString(f.Field))
        .Set("FLDTYPE_ID", FldTypeCode(f.Type))
        .Set("FLD_SIZE", f.Size)
        .Set("FLD_NOTNULL", f.NotNull)
        .Set("FLD_CAPT", QString::fromUtf8(f.Capt))
        .Set("FLD_MAIN", f.Main)
        .Set("FLD_VIRT", f.Virt)
        .Run();
}

void TypeAsLink(int fldId)
{
    TStatement("update FLD set FLDTYPE_ID = :FLDTYPE_ID where FLD_ID = :FLD_ID")
        .Set("FLDTYPE_ID", FldTypeCode(ftFK))
        .Set("FLD_ID", fldId)
        .Run();
}

// The field as described: added when missing, typed as a link when a link
// is wanted and an earlier version described it otherwise.
void EnsureField(int objId, const QString& table, const TFieldRow& f, bool objectIsNew, TConfContentReport& report)
{
    const std::optional<TFieldAt> at = FieldOf(objId, f.Field);
    const QString name = table + "." + f.Field;
    if (!at) {
        InsertField(objId, f);
        if (!objectIsNew)
            report.Fields << name;
    } else if (f.Type == ftFK && at->TypeCode != FldTypeCode(ftFK)) {
        TypeAsLink(at->Id);
        report.Fields << name + " (ссылка)";
    }
}

void EnsureCodeTable(const TTableRow& t, TConfContentReport& report)
{
    std::optional<int> objId = ObjIdOf(t.Table);
    const bool isNew = !objId;
    if (isNew) {
        objId = GenId("OBJ_ID");
        TStatement("insert into OBJ (OBJ_ID, OBJ_TABLE, OBJ_CAPT, OBJ_REF, OBJ_META, OBJ_SYS) values (:OBJ_ID, "
                   ":OBJ_TABLE, :OBJ_CAPT, 1, 1, 1)")
            .Set("OBJ_ID", *objId)
            .Set("OBJ_TABLE", QString(t.Table))
            .Set("OBJ_CAPT", QString::fromUtf8(t.Capt))
            .Run();
        report.Objects << t.Table;
    }
    for (const TFieldRow& f : t.Fields)
        EnsureField(*objId, t.Table, f, isNew, report);

    // Every data table has a sequence named like its key, from which new
    // records draw (TObj::GetNewId); it starts past the codes there are.
    // The names put into the statements are this unit's own constants.
    const QString sequence = QString(t.Table) + "_ID";
    if (!TStatement("select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = :NAME").Set("NAME", sequence).Int()) {
        const int last =
            TStatement(QString("select coalesce(max(%1), 0) from %2").arg(sequence, t.Table)).Int().value_or(0);
        TStatement(QString("create sequence %1 start with %2").arg(sequence).arg(last + 1)).Run();
        report.Sequences << sequence;
    }
}

void EnsureRefColumn(const QString& child, const QString& field, const QString& parent, TFKRule rule,
                     const QString& capt, TConfContentReport& report)
{
    const int childId = NeedObjId(child);
    const TFieldAt chi = NeedField(childId, child, field);
    if (chi.TypeCode != FldTypeCode(ftFK))
        TypeAsLink(chi.Id);
    if (TStatement("select DEP_ID from DEP where FLD_ID_CHI = :FLD_ID_CHI").Set("FLD_ID_CHI", chi.Id).Int())
        return;
    const TFieldAt key = NeedField(NeedObjId(parent), parent, parent + "_ID");
    TStatement("insert into DEP (DEP_ID, FLD_ID_PAR, FLD_ID_CHI, DEP_MAIN, FKRULE_ID, DEP_DET, DEP_CAPT) values "
               "(:DEP_ID, :FLD_ID_PAR, :FLD_ID_CHI, 0, :FKRULE_ID, 0, :DEP_CAPT)")
        .Set("DEP_ID", GenId("DEP_ID"))
        .Set("FLD_ID_PAR", key.Id)
        .Set("FLD_ID_CHI", chi.Id)
        .Set("FKRULE_ID", FKRuleCode(rule))
        .Set("DEP_CAPT", capt)
        .Run();
    report.Links << QString("%1.%2 → %3").arg(child, field, parent);
}

// The caption column of the field types, added to a database made before
// it and filled where empty; each step committed, since the rows of a column
// added take values only after its commit.
void EnsureFldTypeCaptions(TConfContentReport& report)
{
    const QString column = "FLDTYPE.FLDTYPE_CAPT";
    if (!TStatement("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'FLDTYPE' and "
                    "RDB$FIELD_NAME = 'FLDTYPE_CAPT'")
             .Int()) {
        TDBChange change;
        TStatement("alter table FLDTYPE add FLDTYPE_CAPT varchar(31)").Run();
        change.Commit();
        report.Columns << column;
    }
    TDBChange change;
    bool filled = false;
    for (const auto& c : FldTypeCaptions) {
        TStatement fill("update FLDTYPE set FLDTYPE_CAPT = :FLDTYPE_CAPT where FLDTYPE_NAME = :FLDTYPE_NAME and "
                        "FLDTYPE_CAPT is null");
        fill.Set("FLDTYPE_CAPT", QString::fromUtf8(c.Capt)).Set("FLDTYPE_NAME", QString(c.Name)).Run();
        filled = filled || fill.Query().RowsAffected() > 0;
    }
    change.Commit();
    if (filled && !report.Columns.contains(column))
        report.Columns << column;
}

bool ColumnExists(const QString& table, const QString& column)
{
    TStatement s("select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = :T and RDB$FIELD_NAME = :C");
    return s.Set("T", table).Set("C", column).Int().has_value();
}

// The history of records: the flag OBJ.OBJ_HIST and the table HIST, made by
// the catalogue script of a new database, added to one made before them.
void EnsureHistoryTables(TConfContentReport& report)
{
    if (!ColumnExists("OBJ", "OBJ_HIST")) {
        TDBChange change;
        TStatement("alter table OBJ add OBJ_HIST BOOL").Run();
        change.Commit();
        report.Columns << "OBJ.OBJ_HIST";
    }
    if (TStatement("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'HIST'").Int())
        return;
    QFile file(":/schema/10_history.sql");
    if (!file.open(QIODevice::ReadOnly))
        throw Error("Нет сценария таблицы истории в программе");
    TDBChange change;
    for (const QString& statement : SplitSqlScript(QString::fromUtf8(file.readAll())))
        TStatement(statement).Run();
    change.Commit();
    report.HistTable = true;
}

// The saved views of grids: the table GRIDVIEW, made by the catalogue script
// of a new database, added to one made before it.
void EnsureViewTable(TConfContentReport& report)
{
    if (TStatement("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'GRIDVIEW'").Int())
        return;
    QFile file(":/schema/11_gridview.sql");
    if (!file.open(QIODevice::ReadOnly))
        throw Error("Нет сценария таблицы видов в программе");
    TDBChange change;
    for (const QString& statement : SplitSqlScript(QString::fromUtf8(file.readAll())))
        TStatement(statement).Run();
    change.Commit();
    report.ViewTable = true;
}

// A field type reads by its caption: the caption becomes the main field of
// FLDTYPE (what a type editor shows) when it is described anew over an
// earlier description, whose main field was the code.
void MakeFldTypeCaptionMain(int objId, bool captionIsNew)
{
    if (!captionIsNew)
        return;
    TStatement("update FLD set FLD_MAIN = 0, FLD_CAPT = :FLD_CAPT where OBJ_ID = :OBJ_ID and "
               "FLD_FIELD = 'FLDTYPE_NAME' and FLD_MAIN = 1")
        .Set("FLD_CAPT", QString::fromUtf8("Код в программе"))
        .Set("OBJ_ID", objId)
        .Run();
}

// Objects, fields and links; committed. Tells whether anything changed.
bool DescribeCatalogue(TConfContentReport& report)
{
    for (const char* table : SelfTables)
        NeedObjId(table);
    EnsureFldTypeCaptions(report);
    EnsureHistoryTables(report);
    EnsureViewTable(report);
    const int before = report.Objects.size() + report.Fields.size() + report.Links.size() + report.Sequences.size();
    TDBChange change;
    const std::optional<int> fldTypeObj = ObjIdOf("FLDTYPE");
    const bool captionIsNew = fldTypeObj && !FieldOf(*fldTypeObj, "FLDTYPE_CAPT");
    for (const TTableRow& t : CodeTables)
        EnsureCodeTable(t, report);
    if (fldTypeObj)
        MakeFldTypeCaptionMain(*fldTypeObj, captionIsNew);
    for (const auto& e : AddedColumns)
        EnsureField(NeedObjId(e.Table), e.Table, e.Row, false, report);
    for (const auto& e : EditorFields)
        EnsureField(NeedObjId(e.Table), e.Table, e.Row, false, report);
    for (const auto& r : RefColumns)
        EnsureRefColumn(r.Child, r.Field, r.Parent, r.Rule, QString::fromUtf8(r.Capt), report);
    change.Commit();
    return report.Objects.size() + report.Fields.size() + report.Links.size() + report.Sequences.size() != before;
}

// ---------------------------------------------------------------------------
// The views, made on the loaded model.

TObj* Obj(const QString& table)
{
    TObj* obj = ObjList->GetObjByTable(table);
    if (!obj)
        throw Error(QString("Каталог не описывает таблицу %1").arg(table));
    return obj;
}

TFld* Fld(TObj* obj, const QString& field)
{
    TFld* fld = obj->FldList->GetFldByFldName(field);
    if (!fld)
        throw Error(QString("Каталог не описывает поле %1.%2").arg(obj->Table, field));
    return fld;
}

TObjLink* LinkOf(TFld* fld)
{
    TObjLink* link = fld->Obj->ParentList->GetByFld(fld);
    if (!link)
        throw Error(QString("Поле %1.%2 не является связью").arg(fld->Obj->Table, fld->Field));
    return link;
}

// The objects and fields the views are made of.
struct TCat {
    TObj *O, *F, *D, *T, *C, *B, *FldType, *FkRule;
    TFld* f(TObj* obj, const QString& field) const { return Fld(obj, field); }
};

struct TGridSpec {
    TObj* Obj;
    TFld* LinkFld;  // the child field of the grid's link; none for an object's own grid
    const char* Name;
    const char* Capt;
    bool Default;
    std::vector<TCol> Cols;
};

std::vector<TGridSpec> Grids(const TCat& c)
{
    TFld* fldType = c.f(c.F, "FLDTYPE_ID");
    TFld* fkRule = c.f(c.D, "FKRULE_ID");
    const TCol typeName{fldType, {{c.f(c.FldType, "FLDTYPE_CAPT")}}};
    const TCol ruleName{fkRule, {{c.f(c.FkRule, "FKRULE_NAME")}}};
    const TCol objCapt{c.f(c.F, "OBJ_ID"), {{c.f(c.O, "OBJ_CAPT")}}};
    return {
        {c.O,
         nullptr,
         "Obj",
         "Объекты",
         true,
         {{c.f(c.O, "OBJ_CAPT")}, {c.f(c.O, "OBJ_TABLE")}, {c.f(c.O, "OBJ_REF")}, {c.f(c.O, "OBJ_META")},
          {c.f(c.O, "OBJ_SYS")}, {c.f(c.O, "OBJ_HIST")}}},
        {c.F,
         c.f(c.F, "OBJ_ID"),
         "Fld",
         "Поля объекта",
         true,
         {{c.f(c.F, "FLD_FIELD")}, {c.f(c.F, "FLD_CAPT")}, typeName, {c.f(c.F, "FLD_SIZE")},
          {c.f(c.F, "FLD_NOTNULL")}, {c.f(c.F, "FLD_MAIN")}, {c.f(c.F, "FLD_VIRT")}, {c.f(c.F, "FLD_SYS")}}},
        {c.D,
         c.f(c.D, "FLD_ID_PAR"),
         "ChildLink",
         "Подчинённые объекты",
         true,
         {{c.f(c.D, "FLD_ID_CHI"), {objCapt, {c.f(c.F, "FLD_FIELD")}}}, {c.f(c.D, "DEP_CAPT")}, ruleName,
          {c.f(c.D, "DEP_MAIN")}, {c.f(c.D, "DEP_DET")}}},
        {c.D,
         c.f(c.D, "FLD_ID_CHI"),
         "ParentLink",
         "Родительские объекты",
         true,
         {{c.f(c.D, "FLD_ID_PAR"), {objCapt}}, {c.f(c.D, "FLD_ID_CHI"), {{c.f(c.F, "FLD_FIELD")}}},
          {c.f(c.D, "DEP_CAPT")}, ruleName, {c.f(c.D, "DEP_MAIN")}, {c.f(c.D, "DEP_DET")}}},
        {c.T,
         c.f(c.T, "DEP_ID"),
         "Tbl",
         "Таблицы связи",
         true,
         {{c.f(c.T, "TBL_CAPT")}, {c.f(c.T, "TBL_NAME")}, {c.f(c.T, "OBJ_ID"), {{c.f(c.O, "OBJ_CAPT")}}},
          {c.f(c.T, "TBL_DEFAULT")}, {c.f(c.T, "TBL_DEV")}}},
        {c.T,
         c.f(c.T, "OBJ_ID"),
         "Tbl",
         "Таблицы объекта",
         true,
         {{c.f(c.T, "TBL_CAPT")}, {c.f(c.T, "TBL_NAME")}, {c.f(c.T, "DEP_ID"), {{c.f(c.D, "DEP_CAPT")}}},
          {c.f(c.T, "TBL_DEFAULT")}, {c.f(c.T, "TBL_DEV")}}},
        {c.C,
         c.f(c.C, "OBJ_ID"),
         "Card",
         "Карточки объекта",
         true,
         {{c.f(c.C, "CARD_CAPT")}, {c.f(c.C, "CARD_NAME")}, {c.f(c.C, "CARD_DEFAULT")}, {c.f(c.C, "CARD_DEV")}}},
        {c.B,
         c.f(c.B, "OBJ_ID"),
         "DetBook",
         "Наборы деталей объекта",
         true,
         {{c.f(c.B, "DETBOOK_CAPT")}, {c.f(c.B, "DETBOOK_NAME")}, {c.f(c.B, "DETBOOK_DEFAULT")},
          {c.f(c.B, "DETBOOK_DEV")}}},
        // The pickers of a summing field: never a default, since their
        // filters need values that only the field card sets.
        {c.D,
         nullptr,
         "AgrLink",
         "Суммируемые связи",
         false,
         {{c.f(c.D, "FLD_ID_CHI"), {objCapt, {c.f(c.F, "FLD_CAPT")}}}, {c.f(c.D, "DEP_CAPT")}}},
        {c.F,
         nullptr,
         "AgrFld",
         "Суммируемые поля",
         false,
         {{c.f(c.F, "FLD_CAPT")}, {c.f(c.F, "FLD_FIELD")}, typeName}},
        // The pickers of a field's type and a link's delete rule.
        {c.FldType, nullptr, "FLDTYPE", "Типы полей", true, {{c.f(c.FldType, "FLDTYPE_CAPT")}}},
        {c.FkRule, nullptr, "FKRULE", "Правила удаления", true, {{c.f(c.FkRule, "FKRULE_NAME")}}},
    };
}

QString GridLabel(const TGridSpec& g)
{
    return QString("%1 «%2»").arg(g.Obj->Table, g.Name) + (g.LinkFld ? " (" + g.LinkFld->Field + ")" : QString());
}

struct TCardSpec {
    TObj* Obj;
    const char* Name;
    const char* Capt;
    bool Default;
    // One tab without a caption: the editors stand on the card itself.
    std::vector<TTab> Tabs;
};

std::vector<TCardSpec> Cards(const TCat& c)
{
    // Editors of columns that a schema change made: changing them in a
    // record that exists would not change the schema, so they are read only
    // there.
    auto fixed = [](TFld* fld, int width) { return TEdit{fld, width, false, true}; };
    auto definition = [&](TObj* obj, const QString& prefix) {
        return std::vector<TEdit>{{c.f(obj, prefix + "_CAPT"), 300},
                                  {c.f(obj, prefix + "_NAME"), 200},
                                  {c.f(obj, prefix + "_DEFAULT"), 20},
                                  {c.f(obj, prefix + "_DEV"), 20}};
    };
    return {
        // An object works without a context, so its card also serves the
        // objects' data window.
        {c.O,
         "Obj",
         "Объект",
         true,
         {{QString(),
           {fixed(c.f(c.O, "OBJ_ID"), 80), fixed(c.f(c.O, "OBJ_TABLE"), 200), {c.f(c.O, "OBJ_CAPT"), 300},
            {c.f(c.O, "OBJ_REF"), 20}, {c.f(c.O, "OBJ_META"), 20}, {c.f(c.O, "OBJ_SYS"), 20},
            {c.f(c.O, "OBJ_HIST"), 20}}}}},
        {c.F,
         "Fld",
         "Поле",
         false,
         {{"Основное",
           {fixed(c.f(c.F, "FLD_ID"), 80), fixed(c.f(c.F, "FLD_FIELD"), 200), {c.f(c.F, "FLD_CAPT"), 300},
            fixed(c.f(c.F, "FLDTYPE_ID"), 200), fixed(c.f(c.F, "FLD_SIZE"), 80), fixed(c.f(c.F, "FLD_NOTNULL"), 20),
            {c.f(c.F, "FLD_MAIN"), 20}, {c.f(c.F, "FLD_DEF"), 300}, fixed(c.f(c.F, "FLD_VIRT"), 20),
            {c.f(c.F, "FLD_SYS"), 20}}},
          {"Связь", {fixed(c.f(c.F, "OBJ_ID_V"), 300), fixed(c.f(c.F, "FKRULE_ID_V"), 200)}},
          {"Суммирование и формула",
           {fixed(c.f(c.F, "DEP_ID_AGR"), 300), fixed(c.f(c.F, "FLD_ID_AGR"), 300),
            {c.f(c.F, "FLD_FORMULA"), 300}}}}},
        {c.D,
         "ChildObj",
         "Связь",
         false,
         {{"Подчинённый объект",
           {fixed(c.f(c.D, "OBJ_ID_V"), 300), fixed(c.f(c.D, "FLD_FIELD_V"), 200),
            fixed(c.f(c.D, "FLD_CAPT_V"), 300), fixed(c.f(c.D, "FLD_NOTNULL_V"), 20)}},
          {"Связь",
           {{c.f(c.D, "DEP_CAPT"), 300}, fixed(c.f(c.D, "FKRULE_ID"), 200), {c.f(c.D, "DEP_MAIN"), 20},
            {c.f(c.D, "DEP_DET"), 20}}}}},
        {c.T, "Tbl", "Таблица", false, {{QString(), definition(c.T, "TBL")}}},
        {c.C, "Card", "Карточка", false, {{QString(), definition(c.C, "CARD")}}},
        {c.B, "DetBook", "Набор деталей", false, {{QString(), definition(c.B, "DETBOOK")}}},
    };
}

// Wide enough for the caption and the OK and Cancel buttons.
constexpr int CardMinWidth = 360;

int AddCardOf(const TCardSpec& s)
{
    std::vector<TEdit> all;
    for (const TTab& tab : s.Tabs)
        all.insert(all.end(), tab.second.begin(), tab.second.end());
    TCardHead head;
    head.Capt = QString::fromUtf8(s.Capt);
    head.Name = s.Name;
    head.Default = s.Default;
    head.MinWidth = CardMinWidth;
    head.EditLeft = EditLeftFor(all);
    if (s.Tabs.size() == 1 && s.Tabs.front().first.isEmpty())
        return AddCard(s.Obj, head, s.Tabs.front().second);
    return AddTabbedCard(s.Obj, head, s.Tabs);
}

struct TFilterSpec {
    TObj* Obj;
    const char* Grid;  // the grid definition, without a link, the filter belongs to
    const char* Name;
    const char* Capt;
    TCond Root;
};

std::vector<TFilterSpec> Filters(const TCat& c)
{
    return {
        // The links of one parent key field: the field card sets the value to
        // its object's key field.
        {c.D, "AgrLink", "AgrLink", "Связи объекта", {ftEqual, c.f(c.D, "FLD_ID_PAR"), "Parent"}},
        // The fields of one object of one type: the field card sets the link's
        // child object and the type chosen.
        {c.F,
         "AgrFld",
         "AgrFld",
         "Поля объекта одного типа",
         {ftAnd, nullptr, "Root", {{ftEqual, c.f(c.F, "OBJ_ID"), "Obj"}, {ftEqual, c.f(c.F, "FLDTYPE_ID"), "Type"}}}},
    };
}

std::optional<int> GridId(TObj* obj, TObjLink* link, const QString& name)
{
    TTbl tbl;
    if (!tbl.LoadByName(obj, link, name))
        return std::nullopt;
    return tbl.Id;
}

// A grid of this content made before the field types had captions shows
// their codes: its column of the code shows the caption instead.
bool ShowFldTypeCaption(int tblId, const TCat& c)
{
    TStatement swap("update TBLFLD set FLD_ID = :CAPT where TBL_ID = :TBL_ID and FLD_ID = :NAME");
    swap.Set("CAPT", c.f(c.FldType, "FLDTYPE_CAPT")->Id)
        .Set("TBL_ID", tblId)
        .Set("NAME", c.f(c.FldType, "FLDTYPE_NAME")->Id)
        .Run();
    return swap.Query().RowsAffected() > 0;
}

// A card made before a catalogue column was described gets its editor, and
// the object's default grid its column, as any new field joins them.
void JoinAddedColumns(const TCard& card, TConfContentReport& report)
{
    for (const auto& e : AddedColumns) {
        if (card.Obj->Table != e.Table)
            continue;
        TFld* fld = Fld(card.Obj, e.Row.Field);
        if (TStatement("select 1 from CTRL where CARD_ID = :CARD_ID and FLD_ID = :FLD_ID")
                .Set("CARD_ID", card.Id)
                .Set("FLD_ID", fld->Id)
                .Int())
            continue;
        JoinDefaultViews(fld);
        report.Cards << QString("%1 «%2» (%3)").arg(card.Obj->Table, card.Name, fld->Field);
    }
}

void BuildViews(TConfContentReport& report)
{
    const TCat c{Obj("OBJ"), Obj("FLD"), Obj("DEP"),     Obj("TBL"),
                 Obj("CARD"), Obj("DETBOOK"), Obj("FLDTYPE"), Obj("FKRULE")};
    TDBChange change;
    for (const TGridSpec& g : Grids(c)) {
        TObjLink* link = g.LinkFld ? LinkOf(g.LinkFld) : nullptr;
        if (const std::optional<int> id = GridId(g.Obj, link, g.Name)) {
            if (ShowFldTypeCaption(*id, c))
                report.TypeCaptions << GridLabel(g);
            continue;
        }
        AddGrid(g.Obj, link, QString::fromUtf8(g.Capt), g.Name, g.Default, g.Cols);
        report.Grids << GridLabel(g);
    }
    for (const TCardSpec& s : Cards(c)) {
        TCard card;
        if (card.LoadByName(s.Obj, s.Name)) {
            JoinAddedColumns(card, report);
            continue;
        }
        AddCardOf(s);
        report.Cards << QString("%1 «%2»").arg(s.Obj->Table, s.Name);
    }
    for (const TFilterSpec& f : Filters(c)) {
        const std::optional<int> tblId = GridId(f.Obj, nullptr, f.Grid);
        if (!tblId)
            throw Error(QString("Нет таблицы \"%1\" объекта %2 для фильтра").arg(f.Grid, f.Obj->Table));
        if (TStatement("select FLTR_ID from FLTR where OBJ_ID = :OBJ_ID and TBL_ID = :TBL_ID and FLTR_NAME = "
                       ":FLTR_NAME")
                .Set("OBJ_ID", f.Obj->Id)
                .Set("TBL_ID", *tblId)
                .Set("FLTR_NAME", QString(f.Name))
                .Int())
            continue;
        AddAlwaysOnFilter(f.Obj, *tblId, QString::fromUtf8(f.Capt), f.Name, f.Root);
        report.Filters << QString("%1 «%2»").arg(f.Obj->Table, f.Name);
    }
    change.Commit();
}

// Whether the three triggers of a summing field are there with today's text.
bool AgrTriggersCurrent(const TFld& fld)
{
    const QStringList statements = fld.AgrTriggerStatements();
    for (int i = 0; i < statements.size(); ++i) {
        const std::optional<QString> stored = TriggerSource(fld.Field + AgrTriggerSuffixes[i]);
        if (!stored || !TriggerBodyIs(*stored, statements[i]))
            return false;
    }
    return true;
}

// Makes anew the triggers of every aggregate field whose triggers are missing
// or differ from today's text (earlier versions lost changes to and from
// NULL), and sets right the totals that are not the sum of their children,
// which such triggers (or anything else) left wrong. The triggers and the
// totals of one field change in one transaction: a failure leaves both as
// they were, and the next run finds them again.
void RenewAgrTriggers(TConfContentReport& report)
{
    for (const auto& obj : *ObjList) {
        if (!obj->FldList)
            continue;
        for (const auto& fld : *obj->FldList) {
            if (!fld->AgrObjLink || !fld->AgrFld)
                continue;
            const QString label = QString("%1.%2").arg(obj->Table, fld->Field);
            const bool renew = !AgrTriggersCurrent(*fld);
            TDBChange change;
            if (renew) {
                for (const char* suffix : AgrTriggerSuffixes)
                    if (TriggerSource(fld->Field + suffix))
                        TStatement(QString("drop trigger %1%2").arg(fld->Field, suffix)).Run();
                fld->CreateAgrTriggers();
            }
            const int mended = MendTotals(*fld);
            change.Commit();
            if (renew)
                report.Triggers << label;
            else if (mended > 0)
                report.Totals << QString("%1 (записей: %2)").arg(label).arg(mended);
        }
    }
}

// Makes anew the history trigger of every object that keeps history where
// it is missing or differs from what today's fields make.
void RenewHistTriggers(TConfContentReport& report)
{
    for (const auto& obj : *ObjList) {
        if (!obj->Hist)
            continue;
        const std::optional<QString> stored = TriggerSource(HistTriggerName(*obj));
        if (stored && TriggerBodyIs(*stored, HistTriggerStatement(*obj)))
            continue;
        TDBChange change;
        ApplyHistTrigger(*obj, true);
        change.Commit();
        report.HistTriggers << HistTriggerName(*obj);
    }
}

}  // namespace

bool TConfContentReport::Empty() const
{
    return Columns.isEmpty() && Objects.isEmpty() && Fields.isEmpty() && Links.isEmpty() && Sequences.isEmpty() &&
           Grids.isEmpty() && Cards.isEmpty() && Filters.isEmpty() && TypeCaptions.isEmpty() && Triggers.isEmpty() &&
           Totals.isEmpty() && !HistTable && !ViewTable && HistTriggers.isEmpty() && EventTriggers.isEmpty();
}

QString TConfContentReport::Summary() const
{
    if (Empty())
        return "ничего не добавлено: каталог уже содержит всё, что нужно конфигуратору";
    QStringList parts;
    const std::pair<const char*, const QStringList*> kinds[] = {
        {"столбцы", &Columns}, {"объекты", &Objects}, {"поля", &Fields}, {"связи", &Links},
        {"последовательности", &Sequences},
        {"таблицы", &Grids},   {"карточки", &Cards}, {"фильтры", &Filters},
    };
    for (const auto& [kind, items] : kinds)
        if (!items->isEmpty())
            parts << QString::fromUtf8(kind) + " " + items->join(", ");
    QStringList sentences;
    if (!parts.isEmpty())
        sentences << "добавлено: " + parts.join("; ");
    if (HistTable)
        sentences << "создана таблица истории HIST";
    if (ViewTable)
        sentences << "создана таблица сохранённых видов GRIDVIEW";
    if (!TypeCaptions.isEmpty())
        sentences << "типы полей по названиям в таблицах " + TypeCaptions.join(", ");
    if (!Triggers.isEmpty())
        sentences << "пересозданы триггеры сумм " + Triggers.join(", ");
    if (!HistTriggers.isEmpty())
        sentences << "пересозданы триггеры истории " + HistTriggers.join(", ");
    if (!EventTriggers.isEmpty())
        sentences << "созданы триггеры событий " + EventTriggers.join(", ");
    if (!Totals.isEmpty())
        sentences << "пересчитаны итоги " + Totals.join(", ");
    return sentences.join("; ");
}

QStringList ConfContentSequences()
{
    QStringList sequences;
    for (const TTableRow& t : CodeTables)
        sequences << QString(t.Table) + "_ID";
    return sequences;
}

TConfContentReport BuildConfContent()
{
    if (!ObjList)
        throw Error("Каталог не загружен");
    TConfContentReport report;
    if (DescribeCatalogue(report))
        ObjList->Load();
    BuildViews(report);
    return report;
}

void CreateConfiguredDatabase(const QString& name, const QString& user, const QString& password)
{
    CreateCatalogueDatabase(name, user, password);
    try {
        TToolSession session(name, user, password);
        BuildConfContent();
    } catch (...) {
        DropHalfMadeDatabase(name, user, password);
        throw;
    }
}

TConfContentReport UpgradeDatabase(const QString& name, const QString& user, const QString& password)
{
    TToolSession session(name, user, password);
    TConfContentReport report = BuildConfContent();
    RenewAgrTriggers(report);
    RenewHistTriggers(report);
    report.EventTriggers = RenewEventTriggers();
    return report;
}
