// The cost of the history of records.
//
// A small demo database is made with milentra-db. On fresh copies of it the
// same statements run: 100,000 order lines inserted one by one, as cards
// save them, then each changed in its quantity and sum; the orders' summing
// trigger runs with them. On half of the copies the order lines keep no
// history, on the others they keep it, switched on as the configurator does
// it; the orders keep none on either, so that the figures are those of the
// lines' own trigger. The rounds alternate which goes first, and each figure
// is the median of its rounds: the wall time, and beside it the process's
// CPU time (the engine runs inside it), which leaves out the waits for the
// disk.
//
// Then the history table is filled to 1,000,000 rows and one record's
// history is read, bare and through the "История" window. The figures are
// times and ratios measured in this run.

#include "BenchFigures.h"
#include "DemoLines.h"
#include "Error.h"
#include "History.h"
#include "Obj.h"
#include "Session.h"
#include "WinHistory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <firebird/Interface.h>

#include <ctime>
#include <cstdio>
#include <vector>

namespace {

constexpr int DemoLines = 2000;    // the demo's own order lines, for its orders
constexpr int Lines = 100000;      // order lines inserted and changed
constexpr int HistRows = 1000000;  // the history a record's history is read from
constexpr int Rounds = 3;          // of each, history off and on
constexpr int ReadRounds = 25;

// Drops the offscreen platform's note on every window shown.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains("propagateSizeHints"))
        qt_message_output(type, context, message);
}

TObj* ObjOf(const QString& table)
{
    TObj* obj = ObjList->GetObjByTable(table);
    if (!obj)
        throw Error("no object " + table);
    return obj;
}

// As the configurator's object card does it: the flag stored, the trigger
// made or dropped, committed.
void SwitchHistory(TObj* obj, bool on)
{
    auto q = NewIBSQL();
    q->SQL = QStringList{"update OBJ set OBJ_HIST = :OBJ_HIST where OBJ_ID = :OBJ_ID"};
    q->ParamByName("OBJ_HIST").SetAsInteger(on ? 1 : 0);
    q->ParamByName("OBJ_ID").SetAsInteger(obj->Id);
    q->ExecQuery();
    q->Close();
    ApplyHistTrigger(*obj, on);
    DBCommit();
    obj->Hist = on;
}

// The k-th line: its order in turn, a product in turn, a quantity of 1 to 10.
struct TLine {
    const TOrder& Order;
    const TProduct& Product;
    int Qty;
};

TLine LineOf(int k, const std::vector<TOrder>& orders, const std::vector<TProduct>& products)
{
    return {orders[size_t(k) % orders.size()], products[size_t(k) % products.size()], 1 + k % 10};
}

// Inserts the lines with keys from firstKey on, one statement each, and
// commits; the time taken.
TTimes InsertLines(int firstKey, const std::vector<TOrder>& orders, const std::vector<TProduct>& products)
{
    auto q = NewIBSQL();
    q->SQL = QStringList{"insert into ORDLINE (ORDLINE_ID, ORD_ID, CUST_ID, PROD_ID, ORDLINE_QTY, ORDLINE_PRICE, "
                         "ORDLINE_SUM)",
                         "values (:ORDLINE_ID, :ORD_ID, :CUST_ID, :PROD_ID, :ORDLINE_QTY, :ORDLINE_PRICE, "
                         ":ORDLINE_SUM)"};
    const TStopwatch t;
    for (int k = 0; k < Lines; ++k) {
        const TLine line = LineOf(k, orders, products);
        q->ParamByName("ORDLINE_ID").SetAsInteger(firstKey + k);
        q->ParamByName("ORD_ID").SetAsInteger(line.Order.Id);
        q->ParamByName("CUST_ID").SetAsInteger(line.Order.Customer);
        q->ParamByName("PROD_ID").SetAsInteger(line.Product.Id);
        q->ParamByName("ORDLINE_QTY").SetAsVariant(Variant::FromCurrency(qint64(line.Qty) * 10000));
        q->ParamByName("ORDLINE_PRICE").SetAsVariant(Variant::FromCurrency(line.Product.Price));
        q->ParamByName("ORDLINE_SUM").SetAsVariant(Variant::FromCurrency(line.Product.Price * line.Qty));
        q->ExecQuery();
    }
    DBCommit();
    return t.Elapsed();
}

// Changes the quantity and the sum of each line, one statement each, and
// commits; the time taken.
TTimes ChangeLines(int firstKey, const std::vector<TOrder>& orders, const std::vector<TProduct>& products)
{
    auto q = NewIBSQL();
    q->SQL = QStringList{"update ORDLINE set ORDLINE_QTY = :ORDLINE_QTY, ORDLINE_SUM = :ORDLINE_SUM",
                         "where ORDLINE_ID = :ORDLINE_ID"};
    const TStopwatch t;
    for (int k = 0; k < Lines; ++k) {
        const TLine line = LineOf(k, orders, products);
        const int qty = line.Qty + 1;
        q->ParamByName("ORDLINE_QTY").SetAsVariant(Variant::FromCurrency(qint64(qty) * 10000));
        q->ParamByName("ORDLINE_SUM").SetAsVariant(Variant::FromCurrency(line.Product.Price * qty));
        q->ParamByName("ORDLINE_ID").SetAsInteger(firstKey + k);
        q->ExecQuery();
    }
    DBCommit();
    return t.Elapsed();
}

struct TRun {
    TTimes Insert;
    TTimes Change;
    int FirstKey = 0;
};

// The statements on a fresh copy of the demo, the lines' history on or
// off; the copy is left open.
TRun RunLines(const QString& demo, const QString& path, bool history)
{
    QFile::remove(path);
    if (!QFile::copy(demo, path))
        throw Error("cannot copy " + demo + " to " + path);
    OpenDatabase(path);
    SwitchHistory(ObjOf("ORD"), false);
    SwitchHistory(ObjOf("ORDLINE"), history);
    const std::vector<TOrder> orders = Orders();
    const std::vector<TProduct> products = Products();
    TRun run;
    run.FirstKey = ReserveLineKeys(Lines);
    DBCommit();
    run.Insert = InsertLines(run.FirstKey, orders, products);
    run.Change = ChangeLines(run.FirstKey, orders, products);
    return run;
}

// The median of each figure over the rounds.
struct TMedians {
    TTimes Insert;
    TTimes Change;
};

TMedians MediansOf(const std::vector<TRun>& runs)
{
    auto median = [&runs](auto figure) {
        std::vector<double> v;
        for (const TRun& r : runs)
            v.push_back(figure(r));
        return Median(v);
    };
    return {{median([](const TRun& r) { return r.Insert.Wall; }), median([](const TRun& r) { return r.Insert.Cpu; })},
            {median([](const TRun& r) { return r.Change.Wall; }), median([](const TRun& r) { return r.Change.Cpu; })}};
}

void PrintFigure(const char* what, const TTimes& off, const TTimes& on)
{
    std::printf("%d order lines %s, history off: %8.1f ms (CPU %8.1f ms)\n", Lines, what, off.Wall, off.Cpu);
    std::printf("%d order lines %s, history on:  %8.1f ms (CPU %8.1f ms)\n", Lines, what, on.Wall, on.Cpu);
    std::printf("%s on / off: %8.2f (goal: at most 1.30, bar 1.50); CPU time on / off: %.2f\n", what,
                on.Wall / off.Wall, on.Cpu / off.Cpu);
}

qint64 Count(const QString& sql)
{
    auto q = NewIBSQL();
    q->SQL = QStringList{sql};
    q->ExecQuery();
    const qint64 n = q->Fields(0).AsVariant().AsInt64();
    q->Close();
    return n;
}

// Fills HIST up to HistRows with changes of lines deleted long ago, ten rows
// a record, by the server itself (the access layer would take the block's
// ":variables" for parameters).
void FillHistory(const TObj& line)
{
    const qint64 missing = HistRows - Count("select count(*) from HIST");
    if (missing <= 0)
        return;
    const TFld* qty = line.FldList->GetFldByFldName("ORDLINE_QTY");
    const QByteArray block = QStringList{
        "execute block as",
        "declare i integer = 0;",
        "declare rec integer;",
        "begin",
        "  select max(ORDLINE_ID) + 1000000 from ORDLINE into :rec;",
        QString("  while (i < %1) do begin").arg(missing),
        "    insert into HIST (HIST_ID, OBJ_ID, HIST_REC, HIST_TIME, HIST_USER, HIST_ACTION, FLD_ID, HIST_OLD, "
        "HIST_NEW)",
        QString("    values (gen_id(HIST_ID, 1), %1, :rec + :i / 10, dateadd(-:i second to current_timestamp), "
                "'demouser', 'U', %2, :i, :i + 1);")
            .arg(line.Id)
            .arg(qty->Id),
        "    i = i + 1;",
        "  end",
        "end"}.join('\n').toUtf8();
    Firebird::ThrowStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
    Database->Handle()->execute(&st, Transaction->Handle(), 0, block.constData(), 3, nullptr, nullptr, nullptr,
                                nullptr);
    st.dispose();
    DBCommit();
}

// The keys of ReadRounds of the bench's lines, spread over them.
std::vector<int> SpreadKeys(int firstKey)
{
    std::vector<int> keys;
    for (int r = 0; r < ReadRounds; ++r)
        keys.push_back(firstKey + r * (Lines / ReadRounds) + 7);
    return keys;
}

// Off first, then on first, and so on; the last round ends with history on,
// whose copy stays open.
void RunRounds(const QString& demo, const QString& dir, std::vector<TRun>& off, std::vector<TRun>& on)
{
    static_assert(Rounds % 2 == 1, "the last round ends with history on");
    for (int r = 0; r < Rounds; ++r) {
        for (int i = 0; i < 2; ++i) {
            const bool history = (i == 1) == (r % 2 == 0);
            const QString path = QDir(dir).filePath(QString("round%1-%2.fdb").arg(r).arg(i));
            const TRun run = RunLines(demo, path, history);
            std::printf("round %d, history %-3s: insert %8.1f ms (CPU %8.1f), change %8.1f ms (CPU %8.1f)\n",
                        r + 1, history ? "on" : "off", run.Insert.Wall, run.Insert.Cpu, run.Change.Wall,
                        run.Change.Cpu);
            std::fflush(stdout);
            (history ? on : off).push_back(run);
            if (r < Rounds - 1 || i == 0) {
                CloseDatabase();
                QFile::remove(path);
            }
        }
    }
}

struct TReading {
    double Read = 0;    // median, ms
    double Window = 0;  // median, ms
    size_t Rows = 0;    // of the last record read
};

// Reads the history of lines spread over those of the last round, bare and
// through the "История" window, which must show every row.
TReading ReadHistories(const TObj& line, int firstKey)
{
    const std::vector<int> keys = SpreadKeys(firstKey);
    std::vector<double> read, window;
    std::vector<size_t> rows;
    ReadRecordHistory(line, keys[0]);  // warm
    for (int key : keys) {
        QElapsedTimer t;
        t.start();
        rows.push_back(ReadRecordHistory(line, key).size());
        read.push_back(Ms(t));
    }
    for (size_t k = 0; k < keys.size(); ++k) {
        QElapsedTimer t;
        t.start();
        TWinHistory history(nullptr, line, keys[k]);
        history.show();
        QApplication::processEvents();
        window.push_back(Ms(t));
        if (size_t(history.vt->topLevelItemCount()) != rows[k])
            throw Error(QString("the window shows %1 rows, the history holds %2")
                            .arg(history.vt->topLevelItemCount())
                            .arg(rows[k]));
    }
    return {Median(read), Median(window), rows.back()};
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    QApplication app(argc, argv);
    try {
        QTemporaryDir dir;
        const QString demo = QDir(dir.path()).filePath("demo.fdb");
        InitSession();
        Database->Params << "user_name=SYSDBA" << "lc_ctype=UTF8";
        std::printf("making the database (a demo of %d order lines)...\n", DemoLines);
        std::fflush(stdout);
        MakeDemo(demo, DemoLines);

        std::vector<TRun> off, on;
        RunRounds(demo, dir.path(), off, on);
        const TObj& line = *ObjOf("ORDLINE");
        const qint64 written = Count("select count(*) from HIST");
        FillHistory(line);
        const qint64 histRows = Count("select count(*) from HIST");
        const TReading reading = ReadHistories(line, on.back().FirstKey);
        CloseDatabase();

        const TMedians without = MediansOf(off), with = MediansOf(on);
        std::printf("medians of %d rounds each:\n", Rounds);
        PrintFigure("inserted", without.Insert, with.Insert);
        PrintFigure("changed", without.Change, with.Change);
        std::printf("history rows after a round with history on: %lld\n", written);
        std::printf("a record's history (%zu rows) among %lld: %6.2f ms (median of %d records; goal: under 20 ms)\n",
                    reading.Rows, histRows, reading.Read, ReadRounds);
        std::printf("its \"История\" window opened:            %6.2f ms (median of %d records; goal: under 20 ms)\n",
                    reading.Window, ReadRounds);
        DoneSession();
        return 0;
    } catch (...) {
        return BenchFailed("history_bench");
    }
}
