#pragma once

// What a simulated user of the load bench did, one line per save in its log:
// a save the database acknowledged with every value it wrote, or a refusal
// with its message. The parent reads the logs back for the figures and the
// proof.

#include "Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class TFld;

// Why a save was refused, or for an acknowledged one, what it met on the way.
enum class TConflict {
    None,
    LostUpdateRefused,  // another user changed a field it writes; the user went back
    LostUpdateOverride, // the same, and the user saved over it
    Locked,             // the record is held by another user's change
    Required,           // a required field was left empty
    Deleted,            // the record is gone
    Other,
};

QString ConflictName(TConflict c);
// How a refusal is named by its message (TConflict::Other when it is none
// of the known ones).
TConflict ConflictOf(const QString& message);

struct TSaveRecord {
    bool Acknowledged = false;
    int User = 0;
    QString Action;  // add-order, add-line, change-line, change-note, order-total
    qint64 Start = 0;  // ns, wall clock, before the save began
    qint64 End = 0;    // ns, after it returned (committed, for an acknowledged one)
    QString Table;
    int Key = 0;       // 0 for a new record that was refused
    bool Inserted = false;
    TConflict Conflict = TConflict::None;
    QString Message;
    QList<std::pair<QString, QString>> Values;  // field, ValueText

    QString ToLine() const;
    static TSaveRecord FromLine(const QString& line);
};

// A field's value as its column keeps it, as text: numbers by their value
// scaled by 10000, dates ISO; "-" for NULL (an empty text is NULL too).
QString ValueText(const TFld* fld, const Variant& v);

// The wall clock in ns, comparable between the processes of one machine.
qint64 NowNs();
