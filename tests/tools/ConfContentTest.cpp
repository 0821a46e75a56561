// The catalogue content the configurator opens: the description of the code
// tables and of the catalogue's reference columns, the named grids, cards
// and filters, as "milentra-db create" makes them and "milentra-db upgrade"
// brings them into databases made earlier.

#include "Card.h"
#include "CodeTable.h"
#include "ConfContent.h"
#include "Demo.h"
#include "Filter.h"
#include "FilterList.h"
#include "IBDatabase.h"
#include "IBSQL.h"
#include "Obj.h"
#include "Schema.h"
#include "Session.h"
#include "Sql.h"
#include "Tbl.h"
#include "TestDatabase.h"
#include "ToolsTesting.h"
#include "ToolSession.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

// ---------------------------------------------------------------------------
// The content in a loaded catalogue.

QString ConfTemplate()
{
    // The lambda runs once per process, on the first call, so the configured template is created
    // only once; each test then opens a copy of it, and no test's changes reach the next one.
    static const QString path = [] {
        const QString p = QDir(ScratchDir()).filePath("conf-template.fdb");
        CreateConfiguredDatabase(p, "SYSDBA", QString());
        return p;
    }();
    return path;
}

class ConfContentTest : public SessionTest {
protected:
    // The copy is opened first; LoadMeta then reads the catalogue of that copy, and only after
    // that can Obj, Fld and LinkOf find its objects.
    void SetUp() override
    {
        OpenCopyOf(ConfTemplate());
        LoadMeta();
    }

    // Thin wrappers that let the tests look up catalogue objects, fields and links by table and
    // column name.
    static TObj* Obj(const QString& table) { return CatalogueObj(table); }
    static TFld* Fld(const QString& table, const QString& field) { return CatalogueFld(table, field); }
    static TObjLink* LinkOf(const QString& table, const QString& field) { return CatalogueLink(table, field); }
};

// The catalogue's own tables; Content restricts its queries to the same list.
const QStringList ConfTables{"OBJ", "FLD", "DEP", "TBL", "CARD", "DETBOOK", "FLDTYPE", "FKRULE"};

TEST_F(ConfContentTest, TheCodeTablesAreSystemReferenceBooksWithTheirKeySequences)
{
    // A field type reads by its caption, a delete rule by its name.
    const struct {
        const char* Table;
        int Fields;
        const char* Main;
    } codes[] = {{"FLDTYPE", 3, "FLDTYPE_CAPT"}, {"FKRULE", 2, "FKRULE_NAME"}};
    // FLDTYPE must have 3 fields and FKRULE 2, each with a primary key named after the table plus
    // _ID and a string main field.
    for (const auto& c : codes) {
        SCOPED_TRACE(c.Table);
        TObj* obj = Obj(c.Table);
        EXPECT_TRUE(obj->Meta);
        EXPECT_TRUE(obj->Sys);
        EXPECT_TRUE(obj->Ref);
        ASSERT_EQ(obj->FldList->Count(), c.Fields);
        EXPECT_EQ(obj->FldList->GetPKFld(), Fld(c.Table, QString(c.Table) + "_ID"));
        EXPECT_EQ(obj->FldList->GetMainFld(false), Fld(c.Table, c.Main));
        EXPECT_EQ(Fld(c.Table, c.Main)->FldType, ftString);
        // The next id must lie above the largest key already stored, so new rows cannot collide;
        // with a max of 7, GetNewId must give 8 or more.
        EXPECT_GT(obj->GetNewId(), Scalar(QString("select max(%1_ID) from %1").arg(c.Table)).toInt());
    }
    // The catalogue's own objects and fields are all system ones.
    for (const QString& table : ConfTables) {
        // Every object of the catalogue and each of its fields must carry the Sys flag.
        EXPECT_TRUE(Obj(table)->Meta) << table.toStdString();
        EXPECT_TRUE(Obj(table)->Sys) << table.toStdString();
        for (const auto& fld : *Obj(table)->FldList)
            EXPECT_TRUE(fld->Sys) << table.toStdString() << "." << fld->Field.toStdString();
    }
}

// Every link between the catalogue's tables is a foreign key of the
// database with the same delete rule; the reference columns added to the
// description pick records of their tables.
TEST_F(ConfContentTest, LinksDescribeTheForeignKeysThereAre)
{
    // The four reference columns added to the description, each with its parent and delete rule.
    const struct {
        const char* Child;
        const char* Field;
        const char* Parent;
        TFKRule Rule;
    } refs[] = {
        {"FLD", "FLDTYPE_ID", "FLDTYPE", fkNoAction},
        {"DEP", "FKRULE_ID", "FKRULE", fkNoAction},
        {"FLD", "DEP_ID_AGR", "DEP", fkSetNull},
        {"FLD", "FLD_ID_AGR", "FLD", fkSetNull},
    };
    // Each must be a real, non-virtual FK field that leads to its parent object with the expected
    // delete rule.
    for (const auto& r : refs) {
        SCOPED_TRACE(QString("%1.%2").arg(r.Child, r.Field).toStdString());
        TFld* fld = Fld(r.Child, r.Field);
        EXPECT_EQ(fld->FldType, ftFK);
        EXPECT_FALSE(fld->Virt);
        EXPECT_EQ(fld->FKObj, Obj(r.Parent));
        EXPECT_EQ(fld->FKRule, r.Rule);
    }

    // Counts every link whose child field lies in a catalogue table and checks each one against
    // the database's own constraints.
    int links = 0;
    for (const QString& table : ConfTables)
        for (TObjLink* link : *Obj(table)->ParentList) {
            ++links;
            const QString child = table + "." + link->ChildFld->Field;
            SCOPED_TRACE(child.toStdString());
            // Finds the FOREIGN KEY constraint on the table whose index segment is the child
            // field, then its delete rule, and follows the unique constraint it refers to in order
            // to reach the parent table. trim strips the padding of the system columns. Eof fails
            // the test when no such key exists.
            auto q = NewIBSQL();
            q->SQL = QStringList{
                "select trim(R.RDB$DELETE_RULE), trim(P.RDB$RELATION_NAME) from RDB$RELATION_CONSTRAINTS C "
                "join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                "join RDB$REF_CONSTRAINTS R on R.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME "
                "join RDB$RELATION_CONSTRAINTS P on P.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ "
                "where C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' and C.RDB$RELATION_NAME = :T and "
                "S.RDB$FIELD_NAME = :F"};
            q->ParamByName("T").SetAsString(table);
            q->ParamByName("F").SetAsString(link->ChildFld->Field);
            q->ExecQuery();
            ASSERT_FALSE(q->Eof());
            // FKRuleSqlText gives the rule as the engine stores it, so the description's rule and
            // the key's rule are compared as text.
            EXPECT_EQ(q->Fields(0).AsString(), FKRuleSqlText(link->DeleteRule));
            EXPECT_EQ(q->Fields(1).AsString(), link->ParentObj->Table);
        }
    // 7 links plus the 4 in refs gives 11 in all; an extra or missing link in the description
    // changes the count.
    EXPECT_EQ(links, 7 + int(std::size(refs)));

    // The virtual fields of the field and link cards that pick a record.
    for (const auto& [table, field] : {std::pair{"FLD", "OBJ_ID_V"}, {"FLD", "FKRULE_ID_V"}, {"DEP", "OBJ_ID_V"}}) {
        EXPECT_EQ(Fld(table, field)->FldType, ftFK) << field;
        EXPECT_TRUE(Fld(table, field)->Virt) << field;
    }
    // These DEP fields are only checked to be virtual.
    for (const char* field : {"FLD_FIELD_V", "FLD_CAPT_V", "FLD_NOTNULL_V"})
        EXPECT_TRUE(Fld("DEP", field)->Virt) << field;
}

// Runs a grid's select as the grid does, with the values its link and its
// filters need; gives the headings of its columns and its row count, and
// checks that its refresh finds the first row again.
struct TGridRun {
    // Captions of the grid's non-reference columns, in depth-first order.
    QStringList Headings;
    // Number of rows the grid's select returned.
    int Rows = 0;
};

// The callback is asked for each filter value by key: "" for the link's parent key, and "filter
// name.node name" for a node of any other filter.
TGridRun RunGrid(TTbl& tbl, const std::function<Variant(const QString&)>& value)
{
    // Builds the grid's statements from its column tree; only the select and the refresh are run
    // below.
    TTblSql sql;
    sql.Build(&tbl);
    QStringList select, refresh, remove;
    sql.SetSQL(select, refresh, remove);
    // Only a grid opened through a link has a parent filter; its root takes the parent key.
    if (sql.ParentFilter)
        sql.ParentFilter->FilterTree->Value = value("");
    // The parent filter is skipped so that its root is not also asked for a value under a name
    // key. Each node with a field gets a value, so a grid whose filter has a node the caller gives
    // no value for stops there.
    for (const auto& filter : *sql.FilterList) {
        if (filter.get() == sql.ParentFilter)
            continue;
        ForEachDepthFirst<TFilterTreeItem>(filter->FilterTree.get(), [&](TFilterTreeItem* n) {
            if (n->Fld)
                n->Value = value(filter->Name + "." + n->Name);
        });
    }

    TGridRun run;
    // The root is the key and is not a column. FK nodes only lead to the parent object's columns,
    // so they give no heading either.
    ForEachDepthFirst<TTblFld>(tbl.TblFld.get(), [&](TTblFld* n) {
        if (n != tbl.TblFld.get() && n->Fld->FldType != ftFK)
            run.Headings << n->LongCapt;
    });
    auto q = NewIBSQL();
    q->SQL = select;
    sql.SetParams(*q, stSelect);
    // The first field of the first row is kept as the key the refresh must find again.
    Variant first;
    // run.Rows++ == 0 holds only for the first row, so only that row's key is kept.
    for (q->ExecQuery(); !q->Eof(); q->Next())
        if (run.Rows++ == 0)
            first = q->Fields(0).AsVariant();
    q->Close();
    // With no rows there is no key to refresh by. Otherwise the refresh filter gets the first key,
    // and the refresh must return a row.
    if (run.Rows > 0) {
        sql.RefreshFilter->FilterTree->Value = first;
        q->SQL = refresh;
        sql.SetParams(*q, stRefresh);
        q->ExecQuery();
        EXPECT_FALSE(q->Eof()) << tbl.Name.toStdString();
    }
    return run;
}

TEST_F(ConfContentTest, EveryGridLoadsByNameAndShowsItsRows)
{
    // Values by the filter node they go to ("" the link's parent key); each
    // is a select of one value.
    const QString fldObj = "(select OBJ_ID from OBJ where OBJ_TABLE = 'FLD')";
    const QString fldKey = "(select FLD_ID from FLD where FLD_FIELD = 'FLD_ID')";
    const QString boolType = "(select FLDTYPE_ID from FLDTYPE where FLDTYPE_NAME = 'boolean')";
    // fldLink is the DEP row whose child field is FLD.OBJ_ID; typeFld is the FLD_ID of
    // FLD.FLDTYPE_ID.
    const QString fldLink = "(select DEP_ID from DEP where FLD_ID_CHI = (select FLD_ID from FLD F join OBJ O on "
                            "O.OBJ_ID = F.OBJ_ID where O.OBJ_TABLE = 'FLD' and F.FLD_FIELD = 'OBJ_ID'))";
    const QString typeFld = "(select F.FLD_ID from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID where O.OBJ_TABLE = 'FLD' "
                            "and F.FLD_FIELD = 'FLDTYPE_ID')";
    // Rows is counted by SQL of its own, apart from the grid, so a wrong where clause in the
    // grid's select shows up as a different count.
    const struct {
        const char* Table;
        const char* LinkField;  // the child field of the grid's link, or none
        const char* Name;
        bool Default;
        const char* Heading;    // one of its column headings
        std::map<QString, QString> Values;
        QString Rows;           // the rows it must show
    } grids[] = {
        {"OBJ", nullptr, "Obj", true, "Таблица", {}, "select count(*) from OBJ"},
        {"FLD", "OBJ_ID", "Fld", true, "Тип - Наименование", {{"", fldObj}},
         "select count(*) from FLD where OBJ_ID = " + fldObj},
        {"DEP", "FLD_ID_PAR", "ChildLink", true, "Поле потомка - Объект - Наименование", {{"", fldKey}},
         "select count(*) from DEP where FLD_ID_PAR = " + fldKey},
        {"DEP", "FLD_ID_CHI", "ParentLink", true, "Поле родителя - Объект - Наименование", {{"", typeFld}},
         "select count(*) from DEP where FLD_ID_CHI = " + typeFld},
        {"TBL", "DEP_ID", "Tbl", true, "Объект - Наименование", {{"", fldLink}},
         "select count(*) from TBL where DEP_ID = " + fldLink},
        {"TBL", "OBJ_ID", "Tbl", true, "Связь - Наименование", {{"", fldObj}},
         "select count(*) from TBL where OBJ_ID = " + fldObj},
        {"CARD", "OBJ_ID", "Card", true, "Имя", {{"", fldObj}}, "select count(*) from CARD where OBJ_ID = " + fldObj},
        {"DETBOOK", "OBJ_ID", "DetBook", true, "По умолчанию", {{"", fldObj}},
         "select count(*) from DETBOOK where OBJ_ID = " + fldObj},
        {"DEP", nullptr, "AgrLink", false, "Поле потомка - Наименование", {{"AgrLink.Parent", fldKey}},
         "select count(*) from DEP where FLD_ID_PAR = " + fldKey},
        {"FLD", nullptr, "AgrFld", false, "Тип - Наименование", {{"AgrFld.Obj", fldObj}, {"AgrFld.Type", boolType}},
         "select count(*) from FLD where OBJ_ID = " + fldObj + " and FLDTYPE_ID = " + boolType},
        {"FLDTYPE", nullptr, "FLDTYPE", true, "Наименование", {}, "select count(*) from FLDTYPE"},
        {"FKRULE", nullptr, "FKRULE", true, "Наименование", {}, "select count(*) from FKRULE"},
    };
    // Twelve entries must match the TBL row count, so every grid in the catalogue is covered here.
    EXPECT_EQ(Scalar("select count(*) from TBL").toInt(), int(std::size(grids)));
    for (const auto& g : grids) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(g.Table, g.LinkField ? g.LinkField : "", g.Name).toStdString());
        // A grid listed with a link field must find that link, or the grid would load without its
        // parent filter.
        TObjLink* link = g.LinkField ? LinkOf(g.Table, g.LinkField) : nullptr;
        if (g.LinkField) {
            ASSERT_TRUE(link);
        }
        TTbl tbl;
        // A grid is found by its object, its link (none for the unlinked grids) and its name.
        ASSERT_TRUE(tbl.LoadByName(Obj(g.Table), link, g.Name));
        EXPECT_EQ(tbl.Default, g.Default);
        EXPECT_FALSE(tbl.Capt.isEmpty());
        ASSERT_TRUE(tbl.TblFld);
        // The tree's root column is the object's primary key.
        EXPECT_EQ(tbl.TblFld->Fld, Obj(g.Table)->FldList->GetPKFld());
        // Each column is a field of the object its parent node leads to.
        ForEachDepthFirst<TTblFld>(tbl.TblFld.get(), [&](TTblFld* n) {
            ASSERT_TRUE(n->Fld);
            if (n->Parent) {
                // A node under the root belongs to the grid's object; a deeper node belongs to the
                // object that its parent FK column leads to.
                EXPECT_EQ(n->Fld->Obj, n->Parent->Parent ? n->Parent->Fld->FKObj : Obj(g.Table))
                    << n->Fld->Field.toStdString();
            }
        });
        // Looks up the node's subquery and throws when a filter node has no value, which fails the
        // case. Otherwise the subquery is run as a select from RDB$DATABASE to get one integer.
        const TGridRun run = RunGrid(tbl, [&](const QString& node) {
            const auto it = g.Values.find(node);
            if (it == g.Values.end())
                throw std::runtime_error(("no value for " + node).toStdString());
            return Variant(Scalar("select " + it->second + " from RDB$DATABASE").toInt());
        });
        // The grid, run with these values, must show exactly the rows the independent count finds.
        EXPECT_EQ(run.Rows, Scalar(g.Rows).toInt());
        EXPECT_TRUE(run.Headings.contains(QString::fromUtf8(g.Heading))) << run.Headings.join(" | ").toStdString();
    }
}

// The objects whose records the cards pick: the picker opens their default
// grid and the editor shows their main field.
TEST_F(ConfContentTest, PickedObjectsHaveADefaultGridAndAMainField)
{
    // Each object that cards pick records of must load a grid with no link and id 0, and must have
    // a main field.
    for (const char* table : {"OBJ", "FLDTYPE", "FKRULE"}) {
        TTbl tbl;
        EXPECT_TRUE(tbl.LoadCurrent(Obj(table), nullptr, 0)) << table;
        EXPECT_TRUE(Obj(table)->FldList->GetMainFld(false)) << table;
    }
}

TEST_F(ConfContentTest, FiltersAreBoundToTheirPickersWithTheirNamedConditions)
{
    // Conditions map a node name, or the root when none is given, to the field it compares.
    const struct {
        const char* Table;
        const char* Name;
        TFilterTreeType RootKind;
        std::vector<std::pair<const char*, const char*>> Conditions;  // node (none: the root) → field
        const char* OtherLinkField;  // a grid of the object that the filter does not reach
        const char* OtherGrid;
    } filters[] = {
        {"DEP", "AgrLink", ftEqual, {{nullptr, "FLD_ID_PAR"}}, "FLD_ID_PAR", "ChildLink"},
        {"FLD", "AgrFld", ftAnd, {{"Obj", "OBJ_ID"}, {"Type", "FLDTYPE_ID"}}, "OBJ_ID", "Fld"},
    };
    for (const auto& f : filters) {
        SCOPED_TRACE(f.Name);
        TTbl tbl;
        // Filter grids load with no link.
        ASSERT_TRUE(tbl.LoadByName(Obj(f.Table), nullptr, f.Name));
        TFilterList list;
        list.Load(&tbl);
        // The grid carries exactly this one filter, bound to its object and to its grid's id.
        ASSERT_EQ(list.Count(), 1);
        TFilter* filter = list.GetByName(f.Name);
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->Obj, Obj(f.Table));
        EXPECT_EQ(filter->TblId, tbl.Id);
        ASSERT_TRUE(filter->FilterTree);
        EXPECT_EQ(filter->FilterTree->FilterTreeType, f.RootKind);
        // Each condition must be a plain equality on its field: no field list, no preset value,
        // and No left false.
        for (const auto& [node, field] : f.Conditions) {
            TFilterTreeItem* item = node ? filter->GetFilterTreeItemByName(node) : filter->FilterTree.get();
            ASSERT_TRUE(item) << (node ? node : "root");
            EXPECT_EQ(item->FilterTreeType, ftEqual);
            EXPECT_EQ(item->Fld, Fld(f.Table, field));
            EXPECT_TRUE(item->FldList.empty());
            EXPECT_TRUE(item->Value.IsUnassigned());
            EXPECT_FALSE(item->No);
        }

        // Another grid of the same object, opened through a link, must not carry this filter,
        // because a filter is bound to one grid.
        TTbl other;
        ASSERT_TRUE(other.LoadByName(Obj(f.Table), LinkOf(f.Table, f.OtherLinkField), f.OtherGrid));
        TFilterList otherList;
        otherList.Load(&other);
        EXPECT_FALSE(otherList.GetByName(f.Name));
    }
}

// Maps a field type to the editor kind the test expects; PK and integer share one editor, and any
// other type maps to ctRoot.
TCtrlType KindFor(TFldType type)
{
    switch (type) {
    case ftPK:
    case ftInteger: return ctEditInt;
    case ftString: return ctEditStr;
    case ftFK: return ctEditObj;
    case ftBoolean: return ctBoolean;
    default: return ctRoot;
    }
}

// The editors a card holds, by the column of their field; the tabs' captions.
TEST_F(ConfContentTest, CardsHoldEveryEditorTheirRecordEditorsUse)
{
    // Columns lists the field of each editor in a card; Tabs lists the tab sheet captions in tree
    // order, empty for cards without tabs.
    const struct {
        const char* Table;
        const char* Name;
        QStringList Columns;
        QStringList Tabs;
    } cards[] = {
        {"OBJ", "Obj", {"OBJ_ID", "OBJ_TABLE", "OBJ_CAPT", "OBJ_REF", "OBJ_META", "OBJ_SYS", "OBJ_HIST"}, {}},
        {"FLD",
         "Fld",
         {"OBJ_ID_V", "FLD_ID", "FLD_FIELD", "FLD_CAPT", "FLDTYPE_ID", "FKRULE_ID_V", "FLD_NOTNULL", "FLD_SIZE",
          "FLD_FORMULA", "FLD_DEF", "FLD_MAIN", "FLD_VIRT", "FLD_SYS", "DEP_ID_AGR", "FLD_ID_AGR"},
         {"Основное", "Связь", "Суммирование и формула"}},
        {"DEP",
         "ChildObj",
         {"OBJ_ID_V", "FLD_FIELD_V", "FLD_CAPT_V", "FKRULE_ID", "DEP_MAIN", "FLD_NOTNULL_V", "DEP_DET", "DEP_CAPT"},
         {"Подчинённый объект", "Связь"}},
        {"TBL", "Tbl", {"TBL_CAPT", "TBL_DEFAULT", "TBL_NAME", "TBL_DEV"}, {}},
        {"CARD", "Card", {"CARD_CAPT", "CARD_DEFAULT", "CARD_NAME", "CARD_DEV"}, {}},
        {"DETBOOK", "DetBook", {"DETBOOK_CAPT", "DETBOOK_DEFAULT", "DETBOOK_NAME", "DETBOOK_DEV"}, {}},
    };
    // Six cards must match the CARD row count, so every card is covered.
    EXPECT_EQ(Scalar("select count(*) from CARD").toInt(), int(std::size(cards)));
    for (const auto& c : cards) {
        SCOPED_TRACE(c.Name);
        TObj* obj = Obj(c.Table);
        TCard card;
        ASSERT_TRUE(card.LoadByName(obj, c.Name));
        EXPECT_FALSE(card.Capt.isEmpty());
        ASSERT_TRUE(card.RootCtrl);
        // Only the objects' card works without a context (a parent object).
        EXPECT_EQ(card.Default, QString(c.Name) == "Obj");

        QStringList columns, tabs;
        // Tab sheets are recorded before the editor check, since they are not editors; every
        // editor must have a field of the card's object and the kind KindFor gives.
        ForEachDepthFirst<TCtrl>(card.RootCtrl.get(), [&](TCtrl* ctrl) {
            if (ctrl->CtrlType == ctTabSheet)
                tabs << ctrl->Capt;
            if (!IsEditorCtrl(ctrl->CtrlType))
                return;
            ASSERT_TRUE(ctrl->Fld);
            EXPECT_EQ(ctrl->Fld->Obj, obj);
            EXPECT_EQ(ctrl->CtrlType, KindFor(ctrl->Fld->FldType)) << ctrl->Fld->Field.toStdString();
            columns << ctrl->Fld->Field;
        });
        // The sets compare which fields have editors; the sizes must match as well, since a field
        // with two editors would leave the sets equal.
        EXPECT_EQ(QSet<QString>(columns.begin(), columns.end()), QSet<QString>(c.Columns.begin(), c.Columns.end()));
        EXPECT_EQ(columns.size(), c.Columns.size());
        EXPECT_EQ(tabs, c.Tabs);

        // Nothing is cut off: each container's editors stand inside it, one
        // row each, with room for their captions; a page control stands
        // inside the card.
        const int tabBar = 36;
        // Checks a container's children against the width and height the container offers,
        // recursing into page controls.
        std::function<void(TCtrl*, int, int)> check = [&](TCtrl* container, int width, int height) {
            QSet<int> rows;
            for (const auto& child : *container) {
                TCtrl* ctrl = child.get();
                // A page control must fit inside its container; its tabs are then checked with its
                // width and its height less tabBar.
                if (ctrl->CtrlType == ctPageControl) {
                    EXPECT_LE(ctrl->CLeft + ctrl->CWidth, width);
                    EXPECT_LE(ctrl->CTop + ctrl->CHeight, height);
                    for (const auto& tab : *ctrl)
                        check(tab.get(), ctrl->CWidth, ctrl->CHeight - tabBar);
                    continue;
                }
                // Any other child is taken as an editor and must have a field.
                const QString field = ctrl->Fld->Field;
                // The editor ends at least 8 pixels before the right edge and 24 pixels of it fit
                // in height; no two editors share a top, and the caption sits 4 pixels below the
                // editor's top.
                EXPECT_LE(ctrl->CLeft + ctrl->CWidth, width - 8) << field.toStdString();
                EXPECT_LE(ctrl->CTop + 24, height) << field.toStdString();
                EXPECT_FALSE(rows.contains(ctrl->CTop)) << field.toStdString();
                rows << ctrl->CTop;
                EXPECT_EQ(ctrl->LTop, ctrl->CTop + 4) << field.toStdString();
                // A caption of the dialog font takes up to 7.5 pixels a letter.
                EXPECT_LT(ctrl->LLeft + std::ceil(7.5 * ctrl->GetCapt().size()), ctrl->CLeft) << field.toStdString();
                // Check boxes need at least 16 pixels of width, other editors at least 80.
                EXPECT_GE(ctrl->CWidth, KindFor(ctrl->Fld->FldType) == ctBoolean ? 16 : 80) << field.toStdString();
            }
        };
        // The root is checked with the card's Width and HeightAtr.
        check(card.RootCtrl.get(), card.Width, card.HeightAtr);
    }
}

// ---------------------------------------------------------------------------
// The command line: create with and without the demo, upgrade.

// A connection of its own to a database file, outside the session.
class TDbFile {
public:
    // Connects as SYSDBA with no password in UTF8 and keeps one transaction open for its whole
    // life. The destructor commits, so changes made through Exec reach the file only when the
    // object is destroyed; the tests put it in braces, or use a temporary, before the tool runs.
    explicit TDbFile(const QString& path) : Tr(&Db)
    {
        Db.DatabaseName = path;
        Db.Params << "user_name=SYSDBA" << "lc_ctype=UTF8";
        Db.Open();
        Tr.StartTransaction();
    }
    ~TDbFile()
    {
        if (Tr.InTransaction())
            Tr.Commit();
        Db.Close();
    }
    // Gives the first column of each row as strings, in the order the query returns them.
    QStringList Column(const QString& sql)
    {
        TIBSQL q(&Db, &Tr);
        q.SQL << sql;
        QStringList values;
        for (q.ExecQuery(); !q.Eof(); q.Next())
            values << q.Fields(0).AsString();
        return values;
    }
    void Exec(const QString& sql)
    {
        TIBSQL q(&Db, &Tr);
        q.SQL << sql;
        q.ExecQuery();
    }

private:
    TIBDatabase Db;
    TIBTransaction Tr;
};

// The configurator's content without its ids: objects, fields and links of
// the catalogue's tables, their grids with column trees, cards with control
// trees and filters with condition trees, one line each, sorted.
QStringList Content(const QString& path)
{
    // The same tables as ConfTables, as an SQL list.
    const QString tables = "('OBJ', 'FLD', 'DEP', 'TBL', 'CARD', 'DETBOOK', 'FLDTYPE', 'FKRULE')";
    TDbFile db(path);
    QStringList lines;
    // Each query joins a row's names, captions and flags into one line without ids; order by 1
    // sorts the lines, so two databases with different ids give equal lists.
    lines << db.Column("select OBJ_TABLE || '|' || OBJ_CAPT || '|' || OBJ_REF || OBJ_META || OBJ_SYS from OBJ "
                       "where OBJ_TABLE in " + tables + " order by 1");
    lines << db.Column("select O.OBJ_TABLE || '.' || F.FLD_FIELD || '|' || T.FLDTYPE_NAME || '|' || F.FLD_SIZE || "
                       "F.FLD_NOTNULL || F.FLD_MAIN || F.FLD_VIRT || F.FLD_SYS || '|' || coalesce(F.FLD_CAPT, '') "
                       "from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID join FLDTYPE T on T.FLDTYPE_ID = F.FLDTYPE_ID "
                       "where O.OBJ_TABLE in " + tables + " order by 1");
    lines << db.Column("select CO.OBJ_TABLE || '.' || C.FLD_FIELD || ' -> ' || PO.OBJ_TABLE || '|' || R.FKRULE_NAME "
                       "|| '|' || D.DEP_MAIN || D.DEP_DET || '|' || coalesce(D.DEP_CAPT, '') from DEP D "
                       "join FLD C on C.FLD_ID = D.FLD_ID_CHI join OBJ CO on CO.OBJ_ID = C.OBJ_ID "
                       "join FLD P on P.FLD_ID = D.FLD_ID_PAR join OBJ PO on PO.OBJ_ID = P.OBJ_ID "
                       "join FKRULE R on R.FKRULE_ID = D.FKRULE_ID where CO.OBJ_TABLE in " + tables + " order by 1");
    // Grid lines carry each column node's left and right bounds, so the shape of the column tree
    // is compared along with its fields.
    lines << db.Column("select O.OBJ_TABLE || '|' || T.TBL_NAME || '|' || coalesce(L.FLD_FIELD, '-') || '|' || "
                       "T.TBL_CAPT || '|' || T.TBL_DEFAULT || T.TBL_DEV || '|' || N.TBLFLD_LFT || ',' || "
                       "N.TBLFLD_RGT || ' ' || FO.OBJ_TABLE || '.' || F.FLD_FIELD from TBL T "
                       "join OBJ O on O.OBJ_ID = T.OBJ_ID left join DEP D on D.DEP_ID = T.DEP_ID "
                       "left join FLD L on L.FLD_ID = D.FLD_ID_CHI join TBLFLD N on N.TBL_ID = T.TBL_ID "
                       "join FLD F on F.FLD_ID = N.FLD_ID join OBJ FO on FO.OBJ_ID = F.OBJ_ID "
                       "where O.OBJ_TABLE in " + tables + " order by 1");
    // Card lines carry each control's bounds, kind, field and geometry, with -1 for an empty
    // position, so a moved editor also shows up as a difference.
    lines << db.Column("select O.OBJ_TABLE || '|' || C.CARD_NAME || '|' || C.CARD_CAPT || '|' || C.CARD_DEFAULT || "
                       "C.CARD_DEV || '|' || C.CARD_WIDTH || 'x' || C.CARD_HEIGHTATR || 'x' || C.CARD_HEIGHTDET || "
                       "'|' || N.CTRL_LFT || ',' || N.CTRL_RGT || ' ' || K.CTRLTYPE_NAME || ' ' || "
                       "coalesce(F.FLD_FIELD, '-') || ' ' || coalesce(N.CTRL_CLEFT, -1) || ',' || "
                       "coalesce(N.CTRL_CTOP, -1) || ',' || coalesce(N.CTRL_CWIDTH, -1) || ',' || "
                       "coalesce(N.CTRL_CHEIGHT, -1) || ',' || coalesce(N.CTRL_LLEFT, -1) || ',' || "
                       "coalesce(N.CTRL_LTOP, -1) || ' ' || coalesce(N.CTRL_CAPT, '') || ' ' || N.CTRL_ROADD || "
                       "N.CTRL_ROEDT from CARD C join OBJ O on O.OBJ_ID = C.OBJ_ID "
                       "join CTRL N on N.CARD_ID = C.CARD_ID join CTRLTYPE K on K.CTRLTYPE_ID = N.CTRLTYPE_ID "
                       "left join FLD F on F.FLD_ID = N.FLD_ID where O.OBJ_TABLE in " + tables + " order by 1");
    lines << db.Column("select O.OBJ_TABLE || '|' || R.FLTR_NAME || '|' || coalesce(T.TBL_NAME, '-') || '|' || "
                       "R.FLTR_ALWAYS || coalesce(R.FLTR_DEV, '-') || '|' || N.FLTRTREE_LFT || ',' || "
                       "N.FLTRTREE_RGT || ' ' || K.FLTRTRTP_NAME || ' ' || coalesce(F.FLD_FIELD, '-') || ' ' || "
                       "coalesce(N.FLTRTREE_NAME, '') || ' ' || coalesce(N.FLTRTREE_VALUE, 'null') from FLTR R "
                       "join OBJ O on O.OBJ_ID = R.OBJ_ID left join TBL T on T.TBL_ID = R.TBL_ID "
                       "join FLTRTREE N on N.FLTR_ID = R.FLTR_ID join FLTRTRTP K on K.FLTRTRTP_ID = N.FLTRTRTP_ID "
                       "left join FLD F on F.FLD_ID = N.FLD_ID where O.OBJ_TABLE in " + tables + " order by 1");
    // The two key sequences are compared by name only, since their values depend on the ids used.
    lines << db.Column("select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS where RDB$GENERATOR_NAME in "
                       "('FLDTYPE_ID', 'FKRULE_ID') order by 1");
    lines << db.Column("select FLDTYPE_NAME || '|' || coalesce(FLDTYPE_CAPT, '-') from FLDTYPE order by 1");
    return lines;
}

// Everything a run could change: the row counts of the catalogue and the
// values of its sequences.
QStringList State(const QString& path)
{
    // Adds the row counts of the catalogue and the current value of every user sequence to the
    // content; gen_id with step 0 reads a sequence without advancing it.
    QStringList state = Content(path);
    TDbFile db(path);
    for (const char* table : {"OBJ", "FLD", "DEP", "TBL", "TBLFLD", "CARD", "CTRL", "DETBOOK", "DETDEP", "FLTR",
                              "FLTRTREE", "FLTRTRPT", "USR"})
        state << table + QString(": ") + db.Column(QString("select count(*) from %1").arg(table)).value(0);
    for (const QString& sequence :
         db.Column("select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS where RDB$SYSTEM_FLAG = 0"))
        state << sequence + ": " + db.Column(QString("select gen_id(%1, 0) from RDB$DATABASE").arg(sequence)).value(0);
    return state;
}

QString Scratch(const QString& name) { return QDir(ScratchDir()).filePath(name); }

// The content "create" makes.
const QStringList& CreatedContent()
{
    // Made once by the tool, on first use; it is the content every upgraded database must reach. A
    // failed create throws.
    static const QStringList content = [] {
        const QString path = Scratch("conf-created.fdb");
        const TRun run = RunTool({"create", path});
        if (run.ExitCode != 0)
            throw std::runtime_error(run.Err.toStdString());
        return Content(path);
    }();
    return content;
}

// Takes away the history of records: the table HIST and the flag OBJ_HIST.
void DropHistory(TDbFile& db)
{
    // Removes the HIST table and its sequence, then the OBJ_HIST column.
    db.Exec("drop table HIST");
    db.Exec("drop sequence HIST_ID");
    db.Exec("alter table OBJ drop OBJ_HIST");
}

// Takes away the table of saved views of grids.
void DropViews(TDbFile& db)
{
    db.Exec("drop table GRIDVIEW");
    db.Exec("drop sequence GRIDVIEW_ID");
}

// What a database made by an earlier version holds: the catalogue alone,
// without the captions of the field types, the history of records and the
// saved views.
void MakeBareCatalogue(const QString& path)
{
    // A catalogue-only database, then with the type caption column, the history and the saved
    // views removed.
    CreateCatalogueDatabase(path, "SYSDBA", QString());
    TDbFile db(path);
    db.Exec("alter table FLDTYPE drop FLDTYPE_CAPT");
    DropHistory(db);
    DropViews(db);
}

// The content of the version before the history of records: no history
// table, no flag, and the object card and grid without it.
void MakeContentWithoutHistory(const QString& path)
{
    ASSERT_EQ(RunTool({"create", path}).ExitCode, 0);
    TDbFile db(path);
    const QString field = "(select F.FLD_ID from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID where "
                          "O.OBJ_TABLE = 'OBJ' and F.FLD_FIELD = 'OBJ_HIST')";
    // The grid columns and card controls that point to OBJ_HIST go first, then its field row;
    // DropHistory then removes the table, the sequence and the column.
    db.Exec("delete from TBLFLD where FLD_ID = " + field);
    db.Exec("delete from CTRL where FLD_ID = " + field);
    db.Exec("delete from FLD where FLD_ID = " + field);
    DropHistory(db);
}

// The content of the version before the captions of the field types: the
// field types described by their codes, the grids showing the codes.
void MakeContentWithoutTypeCaptions(const QString& path)
{
    ASSERT_EQ(RunTool({"create", path}).ExitCode, 0);
    TDbFile db(path);
    const QString field = "(select F.FLD_ID from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID where "
                          "O.OBJ_TABLE = 'FLDTYPE' and F.FLD_FIELD = '%1')";
    // The grid columns of FLDTYPE_CAPT are moved to FLDTYPE_NAME, FLDTYPE_NAME becomes the main
    // field with a caption, and the FLDTYPE_CAPT row and column are then removed.
    db.Exec(QString("update TBLFLD set FLD_ID = %1 where FLD_ID = %2")
                .arg(field.arg("FLDTYPE_NAME"), field.arg("FLDTYPE_CAPT")));
    db.Exec(QString("update FLD set FLD_MAIN = 1, FLD_CAPT = 'Наименование' where FLD_ID = %1")
                .arg(field.arg("FLDTYPE_NAME")));
    db.Exec(QString("delete from FLD where FLD_ID = %1").arg(field.arg("FLDTYPE_CAPT")));
    db.Exec("alter table FLDTYPE drop FLDTYPE_CAPT");
}

// The message the first upgrade prints for a bare catalogue; other cases build theirs from it or
// spell out less.
const QString AllAdded =
    "добавлено: столбцы FLDTYPE.FLDTYPE_CAPT, OBJ.OBJ_HIST; объекты FLDTYPE, FKRULE; поля OBJ.OBJ_HIST; "
    "связи FLD.FLDTYPE_ID → FLDTYPE, DEP.FKRULE_ID → FKRULE, FLD.DEP_ID_AGR → DEP, FLD.FLD_ID_AGR → FLD; "
    "последовательности FLDTYPE_ID, FKRULE_ID; "
    "таблицы OBJ «Obj», FLD «Fld» (OBJ_ID), DEP «ChildLink» (FLD_ID_PAR), DEP «ParentLink» (FLD_ID_CHI), "
    "TBL «Tbl» (DEP_ID), TBL «Tbl» (OBJ_ID), CARD «Card» (OBJ_ID), DETBOOK «DetBook» (OBJ_ID), DEP «AgrLink», "
    "FLD «AgrFld», FLDTYPE «FLDTYPE», FKRULE «FKRULE»; "
    "карточки OBJ «Obj», FLD «Fld», DEP «ChildObj», TBL «Tbl», CARD «Card», DETBOOK «DetBook»; "
    "фильтры DEP «AgrLink», FLD «AgrFld»; создана таблица истории HIST; создана таблица сохранённых видов GRIDVIEW";
// The message for a database that needs nothing; every second upgrade must print it.
const QString NothingAdded = "ничего не добавлено: каталог уже содержит всё, что нужно конфигуратору";

TEST(ConfUpgradeTest, UpgradeAddsWhatIsMissingOnceAndCreateNeedsNone)
{
    // Called first so that the reference database is made before any case runs.
    CreatedContent();
    const struct {
        const char* Case;
        std::function<void(const QString&)> Make;
        QString Says;  // what the first upgrade adds
    } cases[] = {
        {"the catalogue of an earlier version", MakeBareCatalogue, AllAdded},
        {"virtual link fields typed as integers, as in the first versions",
         [](const QString& path) {
             MakeBareCatalogue(path);
             TDbFile(path).Exec("update FLD set FLDTYPE_ID = 4 where FLD_FIELD in ('OBJ_ID_V', 'FKRULE_ID_V')");
         },
         AllAdded.left(AllAdded.indexOf("; связи")) + ", FLD.OBJ_ID_V (ссылка), FLD.FKRULE_ID_V (ссылка), "
                                                     "DEP.OBJ_ID_V (ссылка)" +
             AllAdded.mid(AllAdded.indexOf("; связи"))},
        {"an earlier demo",
         [](const QString& path) {
             MakeBareCatalogue(path);
             // The tool session opens the file, so BuildDemo writes its 40 rows into this
             // database.
             TToolSession session(path, "SYSDBA", QString());
             BuildDemo(40);
         },
         AllAdded},
        {"the content before the captions of field types", MakeContentWithoutTypeCaptions,
         "добавлено: столбцы FLDTYPE.FLDTYPE_CAPT; поля FLDTYPE.FLDTYPE_CAPT; "
         "типы полей по названиям в таблицах FLD «Fld» (OBJ_ID), FLD «AgrFld», FLDTYPE «FLDTYPE»"},
        {"the content before the history of records", MakeContentWithoutHistory,
         "добавлено: столбцы OBJ.OBJ_HIST; поля OBJ.OBJ_HIST; карточки OBJ «Obj» (OBJ_HIST); "
         "создана таблица истории HIST"},
        {"the content before saved views",
         [](const QString& path) {
             ASSERT_EQ(RunTool({"create", path}).ExitCode, 0);
             TDbFile db(path);
             DropViews(db);
         },
         "создана таблица сохранённых видов GRIDVIEW"},
        {"a grid, a card and a filter deleted",
         [](const QString& path) {
             ASSERT_EQ(RunTool({"create", path}).ExitCode, 0);
             TDbFile db(path);
             db.Exec("delete from TBL where TBL_NAME = 'ParentLink'");
             db.Exec("delete from CARD where CARD_NAME = 'Fld'");
             db.Exec("delete from FLTR where FLTR_NAME = 'AgrFld'");
         },
         "добавлено: таблицы DEP «ParentLink» (FLD_ID_CHI); карточки FLD «Fld»; фильтры FLD «AgrFld»"},
        {"a new database", [](const QString& path) { ASSERT_EQ(RunTool({"create", path}).ExitCode, 0); },
         NothingAdded},
        {"a new demo",
         [](const QString& path) {
             ASSERT_EQ(RunTool({"create", path, "--demo", "--demo-rows", "40"}).ExitCode, 0);
         },
         NothingAdded},
    };
    // Each case gets its own file, upgrade-1.fdb through upgrade-9.fdb.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString path = Scratch(QString("upgrade-%1.fdb").arg(++n));
        c.Make(path);
        // The first upgrade must print exactly the path and its message, write nothing to stderr,
        // and leave the content equal to what create makes.
        const TRun first = RunTool({"upgrade", path});
        ASSERT_EQ(first.ExitCode, 0) << first.Err.toStdString();
        EXPECT_EQ(first.Out, path + ": " + c.Says + "\n");
        EXPECT_TRUE(first.Err.isEmpty()) << first.Err.toStdString();
        EXPECT_EQ(Content(path), CreatedContent());

        // A second upgrade must report nothing and change no count, content or sequence value.
        const QStringList before = State(path);
        const TRun second = RunTool({"upgrade", path});
        ASSERT_EQ(second.ExitCode, 0) << second.Err.toStdString();
        EXPECT_EQ(second.Out, path + ": " + NothingAdded + "\n");
        EXPECT_EQ(State(path), before);
    }
}

// A demo made by a version whose summing triggers lost amounts that became
// or stopped being empty: upgrade makes them anew, once, and recomputes the
// totals they left wrong.
TEST(ConfUpgradeTest, UpgradeRenewsSummingTriggersOfEarlierVersions)
{
    const QString path = Scratch("upgrade-triggers.fdb");
    // A demo with 40 rows, so ORD and ORDLINE hold orders whose totals the triggers keep.
    ASSERT_EQ(RunTool({"create", path, "--demo", "--demo-rows", "40"}).ExitCode, 0);
    const QString wrongTotals = "select count(*) from ORD O where O.ORD_SUM is distinct from "
                                "(select coalesce(sum(L.ORDLINE_SUM), 0) from ORDLINE L where L.ORD_ID = O.ORD_ID)";
    {
        TDbFile db(path);
        // These triggers test sums with <>, which is unknown when either side is null, so an
        // update from or to null never reaches ORD_SUM.
        db.Exec("create or alter trigger ORD_SUM_AI for ORDLINE\nactive after insert position 0\nAS\nbegin\n"
                "  if (NEW.ORDLINE_SUM <> 0) then\n    update ORD T\n    set T.ORD_SUM = T.ORD_SUM + NEW.ORDLINE_SUM\n"
                "    where T.ORD_ID = NEW.ORD_ID;\nend");
        db.Exec("create or alter trigger ORD_SUM_AU for ORDLINE\nactive after update position 0\nAS\nbegin\n"
                "  if (NEW.ORD_ID = OLD.ORD_ID) then\n    if (NEW.ORDLINE_SUM <> OLD.ORDLINE_SUM) then\n"
                "      update ORD T\n      set T.ORD_SUM = T.ORD_SUM + NEW.ORDLINE_SUM - OLD.ORDLINE_SUM\n"
                "      where T.ORD_ID = NEW.ORD_ID;\nend");
    }
    {
        // What the earlier triggers did: a line's sum cleared and set again
        // never reaches its order's total.
        TDbFile db(path);
        // The first line's sum is set to null and then to 12345; both updates skip the total, so
        // exactly one order ends up wrong.
        db.Exec("update ORDLINE set ORDLINE_SUM = null where ORDLINE_ID = (select min(ORDLINE_ID) from ORDLINE)");
        db.Exec("update ORDLINE set ORDLINE_SUM = 12345 where ORDLINE_ID = (select min(ORDLINE_ID) from ORDLINE)");
    }
    ASSERT_EQ(TDbFile(path).Column(wrongTotals), QStringList{"1"});

    const TRun first = RunTool({"upgrade", path});
    ASSERT_EQ(first.ExitCode, 0) << first.Err.toStdString();
    // The upgrade names the renewed summing triggers and recomputes the wrong total to 0
    // mismatches.
    EXPECT_EQ(first.Out, path + ": пересозданы триггеры сумм ORD.ORD_SUM\n");
    EXPECT_EQ(TDbFile(path).Column(wrongTotals), QStringList{"0"});
    {
        TDbFile db(path);
        // The same null and set steps now keep the total right, so the new triggers handle null.
        db.Exec("update ORDLINE set ORDLINE_SUM = null where ORDLINE_ID = (select min(ORDLINE_ID) from ORDLINE)");
        db.Exec("update ORDLINE set ORDLINE_SUM = 7 where ORDLINE_ID = (select min(ORDLINE_ID) from ORDLINE)");
    }
    EXPECT_EQ(TDbFile(path).Column(wrongTotals), QStringList{"0"});

    // Once renewed, the triggers are not reported again.
    const TRun second = RunTool({"upgrade", path});
    ASSERT_EQ(second.ExitCode, 0) << second.Err.toStdString();
    EXPECT_EQ(second.Out, path + ": " + NothingAdded + "\n");
}

// A database made before saved views: check names the table missing,
// upgrade makes it as a new database has it, views going with their grid
// definition or their user.
TEST(ConfUpgradeTest, CheckNamesTheMissingTableOfViewsAndUpgradeMakesIt)
{
    const QString path = Scratch("upgrade-views.fdb");
    ASSERT_EQ(RunTool({"create", path}).ExitCode, 0);
    {
        TDbFile db(path);
        DropViews(db);
    }
    // check exits with 1, names the missing table and counts one discrepancy.
    const TRun check = RunTool({"check", path});
    EXPECT_EQ(check.ExitCode, 1);
    EXPECT_EQ(check.Out, "GRIDVIEW: нет таблицы сохранённых видов (milentra-db upgrade создаст её)\nРасхождений: 1\n");

    ASSERT_EQ(RunTool({"upgrade", path}).ExitCode, 0);
    const TRun again = RunTool({"check", path});
    EXPECT_EQ(again.ExitCode, 0) << again.Out.toStdString();
    {
        TDbFile db(path);
        // Adds user 2, an extra grid VIEWS on object OBJ, and three views: a shared one and user
        // 2's on VIEWS, and user 1's on the Obj grid.
        db.Exec("insert into USR (USR_ID, USR_LOGIN) values (2, 'smirnova')");
        db.Exec("insert into TBL (TBL_ID, OBJ_ID, TBL_NAME, TBL_DEFAULT, TBL_DEV) select gen_id(TBL_ID, 1), OBJ_ID, "
                "'VIEWS', 0, 0 from OBJ where OBJ_TABLE = 'OBJ'");
        const QString row = "insert into GRIDVIEW (GRIDVIEW_ID, TBL_ID, USR_ID, GRIDVIEW_NAME, GRIDVIEW_DEF, "
                            "GRIDVIEW_STATE) select first 1 gen_id(GRIDVIEW_ID, 1), TBL_ID, %1, '%2', 0, '{}' from TBL "
                            "where TBL_NAME = '%3'";
        db.Exec(row.arg("null", "Общий", "VIEWS"));
        db.Exec(row.arg("2", "Её", "VIEWS"));
        db.Exec(row.arg("1", "Мой", "Obj"));
    }
    {
        TDbFile db(path);
        // Deleting user 2 and the VIEWS grid in a new transaction must take their views with them,
        // so only the view on the Obj grid remains.
        db.Exec("delete from USR where USR_ID = 2");
        db.Exec("delete from TBL where TBL_NAME = 'VIEWS'");
    }
    EXPECT_EQ(TDbFile(path).Column("select GRIDVIEW_NAME from GRIDVIEW"), QStringList{"Мой"});
}

TEST(ConfUpgradeTest, RefusesWhatIsNotACatalogueInOneLine)
{
    // An empty UTF8 database with no catalogue.
    const QString other = Scratch("not-a-catalogue.fdb");
    {
        TIBDatabase db;
        db.DatabaseName = other;
        db.Params << "user_name=SYSDBA" << "lc_ctype=UTF8";
        db.CreateDatabase("UTF8");
        db.Close();
    }
    // Says is a prefix of the error; the full message must fit on one line.
    const struct {
        QStringList Args;
        const char* Says;
    } cases[] = {
        {{"upgrade"}, "milentra-db: не указан путь к базе данных (milentra-db --help)\n"},
        {{"upgrade", other}, "milentra-db: "},
        {{"upgrade", Scratch("missing.fdb")}, "milentra-db: I/O error during \"open"},
        {{"upgrade", other, "--demo"}, "milentra-db: неизвестный параметр \"--demo\"\n"},
    };
    // Each failure must exit with 1, print nothing on stdout, and print a single line on stderr
    // that starts with Says.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const TRun run = RunTool(c.Args);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(run.Out.isEmpty());
        EXPECT_TRUE(run.Err.startsWith(QString::fromUtf8(c.Says))) << run.Err.toStdString();
        EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
    }
    // A failed upgrade of a missing path must not create the file.
    EXPECT_FALSE(QFile::exists(Scratch("missing.fdb")));
}

}  // namespace
