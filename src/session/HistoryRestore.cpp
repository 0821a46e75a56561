/*
 * Reads deletions back out of HIST, rebuilds the deleted records with the details that were
 * deleted with them, and puts them back into their tables. It also finds a user's latest change to
 * an object and takes it back: old values are written back, an added record is deleted, or a
 * deleted one is reinserted. Each write runs in the session's transaction and is committed or
 * rolled back as a whole. UndoneRows is shared by UndoChange, FindLastChange and ForgetUndos: it
 * holds the HIST_ID ranges already undone. A caller finds a change with FindLastChange, can
 * describe and check it with UndoDescription and ChangedSinceBy, and then passes the same
 * TRecordChange to UndoChange.
 */
#include "HistoryRestore.h"

#include "Error.h"
#include "Format.h"
#include "Obj.h"
#include "Session.h"

#include <QDate>
#include <algorithm>
#include <map>

namespace {

// HIST_TIME as text, for a QDateTime: the statement's timestamp to the second.
const char* const TimeColumn = "cast(HIST_TIME as varchar(24))";

// Only the first 19 characters are parsed, so fractional seconds in the cast text are dropped; a
// text that does not match gives an invalid QDateTime.
QDateTime ParseTime(const QString& text) { return QDateTime::fromString(text.left(19), "yyyy-MM-dd HH:mm:ss"); }

// Throws when no catalogue is loaded or the object has left it; callers get a reference they need
// not check.
const TObj& ObjOf(int objId)
{
    const TObj* obj = ObjList ? ObjList->GetObjById(objId) : nullptr;
    if (!obj)
        throw Error(Format("Объекта %d больше нет в каталоге", {objId}));
    return *obj;
}

// Throws instead of returning null, so every statement built from the key field can use it
// directly.
const TFld& PKOf(const TObj& obj)
{
    const TFld* pk = obj.FldList ? obj.FldList->GetPKFld() : nullptr;
    if (!pk)
        throw Error(Format("Объект %d (%s) не имеет поля первичного ключа", {obj.Id, obj.Table}));
    return *pk;
}

// Rows of the history that this session's undos wrote or took back: the next
// undo passes over them. Begins anew at each login.
std::vector<std::pair<qint64, qint64>> UndoneRows;

// Ranges are inclusive. With ranges (10,12) and (40,41), id 12 is undone and id 13 is not.
bool Undone(qint64 id)
{
    return std::any_of(UndoneRows.begin(), UndoneRows.end(),
                       [id](const auto& r) { return id >= r.first && id <= r.second; });
}

// gen_id with step 0 reads the generator's current value without moving it. UndoChange reads it
// before and after its writes to bracket the rows its own statements caused the triggers to write.
qint64 LastHistId()
{
    auto q = NewIBSQL();
    q->SQL = QStringList{"select gen_id(HIST_ID, 0) from RDB$DATABASE"};
    TQueryCloser closer(*q);
    q->ExecQuery();
    return q->Fields(0).AsVariant().AsInt64();
}

bool RecordExists(const TObj& obj, int recId)
{
    auto q = NewIBSQL();
    q->SQL = QStringList{Format("select 1 from %s where %s = :ID", {obj.Table, PKOf(obj).Field})};
    q->ParamByName("ID").SetAsInteger(recId);
    TQueryCloser closer(*q);
    q->ExecQuery();
    return !q->Eof();
}

// The object a link field refers to.
const TObj* LinkedObj(const TFld& fld)
{
    // A declared FKObj wins; otherwise the parent link whose child field is this very field. Null
    // when neither exists, and then InsertDeleted checks no parent.
    if (fld.FKObj)
        return fld.FKObj;
    if (fld.Obj && fld.Obj->ParentList)
        for (const TObjLink* link : *fld.Obj->ParentList)
            if (link->ChildFld == &fld)
                return link->ParentObj;
    return nullptr;
}

// The values a deletion recorded; ARow is any row it wrote.
void ReadDeletedValues(TDeletedRecord& rec, qint64 row)
{
    // Rows with the same HIST_TIME as the given row were written by the same delete. They come in
    // HIST_ID order, so the lowest one supplies HistId, user and time; this relies on rec.HistId
    // starting at 0. Each row adds one (FLD_ID, HIST_OLD) pair to Values.
    auto q = NewIBSQL();
    q->SQL = QStringList{Format("select HIST_ID, FLD_ID, HIST_OLD, HIST_USER, %s from HIST", {TimeColumn}),
                         "where OBJ_ID = :OBJ_ID and HIST_REC = :HIST_REC and HIST_ACTION = 'D'",
                         "and HIST_TIME = (select R.HIST_TIME from HIST R where R.HIST_ID = :ROW_ID)",
                         "order by OBJ_ID, HIST_REC, HIST_ID"};
    q->ParamByName("OBJ_ID").SetAsInteger(rec.ObjId);
    q->ParamByName("HIST_REC").SetAsInteger(rec.RecId);
    q->ParamByName("ROW_ID").SetAsVariant(Variant(row));
    TQueryCloser closer(*q);
    for (q->ExecQuery(); !q->Eof(); q->Next()) {
        if (!rec.HistId) {
            rec.HistId = q->Fields(0).AsVariant().AsInt64();
            rec.User = q->Fields(3).AsString().trimmed();
            rec.Time = ParseTime(q->Fields(4).AsString());
        }
        rec.Values.emplace_back(q->Fields(1).AsLong(), q->Fields(2).AsVariant());
    }
}

// The records deleted with rec through the cascading links of objects that
// keep history, and not put back since; at every level.
void ReadDeletedDetails(const TObj& obj, TDeletedRecord& rec)
{
    if (!obj.ChildList)
        return;
    // Only cascading links to children that keep history are followed: other children were not
    // deleted with the record, or left no rows.
    for (const TObjLink* link : *obj.ChildList) {
        const TObj* child = link->ChildFld->Obj;
        if (link->DeleteRule != fkCascade || !child->Hist)
            continue;
        auto q = NewIBSQL();
        q->SQL = QStringList{
            "select H.HIST_ID, H.HIST_REC from HIST H",
            "where H.OBJ_ID = :OBJ_ID and H.FLD_ID = :FLD_ID and H.HIST_ACTION = 'D' and H.HIST_OLD = :KEY",
            "and H.HIST_TIME = (select R.HIST_TIME from HIST R where R.HIST_ID = :ROW_ID)",
            "and not exists (select 1 from HIST L where L.OBJ_ID = H.OBJ_ID and L.HIST_REC = H.HIST_REC",
            "  and L.HIST_ID > H.HIST_ID and L.HIST_ACTION <> 'D')",
            "order by H.HIST_ID"};
        q->ParamByName("OBJ_ID").SetAsInteger(child->Id);
        q->ParamByName("FLD_ID").SetAsInteger(link->ChildFld->Id);
        // HIST_OLD holds text, so the parent's key is compared as its decimal string.
        q->ParamByName("KEY").SetAsString(QString::number(rec.RecId));
        q->ParamByName("ROW_ID").SetAsVariant(Variant(rec.HistId));
        // The rows are gathered and the query closed first; only then does the recursion below run
        // its own queries, one level per call.
        std::vector<std::pair<qint64, int>> found;
        {
            TQueryCloser closer(*q);
            for (q->ExecQuery(); !q->Eof(); q->Next())
                found.emplace_back(q->Fields(0).AsVariant().AsInt64(), q->Fields(1).AsLong());
        }
        for (const auto& [row, recId] : found) {
            TDeletedRecord detail;
            detail.ObjId = child->Id;
            detail.RecId = recId;
            ReadDeletedValues(detail, row);
            ReadDeletedDetails(*child, detail);
            rec.Details.push_back(std::move(detail));
        }
    }
}

// The record's own values come first, then its details at every level, matched by the deletion's
// timestamp.
TDeletedRecord ReadDeletion(const TObj& obj, int recId, qint64 row)
{
    TDeletedRecord rec;
    rec.ObjId = obj.Id;
    rec.RecId = recId;
    ReadDeletedValues(rec, row);
    ReadDeletedDetails(obj, rec);
    return rec;
}

// Collects, once each, the captions of text fields longer than HistValueLength in the record and
// all its details. The trigger recorded such fields with null values.
void AddNotKept(const TDeletedRecord& rec, QStringList& captions)
{
    const TObj& obj = ObjOf(rec.ObjId);
    for (const auto& [fldId, value] : rec.Values) {
        const TFld* fld = obj.FldList->GetFldById(fldId);
        if (fld && fld->FldType == ftString && fld->Size > HistValueLength && !captions.contains(fld->Capt))
            captions << fld->Capt;
    }
    for (const TDeletedRecord& d : rec.Details)
        AddNotKept(d, captions);
}

// Inserts the record as it was, then its details. Summing fields start at
// zero: the details put back add to them.
void InsertDeleted(const TDeletedRecord& rec)
{
    const TObj& obj = ObjOf(rec.ObjId);
    const TFld& pk = PKOf(obj);
    // The key is reused as it was, so a record already holding it makes the whole restore fail.
    if (RecordExists(obj, rec.RecId))
        throw Error(Format("Запись %d объекта «%s» уже есть в базе (ключ занят): восстановить её нельзя",
                           {rec.RecId, obj.Capt}));
    // The key goes in as V0; every other value follows as V1, V2… in field order, so a parameter's
    // name matches its place in params.
    QStringList columns{pk.Field}, values{":V0"};
    std::vector<Variant> params{Variant(rec.RecId)};
    std::map<int, Variant> kept(rec.Values.begin(), rec.Values.end());
    for (const auto& f : *obj.FldList) {
        if (f->Virt || f->FldType == ftPK)
            continue;
        Variant value;
        // A summing field is reset to "0" rather than taking its recorded total, because the
        // details inserted after it add their share back.
        if (f->AgrObjLink)
            value = Variant(QString("0"));
        else if (const auto it = kept.find(f->Id); it != kept.end())
            value = it->second;
        else
            continue;  // a field added since: its default
        const TObj* linked = f->FldType == ftFK ? LinkedObj(*f) : nullptr;
        if (linked && !value.IsUnassignedOrNull()) {
            bool ok = false;
            const int parent = value.AsString().toInt(&ok);
            // Only a value that parses as an integer is checked. A missing parent stops the
            // restore before anything is inserted for this record.
            if (ok && !RecordExists(*linked, parent))
                throw Error(Format("Запись %d объекта «%s», на которую ссылается поле «%s» записи %d, удалена: "
                                   "восстановите сначала её",
                                   {parent, linked->Capt, f->Capt, rec.RecId}));
        }
        columns << f->Field;
        // History values are text, so each one is cast from varchar(HistValueLength) and the
        // server converts it to the column's type.
        values << Format("cast(:V%d as varchar(%d))", {int(params.size()), HistValueLength});
        params.push_back(value);
    }
    auto q = NewIBSQL();
    q->SQL = QStringList{Format("insert into %s (%s)", {obj.Table, columns.join(", ")}),
                         Format("values (%s)", {values.join(", ")})};
    for (int i = 0; i < int(params.size()); ++i)
        q->ParamByName(Format("V%d", {i})).SetAsVariant(params[std::size_t(i)]);
    try {
        q->ExecQuery();
    } catch (const Error& e) {
        // The server's failure is rethrown, naming the record and object that could not be put
        // back.
        throw Error(Format("Запись %d объекта «%s» восстановить не удалось: %s", {rec.RecId, obj.Capt, e.Message()}));
    }
    q->Close();
    // Details go in after their parent so that their link to it finds the record.
    for (const TDeletedRecord& d : rec.Details)
        InsertDeleted(d);
}

// Runs the writes in the session's transaction and commits; on failure rolls
// back, so that nothing is written.
template <typename F>
void InOneTransaction(F&& writes)
{
    // Any exception, not only Error, rolls back and is rethrown unchanged.
    try {
        writes();
        DBCommit();
    } catch (...) {
        DBRollback();
        throw;
    }
}

}  // namespace

// Counts details at every level: two details, one of which has three of its own, give 2 + 3 = 5.
int TDeletedRecord::DetailCount() const
{
    int count = 0;
    for (const TDeletedRecord& d : Details)
        count += 1 + d.DetailCount();
    return count;
}

std::vector<TDeletedRecord> ReadDeletedRecords(const TObj& AObj, int ALimit)
{
    const TFld& pk = PKOf(AObj);
    auto q = NewIBSQL();
    // Each deletion is found by its key field's row, so there is one row per record. The
    // not-exists clause drops records that were added or changed again later. An ALimit of 0 or
    // less still reads one record; the newest deletions come first.
    q->SQL = QStringList{Format("select first %d H.HIST_ID, H.HIST_REC from HIST H", {std::max(ALimit, 1)}),
                         "where H.OBJ_ID = :OBJ_ID and H.FLD_ID = :FLD_ID and H.HIST_ACTION = 'D'",
                         "and not exists (select 1 from HIST L where L.OBJ_ID = H.OBJ_ID and L.HIST_REC = H.HIST_REC",
                         "  and L.HIST_ID > H.HIST_ID and L.HIST_ACTION <> 'D')",
                         "order by H.HIST_ID desc"};
    q->ParamByName("OBJ_ID").SetAsInteger(AObj.Id);
    q->ParamByName("FLD_ID").SetAsInteger(pk.Id);
    std::vector<std::pair<qint64, int>> found;
    {
        TQueryCloser closer(*q);
        for (q->ExecQuery(); !q->Eof(); q->Next())
            found.emplace_back(q->Fields(0).AsVariant().AsInt64(), q->Fields(1).AsLong());
    }
    std::vector<TDeletedRecord> records;
    for (const auto& [row, recId] : found)
        records.push_back(ReadDeletion(AObj, recId, row));
    return records;
}

QStringList FieldsNotKept(const TDeletedRecord& ARecord)
{
    QStringList captions;
    AddNotKept(ARecord, captions);
    return captions;
}

void RestoreRecord(const TDeletedRecord& ARecord)
{
    // The parent and all its details are committed together, or nothing is written.
    InOneTransaction([&] { InsertDeleted(ARecord); });
}

void ForgetUndos() { UndoneRows.clear(); }

QString HistUserName()
{
    // Uses the same expression the trigger writes into HIST_USER, so comparing the result with
    // HIST_USER matches this connection's own rows.
    auto q = NewIBSQL();
    q->SQL = QStringList{"select coalesce(rdb$get_context('USER_SESSION', 'MILENTRA_USER'), current_user) "
                         "from RDB$DATABASE"};
    TQueryCloser closer(*q);
    q->ExecQuery();
    return q->Fields(0).AsString().trimmed();
}

std::optional<TRecordChange> FindLastChange(const TObj& AObj, const QString& AUser)
{
    auto q = NewIBSQL();
    q->SQL = QStringList{Format("select HIST_ID, HIST_REC, HIST_ACTION, FLD_ID, HIST_OLD, HIST_NEW, %s from HIST",
                                {TimeColumn}),
                         "where OBJ_ID = :OBJ_ID and HIST_USER = :HIST_USER order by HIST_ID desc"};
    q->ParamByName("OBJ_ID").SetAsInteger(AObj.Id);
    q->ParamByName("HIST_USER").SetAsString(AUser);
    TQueryCloser closer(*q);
    // Rows come newest first; those of one statement for one record are
    // together and make one change.
    std::optional<TRecordChange> change;
    QString changeTime;
    bool skip = false;
    // A group is unusable if any of its rows lies in an undone range. A change group left with no
    // fields once summing fields are removed is unusable too, and the search moves to the next
    // older group.
    const auto usable = [&] {
        if (!change || skip)
            return false;
        if (change->Action != haChanged)
            return true;
        // A change of summing fields alone followed a detail's change.
        std::erase_if(change->Fields, [&](const THistRow& r) {
            const TFld* fld = AObj.FldList->GetFldById(r.FldId);
            return fld && fld->AgrObjLink;
        });
        return !change->Fields.empty();
    };
    for (q->ExecQuery(); !q->Eof(); q->Next()) {
        const qint64 id = q->Fields(0).AsVariant().AsInt64();
        const int recId = q->Fields(1).AsLong();
        const QString action = q->Fields(2).AsString();
        const QString time = q->Fields(6).AsString();
        const THistAction kind = action == "I" ? haAdded : action == "D" ? haDeleted : haChanged;
        if (!change || change->RecId != recId || change->Action != kind || changeTime != time) {
            if (usable())
                return change;
            // FirstId and LastId both start at the newest id; FirstId then falls to each older row
            // of the group, ending at the lowest.
            change = TRecordChange{AObj.Id, recId, kind, ParseTime(time), id, id, {}};
            changeTime = time;
            skip = false;
        }
        change->FirstId = id;
        skip = skip || Undone(id);
        THistRow row;
        row.Id = id;
        row.Action = kind;
        row.FldId = q->Fields(3).AsLong();
        row.Old = q->Fields(4).AsVariant();
        row.New = q->Fields(5).AsVariant();
        // Inserting at the front turns the newest-first rows back into ascending order.
        change->Fields.insert(change->Fields.begin(), row);  // in the order written
    }
    if (usable())
        return change;
    return std::nullopt;
}

QString ChangedSinceBy(const TObj& AObj, const TRecordChange& AChange, const QString& AUser)
{
    auto q = NewIBSQL();
    // Only rows newer than the change's last row count. "is distinct from" also treats a null
    // HIST_USER as another user.
    q->SQL = QStringList{Format("select HIST_USER, %s, FLD_ID from HIST", {TimeColumn}),
                         "where OBJ_ID = :OBJ_ID and HIST_REC = :HIST_REC and HIST_ID > :HIST_ID",
                         "and HIST_USER is distinct from :HIST_USER",
                         "order by OBJ_ID desc, HIST_REC desc, HIST_ID desc"};
    q->ParamByName("OBJ_ID").SetAsInteger(AObj.Id);
    q->ParamByName("HIST_REC").SetAsInteger(AChange.RecId);
    q->ParamByName("HIST_ID").SetAsVariant(Variant(AChange.LastId));
    q->ParamByName("HIST_USER").SetAsString(AUser);
    TQueryCloser closer(*q);
    for (q->ExecQuery(); !q->Eof(); q->Next()) {
        // Totals that follow another user's change of a detail do not count.
        const TFld* fld = AObj.FldList->GetFldById(q->Fields(2).AsLong());
        if (fld && fld->AgrObjLink)
            continue;
        const QDateTime when = ParseTime(q->Fields(1).AsString());
        // Returns the newest such row as "user, time"; empty means nobody else touched the record
        // since.
        return q->Fields(0).AsString().trimmed() + ", " + when.toString("dd.MM.yyyy HH:mm:ss");
    }
    return {};
}

QString UndoDescription(const TObj& AObj, const TRecordChange& AChange)
{
    const QString when = AChange.Time.toString("dd.MM.yyyy HH:mm:ss");
    switch (AChange.Action) {
    case haChanged: {
        QStringList captions;
        for (const THistRow& r : AChange.Fields) {
            const TFld* fld = AObj.FldList->GetFldById(r.FldId);
            // A field missing from the catalogue is shown by its number.
            captions << "«" + (fld ? fld->Capt : Format("поле %d", {r.FldId})) + "»";
        }
        return Format("Поля %s записи %d получат значения, которые были до изменения %s.",
                      {captions.join(", "), AChange.RecId, when});
    }
    case haAdded: {
        QString text = Format("Запись %d, добавленная %s, будет удалена", {AChange.RecId, when});
        int details = 0;
        // Counts only the direct children on cascading links as they are now; a deleted record's
        // count below covers every level.
        if (AObj.ChildList)
            for (const TObjLink* link : *AObj.ChildList) {
                if (link->DeleteRule != fkCascade)
                    continue;
                auto q = NewIBSQL();
                q->SQL = QStringList{Format("select count(*) from %s where %s = :ID",
                                            {link->ChildFld->Obj->Table, link->ChildFld->Field})};
                q->ParamByName("ID").SetAsInteger(AChange.RecId);
                TQueryCloser closer(*q);
                q->ExecQuery();
                details += q->Fields(0).AsLong();
            }
        if (details)
            text += Format(" вместе с подчинёнными записями: %d", {details});
        return text + ".";
    }
    case haDeleted: {
        // FirstId is the lowest row of the deletion, and any of its rows finds all of them by
        // timestamp.
        const TDeletedRecord rec = ReadDeletion(AObj, AChange.RecId, AChange.FirstId);
        QString text = Format("Запись %d, удалённая %s, будет восстановлена", {AChange.RecId, when});
        if (const int details = rec.DetailCount())
            text += Format(" вместе с подчинёнными записями: %d", {details});
        return text + ".";
    }
    }
    return {};
}

void UndoChange(const TObj& AObj, const TRecordChange& AChange)
{
    const TFld& pk = PKOf(AObj);
    // Read before the transaction, so every row written from here on has a higher id.
    const qint64 before = LastHistId();
    InOneTransaction([&] {
        switch (AChange.Action) {
        case haChanged: {
            if (!RecordExists(AObj, AChange.RecId))
                throw Error(Format("Записи %d объекта «%s» больше нет", {AChange.RecId, AObj.Capt}));
            QStringList sets;
            for (const THistRow& r : AChange.Fields) {
                const TFld* fld = AObj.FldList->GetFldById(r.FldId);
                // Every field is checked before the update runs; one gone or too long to have its
                // value kept stops the whole undo.
                if (!fld || fld->Virt)
                    throw Error(Format("Поля %d объекта «%s» больше нет: изменение нельзя отменить",
                                       {r.FldId, AObj.Capt}));
                if (fld->FldType == ftString && fld->Size > HistValueLength)
                    throw Error(Format("Значение поля «%s» не хранится в истории: изменение нельзя отменить",
                                       {fld->Capt}));
                sets << Format("%s = cast(:V%d as varchar(%d))", {fld->Field, int(sets.size()), HistValueLength});
            }
            auto q = NewIBSQL();
            q->SQL = QStringList{Format("update %s set %s where %s = :ID", {AObj.Table, sets.join(", "), pk.Field})};
            // V0, V1… follow the order of Fields, the same order in which sets was built.
            for (int i = 0; i < int(AChange.Fields.size()); ++i)
                q->ParamByName(Format("V%d", {i})).SetAsVariant(AChange.Fields[std::size_t(i)].Old);
            q->ParamByName("ID").SetAsInteger(AChange.RecId);
            q->ExecQuery();
            q->Close();
            break;
        }
        case haAdded: {
            auto q = NewIBSQL();
            q->SQL = QStringList{Format("delete from %s where %s = :ID", {AObj.Table, pk.Field})};
            q->ParamByName("ID").SetAsInteger(AChange.RecId);
            q->ExecQuery();
            // Zero rows affected means the record is already gone. Throwing rolls back, and
            // children on cascading links go with the delete.
            const bool deleted = q->RowsAffected() > 0;
            q->Close();
            if (!deleted)
                throw Error(Format("Записи %d объекта «%s» больше нет", {AChange.RecId, AObj.Capt}));
            break;
        }
        case haDeleted:
            InsertDeleted(ReadDeletion(AObj, AChange.RecId, AChange.FirstId));
            break;
        }
    });
    // The undone rows and those the undo wrote are passed over next time.
    UndoneRows.emplace_back(AChange.FirstId, AChange.LastId);
    // Runs only after a commit. A failed undo throws out of the transaction, leaving UndoneRows as
    // it was.
    UndoneRows.emplace_back(before + 1, LastHistId());
}
