/*
 * Checks that a demo database built by the demo builder has the expected catalogue, links,
 * formulas, defaults, grids, cards, detail books, totals, rates, history and row counts, and that
 * the command line builds a demo or refuses bad options. DemoTemplate builds one small demo per
 * test binary. Each DemoTest opens a copy of it in SetUp, loads its catalogue and reads the demo
 * user's id, so tests can change data without touching each other. RunGrid loads a stored grid,
 * builds its select and refresh statements as the grid does, and runs both. DemoToolTest runs the
 * tool through RunTool and inspects its exit code, output and file.
 */
#include "Card.h"
#include "Demo.h"
#include "DetBook.h"
#include "Filter.h"
#include "FilterList.h"
#include "History.h"
#include "Obj.h"
#include "PhysSchema.h"
#include "Rate.h"
#include "Session.h"
#include "Sql.h"
#include "Tbl.h"
#include "TestDatabase.h"
#include "ToolsTesting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

namespace {

// A small demo: the same build as the full one with fewer rows.
constexpr int SmallDemoLines = 400;

// Built once per test binary; each test works on a copy of its file.
QString DemoTemplate()
{
    // The static local is set up by the lambda on the first call only, so later calls reuse the
    // built file. If CreateDemoDatabase throws, the language leaves the static uninitialised and
    // the next call tries again.
    static const QString path = [] {
        const QString p = QDir(ScratchDir()).filePath("demo-template.fdb");
        CreateDemoDatabase(p, "SYSDBA", QString(), SmallDemoLines);
        return p;
    }();
    return path;
}

class DemoTest : public SessionTest {
protected:
    // The order matters: the copy must be open before LoadMeta reads its catalogue, and UserId
    // must be set before any LoadCurrent call that picks the user's grids, cards or books.
    void SetUp() override
    {
        OpenCopyOf(DemoTemplate());
        LoadMeta();  // the demo's catalogue loads
        // The users test asserts this id is positive, which catches a demo built without the demo
        // login.
        UserId = Scalar("select USR_ID from USR where USR_LOGIN = 'demouser'").toInt();
    }

    // These wrappers are static so that capture-less lambdas, such as the id lambda in the
    // formulas test, can call them.
    static TObj* Obj(const QString& table) { return CatalogueObj(table); }
    static TFld* Fld(const QString& table, const QString& field) { return CatalogueFld(table, field); }
    static TObjLink* LinkOf(const QString& table, const QString& field) { return CatalogueLink(table, field); }
    int Count(const QString& sql) { return Scalar(sql).toInt(); }
};

// The eight tables the demo itself creates. USR is added by hand where a test needs it, because it
// is a system object and not one the demo builds.
const QStringList DemoTables{"PRODGRP", "PROD", "CITY", "CURR", "EMP", "CUST", "ORD", "ORDLINE"};

TEST_F(DemoTest, TheCatalogueHoldsTheObjectsAndTheirLinks)
{
    const struct {
        const char* Table;
        const char* Capt;
        bool Ref;
    } objects[] = {
        {"PRODGRP", "Группы товаров", true}, {"PROD", "Товары", true},   {"CITY", "Города", true},
        {"CURR", "Валюты", true},            {"EMP", "Сотрудники", true}, {"CUST", "Клиенты", false},
        {"ORD", "Заказы", false},            {"ORDLINE", "Строки заказов", false},
    };
    for (const auto& o : objects) {
        SCOPED_TRACE(o.Table);
        TObj* obj = Obj(o.Table);
        EXPECT_EQ(obj->Capt, QString::fromUtf8(o.Capt));
        EXPECT_EQ(obj->Ref, o.Ref);
        EXPECT_FALSE(obj->Meta);
        EXPECT_FALSE(obj->Sys);
        // ORDLINE is the only demo object allowed to lack a main field.
        EXPECT_TRUE(obj->FldList->GetMainFld(false) || QString(o.Table) == "ORDLINE");
    }

    const struct {
        const char* Child;
        const char* Field;
        const char* Parent;
        bool Main, Det, NotNull;
        TFKRule Rule;
    } links[] = {
        {"PROD", "PRODGRP_ID", "PRODGRP", false, false, true, fkNoAction},
        {"CUST", "CITY_ID", "CITY", false, false, true, fkNoAction},
        {"ORD", "CUST_ID", "CUST", true, true, true, fkNoAction},
        {"ORD", "EMP_ID", "EMP", false, false, false, fkNoAction},
        {"ORD", "CURR_ID", "CURR", false, false, true, fkNoAction},
        {"ORD", "USR_ID", "USR", false, false, false, fkNoAction},
        {"ORDLINE", "ORD_ID", "ORD", true, true, true, fkCascade},
        {"ORDLINE", "CUST_ID", "CUST", true, false, true, fkNoAction},
        {"ORDLINE", "PROD_ID", "PROD", false, false, true, fkNoAction},
    };
    // Summing the parent links of all demo tables and comparing with the nine rows below makes any
    // extra or missing link fail, not just a wrong one.
    int demoLinks = 0;
    for (const QString& table : DemoTables)
        demoLinks += Obj(table)->ParentList->Count();
    EXPECT_EQ(demoLinks, int(std::size(links)));
    for (const auto& l : links) {
        SCOPED_TRACE(QString("%1.%2").arg(l.Child, l.Field).toStdString());
        TFld* fld = Fld(l.Child, l.Field);
        // ASSERT, so the FK-only checks below never run on a field of another type.
        ASSERT_EQ(fld->FldType, ftFK);
        EXPECT_EQ(fld->FKObj, Obj(l.Parent));
        EXPECT_EQ(fld->FKRule, l.Rule);
        EXPECT_EQ(fld->NotNull, l.NotNull);
        TObjLink* link = LinkOf(l.Child, l.Field);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->ParentObj, Obj(l.Parent));
        EXPECT_EQ(link->Main, l.Main);
        EXPECT_EQ(link->Det, l.Det);
        EXPECT_FALSE(link->Capt.isEmpty());
        // The database holds the foreign key the link describes.
        EXPECT_EQ(Count(QString("select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = "
                                "'FK_%1_%2' and RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'").arg(l.Child, l.Field)),
                  1);
    }
    // Unique indexes made through the model.
    EXPECT_NE(Fld("CURR", "CURR_CODE")->UniqFld, 0);
    // A nonzero UniqFld marks the field as having the unique index built through the model.
    EXPECT_NE(Fld("ORD", "ORD_NUM")->UniqFld, 0);
}

// Formulas name fields as F<id>, and F<a>.<b> names field b reached through FK field a. For
// example, if ORD_SUM had id 12 and ORD_RATE had id 13, ORD_SUMRUB must read "F12 * F13". Rate
// takes its arguments separated by ';'.
TEST_F(DemoTest, FormulasDefaultsAndTheSummingFieldNameTheirFields)
{
    // Ids differ from build to build, so the expected text is assembled from the loaded catalogue
    // and not written literally.
    auto id = [](const QString& table, const QString& field) { return QString::number(Fld(table, field)->Id); };
    const struct {
        const char* Table;
        const char* Field;
        QString Formula;
    } formulas[] = {
        {"ORD", "ORD_RATE",
         "Rate(F" + id("ORD", "CURR_ID") + "." + id("CURR", "CURR_ID") + "; F" + id("ORD", "ORD_DATE") + ")"},
        {"ORD", "ORD_SUMRUB", "F" + id("ORD", "ORD_SUM") + " * F" + id("ORD", "ORD_RATE")},
        {"ORDLINE", "ORDLINE_PRICE", "F" + id("ORDLINE", "PROD_ID") + "." + id("PROD", "PROD_PRICE")},
        {"ORDLINE", "ORDLINE_SUM", "F" + id("ORDLINE", "ORDLINE_QTY") + " * F" + id("ORDLINE", "ORDLINE_PRICE")},
    };
    for (const auto& f : formulas)
        EXPECT_EQ(Fld(f.Table, f.Field)->Formula, f.Formula) << f.Field;

    const struct {
        const char* Table;
        const char* Field;
        const char* Def;
    } defaults[] = {
        {"CUST", "CUST_DATE", "today"},
        {"ORD", "ORD_DATE", "today"},
        {"ORD", "CURR_ID", "1"},
        {"ORD", "USR_ID", "current"},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(Fld(d.Table, d.Field)->Def, d.Def) << d.Field;

    // ORD_SUM is an aggregate: it sums ORDLINE_SUM over the ORDLINE-to-ORD link.
    TFld* sum = Fld("ORD", "ORD_SUM");
    EXPECT_EQ(sum->AgrObjLink, LinkOf("ORDLINE", "ORD_ID"));
    EXPECT_EQ(sum->AgrFld, Fld("ORDLINE", "ORDLINE_SUM"));
    // The aggregate is kept by three triggers on ORDLINE, not on ORD. The totals test exercises
    // them by inserting, updating and deleting a line.
    for (const char* trigger : {"ORD_SUM_AI", "ORD_SUM_AD", "ORD_SUM_AU"})
        EXPECT_EQ(Count(QString("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = '%1' and "
                                "RDB$RELATION_NAME = 'ORDLINE'").arg(trigger)),
                  1);
}

// A new order line opened under an order inherits, through the main links,
// the values its order holds for the same parents: the customer.
TEST_F(DemoTest, AnOrderLineInheritsTheCustomerOfItsOrder)
{
    // Pairs each main link of ORDLINE with a main link of ORD that points at the same parent.
    // ORDLINE's main links go to ORD and CUST, and ORD's only main link goes to CUST, so the sole
    // pair is CUST_ID<-CUST_ID.
    TObjLink* underOrder = LinkOf("ORDLINE", "ORD_ID");
    QStringList inherited;
    for (TObjLink* l : *Obj("ORDLINE")->ParentList) {
        if (!l->Main)
            continue;
        for (TObjLink* m : *underOrder->ParentObj->ParentList)
            if (m->Main && m->ParentObj == l->ParentObj)
                inherited << l->ChildFld->Field + "<-" + m->ChildFld->Field;
    }
    EXPECT_EQ(inherited, QStringList({"CUST_ID<-CUST_ID"}));
    // The stored data must agree with the catalogue: no line may carry a customer other than its
    // order's.
    EXPECT_EQ(Count("select count(*) from ORDLINE L join ORD O on O.ORD_ID = L.ORD_ID where L.CUST_ID <> O.CUST_ID"),
              0);
}

// Builds the grid's statements as the grid does and runs the select and the
// refresh; gives the select's row count.
struct TGridRun {
    // Headings holds the long captions of the non-FK columns. Refreshed counts the rows the
    // refresh statement returns for the first row's key.
    QStringList Headings;
    int Rows = 0;
    int Refreshed = 0;
};

TGridRun RunGrid(int tblId, const Variant& parentId)
{
    TTbl tbl;
    tbl.RaiseLoad = true;
    tbl.LoadById(tblId);
    TTblSql sql;
    sql.Build(&tbl);
    QStringList select, refresh, remove;
    // SetSQL fills the select, refresh and delete statements. The delete list is built but not run
    // here.
    sql.SetSQL(select, refresh, remove);
    // Only a detail grid has a ParentFilter. For a top grid the empty Variant the caller passes is
    // simply not used.
    if (sql.ParentFilter)
        sql.ParentFilter->FilterTree->Value = parentId;

    TGridRun run;
    // Walks the column tree depth-first, skipping the root and FK nodes. The expected headings,
    // such as "Группа - Наименование", are long captions of fields reached through those FK nodes.
    ForEachDepthFirst<TTblFld>(tbl.TblFld.get(), [&](TTblFld* n) {
        if (n != tbl.TblFld.get() && n->Fld->FldType != ftFK)
            run.Headings << n->LongCapt;
    });
    auto q = NewIBSQL();
    q->SQL = select;
    sql.SetParams(*q, stSelect);
    Variant first;
    // Counts every row but keeps only field 0 of the first row, which then serves as the refresh
    // filter's key.
    for (q->ExecQuery(); !q->Eof(); q->Next()) {
        if (run.Rows++ == 0)
            first = q->Fields(0).AsVariant();
    }
    q->Close();
    // The refresh runs only when there is a row to refresh. The grids test separately requires at
    // least one row and exactly one refreshed row.
    if (run.Rows > 0) {
        sql.RefreshFilter->FilterTree->Value = first;
        q->SQL = refresh;
        sql.SetParams(*q, stRefresh);
        for (q->ExecQuery(); !q->Eof(); q->Next())
            ++run.Refreshed;
    }
    return run;
}

TEST_F(DemoTest, EveryGridRunsItsStatements)
{
    // Takes the lowest order and its customer, so the two detail grids below have a parent with
    // rows.
    const int ord = Scalar("select first 1 ORD_ID from ORD order by ORD_ID").toInt();
    const int cust = Scalar(QString("select CUST_ID from ORD where ORD_ID = %1").arg(ord)).toInt();
    const struct {
        const char* Table;
        const char* Link;  // the link field of a detail grid
        Variant Parent;
        QString Rows;      // a count the grid must show
        const char* Heading;
    } grids[] = {
        {"PRODGRP", nullptr, {}, "select count(*) from PRODGRP", "Наименование"},
        {"PROD", nullptr, {}, "select count(*) from PROD", "Группа - Наименование"},
        {"CITY", nullptr, {}, "select count(*) from CITY", "Наименование"},
        {"CURR", nullptr, {}, "select count(*) from CURR", "Код валюты"},
        {"EMP", nullptr, {}, "select count(*) from EMP where EMP_ACTIVE = 1", "Работает"},
        {"USR", nullptr, {}, "select count(*) from USR", "Логин"},
        {"CUST", nullptr, {}, "select count(*) from CUST", "Город - Наименование"},
        {"ORD", nullptr, {}, "select count(*) from ORD", "Клиент - Город - Наименование"},
        {"ORD", "CUST_ID", Variant(cust), QString("select count(*) from ORD where CUST_ID = %1").arg(cust),
         "Менеджер - ФИО"},
        {"ORDLINE", nullptr, {}, "select count(*) from ORDLINE", "Товар - Группа - Наименование"},
        {"ORDLINE", "ORD_ID", Variant(ord), QString("select count(*) from ORDLINE where ORD_ID = %1").arg(ord),
         "Товар - Наименование"},
    };
    // The number of stored grids for non-meta objects plus USR must equal the eleven rows below,
    // so no grid goes untested and none is missing.
    EXPECT_EQ(Count("select count(*) from TBL T join OBJ O on O.OBJ_ID = T.OBJ_ID where O.OBJ_META = 0 or "
                    "O.OBJ_TABLE = 'USR'"),
              int(std::size(grids)));
    for (const auto& g : grids) {
        SCOPED_TRACE(QString("%1 %2").arg(g.Table, g.Link ? g.Link : "").toStdString());
        TTbl tbl;
        // Passing a link asks for the detail variant of the grid under that link; passing nullptr
        // asks for the top grid.
        ASSERT_TRUE(tbl.LoadCurrent(Obj(g.Table), g.Link ? LinkOf(g.Table, g.Link) : nullptr, UserId));
        EXPECT_TRUE(tbl.Default);
        const TGridRun run = RunGrid(tbl.Id, g.Parent);
        EXPECT_EQ(run.Rows, Count(g.Rows));
        EXPECT_GT(run.Rows, 0);
        // Exactly one row, because the refresh filter selects the single record whose key came
        // from the first select row.
        EXPECT_EQ(run.Refreshed, 1);
        EXPECT_TRUE(run.Headings.contains(QString::fromUtf8(g.Heading))) << run.Headings.join(" | ").toStdString();
    }
}

TEST_F(DemoTest, TheAlwaysOnFilterShowsWorkingEmployeesOnly)
{
    TTbl tbl;
    ASSERT_TRUE(tbl.LoadCurrent(Obj("EMP"), nullptr, UserId));
    TTblSql sql;
    // CreateBaseSQL must run before LoadFilters, which loads the filters of the grid set up here.
    sql.CreateBaseSQL(&tbl);
    sql.LoadFilters();
    ASSERT_EQ(sql.FilterList->Count(), 1);
    TFilter* filter = sql.FilterList->GetByName("Active");
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->Obj, Obj("EMP"));
    ASSERT_TRUE(filter->FilterTree);
    EXPECT_EQ(filter->FilterTree->Count(), 1);
    EXPECT_EQ((*filter->FilterTree)[0]->Fld, Fld("EMP", "EMP_ACTIVE"));

    const int working = Count("select count(*) from EMP where EMP_ACTIVE = 1");
    // Some employees must be inactive; otherwise an equal row count would not show that the filter
    // removes anyone.
    EXPECT_GT(Count("select count(*) from EMP"), working);
    EXPECT_EQ(RunGrid(tbl.Id, {}).Rows, working);
}

// Maps a field type to the editor control the card should use. Any other type, ftPK among them,
// gives ctRoot, which never equals an editor type, so an editor on such a field fails the
// comparison.
TCtrlType KindFor(TFldType type)
{
    switch (type) {
    case ftString: return ctEditStr;
    case ftFK: return ctEditObj;
    case ftInteger: return ctEditInt;
    case ftBoolean: return ctBoolean;
    case ftNum134: return ctEditNum134;
    case ftNum143: return ctEditNum143;
    case ftNum152: return ctEditNum152;
    case ftDate: return ctDateEdit;
    default: return ctRoot;
    }
}

TEST_F(DemoTest, CardsShowEveryFieldWithItsEditor)
{
    for (const QString& table : DemoTables + QStringList{"USR"}) {
        SCOPED_TRACE(table.toStdString());
        TObj* obj = Obj(table);
        TCard card;
        ASSERT_TRUE(card.LoadCurrent(obj, UserId));
        EXPECT_EQ(card.Name, table);
        EXPECT_GT(card.Width, 0);
        EXPECT_GT(card.HeightAtr, 0);
        ASSERT_TRUE(card.RootCtrl);

        std::map<TFld*, TCtrl*> editors;
        // Collects one editor per field and checks each editor's kind and width on the way.
        ForEachDepthFirst<TCtrl>(card.RootCtrl.get(), [&](TCtrl* c) {
            if (!IsEditorCtrl(c->CtrlType))
                return;
            ASSERT_TRUE(c->Fld);
            EXPECT_EQ(c->CtrlType, KindFor(c->Fld->FldType)) << c->Fld->Field.toStdString();
            EXPECT_GT(c->CWidth, 0);
            // emplace returns false in .second when the field already has an editor, so a field
            // edited twice is reported.
            EXPECT_TRUE(editors.emplace(c->Fld, c).second) << "twice: " << c->Fld->Field.toStdString();
        });
        // Every field except the primary key has exactly one editor, and the primary key has none.
        for (const auto& fld : *obj->FldList)
            EXPECT_EQ(editors.count(fld.get()), fld->FldType == ftPK ? 0u : 1u) << fld->Field.toStdString();
        // Every field a formula names has its editor on the card.
        for (const auto& [fld, ctrl] : editors) {
            // For "Rate(F5.6; F7)" the pattern matches F5 and F7. The id after the dot is not
            // preceded by F, so it is not matched; only ids of this object's own fields are looked
            // up.
            const QRegularExpression ref("F(\\d+)");
            for (auto m = ref.globalMatch(fld->Formula); m.hasNext();) {
                TFld* arg = obj->FldList->GetFldById(m.next().captured(1).toInt());
                ASSERT_TRUE(arg) << fld->Formula.toStdString();
                EXPECT_EQ(editors.count(arg), 1u) << fld->Formula.toStdString();
            }
            // A summed field is filled by triggers, so its editor must be read-only both when
            // adding and when editing.
            if (fld->AgrObjLink) {
                EXPECT_TRUE(ctrl->ROAdd && ctrl->ROEdt);
            }
        }
    }

    // The order card's editors stand on two tabs of a page control.
    TCard card;
    // The order card is checked separately: its root holds a single page control, and that control
    // holds the two tabs.
    ASSERT_TRUE(card.LoadCurrent(Obj("ORD"), UserId));
    ASSERT_EQ(card.RootCtrl->Count(), 1);
    TCtrl* pages = (*card.RootCtrl)[0];
    EXPECT_EQ(pages->CtrlType, ctPageControl);
    EXPECT_GT(pages->CHeight, 0);
    QStringList tabs;
    for (const auto& tab : *pages) {
        EXPECT_EQ(tab->CtrlType, ctTabSheet);
        EXPECT_GT(tab->Count(), 0);
        tabs << tab->Capt;
    }
    EXPECT_EQ(tabs, QStringList({"Заказ", "Суммы"}));
}

// CUST shows its orders and ORD shows its lines. ORDLINE and PROD have no detail book, so
// LoadCurrent must return false for them.
TEST_F(DemoTest, DetailBooksShowOrdersUnderCustomersAndLinesUnderOrders)
{
    const struct {
        const char* Table;
        const char* Child;  // the detail's table and link field, or none
        const char* Field;
    } books[] = {{"CUST", "ORD", "CUST_ID"}, {"ORD", "ORDLINE", "ORD_ID"}, {"ORDLINE", nullptr, nullptr},
                 {"PROD", nullptr, nullptr}};
    for (const auto& b : books) {
        SCOPED_TRACE(b.Table);
        TDetBook book;
        ASSERT_EQ(book.LoadCurrent(Obj(b.Table), UserId), b.Child != nullptr);
        if (!b.Child)
            continue;
        ASSERT_EQ(book.Count(), 1);
        EXPECT_EQ(book[0], LinkOf(b.Child, b.Field));
    }
}

TEST_F(DemoTest, TotalsEqualTheirLinesAndFollowNewLines)
{
    EXPECT_EQ(Count("select count(*) from ORDLINE where ORDLINE_SUM <> ORDLINE_QTY * ORDLINE_PRICE"), 0);
    EXPECT_EQ(Count("select count(*) from ORD O where O.ORD_SUM is distinct from (select sum(L.ORDLINE_SUM) "
                    "from ORDLINE L where L.ORD_ID = O.ORD_ID)"),
              0);
    // Allows up to 0.005, half of the smallest unit at two decimals, for rounding of the rouble
    // sum.
    EXPECT_EQ(Count("select count(*) from ORD where abs(ORD_SUMRUB - ORD_SUM * ORD_RATE) > 0.005"), 0);
    EXPECT_GT(Count("select count(*) from ORD where ORD_SUM > 0"), 0);

    // The summing triggers keep the total: a new line adds, a change moves,
    // a delete takes away.
    const QString ord = Scalar("select first 1 ORD_ID from ORD order by ORD_ID");
    // Casting to varchar compares the sum as text, avoiding floating-point comparison of decimal
    // values.
    auto total = [&] { return Scalar("select cast(ORD_SUM as varchar(20)) from ORD where ORD_ID = " + ord); };
    const QString before = total();
    // Takes the key from the table's sequence, so it cannot clash with existing lines.
    const int line = Obj("ORDLINE")->GetNewId();
    // The line's sum is 20 = 2 * 10, set explicitly in the insert. The trigger must therefore
    // raise ORD_SUM by exactly 20.
    Exec(QString("insert into ORDLINE (ORDLINE_ID, ORD_ID, CUST_ID, PROD_ID, ORDLINE_QTY, ORDLINE_PRICE, ORDLINE_SUM) "
                 "select %1, ORD_ID, CUST_ID, (select min(PROD_ID) from PROD), 2, 10, 20 from ORD where ORD_ID = %2")
             .arg(line)
             .arg(ord));
    EXPECT_EQ(Scalar("select cast(ORD_SUM - 20 as varchar(20)) from ORD where ORD_ID = " + ord), before);
    // Changing 20 to 25 must move the total by 5, so ORD_SUM - 25 again equals the earlier value.
    Exec(QString("update ORDLINE set ORDLINE_SUM = 25 where ORDLINE_ID = %1").arg(line));
    EXPECT_EQ(Scalar("select cast(ORD_SUM - 25 as varchar(20)) from ORD where ORD_ID = " + ord), before);
    Exec(QString("delete from ORDLINE where ORDLINE_ID = %1").arg(line));
    EXPECT_EQ(total(), before);
}

TEST_F(DemoTest, RatesCoverEveryOrderAndGiveItsRate)
{
    EXPECT_EQ(Scalar("select CURR_ID from CURR where CURR_CODE = 'RUB'"), "1");
    // The set of currencies with at least four rates must equal the set of all currencies except
    // 1. This means every foreign currency has rates, and the base currency has fewer than four.
    EXPECT_EQ(Column("select CURR_ID from CURRATE group by CURR_ID having count(*) >= 4 order by 1"),
              Column("select CURR_ID from CURR where CURR_ID <> 1 order by 1"));
    EXPECT_EQ(Count("select count(distinct CURR_ID) from ORD"), 3);

    auto q = NewIBSQL();
    q->SQL = QStringList{"select CURR_ID, ORD_DATE, ORD_RATE from ORD"};
    int orders = 0;
    for (q->ExecQuery(); !q->Eof(); q->Next(), ++orders) {
        const int curr = q->Fields(0).AsLong();
        const QDate date = q->Fields(1).AsDate();
        // The rate stored in each order must equal what the rate table gives for its currency and
        // date. ASSERT stops at the first order that differs.
        ASSERT_EQ(CurrRateTable->GetRate(curr, date), q->Fields(2).AsCurrency())
            << curr << " " << date.toString().toStdString();
    }
    EXPECT_GT(orders, 0);
}

TEST_F(DemoTest, UsersAreASystemObjectAndTheDemoUserWroteTheOrders)
{
    ASSERT_GT(UserId, 0);
    TObj* usr = Obj("USR");
    EXPECT_TRUE(usr->Sys);
    EXPECT_TRUE(usr->Meta);
    EXPECT_TRUE(usr->Ref);
    EXPECT_EQ(usr->FldList->GetMainFld(false), Fld("USR", "USR_NAME"));
    EXPECT_EQ(Fld("ORD", "USR_ID")->FKObj, usr);
    // "is distinct from" also counts orders whose USR_ID is null.
    EXPECT_EQ(Count(QString("select count(*) from ORD where USR_ID is distinct from %1").arg(UserId)), 0);
}

TEST_F(DemoTest, TheSizeSetsTheRowCounts)
{
    // With 400 lines the demo holds 80 customers (400 / 5) and between 57 (400 / 7 in integer
    // division) and 400 orders.
    EXPECT_EQ(Count("select count(*) from ORDLINE"), SmallDemoLines);
    EXPECT_EQ(Count("select count(*) from CUST"), SmallDemoLines / 5);
    const int orders = Count("select count(*) from ORD");
    EXPECT_GE(orders, SmallDemoLines / 7);
    EXPECT_LE(orders, SmallDemoLines);
    // Every order has at least one line.
    EXPECT_EQ(Count("select count(*) from ORD O where not exists (select * from ORDLINE L where L.ORD_ID = O.ORD_ID)"),
              0);
    // Keys were drawn from the tables' sequences: the next one is free.
    for (const QString& table : DemoTables)
        EXPECT_GT(Obj(table)->GetNewId(), Count(QString("select max(%1_ID) from %1").arg(table)))
            << table.toStdString();
}

TEST_F(DemoTest, ASecondDemoIsRefusedBeforeAnyChange)
{
    // Taken before the two calls, so the final check shows that neither refused build wrote to
    // OBJ.
    const int objects = Count("select count(*) from OBJ");
    EXPECT_EQ(Raised([] { BuildDemo(10); }), "В базе уже есть объект с таблицей PRODGRP");
    // The row count is checked before the existing-table check: PRODGRP exists in this call too,
    // yet the count message is the one raised.
    EXPECT_EQ(Raised([] { BuildDemo(0); }), "Число строк заказов должно быть больше нуля");
    EXPECT_EQ(Count("select count(*) from OBJ"), objects);
}

// Orders and their lines keep history, switched on as the configurator does
// it; the first order's history holds the changes of two users a day apart.
TEST_F(DemoTest, OrdersAndLinesKeepHistoryAndTheFirstOrderHasSome)
{
    for (const QString& table : DemoTables + QStringList{"USR"}) {
        SCOPED_TRACE(table.toStdString());
        TObj* obj = Obj(table);
        const bool keeps = table == "ORD" || table == "ORDLINE";
        EXPECT_EQ(obj->Hist, keeps);
        // A history trigger exists exactly for the objects whose Hist flag is set, and its body is
        // the statement built for that object.
        const std::optional<QString> trigger = TriggerSource(HistTriggerName(*obj));
        ASSERT_EQ(trigger.has_value(), keeps);
        if (trigger) {
            EXPECT_TRUE(TriggerBodyIs(*trigger, HistTriggerStatement(*obj)));
        }
    }
    EXPECT_EQ(Scalar(QString("select USR_NAME from USR where USR_LOGIN = '%1'").arg(DemoManagerLogin)),
              "Смирнова Ольга Викторовна");

    // Who changed which field, newest first.
    auto changes = [](TObj* obj, const std::vector<THistRow>& rows) {
        QStringList who;
        for (const THistRow& row : rows) {
            const TFld* fld = obj->FldList->GetFldById(row.FldId);
            who << QStringList{row.User, HistActionText(row.Action), fld ? fld->Field : "?"}.join('|');
        }
        return who;
    };
    const int order = Count("select min(ORD_ID) from ORD");
    const int line = Count(QString("select min(ORDLINE_ID) from ORDLINE where ORD_ID = %1").arg(order));
    auto lineValue = [this, line](const QString& field) {
        return Scalar(QString("select %1 from ORDLINE where ORDLINE_ID = %2").arg(field).arg(line)).toDouble();
    };
    const double price = lineValue("ORDLINE_PRICE"), qty = lineValue("ORDLINE_QTY");

    const std::vector<THistRow> lineRows = ReadRecordHistory(*Obj("ORDLINE"), line);
    EXPECT_EQ(changes(Obj("ORDLINE"), lineRows),
              QStringList({"demouser|изменена|ORDLINE_SUM", "demouser|изменена|ORDLINE_QTY"}));
    ASSERT_EQ(lineRows.size(), 2u);
    // The line's quantity was raised by one, so the old value plus one equals the current
    // quantity.
    EXPECT_EQ(lineRows[1].Old.AsString().toDouble() + 1, qty);
    EXPECT_EQ(lineRows[1].New.AsString().toDouble(), qty);

    const std::vector<THistRow> orderRows = ReadRecordHistory(*Obj("ORD"), order);
    EXPECT_EQ(changes(Obj("ORD"), orderRows),
              QStringList({"demouser|изменена|ORD_SUMRUB", "demouser|изменена|ORD_SUM", "smirnova|изменена|ORD_NOTE",
                           "smirnova|изменена|EMP_ID"}));
    ASSERT_EQ(orderRows.size(), 4u);
    // The order's sum grew by the line's price, which is what raising that line's quantity by one
    // adds.
    EXPECT_DOUBLE_EQ(orderRows[1].New.AsString().toDouble() - orderRows[1].Old.AsString().toDouble(), price);
    EXPECT_EQ(orderRows[2].New.AsString(), "Доставка курьером, позвонить за час");
    EXPECT_EQ(orderRows[3].New.AsString(),
              Scalar("select EMP_ID from EMP where EMP_NAME = 'Смирнова Ольга Викторовна'"));
    EXPECT_NE(orderRows[3].Old.AsString(), orderRows[3].New.AsString());
    // The manager's rows are a day older than the demo user's; there is no
    // other history.
    const QDateTime dayLater = orderRows.back().Time.addDays(1);
    EXPECT_LE(dayLater, orderRows.front().Time) << dayLater.toString(Qt::ISODate).toStdString() << " "
                                                << orderRows.front().Time.toString(Qt::ISODate).toStdString();
    EXPECT_GT(dayLater.addSecs(600), orderRows.front().Time);
    // Six rows in all: two for the line and four for the order.
    EXPECT_EQ(Count("select count(*) from HIST"), 6);

    // The triggers record what follows.
    Exec(QString("update ORD set ORD_PAID = 1 - ORD_PAID where ORD_ID = %1").arg(order));
    EXPECT_EQ(ReadRecordHistory(*Obj("ORD"), order).size(), 5u);
}

// The command line: "create PATH --demo" with the hidden size option.
TEST(DemoToolTest, CreatesTheDemoOfTheGivenSize)
{
    const QString path = QDir(ScratchDir()).filePath("tool-demo.fdb");
    // 50 lines give 10 customers (50 / 5). The order count varies from build to build, so it is
    // read back from the tool's own output.
    const TRun run = RunTool({"create", path, "--demo", "--demo-rows", "50"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QString("База данных с демонстрационными данными создана: %1\n"
                               "Клиентов: 10, заказов: %2, строк заказов: 50. Пользователь: demouser\n")
                           .arg(path, QRegularExpression("заказов: (\\d+),").match(run.Out).captured(1)));

    const QString orders = QRegularExpression("заказов: (\\d+),").match(run.Out).captured(1);
    // The counts in the built file must match the output: 50 lines, 10 customers and the reported
    // number of orders.
    EXPECT_EQ(SelectRows(path, "select (select count(*) from ORDLINE), (select count(*) from CUST), "
                               "(select count(*) from ORD) from RDB$DATABASE"),
              QStringList{"50|10|" + orders});
}

TEST(DemoToolTest, RefusesBadSizesAndLeavesNoFile)
{
    const struct {
        QStringList Args;
        const char* Says;
    } cases[] = {
        {{"--demo", "--demo-rows", "0"}, "--demo-rows: нужно целое число больше нуля, а не \"0\""},
        {{"--demo", "--demo-rows", "x"}, "--demo-rows: нужно целое число больше нуля, а не \"x\""},
        {{"--demo-rows", "10"}, "--demo-rows задаётся только вместе с --demo"},
    };
    for (const auto& c : cases) {
        // All cases reuse one path. This works because each refused run must leave no file behind.
        const QString path = QDir(ScratchDir()).filePath("refused.fdb");
        const TRun run = RunTool(QStringList{"create", path} + c.Args);
        EXPECT_EQ(run.ExitCode, 1) << c.Args.join(' ').toStdString();
        // The error goes to stderr behind the tool's name, and the exit code is 1.
        EXPECT_EQ(run.Err, "milentra-db: " + QString::fromUtf8(c.Says) + "\n");
        EXPECT_TRUE(run.Out.isEmpty());
        EXPECT_FALSE(QFile::exists(path));
    }
}

}  // namespace
