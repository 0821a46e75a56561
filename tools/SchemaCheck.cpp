/*
 * Compares the loaded catalogue (ObjList) with the physical schema, read once, and appends one
 * readable message per difference to a single list. The passes follow a fixed order: first table
 * existence, key sequence and columns per object; then foreign keys, only for objects whose table
 * exists; then aggregate, history and event triggers, stored totals and formula references per
 * object; last the saved-views table and catalogue rows that point at nothing. An object without a
 * table gets one message and is left out of the column and link passes; the trigger and total
 * checks that need tables test for them themselves. CheckDatabase opens its session without the
 * catalogue so that a catalogue that fails to load becomes a message.
 */
#include "SchemaCheck.h"

#include "ColumnFit.h"
#include "Error.h"
#include "FormulaRefs.h"
#include "History.h"
#include "LiveEvents.h"
#include "IBSQL.h"
#include "Obj.h"
#include "PhysSchema.h"
#include "Session.h"
#include "ToolSession.h"
#include "Totals.h"

namespace {

// Virtual fields have no column and are skipped; a missing column yields one message, else each
// ColumnDifferences line is prefixed with TABLE.FIELD.
void CheckFields(const TObj& obj, const TPhysTable& table, QStringList& out)
{
    for (const auto& fld : *obj.FldList) {
        if (fld->Virt)
            continue;
        const QString at = obj.Table + "." + fld->Field;
        const TPhysColumn* column = table.Column(fld->Field);
        if (!column) {
            out << QString("%1: столбца нет в таблице (поле «%2»)").arg(at, fld->Capt);
            continue;
        }
        for (const QString& diff : ColumnDifferences(*fld, *column))
            out << at + ": " + diff;
    }
    const TFld* key = obj.FldList->GetPKFld();
    // The primary key must be exactly the one key field: a key over (ID, VER) with key field ID is
    // reported, listing "ID, VER". An object without a key field is not checked.
    if (key && table.PrimaryKey != QStringList{key->Field})
        out << (table.PrimaryKey.isEmpty()
                    ? QString("%1.%2: нет первичного ключа по полю-ключу").arg(obj.Table, key->Field)
                    : QString("%1.%2: первичный ключ таблицы — (%3), а не поле-ключ")
                          .arg(obj.Table, key->Field, table.PrimaryKey.join(", ")));
}

// The caller passes only objects whose table exists, so table is never null here.
void CheckLinks(const TObj& obj, const TPhysSchema& schema, QStringList& out)
{
    const TPhysTable* table = schema.Table(obj.Table);
    for (const TObjLink* link : *obj.ParentList) {
        const TFld* fld = link->ChildFld;
        const TObj* parent = link->ParentObj;
        const TFld* parentKey = parent->FldList->GetPKFld();
        // Virtual link fields, parents without a key field and columns already reported missing by
        // CheckFields are skipped.
        if (fld->Virt || !parentKey || !table->Column(fld->Field))
            continue;
        const QString at = obj.Table + "." + fld->Field;
        const TPhysForeignKey* found = nullptr;
        // A foreign key counts only if it points to the parent's table over exactly the parent's
        // key column; if several do, the last one is compared.
        for (const TPhysForeignKey* fk : table->ForeignKeysOn(fld->Field))
            if (fk->ParentTable == parent->Table && fk->ParentColumns == QStringList{parentKey->Field})
                found = fk;
        if (!found) {
            out << QString("%1: нет внешнего ключа на %2 (%3), а поле — ссылка")
                       .arg(at, parent->Table, parentKey->Field);
            continue;
        }
        // The stored rule text is mapped through FKRuleOf before comparing with the link's rule;
        // the message shows both.
        if (FKRuleOf(found->DeleteRule) != link->DeleteRule)
            out << QString("%1: правило удаления внешнего ключа %2 — %3, а у связи — %4")
                       .arg(at, found->Name, found->DeleteRule, FKRuleSqlText(link->DeleteRule));
    }
}

void CheckAgrTriggers(const TObj& obj, QStringList& out)
{
    for (const auto& fld : *obj.FldList) {
        if (!fld->AgrObjLink || !fld->AgrFld)
            continue;
        const QString at = obj.Table + "." + fld->Field;
        // Statement i pairs with suffix i to name its trigger, so AgrTriggerSuffixes must have at
        // least as many entries as there are statements.
        const QStringList statements = fld->AgrTriggerStatements();
        for (int i = 0; i < statements.size(); ++i) {
            const QString name = fld->Field + AgrTriggerSuffixes[i];
            const std::optional<QString> stored = TriggerSource(name);
            if (!stored)
                out << QString("%1: нет триггера суммы %2").arg(at, name);
            else if (!TriggerBodyIs(*stored, statements[i]))
                out << QString("%1: триггер суммы %2 устарел (milentra-db upgrade пересоздаст его)").arg(at, name);
        }
    }
}

// An object that keeps history needs its trigger as today's fields make it.
void CheckHistTrigger(const TObj& obj, const TPhysSchema& schema, QStringList& out)
{
    // Only objects that keep history and have a table are checked; a missing trigger and an
    // outdated body are reported apart.
    if (!obj.Hist || !schema.Table(obj.Table))
        return;
    const QString name = HistTriggerName(obj);
    const std::optional<QString> stored = TriggerSource(name);
    if (!stored)
        out << QString("%1: ведётся история, но нет триггера истории %2").arg(obj.Table, name);
    else if (!TriggerBodyIs(*stored, HistTriggerStatement(obj)))
        out << QString("%1: триггер истории %2 устарел (milentra-db upgrade пересоздаст его)").arg(obj.Table, name);
}

// The trigger that tells other users of a table's changes, where there is
// one, posts what the clients listen for. A table without it (adopted, or
// made before) is shown without live updates, as before: upgrade adds it.
void CheckEventTrigger(const TObj& obj, const TPhysSchema& schema, QStringList& out)
{
    // Unlike history, a missing event trigger is not reported: only a stored trigger whose body
    // differs from today's statement.
    if (!HasEventTrigger(obj) || !schema.Table(obj.Table))
        return;
    const QString name = EventTriggerName(obj);
    const std::optional<QString> stored = TriggerSource(name);
    if (stored && !TriggerBodyIs(*stored, EventTriggerStatement(obj)))
        out << QString("%1: триггер событий %2 устарел (milentra-db upgrade пересоздаст его)").arg(obj.Table, name);
}

// Parents whose stored total is not the sum of their children; only where
// every column of the sum is there (a missing one is named above).
void CheckTotals(const TObj& obj, const TPhysSchema& schema, QStringList& out)
{
    // True only when the field exists and its object's table holds its column.
    const auto has = [&](const TObj* o, const TFld* f) {
        const TPhysTable* t = schema.Table(o->Table);
        return f && t && t->Column(f->Field);
    };
    for (const auto& fld : *obj.FldList) {
        if (!fld->AgrObjLink || !fld->AgrFld)
            continue;
        const TFld* link = fld->AgrObjLink->ChildFld;
        // Needs the total column, the parent's key, the child's link column and the summed column;
        // without any of them the sum cannot be compared.
        if (!has(&obj, fld.get()) || !has(&obj, obj.FldList->GetPKFld()) || !has(link->Obj, link) ||
            !has(fld->AgrFld->Obj, fld->AgrFld))
            continue;
        const TTotalDrift drift = TotalDrift(*fld);
        // TotalDrift may list fewer keys than Count; then ", …" follows them, e.g. Count 12 with
        // fewer keys listed.
        if (drift.Count == 0)
            continue;
        out << QString("%1.%2: итог не равен сумме %3.%4, записей: %5 (%6 %7%8); milentra-db upgrade пересчитает")
                   .arg(obj.Table, fld->Field, fld->AgrFld->Obj->Table, fld->AgrFld->Field)
                   .arg(drift.Count)
                   .arg(obj.FldList->GetPKFld()->Field, drift.Keys.join(", "),
                        drift.Count > drift.Keys.size() ? ", …" : "");
    }
}

// The object a link field points to; none when it is no link.
const TObj* LinkedObj(const TFld& fld)
{
    // A field's own FKObj comes first; otherwise the parent link on this field, if the object has
    // a parent list.
    if (fld.FKObj)
        return fld.FKObj;
    const TObjLink* link = fld.Obj->ParentList ? fld.Obj->ParentList->GetByFld(&fld) : nullptr;
    return link ? link->ParentObj : nullptr;
}

// Formulas that name a field that does not exist: "F<id>" among the
// object's fields, "F<id>.<sub>" among those of the object the link field
// <id> points to.
void CheckFormulas(const TObj& obj, QStringList& out)
{
    for (const auto& fld : *obj.FldList) {
        if (fld->Formula.isEmpty())
            continue;
        for (const TFormulaRef& ref : FormulaRefs(fld->Formula)) {
            // An FldId of zero or one unknown to the object is reported as a missing field.
            const TFld* named = ref.FldId ? obj.FldList->GetFldById(ref.FldId) : nullptr;
            QString missing;
            if (!named) {
                missing = QString("у объекта %1 нет такого поля").arg(obj.Table);
            } else if (const TObj* linked = ref.Token.contains('.') ? LinkedObj(*named) : nullptr) {
                if (!ref.SubId || !linked->FldList->GetFldById(ref.SubId))
                    missing = QString("у объекта %1 нет такого поля").arg(linked->Table);
            }
            if (!missing.isEmpty())
                out << QString("%1.%2: формула «%3» называет поле %4, а %5")
                           .arg(obj.Table, fld->Field, fld->Formula, ref.Token, missing);
        }
    }
}

// Catalogue rows that name a field, link or type that is not there. The
// nodes of column, control and filter trees have no foreign key of their own.
void CheckDanglingRows(QStringList& out)
{
    // Each query returns three columns, filled into %1, %2 and %3 of its text.
    const struct {
        const char* Sql;
        const char* Text;
    } queries[] = {
        {"select T.TBL_ID, T.TBL_NAME, N.FLD_ID from TBLFLD N join TBL T on T.TBL_ID = N.TBL_ID "
         "where N.FLD_ID is not null and not exists (select 1 from FLD F where F.FLD_ID = N.FLD_ID)",
         "таблица %1 «%2»: колонка ссылается на несуществующее поле FLD_ID %3"},
        {"select C.CARD_ID, C.CARD_NAME, N.FLD_ID from CTRL N join CARD C on C.CARD_ID = N.CARD_ID "
         "where N.FLD_ID is not null and not exists (select 1 from FLD F where F.FLD_ID = N.FLD_ID)",
         "карточка %1 «%2»: редактор ссылается на несуществующее поле FLD_ID %3"},
        {"select R.FLTR_ID, R.FLTR_NAME, N.FLD_ID from FLTRTREE N join FLTR R on R.FLTR_ID = N.FLTR_ID "
         "where N.FLD_ID is not null and not exists (select 1 from FLD F where F.FLD_ID = N.FLD_ID)",
         "фильтр %1 «%2»: условие ссылается на несуществующее поле FLD_ID %3"},
        {"select R.FLTR_ID, R.FLTR_NAME, N.DEP_ID from FLTRTREE N join FLTR R on R.FLTR_ID = N.FLTR_ID "
         "where N.DEP_ID is not null and not exists (select 1 from DEP D where D.DEP_ID = N.DEP_ID)",
         "фильтр %1 «%2»: условие ссылается на несуществующую связь DEP_ID %3"},
        {"select R.FLTR_ID, R.FLTR_NAME, P.FLD_ID from FLTRTRPT P join FLTRTREE N on N.FLTRTREE_ID = P.FLTRTREE_ID "
         "join FLTR R on R.FLTR_ID = N.FLTR_ID "
         "where not exists (select 1 from FLD F where F.FLD_ID = P.FLD_ID)",
         "фильтр %1 «%2»: путь условия ссылается на несуществующее поле FLD_ID %3"},
        {"select O.OBJ_TABLE, F.FLD_FIELD, F.FLDTYPE_ID from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID "
         "where not exists (select 1 from FLDTYPE T where T.FLDTYPE_ID = F.FLDTYPE_ID and T.FLDTYPE_NAME in "
         "('pk', 'string', 'fk', 'integer', 'boolean', 'num134', 'num143', 'num152', 'date'))",
         "%1.%2: поле с неизвестным типом FLDTYPE_ID %3 не загружается"},
    };
    // One query object serves all queries; the closer in the loop body closes it after each one.
    auto q = NewIBSQL();
    for (const auto& query : queries) {
        q->SQL = QStringList{query.Sql};
        TQueryCloser closer(*q, true);
        for (q->ExecQuery(); !q->Eof(); q->Next())
            out << QString::fromUtf8(query.Text)
                       .arg(q->Fields(0).AsString(), q->Fields(1).AsString().trimmed(), q->Fields(2).AsString());
    }
}

}  // namespace

QStringList CheckSchema()
{
    const TPhysSchema schema = TPhysSchema::Read();
    QStringList out;
    for (const auto& obj : *ObjList) {
        const TPhysTable* table = schema.Table(obj->Table);
        if (!table) {
            out << QString("%1: таблицы нет в базе (объект «%2»)").arg(obj->Table, obj->Capt);
            continue;
        }
        const TFld* key = obj->FldList->GetPKFld();
        // The lag is only checked when the sequence exists and the key column is there;
        // SequenceLag yields a value only when there is a lag to report.
        if (!schema.HasSequence(obj->KeySeq()))
            out << QString("%1: нет последовательности %2, из которой берутся новые ключи")
                       .arg(obj->Table, obj->KeySeq());
        else if (key && table->Column(key->Field))
            if (const auto lag = SequenceLag(obj->KeySeq(), obj->Table, key->Field))
                out << QString("%1: последовательность %2 отстаёт: её значение %3, а наибольший ключ %4, и новая "
                               "запись получила бы занятый ключ")
                           .arg(obj->Table, obj->KeySeq())
                           .arg(lag->Value)
                           .arg(lag->MaxKey);
        CheckFields(*obj, *table, out);
    }
    // A separate pass, so all column messages come before any link message.
    for (const auto& obj : *ObjList)
        if (schema.Table(obj->Table))
            CheckLinks(*obj, schema, out);
    // Runs for every object, table or not; the history, event and total checks look for the tables
    // themselves.
    for (const auto& obj : *ObjList) {
        CheckAgrTriggers(*obj, out);
        CheckHistTrigger(*obj, schema, out);
        CheckEventTrigger(*obj, schema, out);
        CheckTotals(*obj, schema, out);
        CheckFormulas(*obj, out);
    }
    if (!schema.Table("GRIDVIEW"))
        out << "GRIDVIEW: нет таблицы сохранённых видов (milentra-db upgrade создаст её)";
    CheckDanglingRows(out);
    return out;
}

QStringList CheckDatabase(const QString& name, const QString& user, const QString& password)
{
    // The catalogue is not loaded by the session, so its failure is caught here as one message;
    // the session is closed by its destructor on every return.
    TToolSession session(name, user, password, false);
    try {
        LoadMeta();
    } catch (const Error& e) {
        // simplified() collapses line breaks and runs of spaces so the reason fits on one line.
        return {"каталог не загружается: " + e.Message().simplified()};
    }
    return CheckSchema();
}
