#pragma once

// Firebird events on a connection: the server tells the names posted by the
// transactions that committed (each name once per transaction, with how many
// transactions posted it since). The library calls back on a thread of its
// own; the listener hands the names on to the main thread, through its
// event loop, tells them, and queues itself again a moment later.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TIBDatabase;

// How long after a delivery a listener waits before it is queued again;
// whoever is told reads what changed no sooner than this after being told.
constexpr int LiveRequeueDelayMs = 150;

class TIBEvents {
public:
    // Listens on the database's connection for those names, until destroyed
    // or the connection closes. AOnEvents gets the names posted since the
    // last call, in the order given, on the thread that made the listener.
    TIBEvents(TIBDatabase* ADatabase, const QStringList& ANames, std::function<void(const QStringList&)> AOnEvents);
    ~TIBEvents();
    TIBEvents(const TIBEvents&) = delete;
    TIBEvents& operator=(const TIBEvents&) = delete;

    const QStringList& Names() const { return FNames; }
    // Whether the server has taken every name and counts its posts: the
    // first delivery of each came, and the listener is queued again.
    bool Listening() const;
    // Stops listening; the connection may close or be gone already.
    void Cancel();

private:
    friend class TIBDatabase;

    struct TRequest;
    void Delivered(TRequest& ARequest, const std::vector<unsigned char>& ACounts);
    void Requeue(TRequest& ARequest);

    TIBDatabase* FDatabase;
    QStringList FNames;
    std::function<void(const QStringList&)> FOnEvents;
    std::vector<std::unique_ptr<TRequest>> FRequests;
    // Seen by the library's thread through weak references: a delivery that
    // arrives after the listener is gone finds nothing and is dropped.
    std::shared_ptr<TIBEvents*> FAlive;
};
