/*
 * Checks a load run against the database: every acknowledged save's values are still stored unless
 * a surely later acknowledged save overwrote them, refused saves left no trace, and the row counts
 * and order totals agree. Prove first gathers each acknowledged value under a key of table, record
 * key and field. Each key's list goes to CheckWrites, and each refused save goes to CheckRefused
 * against that same map. Then the ORD and ORDLINE row counts are compared with the acknowledged
 * inserts, and CheckTotals runs a query of its own. Every finding is appended to TProof::Faults,
 * so an empty list means the proof holds.
 */
#include "LoadProof.h"

#include "Error.h"
#include "Obj.h"
#include "Session.h"

#include <QSet>

namespace {

// A value an acknowledged save wrote into one field of one record.
struct TWrite {
    // Value is ValueText text, "-" for NULL or "=" followed by the value; Start and End are the
    // save's wall-clock bounds in ns, used to order saves.
    QString Value;
    qint64 Start;
    qint64 End;
    int User;
};

using TFieldKey = std::tuple<QString, int, QString>;

// Formats a key as "table key field" for fault messages.
QString Named(const TFieldKey& k)
{
    return QString("%1 %2 %3").arg(std::get<0>(k)).arg(std::get<1>(k)).arg(std::get<2>(k));
}

// A field kept by the database's summing triggers: no card writes what it
// ends up holding, the totals check proves it.
bool Summed(const QString& table, const QString& field)
{
    // A table or field the catalogue lacks gives false, so such a field is still checked.
    const TObj* obj = ObjList->GetObjByTable(table);
    const TFld* fld = obj ? obj->FldList->GetFldByFldName(field) : nullptr;
    return fld && fld->AgrObjLink;
}

const std::map<QString, QString>* RowOf(const TRows& rows, const QString& table, int key)
{
    const auto t = rows.find(table);
    if (t == rows.end())
        return nullptr;
    const auto r = t->second.find(key);
    return r == t->second.end() ? nullptr : &r->second;
}

// Strips the "=" prefix ValueText puts on a value, so "=abc" shows as abc and "-" shows as NULL.
QString Shown(const QString& value) { return value == "-" ? "NULL" : value.mid(1); }

// The stored value must be one an acknowledged save wrote, and no
// acknowledged save that surely came after that one (it began once the
// other had committed) may have written anything else.
void CheckWrites(const TFieldKey& key, const std::vector<TWrite>& writes, const TRows& after, TProof& proof)
{
    const auto* row = RowOf(after, std::get<0>(key), std::get<1>(key));
    // The same missing record is reached once for each of its fields, so the fault is added only
    // once.
    if (!row) {
        const QString fault = QString("%1 %2: acknowledged saves wrote it, the record is not in the database")
                                  .arg(std::get<0>(key))
                                  .arg(std::get<1>(key));
        if (!proof.Faults.contains(fault))
            proof.Faults << fault;
        return;
    }
    const auto field = row->find(std::get<2>(key));
    const QString stored = field == row->end() ? QString("?") : field->second;
    // Writes A (Start 10, End 20, "=5") and B (Start 30, End 40, "=7"). If "=5" is stored, B began
    // after A had ended and wrote something else, so A counts as overtaken and this is a fault. If
    // "=7" is stored, nothing began after 40, so it passes.
    for (const TWrite& c : writes) {
        if (c.Value != stored)
            continue;
        bool overtaken = false;
        for (const TWrite& d : writes)
            overtaken = overtaken || (d.Start > c.End && d.Value != stored);
        if (!overtaken)
            return;
    }
    // writes is never empty, because Prove creates each list with a push_back. The fault names the
    // save that ended last.
    const TWrite* last = &writes.front();
    for (const TWrite& w : writes)
        if (w.End > last->End)
            last = &w;
    proof.Faults << QString("%1: the database holds %2, the last acknowledged save (user %3) wrote %4")
                        .arg(Named(key), Shown(stored))
                        .arg(last->User)
                        .arg(Shown(last->Value));
}

// A refused save: a new record it tried is not there; a value it tried is
// stored only when an acknowledged save wrote it too, and a field no
// acknowledged save wrote holds what it held before the load.
void CheckRefused(const TSaveRecord& r, const std::map<TFieldKey, std::vector<TWrite>>& writes, const TRows& before,
                  const TRows& after, TProof& proof)
{
    // A refused insert has no key, so there is nothing to look up.
    if (r.Key == 0)
        return;
    const auto* row = RowOf(after, r.Table, r.Key);
    if (r.Inserted) {
        if (row)
            proof.Faults << QString("%1 %2: a refused new record is in the database").arg(r.Table).arg(r.Key);
        return;
    }
    if (!row) {
        proof.Faults << QString("%1 %2: the record a refused save changed is gone").arg(r.Table).arg(r.Key);
        return;
    }
    const auto* old = RowOf(before, r.Table, r.Key);
    // Fields summed by triggers are skipped, as they are in Prove.
    for (const auto& [field, value] : r.Values) {
        if (Summed(r.Table, field))
            continue;
        const TFieldKey key{r.Table, r.Key, field};
        const QString stored = row->count(field) ? row->at(field) : QString("?");
        const auto w = writes.find(key);
        if (w == writes.end()) {
            const QString was = old && old->count(field) ? old->at(field) : QString("?");
            if (stored != was)
                proof.Faults << QString("%1: no acknowledged save wrote it, it held %2 and holds %3 (a refused save "
                                        "of user %4 tried %5)")
                                    .arg(Named(key), Shown(was), Shown(stored))
                                    .arg(r.User)
                                    .arg(Shown(value));
            continue;
        }
        // A stored value that differs from the refused one is CheckWrites' concern. A value equal
        // to the refused one is a fault only if no acknowledged save wrote the same value.
        if (stored != value)
            continue;
        bool written = false;
        for (const TWrite& a : w->second)
            written = written || a.Value == value;
        if (!written)
            proof.Faults << QString("%1: holds %2, which only a refused save (user %3) tried")
                                .arg(Named(key), Shown(value))
                                .arg(r.User);
    }
}

int RowCount(const TRows& rows, const QString& table)
{
    const auto t = rows.find(table);
    // A table ReadRows read with no rows, or a table never read, counts as 0.
    return t == rows.end() ? 0 : int(t->second.size());
}

void CheckTotals(TProof& proof)
{
    auto q = NewIBSQL();
    // For an order with no lines the subselect sum is NULL and counts as 0, so that order's
    // ORD_SUM must be 0 or NULL.
    q->SQL = QStringList{"select o.ORD_ID, o.ORD_SUM, (select sum(l.ORDLINE_SUM) from ORDLINE l where l.ORD_ID = o.ORD_ID)",
                         "from ORD o"};
    TQueryCloser closer(*q);
    for (q->ExecQuery(); !q->Eof(); q->Next()) {
        ++proof.Orders;
        const qint64 total = q->Fields(1).IsNull() ? 0 : q->Fields(1).AsCurrency();
        const qint64 lines = q->Fields(2).IsNull() ? 0 : q->Fields(2).AsCurrency();
        if (total != lines)
            proof.Faults << QString("ORD %1: ORD_SUM is %2, its lines sum to %3")
                                .arg(q->Fields(0).AsLong())
                                .arg(QString::number(total / 1e4, 'f', 2), QString::number(lines / 1e4, 'f', 2));
    }
}

}  // namespace

TRows ReadRows(const QStringList& tables)
{
    TRows rows;
    for (const QString& table : tables) {
        const TObj* obj = ObjList->GetObjByTable(table);
        if (!obj)
            throw Error("the catalogue has no object " + table);
        // Rows are keyed by the primary key's integer value.
        const TFld* pk = obj->FldList->GetPKFld();
        auto q = NewIBSQL();
        q->SQL = QStringList{"select * from " + table};
        TQueryCloser closer(*q);
        // The table's entry is created even when it has no rows.
        auto& byKey = rows[table];
        for (q->ExecQuery(); !q->Eof(); q->Next()) {
            auto& row = byKey[q->FieldByName(pk->Field).AsLong()];
            // Only columns the catalogue knows are kept, under the catalogue's field name.
            for (int i = 0; i < q->FieldCount(); ++i)
                if (const TFld* fld = obj->FldList->GetFldByFldName(q->Fields(i).Name()))
                    row[fld->Field] = ValueText(fld, q->Fields(i).AsVariant());
        }
    }
    return rows;
}

TProof Prove(const std::vector<TSaveRecord>& records, const TRows& before, const TRows& after)
{
    TProof proof;
    std::map<TFieldKey, std::vector<TWrite>> writes;
    std::map<QString, int> inserted;
    // Only acknowledged saves go into writes, so CheckRefused compares refused values against
    // acknowledged ones only.
    for (const TSaveRecord& r : records) {
        if (!r.Acknowledged)
            continue;
        ++proof.Acknowledged;
        if (r.Inserted)
            ++inserted[r.Table];
        for (const auto& [field, value] : r.Values)
            if (!Summed(r.Table, field))
                writes[{r.Table, r.Key, field}].push_back({value, r.Start, r.End, r.User});
    }
    for (const auto& [key, w] : writes) {
        // Values counts every acknowledged write, so a field written twice counts twice.
        proof.Values += int(w.size());
        CheckWrites(key, w, after, proof);
    }
    for (const TSaveRecord& r : records)
        if (!r.Acknowledged) {
            ++proof.Refused;
            CheckRefused(r, writes, before, after, proof);
        }
    proof.OrdersAdded = RowCount(after, "ORD") - RowCount(before, "ORD");
    proof.LinesAdded = RowCount(after, "ORDLINE") - RowCount(before, "ORDLINE");
    // Only acknowledged inserts of ORD and ORDLINE are counted. A refused insert that still left a
    // row makes the counts differ here as well.
    if (proof.OrdersAdded != inserted["ORD"] || proof.LinesAdded != inserted["ORDLINE"])
        proof.Faults << QString("acknowledged: %1 new orders and %2 new lines; the database has %3 and %4 more")
                            .arg(inserted["ORD"])
                            .arg(inserted["ORDLINE"])
                            .arg(proof.OrdersAdded)
                            .arg(proof.LinesAdded);
    CheckTotals(proof);
    return proof;
}
