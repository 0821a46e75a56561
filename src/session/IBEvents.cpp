#include "IBEvents.h"

#include "Error.h"
#include "FbApi.h"
#include "IBDatabase.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <atomic>

namespace {

// One request per name. A delivered request is no longer on the server
// until it is queued again, and a name nobody waits for is not counted:
// a post in between is lost. With a name of its own, it is lost only for a
// name just told, whose readers read it after the request is back.
constexpr int NamesPerRequest = 1;
// The version byte that opens an event block.
constexpr unsigned char EventBlockVersion = 1;

// The library's handle on one request: counted references, since the
// library may still hold it while the listener cancels.
class TCallback final : public Firebird::IEventCallbackImpl<TCallback, Firebird::CheckStatusWrapper> {
public:
    using TDeliver = std::function<void(std::vector<unsigned char>)>;
    explicit TCallback(TDeliver ADeliver) : FDeliver(std::move(ADeliver)) {}

    void addRef() override { FRefs.fetch_add(1); }
    int release() override
    {
        if (FRefs.fetch_sub(1) == 1) {
            delete this;
            return 0;
        }
        return 1;
    }
    void eventCallbackFunction(unsigned length, const unsigned char* events) override
    {
        // A cancelled request or a closing connection calls back empty.
        if (length && events)
            FDeliver(std::vector<unsigned char>(events, events + length));
    }

private:
    std::atomic<int> FRefs{1};
    TDeliver FDeliver;
};

// The event block: a version byte, then per name its length, its bytes and
// the count the server compares with.
std::vector<unsigned char> EventBlock(const QStringList& ANames)
{
    std::vector<unsigned char> block{EventBlockVersion};
    for (const QString& name : ANames) {
        const QByteArray bytes = name.toUtf8();
        if (bytes.isEmpty() || bytes.size() > 255)
            throw Error(QString("Недопустимое имя события: «%1»").arg(name));
        block.push_back(static_cast<unsigned char>(bytes.size()));
        block.insert(block.end(), bytes.begin(), bytes.end());
        block.insert(block.end(), 4, 0);
    }
    return block;
}

// The counts of the names in an event block, in their order.
std::vector<quint32> Counts(const std::vector<unsigned char>& ABlock)
{
    std::vector<quint32> counts;
    size_t p = 1;
    while (p < ABlock.size()) {
        const size_t length = ABlock[p];
        p += 1 + length;
        if (p + 4 > ABlock.size())
            break;
        counts.push_back(quint32(ABlock[p]) | quint32(ABlock[p + 1]) << 8 | quint32(ABlock[p + 2]) << 16 |
                         quint32(ABlock[p + 3]) << 24);
        p += 4;
    }
    return counts;
}

}  // namespace

struct TIBEvents::TRequest {
    QStringList Names;
    std::vector<unsigned char> Block;
    TCallback* Callback = nullptr;
    Firebird::IEvents* Handle = nullptr;
    std::vector<Firebird::IEvents*> Delivered;
    // Whether the first delivery came.
    bool Counted = false;

    void Queue(Firebird::IAttachment* AAttachment)
    {
        fb::TStatus st;
        Handle = AAttachment->queEvents(st.Fresh(), Callback, unsigned(Block.size()), Block.data());
        if (st.Failed()) {
            Handle = nullptr;
            st.Raise();
        }
    }
    void Release()
    {
        if (!Handle)
            return;
        Handle->release();
        Handle = nullptr;
    }
    void Cancel()
    {
        if (Handle) {
            fb::TStatus st;
            Handle->cancel(st.Fresh());  // a connection that is gone has nothing to cancel
        }
        Release();
        for (Firebird::IEvents* e : Delivered)
            e->release();
        Delivered.clear();
    }
};

TIBEvents::TIBEvents(TIBDatabase* ADatabase, const QStringList& ANames, std::function<void(const QStringList&)> AOnEvents)
    : FDatabase(ADatabase), FNames(ANames), FOnEvents(std::move(AOnEvents)), FAlive(std::make_shared<TIBEvents*>(this))
{
    if (!FDatabase || !FDatabase->Connected())
        throw Error("TIBEvents: нет подключения к базе данных");
    std::weak_ptr<TIBEvents*> alive = FAlive;
    for (int from = 0; from < FNames.size(); from += NamesPerRequest) {
        auto request = std::make_unique<TRequest>();
        request->Names = FNames.mid(from, NamesPerRequest);
        request->Block = EventBlock(request->Names);
        TRequest* r = request.get();
        // Runs on the library's thread: hands the counts to the main thread.
        request->Callback = new TCallback([alive, r](std::vector<unsigned char> ACounts) {
            QCoreApplication* app = QCoreApplication::instance();
            if (!app)
                return;
            QMetaObject::invokeMethod(
                app,
                [alive, r, counts = std::move(ACounts)] {
                    if (const std::shared_ptr<TIBEvents*> owner = alive.lock(); owner && *owner)
                        (*owner)->Delivered(*r, counts);
                },
                Qt::QueuedConnection);
        });
        FRequests.push_back(std::move(request));
    }
    FDatabase->FEvents.push_back(this);
    try {
        for (auto& request : FRequests)
            request->Queue(FDatabase->Handle());
    } catch (...) {
        Cancel();
        throw;
    }
}

TIBEvents::~TIBEvents()
{
    Cancel();
    *FAlive = nullptr;
    for (auto& request : FRequests)
        request->Callback->release();
}

bool TIBEvents::Listening() const
{
    return std::all_of(FRequests.begin(), FRequests.end(), [](const auto& r) { return r->Counted && r->Handle; });
}

void TIBEvents::Cancel()
{
    for (auto& request : FRequests)
        request->Cancel();
    if (FDatabase) {
        auto& list = FDatabase->FEvents;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        FDatabase = nullptr;
    }
}

void TIBEvents::Delivered(TRequest& ARequest, const std::vector<unsigned char>& ACounts)
{
    if (!FDatabase || !FDatabase->Connected() || ACounts.size() != ARequest.Block.size())
        return;
    QStringList posted;
    // The first delivery comes as soon as the request is queued and tells
    // the counts as they stand: one above the last post, 1 for a name not
    // posted yet. A post that came before it shows as more than 1; a name
    // other listeners have heard before also does, which costs a window one
    // needless reading and loses nothing.
    const std::vector<quint32> before = Counts(ARequest.Block);
    const std::vector<quint32> now = Counts(ACounts);
    for (size_t i = 0; i < now.size() && i < before.size() && i < size_t(ARequest.Names.size()); ++i)
        if (ARequest.Counted ? now[i] != before[i] : now[i] > 1)
            posted << ARequest.Names[int(i)];
    ARequest.Counted = true;
    ARequest.Block = ACounts;
    // The network client cancels the request that takes the place of a
    // delivered one when the delivered one is released: they are released
    // when the listener ends.
    if (ARequest.Handle)
        ARequest.Delivered.push_back(ARequest.Handle);
    ARequest.Handle = nullptr;
    // Queued again a moment later: commits that follow one another (a
    // writer's own, many of them) cost one delivery a moment, not one each.
    // What is posted meanwhile either comes with the next delivery or is
    // read by those told now, who read no sooner than LiveRequeueDelayMs.
    std::weak_ptr<TIBEvents*> alive = FAlive;
    TRequest* request = &ARequest;
    QTimer::singleShot(LiveRequeueDelayMs, QCoreApplication::instance(), [alive, request] {
        if (const std::shared_ptr<TIBEvents*> owner = alive.lock(); owner && *owner)
            (*owner)->Requeue(*request);
    });
    if (!posted.isEmpty() && FOnEvents)
        FOnEvents(posted);
}

void TIBEvents::Requeue(TRequest& ARequest)
{
    if (!FDatabase || !FDatabase->Connected() || ARequest.Handle)
        return;
    try {
        ARequest.Queue(FDatabase->Handle());
    } catch (const Error& e) {
        // Nobody waits for this call to fail: the listener goes quiet and
        // says why on the log; the connection's own statements report it.
        qWarning("События базы данных больше не принимаются: %s", qPrintable(e.Message()));
    }
}
