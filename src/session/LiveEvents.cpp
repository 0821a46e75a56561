/*
 * Keeps one server event listener on the session connection for the tables of every catalogue
 * object that gets the generated trigger, and hands the table names it hears to the registered
 * TLiveWatcher objects. StartLiveEvents builds the listener through Listen and installs a
 * TMetaWatcher that rebuilds it whenever an object is added or deleted; StopLiveEvents drops both.
 * Watchers enter a static list from their constructors and leave it in their destructors, and Tell
 * walks that list in registration order. The trigger helpers build the CREATE OR ALTER text, and
 * RenewEventTriggers applies it only where the stored source differs.
 */
#include "LiveEvents.h"

#include "Error.h"
#include "Format.h"
#include "IBEvents.h"
#include "MetaChange.h"
#include "Obj.h"
#include "PhysSchema.h"
#include "Session.h"
#include "SqlName.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QString EventPrefix = "CHANGED_";

std::vector<TLiveWatcher*>& Watchers()
{
    static std::vector<TLiveWatcher*> watchers;
    return watchers;
}

// The listener of the session and what restarts it when objects come or go.
struct TLiveState {
    std::unique_ptr<TIBEvents> Events;
    std::unique_ptr<TMetaWatcher> Meta;
};

TLiveState& State()
{
    static TLiveState state;
    return state;
}

// Keeps only names with the prefix and strips it, so "CHANGED_ORDERS" becomes "ORDERS"; other
// names are dropped. Every watcher still registered that has a Changed handler gets the whole list
// in one call, and the membership check skips one destroyed by an earlier handler.
void Tell(const QStringList& AEvents)
{
    QStringList tables;
    for (const QString& name : AEvents)
        if (name.startsWith(EventPrefix))
            tables << name.mid(EventPrefix.size());
    // Copied: a watcher told may close its window and stop watching.
    const std::vector<TLiveWatcher*> watchers = Watchers();
    for (TLiveWatcher* w : watchers)
        if (std::find(Watchers().begin(), Watchers().end(), w) != Watchers().end() && w->Changed)
            w->Changed(tables);
}

// The old listener is dropped first, so with no catalogue, no database or a closed connection
// nothing listens afterwards. A new listener with Tell as its callback is made only when at least
// one object has the trigger.
void Listen()
{
    State().Events.reset();
    if (!ObjList || !Database || !Database->Connected())
        return;
    QStringList names;
    for (const auto& obj : *ObjList)
        if (HasEventTrigger(*obj))
            names << ChangeEventName(*obj);
    if (!names.isEmpty())
        State().Events = std::make_unique<TIBEvents>(Database.get(), names, Tell);
}

}  // namespace

QString ChangeEventName(const TObj& AObj) { return EventPrefix + AObj.Table; }

// When the table-derived name is longer than MaxSqlNameLength the object's key is used instead, so
// object 12 gets "OBJ12_EVT".
QString EventTriggerName(const TObj& AObj)
{
    const QString name = AObj.Table + "_EVT";
    return name.size() <= MaxSqlNameLength ? name : QString("OBJ%1_EVT").arg(AObj.Id);
}

QString EventTriggerStatement(const TObj& AObj)
{
    // The lines are joined with newlines so that TriggerBodyIs can compare this exact text with
    // the stored source; the high position puts the trigger after the table's other after-triggers
    // with lower positions.
    return QStringList{
        Format("CREATE OR ALTER trigger %s for %s", {EventTriggerName(AObj), AObj.Table}),
        "active after insert or update or delete position 32000",
        "AS",
        "begin",
        Format("  post_event '%s';", {ChangeEventName(AObj)}),
        "end",
    }
        .join('\n');
}

void ApplyEventTrigger(const TObj& AObj)
{
    auto q = NewIBSQL();
    q->SQL = QStringList{EventTriggerStatement(AObj)};
    q->ExecQuery();
    q->Close();
}

bool HasEventTrigger(const TObj& AObj) { return !AObj.Meta && !AObj.Table.isEmpty(); }

// Needs the catalogue loaded, since it walks ObjList without a check. A trigger whose stored
// source already matches is skipped, and each one applied is committed through its own TDBChange
// before the next.
QStringList RenewEventTriggers()
{
    QStringList made;
    for (const auto& obj : *ObjList) {
        if (!HasEventTrigger(*obj))
            continue;
        const std::optional<QString> stored = TriggerSource(EventTriggerName(*obj));
        if (stored && TriggerBodyIs(*stored, EventTriggerStatement(*obj)))
            continue;
        TDBChange change;
        ApplyEventTrigger(*obj);
        change.Commit();
        made << EventTriggerName(*obj);
    }
    return made;
}

TLiveWatcher::TLiveWatcher() { Watchers().push_back(this); }

TLiveWatcher::~TLiveWatcher()
{
    auto& list = Watchers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Calling it again replaces both the listener and the meta watcher. Only object additions and
// deletions rebuild the listener, because field and link changes do not alter which tables carry
// the trigger.
void StartLiveEvents()
{
    Listen();
    auto meta = std::make_unique<TMetaWatcher>();
    meta->After = [](const TMetaChange& AChange) {
        if (AChange.Kind == mcObjAdded || AChange.Kind == mcObjDeleted)
            Listen();
    };
    State().Meta = std::move(meta);
}

void StopLiveEvents()
{
    State().Meta.reset();
    State().Events.reset();
}

// False when no listener exists, for example after StopLiveEvents or when no table has the
// trigger.
bool LiveEventsListening() { return State().Events && State().Events->Listening(); }
