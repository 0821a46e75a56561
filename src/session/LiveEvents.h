#pragma once

// Live data: the table of every user object has a generated trigger that
// posts an event named after the table when its rows are added, changed or
// deleted; the server tells it once per committed transaction to every
// connection listening. The client listens on its connection for the tables
// of the catalogue and tells the windows that show them, which read them
// again. A connection also hears its own commits.

#include <QString>
#include <QStringList>
#include <functional>

class TObj;

// "CHANGED_<TABLE>".
QString ChangeEventName(const TObj& AObj);
// "<TABLE>_EVT"; for a table whose name leaves no room, by the object's key.
QString EventTriggerName(const TObj& AObj);
QString EventTriggerStatement(const TObj& AObj);
// Creates the trigger, or makes it anew; not committed.
void ApplyEventTrigger(const TObj& AObj);
// Whether the object's table gets the trigger: every object the users keep
// data in, not the catalogue's own tables.
bool HasEventTrigger(const TObj& AObj);
// Makes the trigger of every such object of the loaded catalogue where it is
// missing or differs, each committed; gives the names of those made.
QStringList RenewEventTriggers();

// A holder of shown rows that follows other users' changes: told the tables
// that changed, on the main thread, after their transactions committed.
class TLiveWatcher {
public:
    TLiveWatcher();
    ~TLiveWatcher();
    TLiveWatcher(const TLiveWatcher&) = delete;
    TLiveWatcher& operator=(const TLiveWatcher&) = delete;

    std::function<void(const QStringList& ATables)> Changed;
};

// Listens on the session's connection for the changes of every table that
// has the trigger, and again after an object comes or goes in the
// configurator. Needs the loaded catalogue and a running event loop for the
// deliveries.
void StartLiveEvents();
// Stops listening (before the connection closes, or at logout).
void StopLiveEvents();
// Whether the server counts every table's changes for the session now (the
// listener was queued and heard back).
bool LiveEventsListening();
