// The cost of live events to a writer.
//
// A small demo database is made with milentra-db; its tables have their
// event triggers. On fresh copies of it the writer saves 100,000 order lines
// as cards save them: one insert, then the session's commit, then back to
// the event loop. On one kind of copy nobody listens; on another three
// other connections of this process listen for every table, as other clients
// do, and the writer's own session listens as the client does. The orders'
// summing trigger runs on all; neither table keeps history, so that the
// difference is that of the events. A third kind of copy has the same
// listeners queued while the writer never returns to the event loop: the
// server counts the posts for them, but nobody takes a delivery and queues
// again, which parts the cost of the posts from that of the deliveries. The
// rounds rotate which kind goes first; each figure is the median of its
// rounds: the wall time, and beside it the process's CPU time (the engine and
// the listeners run inside it).

#include "BenchFigures.h"
#include "DemoLines.h"
#include "Error.h"
#include "History.h"
#include "IBEvents.h"
#include "LiveEvents.h"
#include "Obj.h"
#include "PhysSchema.h"
#include "Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <firebird/Interface.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int DemoLines = 2000;  // the demo's own order lines, for its orders
constexpr int Lines = 100000;    // order lines saved
constexpr int Rounds = 3;        // of each kind
constexpr int OtherListeners = 3;
constexpr int WaitMs = 20000;    // for listeners to be queued or told

enum TKind { kNobody, kListening, kQueued };
constexpr int Kinds = 3;
const char* const KindNames[Kinds] = {"nobody listens", "with listeners", "queued, not read"};

// The database's pages written without waiting for the disk at each commit,
// as the copies inherit it: a card's commit waits for the disk as long with
// listeners as without, and that wait would hide what the events cost.
void WritesUnforced(const QString& path)
{
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper st(master->getStatus());
    Firebird::IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
    Firebird::IProvider* provider = master->getDispatcher();
    try {
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertInt(&st, isc_dpb_force_write, 0);
        const QByteArray name = path.toUtf8();
        Firebird::IAttachment* att =
            provider->attachDatabase(&st, name.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        att->detach(&st);
    } catch (...) {
        dpb->dispose();
        provider->release();
        st.dispose();
        throw;
    }
    dpb->dispose();
    provider->release();
    st.dispose();
}

TObj* ObjOf(const QString& table)
{
    TObj* obj = ObjList->GetObjByTable(table);
    if (!obj)
        throw Error("no object " + table);
    if (!HasEventTrigger(*obj) || !TriggerSource(EventTriggerName(*obj)))
        throw Error("the demo's table " + table + " has no event trigger");
    return obj;
}

void HistoryOff(TObj* obj)
{
    auto q = NewIBSQL();
    q->SQL = QStringList{"update OBJ set OBJ_HIST = 0 where OBJ_ID = :OBJ_ID"};
    q->ParamByName("OBJ_ID").SetAsInteger(obj->Id);
    q->ExecQuery();
    q->Close();
    ApplyHistTrigger(*obj, false);
    DBCommit();
    obj->Hist = false;
}

// Saves the lines with keys from firstKey on as a card saves each: the
// insert, the commit, back to the event loop unless told not to; the time
// taken.
TTimes SaveLines(int firstKey, const std::vector<TOrder>& orders, const std::vector<TProduct>& products, bool loop)
{
    auto q = NewIBSQL();
    q->SQL = QStringList{"insert into ORDLINE (ORDLINE_ID, ORD_ID, CUST_ID, PROD_ID, ORDLINE_QTY, ORDLINE_PRICE, "
                         "ORDLINE_SUM)",
                         "values (:ORDLINE_ID, :ORD_ID, :CUST_ID, :PROD_ID, :ORDLINE_QTY, :ORDLINE_PRICE, "
                         ":ORDLINE_SUM)"};
    const TStopwatch t;
    for (int k = 0; k < Lines; ++k) {
        const TOrder& order = orders[size_t(k) % orders.size()];
        const TProduct& product = products[size_t(k) % products.size()];
        const int qty = 1 + k % 10;
        q->ParamByName("ORDLINE_ID").SetAsInteger(firstKey + k);
        q->ParamByName("ORD_ID").SetAsInteger(order.Id);
        q->ParamByName("CUST_ID").SetAsInteger(order.Customer);
        q->ParamByName("PROD_ID").SetAsInteger(product.Id);
        q->ParamByName("ORDLINE_QTY").SetAsVariant(Variant::FromCurrency(qint64(qty) * 10000));
        q->ParamByName("ORDLINE_PRICE").SetAsVariant(Variant::FromCurrency(product.Price));
        q->ParamByName("ORDLINE_SUM").SetAsVariant(Variant::FromCurrency(product.Price * qty));
        q->ExecQuery();
        DBCommit();
        if (loop)
            QCoreApplication::processEvents();
    }
    return t.Elapsed();
}

// The change events of every table with the trigger, as the client listens.
QStringList EventNames()
{
    QStringList names;
    for (const auto& obj : *ObjList)
        if (HasEventTrigger(*obj))
            names << ChangeEventName(*obj);
    return names;
}

// Another client: its own connection, listening for every table, counting
// the times it was told of the order lines.
struct TListener {
    std::unique_ptr<TIBDatabase> Db;
    std::unique_ptr<TIBEvents> Events;
    int Told = 0;

    TListener(const QString& path, const QStringList& names) : Db(std::make_unique<TIBDatabase>())
    {
        Db->DatabaseName = path;
        Db->Params = Database->Params;
        Db->Open();
        Events = std::make_unique<TIBEvents>(Db.get(), names, [this](const QStringList& posted) {
            if (posted.contains("CHANGED_ORDLINE"))
                ++Told;
        });
    }
    ~TListener()
    {
        Events.reset();
        Db->Close();
    }
};

// Runs the event loop until done() holds; fails after WaitMs.
template <class TDone>
void WaitFor(TDone done, const char* what)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > WaitMs)
            throw Error(QString("waited %1 ms for %2").arg(WaitMs).arg(what));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

struct TRun {
    TTimes Save;
    std::vector<int> Told;  // by each listener, the writer's own last
};

// The lines saved on a fresh copy of the demo, with listeners or without;
// the copy is closed and removed.
TRun RunLines(const QString& demo, const QString& path, TKind kind)
{
    QFile::remove(path);
    if (!QFile::copy(demo, path))
        throw Error("cannot copy " + demo + " to " + path);
    OpenDatabase(path);
    HistoryOff(ObjOf("ORD"));
    HistoryOff(ObjOf("ORDLINE"));
    const std::vector<TOrder> orders = Orders();
    const std::vector<TProduct> products = Products();
    const int firstKey = ReserveLineKeys(Lines);
    DBCommit();

    std::vector<std::unique_ptr<TListener>> others;
    int ownTold = 0;
    TLiveWatcher own;
    own.Changed = [&ownTold](const QStringList& tables) {
        if (tables.contains("ORDLINE"))
            ++ownTold;
    };
    const bool listen = kind != kNobody;
    if (listen) {
        const QStringList names = EventNames();
        for (int i = 0; i < OtherListeners; ++i)
            others.push_back(std::make_unique<TListener>(path, names));
        StartLiveEvents();
        WaitFor(
            [&others] {
                for (const auto& l : others)
                    if (!l->Events->Listening())
                        return false;
                return LiveEventsListening();
            },
            "the listeners to be queued");
    }

    TRun run;
    run.Save = SaveLines(firstKey, orders, products, kind != kQueued);
    if (listen) {
        // Every listener hears the last commit.
        WaitFor(
            [&] {
                for (const auto& l : others)
                    if (l->Told == 0)
                        return false;
                return ownTold > 0;
            },
            "the listeners to be told");
        for (const auto& l : others)
            run.Told.push_back(l->Told);
        run.Told.push_back(ownTold);
        StopLiveEvents();
        others.clear();
    }
    CloseDatabase();
    QFile::remove(path);
    return run;
}

TTimes MedianOf(const std::vector<TRun>& runs)
{
    std::vector<double> wall, cpu;
    for (const TRun& r : runs) {
        wall.push_back(r.Save.Wall);
        cpu.push_back(r.Save.Cpu);
    }
    return {Median(wall), Median(cpu)};
}

QString ToldText(const std::vector<int>& told)
{
    QStringList parts;
    for (int n : told)
        parts << QString::number(n);
    return parts.join(", ");
}

// Each round has one copy of each kind; the kind that goes first moves on
// from round to round.
void RunRounds(const QString& demo, const QString& dir, std::vector<TRun> (&runs)[Kinds])
{
    for (int r = 0; r < Rounds; ++r) {
        for (int i = 0; i < Kinds; ++i) {
            const TKind kind = TKind((r + i) % Kinds);
            const QString path = QDir(dir).filePath(QString("round%1-%2.fdb").arg(r).arg(i));
            const TRun run = RunLines(demo, path, kind);
            std::printf("round %d, %-16s: %8.1f ms (CPU %8.1f)", r + 1, KindNames[kind], run.Save.Wall,
                        run.Save.Cpu);
            if (kind != kNobody)
                std::printf("; told of the lines (3 others, own): %s", qPrintable(ToldText(run.Told)));
            std::printf("\n");
            std::fflush(stdout);
            runs[kind].push_back(run);
        }
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    try {
        QTemporaryDir dir;
        const QString demo = QDir(dir.path()).filePath("demo.fdb");
        InitSession();
        Database->Params << "user_name=SYSDBA" << "lc_ctype=UTF8";
        std::printf("making the database (a demo of %d order lines)...\n", DemoLines);
        std::fflush(stdout);
        MakeDemo(demo, DemoLines);
        WritesUnforced(demo);

        std::vector<TRun> runs[Kinds];
        RunRounds(demo, dir.path(), runs);
        TTimes medians[Kinds];
        std::printf("medians of %d rounds each, %d order lines saved one by one, each committed:\n", Rounds, Lines);
        for (int k = 0; k < Kinds; ++k) {
            medians[k] = MedianOf(runs[k]);
            std::printf("%-16s: %8.1f ms (CPU %8.1f ms), %.1f us a line\n", KindNames[k], medians[k].Wall,
                        medians[k].Cpu, medians[k].Wall * 1e3 / Lines);
        }
        const TTimes& without = medians[kNobody];
        std::printf("with listeners / nobody listens: %5.2f (goal: at most 1.05); CPU time: %.2f\n",
                    medians[kListening].Wall / without.Wall, medians[kListening].Cpu / without.Cpu);
        std::printf("queued, not read / nobody listens: %5.2f; CPU time: %.2f\n", medians[kQueued].Wall / without.Wall,
                    medians[kQueued].Cpu / without.Cpu);
        DoneSession();
        return 0;
    } catch (...) {
        return BenchFailed("event_bench");
    }
}
