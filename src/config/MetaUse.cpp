/*
 * Decides whether a field, link or object may be deleted, and counts what a delete would destroy.
 * Formulas and summing fields are searched in the in-memory model, and filters in the database;
 * the first user found raises an Error that names it. The counts fill a TDeleteCount from count
 * queries and the model's drop statements, for the delete dialog. RemoveFldFromViews deletes a
 * field's nodes from the nested-set trees of grid columns and card controls and closes the gaps
 * they leave.
 */
#include "MetaUse.h"

#include "Error.h"
#include "Format.h"
#include "FormulaRefs.h"
#include "Obj.h"
#include "Session.h"

#include <QLocale>

namespace {

// A filter whose condition names the field (directly, or on the path of
// links it goes along) or the link; filters of AGoingObj go with it.
QString FilterUsing(const QString& AColumn, int AId, const TObj* AGoingObj)
{
    // Takes the first filter, by FLTR_ID, of another object that has a tree node on the id. For
    // fields, a node's link path in FLTRTRPT counts as well. Returns empty when there is none, and
    // the caption falls back to FLTR_NAME when it is empty.
    auto q = NewIBSQL();
    q->SQL = QStringList{
        "select F.FLTR_CAPT, F.FLTR_NAME, O.OBJ_CAPT",
        "from FLTR F join OBJ O on O.OBJ_ID = F.OBJ_ID",
        "where F.OBJ_ID <> :GOING and (",
        Format("  exists (select * from FLTRTREE T where T.FLTR_ID = F.FLTR_ID and T.%s = :ID)", {AColumn}),
        AColumn == "FLD_ID" ? "  or exists (select * from FLTRTREE T join FLTRTRPT P on P.FLTRTREE_ID = T.FLTRTREE_ID"
                              " where T.FLTR_ID = F.FLTR_ID and P.FLD_ID = :ID))"
                            : QString(")"),
        "order by F.FLTR_ID"};
    q->ParamByName("GOING").SetAsInteger(AGoingObj ? AGoingObj->Id : 0);
    q->ParamByName("ID").SetAsInteger(AId);
    q->ExecQuery();
    QString found;
    if (!q->Eof()) {
        const QString capt = q->Fields(0).AsString();
        found = Format("фильтре «%s» объекта «%s»", {capt.isEmpty() ? q->Fields(1).AsString() : capt,
                                                       q->Fields(2).AsString()});
    }
    q->Close();
    return found;
}

// The summing field that adds up the field or goes along the link.
const TFld* SumUsing(const TFld* AFld, const TObjLink* ALink, const TObj* AGoingObj)
{
    // Exactly one of AFld and ALink is given. The first summing field found wins, and fields of
    // AGoingObj are skipped.
    for (const auto& obj : *ObjList)
        if (obj.get() != AGoingObj)
            for (const auto& f : *obj->FldList)
                if ((AFld && f->AgrFld == AFld) || (ALink && f->AgrObjLink == ALink))
                    return f.get();
    return nullptr;
}

const TFld* FormulaUsing(const TFld* AFld, const TObj* AGoingObj)
{
    for (const auto& obj : *ObjList)
        if (obj.get() != AGoingObj)
            for (const auto& f : *obj->FldList)
                if (f.get() != AFld && FormulaUsesFld(f.get(), AFld))
                    return f.get();
    return nullptr;
}

QString OfObj(const TFld* AFld) { return Format("«%s» объекта «%s»", {AFld->Capt, AFld->Obj->Capt}); }

// "Поле используется в ...", or with the field's caption when it is one of
// several that go.
[[noreturn]] void RaiseUsed(const QString& ASubject, const QString& AUser)
{
    throw Error(Format("%s используется в %s", {ASubject, AUser}));
}

// Checks run in order: formula, summing field, filter, then, for a link field, its link. The first
// use found throws.
void CheckFld(const TFld* AFld, const TObj* AGoingObj, const QString& ASubject)
{
    if (const TFld* f = FormulaUsing(AFld, AGoingObj))
        RaiseUsed(ASubject, "формуле поля " + OfObj(f));
    if (const TFld* f = SumUsing(AFld, nullptr, AGoingObj))
        RaiseUsed(ASubject, "суммирующем поле " + OfObj(f));
    const QString filter = FilterUsing("FLD_ID", AFld->Id, AGoingObj);
    if (!filter.isEmpty())
        RaiseUsed(ASubject, filter);
    if (AFld->FldType == ftFK && AFld->Obj->ParentList)
        if (const TObjLink* link = AFld->Obj->ParentList->GetByFld(AFld))
            CheckLinkUnused(link, AGoingObj);
}

qint64 CountOf(const QString& ASql)
{
    auto q = NewIBSQL();
    q->SQL = QStringList{ASql};
    q->ExecQuery();
    const qint64 n = q->Fields(0).AsCurrency() / 10000;
    q->Close();
    return n;
}

// Grouped in the Russian manner, so 12345 reads with a space between thousands.
QString Number(qint64 n) { return QLocale(QLocale::Russian).toString(n); }

// "строка", "строки", "строк" after a number.
QString Plural(qint64 n, const char* one, const char* few, const char* many)
{
    // Examples: 1, 21 and 101 give one; 3 and 22 give few; 5, 12 and 111 give many, since 11 to 14
    // take many whatever the last digit.
    const qint64 tens = n % 100, units = n % 10;
    if (tens >= 11 && tens <= 14)
        return many;
    if (units == 1)
        return one;
    if (units >= 2 && units <= 4)
        return few;
    return many;
}

// Removes the nodes on the field from one kind of nested-set tree.
int RemoveNodes(const QString& ATable, const QString& AOwner, int AFldId)
{
    // One subtree is removed per pass: the node on the field with the highest left bound in its
    // owner's tree. It is then looked up again, so positions are always read after the last shift.
    const QString key = ATable + "_ID", lft = ATable + "_LFT", rgt = ATable + "_RGT";
    auto find = NewIBSQL();
    find->SQL = QStringList{Format("select first 1 %0:s, %1:s, %2:s from %3:s where FLD_ID = :FLD order by %1:s desc",
                                   {AOwner, lft, rgt, ATable})};
    auto cut = NewIBSQL();
    cut->SQL = QStringList{Format("delete from %s where %s = :OWNER and %s between :L and :R", {ATable, AOwner, lft})};
    auto shiftL = NewIBSQL();
    shiftL->SQL = QStringList{
        Format("update %0:s set %1:s = %1:s - :W where %2:s = :OWNER and %1:s > :R", {ATable, lft, AOwner})};
    auto shiftR = NewIBSQL();
    shiftR->SQL = QStringList{
        Format("update %0:s set %1:s = %1:s - :W where %2:s = :OWNER and %1:s > :R", {ATable, rgt, AOwner})};
    int removed = 0;
    for (;;) {
        find->ParamByName("FLD").SetAsInteger(AFldId);
        find->ExecQuery();
        if (find->Eof()) {
            find->Close();
            return removed;
        }
        const int owner = find->Fields(0).AsLong(), l = find->Fields(1).AsLong(), r = find->Fields(2).AsLong();
        find->Close();
        cut->ParamByName("OWNER").SetAsInteger(owner);
        cut->ParamByName("L").SetAsInteger(l);
        cut->ParamByName("R").SetAsInteger(r);
        cut->ExecQuery();
        // Rows removed include the node's descendants, even those not on the field.
        removed += int(cut->RowsAffected());
        cut->Close();
        for (TIBSQL* shift : {shiftL.get(), shiftR.get()}) {
            // Example: a node with l=4 and r=7 cuts left bounds 4 to 7. Every left or right bound
            // above 7 in that owner's tree then drops by 4, which closes the gap in ancestors and
            // in later siblings alike.
            shift->ParamByName("W").SetAsInteger(r - l + 1);
            shift->ParamByName("OWNER").SetAsInteger(owner);
            shift->ParamByName("R").SetAsInteger(r);
            shift->ExecQuery();
            shift->Close();
        }
    }
}

int CountNodes(const QString& ATable, int AFldId)
{
    // Counts only the nodes that are on the field themselves.
    return int(CountOf(Format("select count(*) from %s where FLD_ID = %d", {ATable, AFldId})));
}

}  // namespace

void CheckFldUnused(const TFld* AFld, const TObj* AGoingObj) { CheckFld(AFld, AGoingObj, "Поле"); }

void CheckLinkUnused(const TObjLink* ALink, const TObj* AGoingObj)
{
    if (const TFld* f = SumUsing(nullptr, ALink, AGoingObj))
        RaiseUsed("Связь", "суммирующем поле " + OfObj(f));
    const QString filter = FilterUsing("DEP_ID", ALink->Id, AGoingObj);
    if (!filter.isEmpty())
        RaiseUsed("Связь", filter);
}

void CheckObjUnused(const TObj* AObj)
{
    // A link whose child field lies in another object blocks the delete. A link from the object to
    // itself goes with it.
    for (const TObjLink* link : *AObj->ChildList)
        if (link->ChildFld && link->ChildFld->Obj != AObj)
            throw Error(Format("На объект «%s» ссылается поле %s: сначала удалите эту связь",
                               {AObj->Capt, OfObj(link->ChildFld)}));
    // Each field is checked with the object as AGoingObj, so uses inside the object itself are
    // ignored. The first error gets the object's caption in front.
    try {
        for (const auto& f : *AObj->FldList)
            CheckFld(f.get(), AObj, Format("Поле «%s»", {f->Capt}));
    } catch (const Error& e) {
        throw Error(Format("Объект «%s» удалить нельзя: %s", {AObj->Capt, e.Message()}));
    }
}

TDeleteCount CountObjDelete(const TObj* AObj)
{
    TDeleteCount count;
    // The table name is what the developer types to confirm; Data is its row count.
    count.Name = AObj->Table;
    count.Data = CountOf(Format("select count(*) from %s", {AObj->Table}));
    count.What = count.Data == 0 ? Format("Таблица %s пуста", {AObj->Table})
                                 : Format("Таблица %s: будет удалено %s %s",
                                          {AObj->Table, Number(count.Data), Plural(count.Data, "строка", "строки", "строк")});
    count.Statements = AObj->DropTableStatements();
    return count;
}

TDeleteCount CountFldDelete(const TFld* AFld)
{
    TDeleteCount count;
    count.Name = AFld->Obj->Table + "." + AFld->Field;
    // A virtual field has no column, so its value count and description are skipped. count(column)
    // counts only non-null values.
    if (!AFld->Virt) {
        count.Data = CountOf(Format("select count(%s) from %s", {AFld->Field, AFld->Obj->Table}));
        count.What = count.Data == 0 ? Format("Столбец %s не содержит значений", {count.Name})
                                     : Format("Столбец %s: будет удалено %s %s",
                                              {count.Name, Number(count.Data),
                                               Plural(count.Data, "значение", "значения", "значений")});
    }
    count.GridColumns = CountNodes("TBLFLD", AFld->Id);
    count.CardControls = CountNodes("CTRL", AFld->Id);
    count.Statements = AFld->DropFieldStatements();
    return count;
}

int RemoveFldFromViews(const TFld* AFld)
{
    // The total of rows removed from both trees, with descendants included.
    return RemoveNodes("TBLFLD", "TBL_ID", AFld->Id) + RemoveNodes("CTRL", "CARD_ID", AFld->Id);
}
