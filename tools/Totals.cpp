#include "Totals.h"

#include "Error.h"
#include "IBSQL.h"
#include "Obj.h"
#include "Session.h"
#include "SqlName.h"

namespace {

constexpr int ShownKeys = 5;

// The names a summing field's sum is made of: parent table, its key and the
// total; child table, its link column and the amount. Each is checked before
// it goes into a statement.
struct TSumNames {
    QString P, PK, X, C, K, Y;
};

TSumNames NamesOf(const TFld& total)
{
    const TFld* pk = total.Obj->FldList ? total.Obj->FldList->GetPKFld() : nullptr;
    if (!pk)
        throw Error(QString("Объект %1 не имеет поля первичного ключа").arg(total.Obj->Table));
    if (!total.AgrObjLink || !total.AgrFld)
        throw Error(QString("Поле %1 не является агрегатным").arg(total.Field));
    const TFld* link = total.AgrObjLink->ChildFld;
    const TSumNames n{total.Obj->Table, pk->Field, total.Field, link->Obj->Table, link->Field, total.AgrFld->Field};
    for (const QString& name : {n.P, n.PK, n.X, n.C, n.K, n.Y})
        if (!IsPlainSqlName(name))
            throw Error(QString("Имя \"%1\" нельзя подставить в запрос без кавычек").arg(name));
    return n;
}

// The condition on a parent row T1 whose total is not its children's sum.
QString DriftCondition(const TSumNames& n)
{
    return QString("coalesce(T1.%1, 0) <> coalesce((select sum(T2.%2) from %3 T2 where T2.%4 = T1.%5), 0)")
        .arg(n.X, n.Y, n.C, n.K, n.PK);
}

}  // namespace

TTotalDrift TotalDrift(const TFld& total)
{
    const TSumNames n = NamesOf(total);
    auto q = NewIBSQL();
    q->SQL = QStringList{QString("select T1.%1 from %2 T1 where %3 order by T1.%1").arg(n.PK, n.P, DriftCondition(n))};
    TQueryCloser closer(*q, true);
    TTotalDrift drift;
    for (q->ExecQuery(); !q->Eof(); q->Next())
        if (drift.Count++ < ShownKeys)
            drift.Keys << q->Fields(0).AsString();
    return drift;
}

int MendTotals(const TFld& total)
{
    const TSumNames n = NamesOf(total);
    auto q = NewIBSQL();
    q->SQL = QStringList{
        QString("update %1 T1 set T1.%2 = coalesce((select sum(T2.%3) from %4 T2 where T2.%5 = T1.%6), 0) where %7")
            .arg(n.P, n.X, n.Y, n.C, n.K, n.PK, DriftCondition(n))};
    TQueryCloser closer(*q, true);
    q->ExecQuery();
    return int(q->RowsAffected());
}
