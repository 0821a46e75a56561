#pragma once

// What the history lets a user take back: deleted records put back from the
// recycle bin, and the user's own last change of a record undone. Both write
// in one transaction: a failure rolls everything back and says why. Totals
// kept by the database follow by its triggers: a summing field is never
// written here, a record put back starts it at zero and its details add to it.

#include "History.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class TObj;

// A record as its deletion left it in the history, with the records that
// went with it through cascading links of objects that keep history.
struct TDeletedRecord {
    int ObjId = 0;
    int RecId = 0;
    qint64 HistId = 0;  // the first row of the deletion
    QDateTime Time;
    QString User;
    std::vector<std::pair<int, Variant>> Values;  // field id, the value as text (null: none or not kept)
    std::vector<TDeletedRecord> Details;

    int DetailCount() const;  // at every level
};

// The object's records deleted and not put back since, newest first, at
// most ALimit of them.
std::vector<TDeletedRecord> ReadDeletedRecords(const TObj& AObj, int ALimit = 500);

// The fields of the record and its details whose values the history does not
// keep (long texts): they come back empty. Captions, each once.
QStringList FieldsNotKept(const TDeletedRecord& ARecord);

// Puts the record back with its key and its details and commits. A key taken
// again or a record it links to that is gone is refused with a message naming
// it, and nothing is written.
void RestoreRecord(const TDeletedRecord& ARecord);

// One saved change of a record: the rows one statement wrote for it.
struct TRecordChange {
    int ObjId = 0;
    int RecId = 0;
    THistAction Action = haChanged;
    QDateTime Time;
    qint64 FirstId = 0, LastId = 0;
    std::vector<THistRow> Fields;  // a change: the changed fields, summing fields left out
};

// Begins anew the session's memory of its undos (at login).
void ForgetUndos();

// The name the history records for this connection's changes.
QString HistUserName();

// The user's last change of a record of the object that can be undone: not
// an undo of this session, nor one undone in it, nor a change of totals
// alone. None when there is none.
std::optional<TRecordChange> FindLastChange(const TObj& AObj, const QString& AUser);

// Who else changed the record since the change, and when ("Иванов,
// 13.12.2026 10:15"); empty when nobody did.
QString ChangedSinceBy(const TObj& AObj, const TRecordChange& AChange, const QString& AUser);

// What undoing the change does, in a sentence for the user's question.
QString UndoDescription(const TObj& AObj, const TRecordChange& AChange);

// Reverts the change and commits: a change gets its old values back, an
// added record is deleted, a deleted one is put back with its details.
void UndoChange(const TObj& AObj, const TRecordChange& AChange);
