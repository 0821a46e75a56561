#include "Demo.h"

#include "ConfContent.h"
#include "DetBook.h"
#include "Error.h"
#include "History.h"
#include "Obj.h"
#include "Schema.h"
#include "Session.h"
#include "ToolSession.h"
#include "ViewBuild.h"

#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Schema: made as the configurator makes it, and added to the model.

// A field to create: name, type and caption, with the rest set by chained calls.
class TFldSpec {
public:
    TFldSpec(const QString& field, TFldType type, const QString& capt)
    {
        F.Field = field;
        F.FldType = type;
        F.Capt = capt;
    }
    TFldSpec& Size(int size)
    {
        F.Size = size;
        return *this;
    }
    TFldSpec& NotNull()
    {
        F.NotNull = true;
        return *this;
    }
    TFldSpec& Main()
    {
        F.Main = true;
        return *this;
    }
    TFldSpec& Def(const QString& def)
    {
        F.Def = def;
        return *this;
    }
    TFldSpec& Formula(const QString& formula)
    {
        F.Formula = formula;
        return *this;
    }
    // A summing field: the link whose child rows it sums and the summed field.
    TFldSpec& Sums(TObjLink* link, TFld* fld)
    {
        F.AgrObjLink = link;
        F.AgrFld = fld;
        return *this;
    }

    TFld F;  // Obj and Id stay empty
};

// A link to create from a new foreign-key field to a parent object; NO
// ACTION unless set otherwise.
class TLinkSpec {
public:
    TLinkSpec(TObj* parent, const QString& capt) : Parent(parent), Capt(capt) {}
    TLinkSpec& Cascade()
    {
        Rule = fkCascade;
        return *this;
    }
    TLinkSpec& Main()
    {
        IsMain = true;
        return *this;
    }
    TLinkSpec& Det()
    {
        IsDet = true;
        return *this;
    }

    TObj* Parent;
    QString Capt;
    TFKRule Rule = fkNoAction;
    bool IsMain = false;
    bool IsDet = false;
};

// Creates the table, its key and its catalogue row; committed.
TObj* AddObject(const QString& table, const QString& capt, bool ref)
{
    auto obj = std::make_unique<TObj>();
    obj->Table = table;
    obj->Capt = capt;
    obj->Ref = ref;
    obj->CreateTable();
    return ObjList->Add(std::move(obj));
}

// Not committed.
TFld* AddField(TObj* obj, const TFldSpec& spec)
{
    auto fld = std::make_unique<TFld>(spec.F);
    fld->Obj = obj;
    fld->CreateField();
    return obj->FldList->Add(std::move(fld));
}

// A foreign-key field with its link; not committed.
TFld* AddLinkField(TObj* obj, const QString& field, const QString& capt, const TLinkSpec& linkSpec,
                   bool notNull = false, const QString& def = QString())
{
    TFldSpec spec(field, ftFK, capt);
    if (notNull)
        spec.NotNull();
    spec.Def(def);
    TFld* fld = AddField(obj, spec);
    auto link = std::make_unique<TObjLink>(linkSpec.Parent, fld);
    link->DeleteRule = linkSpec.Rule;
    link->Main = linkSpec.IsMain;
    link->Det = linkSpec.IsDet;
    link->Capt = linkSpec.Capt;
    link->CreateLink();
    TObjLink* raw = link.release();
    linkSpec.Parent->ChildList->Add(raw);
    obj->ParentList->Add(raw);
    fld->FKObj = linkSpec.Parent;
    fld->FKRule = linkSpec.Rule;
    return fld;
}

TObjLink* LinkOf(const TFld* fld) { return fld->Obj->ParentList->GetByFld(fld); }
TFld* Key(const TObj* obj) { return obj->FldList->GetPKFld(); }

QString Ref(const TFld* fld) { return "F" + QString::number(fld->Id); }
QString Ref(const TFld* link, const TFld* parentFld) { return Ref(link) + "." + QString::number(parentFld->Id); }

// The objects and fields the views are made of.
struct TDemo {
    TObj *ProdGrp, *Prod, *City, *Curr, *Emp, *Cust, *Ord, *OrdLine, *Usr;
    TFld *ProdGrpName;
    TFld *ProdName, *ProdGrpId, *ProdPrice;
    TFld *CityName;
    TFld *CurrCode, *CurrName;
    TFld *EmpName, *EmpPost, *EmpActive;
    TFld *CustName, *CustCity, *CustPhone, *CustVip, *CustDate;
    TFld *OrdNum, *OrdDate, *OrdCust, *OrdEmp, *OrdCurr, *OrdRate, *OrdPaid, *OrdUsr, *OrdNote, *OrdSum, *OrdSumRub;
    TFld *LineOrd, *LineCust, *LineProd, *LineQty, *LinePrice, *LineSum;
    TFld *UsrLogin, *UsrName;
};

void BuildReferenceBooks(TDemo& d)
{
    d.ProdGrp = AddObject("PRODGRP", "Группы товаров", true);
    {
        TDBChange change;
        d.ProdGrpName =
            AddField(d.ProdGrp, TFldSpec("PRODGRP_NAME", ftString, "Наименование").Size(100).NotNull().Main());
        change.Commit();
    }
    d.Prod = AddObject("PROD", "Товары", true);
    {
        TDBChange change;
        d.ProdName = AddField(d.Prod, TFldSpec("PROD_NAME", ftString, "Наименование").Size(100).NotNull().Main());
        d.ProdGrpId = AddLinkField(d.Prod, "PRODGRP_ID", "Группа", TLinkSpec(d.ProdGrp, "Товары группы"), true);
        d.ProdPrice = AddField(d.Prod, TFldSpec("PROD_PRICE", ftNum152, "Цена, руб."));
        change.Commit();
    }
    d.City = AddObject("CITY", "Города", true);
    {
        TDBChange change;
        d.CityName = AddField(d.City, TFldSpec("CITY_NAME", ftString, "Наименование").Size(60).NotNull().Main());
        change.Commit();
    }
    // Currency keys are the codes of the rate table: 1 is the base currency.
    d.Curr = AddObject("CURR", "Валюты", true);
    {
        TDBChange change;
        d.CurrCode = AddField(d.Curr, TFldSpec("CURR_CODE", ftString, "Код валюты").Size(3).NotNull().Main());
        d.CurrName = AddField(d.Curr, TFldSpec("CURR_NAME", ftString, "Наименование").Size(60));
        change.Commit();
    }
    d.Curr->CreateIndex({d.CurrCode});
    d.Emp = AddObject("EMP", "Сотрудники", true);
    {
        TDBChange change;
        d.EmpName = AddField(d.Emp, TFldSpec("EMP_NAME", ftString, "ФИО").Size(100).NotNull().Main());
        d.EmpPost = AddField(d.Emp, TFldSpec("EMP_POST", ftString, "Должность").Size(60));
        d.EmpActive = AddField(d.Emp, TFldSpec("EMP_ACTIVE", ftBoolean, "Работает"));
        change.Commit();
    }
}

void BuildDocuments(TDemo& d)
{
    d.Cust = AddObject("CUST", "Клиенты", false);
    {
        TDBChange change;
        d.CustName = AddField(d.Cust, TFldSpec("CUST_NAME", ftString, "Наименование").Size(100).NotNull().Main());
        d.CustCity = AddLinkField(d.Cust, "CITY_ID", "Город", TLinkSpec(d.City, "Клиенты города"), true);
        d.CustPhone = AddField(d.Cust, TFldSpec("CUST_PHONE", ftString, "Телефон").Size(20));
        d.CustVip = AddField(d.Cust, TFldSpec("CUST_VIP", ftBoolean, "Постоянный клиент"));
        d.CustDate = AddField(d.Cust, TFldSpec("CUST_DATE", ftDate, "Дата регистрации").NotNull().Def("today"));
        change.Commit();
    }

    // Orders belong to their customer (a main link), so that a new order
    // line takes the customer of its order. New orders are in roubles and
    // written by the logged-in user; the rate is that of the order's date.
    d.Ord = AddObject("ORD", "Заказы", false);
    {
        TDBChange change;
        d.OrdNum = AddField(d.Ord, TFldSpec("ORD_NUM", ftString, "Номер").Size(20).NotNull().Main());
        d.OrdDate = AddField(d.Ord, TFldSpec("ORD_DATE", ftDate, "Дата").NotNull().Def("today"));
        d.OrdCust = AddLinkField(d.Ord, "CUST_ID", "Клиент", TLinkSpec(d.Cust, "Заказы клиента").Main().Det(), true);
        d.OrdEmp = AddLinkField(d.Ord, "EMP_ID", "Менеджер", TLinkSpec(d.Emp, "Заказы менеджера"));
        d.OrdCurr = AddLinkField(d.Ord, "CURR_ID", "Валюта", TLinkSpec(d.Curr, "Заказы в валюте"), true, "1");
        const QString rate = QString("Rate(%1; %2)").arg(Ref(d.OrdCurr, Key(d.Curr)), Ref(d.OrdDate));
        d.OrdRate = AddField(d.Ord, TFldSpec("ORD_RATE", ftNum134, "Курс").Formula(rate));
        d.OrdPaid = AddField(d.Ord, TFldSpec("ORD_PAID", ftBoolean, "Оплачен"));
        d.OrdUsr = AddLinkField(d.Ord, "USR_ID", "Автор", TLinkSpec(d.Usr, "Заказы пользователя"), false, "current");
        d.OrdNote = AddField(d.Ord, TFldSpec("ORD_NOTE", ftString, "Примечание").Size(200));
        change.Commit();
    }
    d.Ord->CreateIndex({d.OrdNum});

    // An order line belongs to its order and, through the order, to the
    // customer: both are main links. Its price comes from the product, its
    // sum from quantity and price.
    d.OrdLine = AddObject("ORDLINE", "Строки заказов", false);
    {
        TDBChange change;
        d.LineOrd = AddLinkField(d.OrdLine, "ORD_ID", "Заказ", TLinkSpec(d.Ord, "Строки заказа").Cascade().Main().Det(),
                                 true);
        d.LineCust = AddLinkField(d.OrdLine, "CUST_ID", "Клиент", TLinkSpec(d.Cust, "Строки заказов клиента").Main(),
                                  true);
        d.LineProd = AddLinkField(d.OrdLine, "PROD_ID", "Товар", TLinkSpec(d.Prod, "Строки заказов товара"), true);
        d.LineQty = AddField(d.OrdLine, TFldSpec("ORDLINE_QTY", ftNum143, "Количество"));
        d.LinePrice =
            AddField(d.OrdLine, TFldSpec("ORDLINE_PRICE", ftNum152, "Цена").Formula(Ref(d.LineProd, d.ProdPrice)));
        d.LineSum = AddField(d.OrdLine, TFldSpec("ORDLINE_SUM", ftNum152, "Сумма")
                                            .Formula(Ref(d.LineQty) + " * " + Ref(d.LinePrice)));
        change.Commit();
    }
}

// The order totals come once the lines are loaded, as a developer adds a
// summing field to a table that holds rows: the field with its triggers,
// then its recomputation over the rows there are. The total in the base
// currency is a formula the card computes; the loaded rows get its value.
void AddOrderTotals(TDemo& d)
{
    {
        TDBChange change;
        d.OrdSum = AddField(d.Ord, TFldSpec("ORD_SUM", ftNum152, "Сумма").Sums(LinkOf(d.LineOrd), d.LineSum));
        d.OrdSumRub = AddField(d.Ord, TFldSpec("ORD_SUMRUB", ftNum152, "Сумма, руб.")
                                          .Formula(Ref(d.OrdSum) + " * " + Ref(d.OrdRate)));
        change.Commit();
    }
    d.OrdSum->ReCalcAgrFld();
    TDBChange change;
    auto q = NewIBSQL();
    q->SQL = QStringList{"update ORD set ORD_SUMRUB = ORD_SUM * ORD_RATE"};
    q->ExecQuery();
    q->FreeHandle();
    change.Commit();
}

// ---------------------------------------------------------------------------
// Grids.

// The default grid of an object, or of a detail grid under a link.
void AddGrid(TObj* obj, TObjLink* link, const QString& capt, const QString& name, const std::vector<TCol>& cols)
{
    ::AddGrid(obj, link, capt, name, true, cols);
}

void BuildGrids(const TDemo& d)
{
    AddGrid(d.ProdGrp, nullptr, "Группы товаров", "PRODGRP", {{d.ProdGrpName}});
    AddGrid(d.Prod, nullptr, "Товары", "PROD", {{d.ProdName}, {d.ProdGrpId, {{d.ProdGrpName}}}, {d.ProdPrice}});
    AddGrid(d.City, nullptr, "Города", "CITY", {{d.CityName}});
    AddGrid(d.Curr, nullptr, "Валюты", "CURR", {{d.CurrCode}, {d.CurrName}});
    AddGrid(d.Emp, nullptr, "Сотрудники", "EMP", {{d.EmpName}, {d.EmpPost}, {d.EmpActive}});
    AddGrid(d.Usr, nullptr, "Пользователи", "USR", {{d.UsrLogin}, {d.UsrName}});
    AddGrid(d.Cust, nullptr, "Клиенты", "CUST",
            {{d.CustName}, {d.CustCity, {{d.CityName}}}, {d.CustPhone}, {d.CustVip}, {d.CustDate}});
    AddGrid(d.Ord, nullptr, "Заказы", "ORD",
            {{d.OrdNum},
             {d.OrdDate},
             {d.OrdCust, {{d.CustName}, {d.CustCity, {{d.CityName}}}}},
             {d.OrdEmp, {{d.EmpName}}},
             {d.OrdCurr, {{d.CurrCode}}},
             {d.OrdRate},
             {d.OrdSum},
             {d.OrdSumRub},
             {d.OrdPaid},
             {d.OrdUsr, {{d.UsrName}}},
             {d.OrdNote}});
    AddGrid(d.Ord, LinkOf(d.OrdCust), "Заказы клиента", "ORD_BY_CUST",
            {{d.OrdNum},
             {d.OrdDate},
             {d.OrdEmp, {{d.EmpName}}},
             {d.OrdCurr, {{d.CurrCode}}},
             {d.OrdSum},
             {d.OrdSumRub},
             {d.OrdPaid}});
    AddGrid(d.OrdLine, nullptr, "Строки заказов", "ORDLINE",
            {{d.LineOrd, {{d.OrdNum}, {d.OrdDate}}},
             {d.LineCust, {{d.CustName}}},
             {d.LineProd, {{d.ProdName}, {d.ProdGrpId, {{d.ProdGrpName}}}}},
             {d.LineQty},
             {d.LinePrice},
             {d.LineSum}});
    AddGrid(d.OrdLine, LinkOf(d.LineOrd), "Строки заказа", "ORDLINE_BY_ORD",
            {{d.LineProd, {{d.ProdName}, {d.ProdGrpId, {{d.ProdGrpName}}}}}, {d.LineQty}, {d.LinePrice}, {d.LineSum}});
}

// ---------------------------------------------------------------------------
// Cards.

// The default card of an object, named after its table.
TCardHead CardHead(const TObj* obj, int heightDet = 200, int minWidth = 0)
{
    TCardHead head;
    head.Capt = obj->Capt;
    head.Name = obj->Table;
    head.HeightDet = heightDet;
    head.MinWidth = minWidth;
    return head;
}

// Cards over a detail grid are at least this wide, so that its columns show.
constexpr int DetailCardWidth = 640;

// A card whose editors stand in one column on the card itself.
void AddCard(TObj* obj, const std::vector<TEdit>& edits, int heightDet = 200, int minWidth = 0)
{
    ::AddCard(obj, CardHead(obj, heightDet, minWidth), edits);
}

// A card whose editors stand on the tabs of a page control.
void AddTabbedCard(TObj* obj, const std::vector<TTab>& tabs, int heightDet)
{
    ::AddTabbedCard(obj, CardHead(obj, heightDet, DetailCardWidth), tabs);
}

void BuildCards(const TDemo& d)
{
    AddCard(d.ProdGrp, {{d.ProdGrpName, 300}});
    AddCard(d.Prod, {{d.ProdName, 300}, {d.ProdGrpId, 240}, {d.ProdPrice, 120}});
    AddCard(d.City, {{d.CityName, 240}});
    AddCard(d.Curr, {{d.CurrCode, 60}, {d.CurrName, 240}});
    AddCard(d.Emp, {{d.EmpName, 300}, {d.EmpPost, 240}, {d.EmpActive, 0}});
    AddCard(d.Usr, {{d.UsrLogin, 160}, {d.UsrName, 300}});
    AddCard(d.Cust, {{d.CustName, 300}, {d.CustCity, 200}, {d.CustPhone, 160}, {d.CustDate, 120}, {d.CustVip, 0}},
            260, DetailCardWidth);
    AddTabbedCard(d.Ord,
                  {{"Заказ",
                    {{d.OrdNum, 120}, {d.OrdDate, 120}, {d.OrdCust, 300}, {d.OrdEmp, 300}, {d.OrdUsr, 300},
                     {d.OrdNote, 300}}},
                   {"Суммы",
                    {{d.OrdCurr, 120},
                     {d.OrdRate, 120, true},
                     {d.OrdSum, 120, true},
                     {d.OrdSumRub, 120, true},
                     {d.OrdPaid, 0}}}},
                  260);
    AddCard(d.OrdLine, {{d.LineOrd, 160},
                        {d.LineCust, 300},
                        {d.LineProd, 300},
                        {d.LineQty, 120},
                        {d.LinePrice, 120},
                        {d.LineSum, 120, true}});
}

// ---------------------------------------------------------------------------
// Detail books and the filter.

void AddDetBook(TObj* obj, const QString& capt, const std::vector<TObjLink*>& links)
{
    TDetBook book;
    book.Id = GenId("DETBOOK_ID");
    book.Capt = capt;
    book.Default = true;
    book.Name = obj->Table;
    book.Obj = obj;
    book.CreateDetBook();
    auto q = NewIBSQL();
    q->SQL = QStringList{
        "insert into DETDEP (DETDEP_ID, DEP_ID, DETBOOK_ID) values (gen_id(DETDEP_ID, 1), :DEP_ID, :DETBOOK_ID)"};
    q->ParamByName("DETBOOK_ID").SetAsInteger(book.Id);
    for (const TObjLink* link : links) {
        q->ParamByName("DEP_ID").SetAsInteger(link->Id);
        q->ExecQuery();
    }
}

// An always-on filter of an object: its boolean field is set.
void AddFlagFilter(TObj* obj, TFld* flag, const QString& capt, const QString& name)
{
    AddAlwaysOnFilter(obj, 0, capt, name, {ftAnd, nullptr, "Root", {{ftEqual, flag, "Flag"}}});
}

void BuildViews(const TDemo& d)
{
    TDBChange change;
    BuildGrids(d);
    BuildCards(d);
    AddDetBook(d.Cust, "Заказы клиента", {LinkOf(d.OrdCust)});
    AddDetBook(d.Ord, "Строки заказа", {LinkOf(d.LineOrd)});
    AddFlagFilter(d.Emp, d.EmpActive, "Работающие сотрудники", "Active");
    change.Commit();
}

// The key of the demo user, who is added when missing.
int DemoUserId(TObj* usr)
{
    auto q = NewIBSQL();
    q->SQL = QStringList{"select USR_ID from USR where USR_LOGIN = :USR_LOGIN"};
    q->ParamByName("USR_LOGIN").SetAsString("demouser");
    q->ExecQuery();
    if (!q->Eof())
        return q->FieldByName("USR_ID").AsLong();
    q->Close();
    TDBChange change;
    const int id = usr->GetNewId();
    q->SQL = QStringList{"insert into USR (USR_ID, USR_LOGIN, USR_NAME) values (:USR_ID, :USR_LOGIN, :USR_NAME)"};
    q->ParamByName("USR_ID").SetAsInteger(id);
    q->ParamByName("USR_LOGIN").SetAsString("demouser");
    q->ParamByName("USR_NAME").SetAsString("Демонстрационный пользователь");
    q->ExecQuery();
    change.Commit();
    return id;
}

TFld* FieldOf(TObj* obj, const QString& name)
{
    TFld* fld = obj->FldList->GetFldByFldName(name);
    if (!fld)
        throw Error(QString("В объекте %1 нет поля %2").arg(obj->Table, name));
    return fld;
}

// An object keeps history as the configurator's object card switches it
// on: the flag stored and the trigger made in one change.
void KeepHistory(TObj* obj)
{
    TDBChange change;
    auto q = NewIBSQL();
    q->SQL = QStringList{"update OBJ set OBJ_HIST = 1 where OBJ_ID = :OBJ_ID"};
    q->ParamByName("OBJ_ID").SetAsInteger(obj->Id);
    q->ExecQuery();
    q->Close();
    ApplyHistTrigger(*obj, true);
    change.Commit();
    obj->Hist = true;
}

TObj* DemoObj(const QString& table)
{
    TObj* obj = ObjList ? ObjList->GetObjByTable(table) : nullptr;
    if (!obj)
        throw Error(QString("В базе нет объекта с таблицей %1").arg(table));
    return obj;
}

}  // namespace

TDemoCounts BuildDemo(int orderLines)
{
    if (orderLines < 1)
        throw Error("Число строк заказов должно быть больше нуля");
    if (!ObjList)
        throw Error("Каталог не загружен");
    for (const char* table : {"PRODGRP", "PROD", "CITY", "CURR", "EMP", "CUST", "ORD", "ORDLINE"})
        if (ObjList->GetObjByTable(table))
            throw Error(QString("В базе уже есть объект с таблицей %1").arg(table));
    TDemo d{};
    d.Usr = ObjList->GetObjByTable("USR");
    if (!d.Usr)
        throw Error("Каталог не описывает пользователей (объект с таблицей USR)");
    d.UsrLogin = FieldOf(d.Usr, "USR_LOGIN");
    d.UsrName = FieldOf(d.Usr, "USR_NAME");
    const int userId = DemoUserId(d.Usr);

    BuildReferenceBooks(d);
    BuildDocuments(d);
    const TDemoCounts counts = LoadDemoData(orderLines, userId);
    AddOrderTotals(d);
    BuildViews(d);
    return counts;
}

void KeepDemoHistory()
{
    KeepHistory(DemoObj("ORD"));
    KeepHistory(DemoObj("ORDLINE"));
    LeaveDemoHistory();
}

TDemoCounts CreateDemoDatabase(const QString& name, const QString& user, const QString& password, int orderLines)
{
    if (orderLines < 1)
        throw Error("Число строк заказов должно быть больше нуля");
    CreateCatalogueDatabase(name, user, password);
    try {
        TToolSession session(name, user, password);
        BuildConfContent();
        const TDemoCounts counts = BuildDemo(orderLines);
        KeepDemoHistory();
        return counts;
    } catch (...) {
        DropHalfMadeDatabase(name, user, password);
        throw;
    }
}
