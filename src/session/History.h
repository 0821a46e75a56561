#pragma once

// The history of records: an object that keeps history (OBJ_HIST) has one
// generated trigger on its table that writes a row into HIST per changed
// field (every field when a record is added or deleted), with the user, the
// time and the action. An object without history has no trigger and nothing
// here touches it.

#include "Variant.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TFld;
class TObj;

// The longest value the history keeps; a longer text field is recorded as
// changed without its values.
constexpr int HistValueLength = 1000;

// The history trigger of the object's table: the table's name with "_HIST".
QString HistTriggerName(const TObj& AObj);
// The statement that creates the trigger, or replaces it, over the object's
// fields, with AAdded as one more field and without ADropped (a field being
// added or dropped is not in the field list yet, or still).
QString HistTriggerStatement(const TObj& AObj, const TFld* AAdded = nullptr, const TFld* ADropped = nullptr);
QString HistDropStatement(const TObj& AObj);
// Creates or drops the trigger; not committed. The caller stores OBJ_HIST.
void ApplyHistTrigger(const TObj& AObj, bool AOn);

// The login the triggers record for this connection's changes (a context
// variable of the attachment), set at login once the catalogue is loaded:
// on the connection when an object keeps history, else when the first one
// is switched on. Other programs' changes record the database user.
void SetHistUser(const QString& ALogin);

// Whether HIST can be read and written as the triggers do; otherwise a
// message naming what is wrong.
QString HistTableProblem();
// At login: when an object keeps history but HIST is missing or damaged,
// history is switched off for the session (in memory only) and the message
// names the table and the objects; empty when all is well.
QString SwitchOffBrokenHistory();

enum THistAction { haAdded, haChanged, haDeleted };

// One row of a record's history.
struct THistRow {
    qint64 Id = 0;
    QDateTime Time;
    QString User;
    THistAction Action = haChanged;
    int FldId = 0;  // 0: none
    Variant Old;    // text or null
    Variant New;
};

// "добавлена", "изменена", "удалена".
QString HistActionText(THistAction AAction);

// The history of one record, newest first; reads only that record's rows.
std::vector<THistRow> ReadRecordHistory(const TObj& AObj, int ARecId);

// What a link to the record shows: the value of the object's main field, or
// none when the record (or a main field) is not there.
std::optional<Variant> ReadMainValue(const TObj& AObj, int ARecId);

// History older than a date: the rows written before it, without the last
// rows of a record that is deleted now (the recycle bin's state of it) unless
// AWithDeleted. Counting reads only; pruning deletes them, not committed.
int CountHistoryBefore(const QDate& ABefore, bool AWithDeleted);
int PruneHistoryBefore(const QDate& ABefore, bool AWithDeleted);
