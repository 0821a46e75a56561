#include "History.h"

#include "Error.h"
#include "Format.h"
#include "HistoryRestore.h"
#include "Obj.h"
#include "PhysSchema.h"
#include "Session.h"

#include <QDate>
#include <algorithm>
#include <optional>

namespace {

QString Lines(const QStringList& lines) { return lines.join('\n'); }

// The fields whose values the trigger records: those with a column, the
// key left out (it is the record's key, HIST_REC).
std::vector<const TFld*> RecordedFields(const TObj& obj, const TFld* added, const TFld* dropped)
{
    std::vector<const TFld*> fields;
    if (obj.FldList)
        for (const auto& f : *obj.FldList)
            if (f.get() != dropped && !f->Virt && f->FldType != ftPK)
                fields.push_back(f.get());
    if (added && !added->Virt && added->FldType != ftPK)
        fields.push_back(added);
    return fields;
}

bool KeepsValue(const TFld& fld) { return fld.FldType != ftString || fld.Size <= HistValueLength; }

// One insert into HIST; old and new are expressions. The values come from
// the trigger's context directly: PSQL variables would need a colon, which
// the access layer takes for a parameter.
QString InsertRow(int objId, const QString& key, int fldId, const QString& oldValue, const QString& newValue)
{
    return Format("    insert into HIST (HIST_ID, OBJ_ID, HIST_REC, HIST_TIME, HIST_USER, HIST_ACTION, FLD_ID, "
                  "HIST_OLD, HIST_NEW) values (gen_id(HIST_ID, 1), %d, coalesce(NEW.%s, OLD.%1:s), current_timestamp, "
                  "coalesce(rdb$get_context('USER_SESSION', 'MILENTRA_USER'), current_user), case when inserting "
                  "then 'I' when updating then 'U' else 'D' end, %d, %s, %s);",
                  {objId, key, fldId, oldValue, newValue});
}

// The login the connection records, and whether the connection has it yet.
QString HistLogin;
bool HistLoginSet = false;

void PutHistLogin()
{
    if (HistLoginSet || HistLogin.isEmpty())
        return;
    auto q = NewIBSQL();
    q->SQL = QStringList{"select rdb$set_context('USER_SESSION', 'MILENTRA_USER', :LOGIN) from RDB$DATABASE"};
    q->ParamByName("LOGIN").SetAsString(HistLogin);
    q->ExecQuery();
    q->Close();
    HistLoginSet = true;
}

}  // namespace

QString HistTriggerName(const TObj& AObj) { return AObj.Table + "_HIST"; }

QString HistTriggerStatement(const TObj& AObj, const TFld* AAdded, const TFld* ADropped)
{
    const TFld* pk = AObj.FldList ? AObj.FldList->GetPKFld() : nullptr;
    if (!pk)
        throw Error(Format("Объект %d (%s) не имеет поля первичного ключа", {AObj.Id, AObj.Table}));
    const QString K = pk->Field;
    QStringList lines{
        Format("CREATE OR ALTER trigger %s for %s", {HistTriggerName(AObj), AObj.Table}),
        "active after insert or update or delete position 100",
        "AS",
        "begin",
        // An added or deleted record always leaves a row, also with every
        // field empty.
        "  if (not updating) then",
        InsertRow(AObj.Id, K, pk->Id, "OLD." + K, "NEW." + K),
    };
    for (const TFld* f : RecordedFields(AObj, AAdded, ADropped)) {
        // A delete keeps every value, for the record to be put back; an
        // update only what it changed. An insert writes its key alone: the
        // values it gave are the old values of the rows that follow them, or
        // the record's own (ReadRecordHistory puts them back under it).
        lines << Format("  if (deleting or (updating and NEW.%s is distinct from OLD.%0:s)) then", {f->Field});
        lines << (KeepsValue(*f) ? InsertRow(AObj.Id, K, f->Id, "OLD." + f->Field, "NEW." + f->Field)
                                 : InsertRow(AObj.Id, K, f->Id, "null", "null"));
    }
    lines << "end";
    return Lines(lines);
}

QString HistDropStatement(const TObj& AObj) { return Format("drop trigger %s", {HistTriggerName(AObj)}); }

void ApplyHistTrigger(const TObj& AObj, bool AOn)
{
    // History switched off where the trigger is gone already: nothing to drop.
    if (!AOn && !TriggerSource(HistTriggerName(AObj)))
        return;
    auto q = NewIBSQL();
    q->SQL = QStringList{AOn ? HistTriggerStatement(AObj) : HistDropStatement(AObj)};
    q->ExecQuery();
    q->Close();
    if (AOn)
        PutHistLogin();
}


void SetHistUser(const QString& ALogin)
{
    HistLogin = ALogin;
    HistLoginSet = false;
    ForgetUndos();
    // A catalogue without history runs no statement for it.
    if (ObjList && std::any_of(ObjList->begin(), ObjList->end(), [](const auto& obj) { return obj->Hist; }))
        PutHistLogin();
}

QString HistTableProblem()
{
    // Prepared only: a table or column missing fails here, and nothing is
    // read or written.
    auto q = NewIBSQL();
    q->SQL = QStringList{"insert into HIST (HIST_ID, OBJ_ID, HIST_REC, HIST_TIME, HIST_USER, HIST_ACTION, FLD_ID, "
                         "HIST_OLD, HIST_NEW) select first 0 gen_id(HIST_ID, 0), H.OBJ_ID, H.HIST_REC, H.HIST_TIME, "
                         "H.HIST_USER, H.HIST_ACTION, H.FLD_ID, H.HIST_OLD, H.HIST_NEW from HIST H"};
    try {
        q->Prepare();
    } catch (const Error& e) {
        return "Таблица истории HIST отсутствует или повреждена: " + e.Message();
    }
    return {};
}

QString SwitchOffBrokenHistory()
{
    if (!ObjList)
        return {};
    QStringList objects;
    for (const auto& obj : *ObjList)
        if (obj->Hist)
            objects << "«" + obj->Capt + "»";
    if (objects.isEmpty())
        return {};
    const QString problem = HistTableProblem();
    if (problem.isEmpty())
        return {};
    for (const auto& obj : *ObjList)
        obj->Hist = false;
    return problem + "\rИстория объектов " + objects.join(", ") + " в этом сеансе не показывается.";
}

QString HistActionText(THistAction AAction)
{
    switch (AAction) {
    case haAdded: return "добавлена";
    case haDeleted: return "удалена";
    default: return "изменена";
    }
}

namespace {

// The record's values of the given fields as the trigger writes them (text),
// or nothing when the record is gone.
std::optional<std::vector<Variant>> CurrentValues(const TObj& obj, const TFld& pk, int recId,
                                                  const std::vector<const TFld*>& fields)
{
    QStringList columns;
    for (const TFld* f : fields)
        columns << Format("cast(%s as varchar(%d))", {f->Field, HistValueLength});
    auto q = NewIBSQL();
    q->SQL = QStringList{Format("select %s from %s where %s = :ID", {columns.join(", "), obj.Table, pk.Field})};
    q->ParamByName("ID").SetAsInteger(recId);
    TQueryCloser closer(*q);
    q->ExecQuery();
    if (q->Eof())
        return std::nullopt;
    std::vector<Variant> values;
    for (int i = 0; i < int(fields.size()); ++i)
        values.push_back(q->Fields(i).AsVariant());
    return values;
}

// Whether the addition at rows[at] has rows of its fields already: those
// written by the triggers of older versions, which kept every value.
bool AdditionHasValues(const std::vector<THistRow>& rows, size_t at)
{
    for (const THistRow& row : rows)
        if (row.Action == haAdded && row.Time == rows[at].Time && row.FldId != rows[at].FldId)
            return true;
    return false;
}

// An addition's row holds only the key; the values the record was added
// with are put under it as rows of their fields.
void FillAddedValues(const TObj& AObj, int ARecId, std::vector<THistRow>& ARows)
{
    const TFld* pk = AObj.FldList ? AObj.FldList->GetPKFld() : nullptr;
    if (!pk)
        return;
    std::vector<const TFld*> fields;
    for (const TFld* f : RecordedFields(AObj, nullptr, nullptr))
        if (KeepsValue(*f))
            fields.push_back(f);
    std::vector<bool> bare(ARows.size());  // judged before any row is put in
    for (size_t i = 0; i < ARows.size(); ++i)
        bare[i] = ARows[i].Action == haAdded && ARows[i].FldId == pk->Id && !AdditionHasValues(ARows, i);
    std::optional<std::optional<std::vector<Variant>>> current;  // read once, when first needed
    // Oldest first; the rows after an addition are those before it, which
    // the rows put in under it do not move.
    for (size_t i = ARows.size(); i-- > 0;) {
        if (!bare[i])
            continue;
        const THistRow added = ARows[i];
        std::vector<THistRow> values;
        for (size_t k = 0; k < fields.size(); ++k) {
            std::optional<Variant> value;
            // The field's first row after the addition holds what it gave as
            // the old value; a deletion writes every field.
            for (size_t j = i; j-- > 0 && !value;)
                if (ARows[j].FldId == fields[k]->Id && ARows[j].Action != haAdded)
                    value = ARows[j].Old;
            if (!value) {
                if (!current)
                    current = CurrentValues(AObj, *pk, ARecId, fields);
                if (*current)
                    value = (**current)[k];
            }
            if (value && !value->IsUnassignedOrNull()) {
                THistRow row = added;
                row.FldId = fields[k]->Id;
                row.Old = Variant();
                row.New = *value;
                values.insert(values.begin(), row);
            }
        }
        // Shown above the key's row, as the triggers of old wrote them.
        ARows.insert(ARows.begin() + std::ptrdiff_t(i), values.begin(), values.end());
    }
}

}  // namespace

std::vector<THistRow> ReadRecordHistory(const TObj& AObj, int ARecId)
{
    auto q = NewIBSQL();
    // The order follows the descending index on (OBJ_ID, HIST_REC, HIST_ID).
    q->SQL = QStringList{"select HIST_ID, cast(HIST_TIME as varchar(24)), HIST_USER, HIST_ACTION, FLD_ID, HIST_OLD, "
                         "HIST_NEW",
                         "from HIST", "where OBJ_ID = :OBJ_ID and HIST_REC = :HIST_REC",
                         "order by OBJ_ID desc, HIST_REC desc, HIST_ID desc"};
    q->ParamByName("OBJ_ID").SetAsInteger(AObj.Id);
    q->ParamByName("HIST_REC").SetAsInteger(ARecId);
    std::vector<THistRow> rows;
    q->ExecQuery();
    for (TQueryCloser closer(*q); !q->Eof(); q->Next()) {
        THistRow row;
        row.Id = q->Fields(0).AsVariant().AsInt64();
        row.Time = QDateTime::fromString(q->Fields(1).AsString().left(19), "yyyy-MM-dd HH:mm:ss");
        row.User = q->Fields(2).AsString().trimmed();
        const QString action = q->Fields(3).AsString();
        row.Action = action == "I" ? haAdded : action == "D" ? haDeleted : haChanged;
        row.FldId = q->Fields(4).AsLong();
        row.Old = q->Fields(5).AsVariant();
        row.New = q->Fields(6).AsVariant();
        rows.push_back(row);
    }
    FillAddedValues(AObj, ARecId, rows);
    return rows;
}

std::optional<Variant> ReadMainValue(const TObj& AObj, int ARecId)
{
    const TFld* main = AObj.FldList ? AObj.FldList->GetMainFld(false) : nullptr;
    const TFld* pk = AObj.FldList ? AObj.FldList->GetPKFld() : nullptr;
    if (!main || !pk || main->Virt)
        return std::nullopt;
    auto q = NewIBSQL();
    q->SQL = QStringList{Format("select %s from %s where %s = :ID", {main->Field, AObj.Table, pk->Field})};
    q->ParamByName("ID").SetAsInteger(ARecId);
    TQueryCloser closer(*q);
    q->ExecQuery();
    if (q->Eof())
        return std::nullopt;
    return q->Fields(0).AsVariant();
}

namespace {

// The rows older than :BEFORE; a deleted record's rows of its deletion stay
// unless the caller asks, while the record is still gone.
QString PrunedRows(bool withDeleted)
{
    QString where = "where H.HIST_TIME < :BEFORE";
    if (!withDeleted)
        where += " and not (H.HIST_ACTION = 'D' and not exists (select 1 from HIST L where L.OBJ_ID = H.OBJ_ID and "
                 "L.HIST_REC = H.HIST_REC and L.HIST_ID > H.HIST_ID and L.HIST_ACTION <> 'D'))";
    return where;
}

}  // namespace

int CountHistoryBefore(const QDate& ABefore, bool AWithDeleted)
{
    auto q = NewIBSQL();
    q->SQL = QStringList{"select count(*) from HIST H", PrunedRows(AWithDeleted)};
    q->ParamByName("BEFORE").SetAsDate(ABefore);
    TQueryCloser closer(*q);
    q->ExecQuery();
    return q->Fields(0).AsLong();
}

int PruneHistoryBefore(const QDate& ABefore, bool AWithDeleted)
{
    auto q = NewIBSQL();
    // Oldest first: a deletion is judged before the later rows of its record
    // go with the same statement.
    q->SQL = QStringList{"delete from HIST H", PrunedRows(AWithDeleted), "order by H.HIST_ID"};
    q->ParamByName("BEFORE").SetAsDate(ABefore);
    q->ExecQuery();
    const int rows = int(q->RowsAffected());
    q->Close();
    return rows;
}
