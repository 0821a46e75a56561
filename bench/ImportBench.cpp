// Import of order lines from a CSV file against a bare loop of the same
// prepared insert through the access layer, and the memory the import takes
// for a small and a ten times larger file.
//
// A demo database is made with milentra-db; a CSV of 100,000 order lines
// (order by its number, customer by key, product by its name, quantity,
// price, sum) is written beside it. The bare loop runs the insert the import
// prepares with values known beforehand; the import reads, converts, matches
// the links and checks every line, then runs the same insert. Both commit
// once at the end; the summing field's triggers run for both; they take
// turns for four rounds, each going first in two. The memory figure is the
// resident size's growth over one import of the small file and of the large
// one.

#include "BenchFigures.h"
#include "Error.h"
#include "Format.h"
#include "Import.h"
#include "Locale.h"
#include "Obj.h"
#include "Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Lines = 100000;
constexpr int SmallLines = 10000;
constexpr int Rounds = 4;

struct TRef {
    int Id;
    QString Text;
};

std::vector<TRef> Refs(const QString& sql)
{
    auto q = NewIBSQL();
    q->SQL = QStringList{sql};
    std::vector<TRef> refs;
    for (q->ExecQuery(); !q->Eof(); q->Next())
        refs.push_back({q->Fields(0).AsLong(), q->Fields(1).AsString()});
    q->Close();
    return refs;
}

struct TLineData {
    std::vector<TRef> Orders, Products;
    std::vector<int> OrderCust;  // per order
};

// Line i of the generated file.
void LineValues(const TLineData& d, int i, int& order, int& product, int& qty)
{
    order = i % int(d.Orders.size());
    product = (i * 7) % int(d.Products.size());
    qty = 1 + i % 5;
}

QString WriteCsv(const QString& path, const TLineData& d, int lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Error("cannot write " + path);
    f.write("Заказ;Клиент;Товар;Количество;Цена;Сумма\r\n");
    for (int i = 0; i < lines; ++i) {
        int o, p, qty;
        LineValues(d, i, o, p, qty);
        f.write(QString("%1;%2;%3;%4;12,50;%5\r\n")
                    .arg(d.Orders[o].Text)
                    .arg(d.OrderCust[o])
                    .arg(d.Products[p].Text)
                    .arg(qty)
                    .arg(QString::number(qty * 12.5, 'f', 2).replace('.', ','))
                    .toUtf8());
    }
    return path;
}

// The insert the import prepares for the file's columns.
QString InsertText(const TObj& lines)
{
    return Format("insert into %s (%s, ORD_ID, CUST_ID, PROD_ID, ORDLINE_QTY, ORDLINE_PRICE, ORDLINE_SUM)\n"
                  "values (gen_id(%s, 1), :P0, :P1, :P2, :P3, :P4, :P5)",
                  {lines.Table, lines.FldList->GetPKFld()->Field, lines.KeySeq()});
}

double BareLoop(const TObj& obj, const TLineData& d, int lines)
{
    QElapsedTimer t;
    t.start();
    auto q = NewIBSQL();
    q->SQL = InsertText(obj).split('\n');
    for (int i = 0; i < lines; ++i) {
        int o, p, qty;
        LineValues(d, i, o, p, qty);
        q->ParamByName("P0").SetAsVariant(Variant(d.Orders[o].Id));
        q->ParamByName("P1").SetAsVariant(Variant(d.OrderCust[o]));
        q->ParamByName("P2").SetAsVariant(Variant(d.Products[p].Id));
        q->ParamByName("P3").SetAsVariant(Variant::FromCurrency(qint64(qty) * 10000));
        q->ParamByName("P4").SetAsVariant(Variant::FromCurrency(125000));
        q->ParamByName("P5").SetAsVariant(Variant::FromCurrency(qint64(qty) * 125000));
        q->ExecQuery();
        q->Close();
    }
    DBCommit();
    return double(t.nsecsElapsed()) / 1e9;
}

double Import(TObj& obj, const QString& file, qint64& rows)
{
    QElapsedTimer t;
    t.start();
    TImportFile f(file);
    TImport import(obj, f);
    import.Columns[1].LinkBy = TLinkBy::Key;
    const TImportResult r = import.Load();
    if (!r.Written)
        throw Error(QString("the import wrote nothing: %1 lines refused, the first: %2")
                        .arg(r.Refused)
                        .arg(r.Refusals.empty() ? QString() : r.Refusals[0].Reason));
    rows = r.Added;
    return double(t.nsecsElapsed()) / 1e9;
}

void Run()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("import-bench.fdb");
    QProcess p;
    p.start(MILENTRA_DB_EXE, {"create", path, "--demo", "--demo-rows", "5000"});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        throw Error("milentra-db create failed: " + QString::fromUtf8(p.readAllStandardError()));

    InitSession();
    Database->DatabaseName = path;
    Database->Params << "user_name=SYSDBA" << "lc_ctype=UTF8";
    Database->Open();
    Transaction->StartTransaction();
    Connected = true;
    LoadMeta();
    TObj* lines = ObjList->GetObjByTable("ORDLINE");

    TLineData d;
    d.Orders = Refs("select ORD_ID, ORD_NUM from ORD order by ORD_ID");
    d.Products = Refs("select PROD_ID, PROD_NAME from PROD order by PROD_ID");
    for (const TRef& o : Refs("select CUST_ID, ORD_ID from ORD order by ORD_ID"))
        d.OrderCust.push_back(o.Id);
    const QString big = WriteCsv(dir.filePath("lines.csv"), d, Lines);
    const QString small = WriteCsv(dir.filePath("lines-small.csv"), d, SmallLines);

    std::printf("Import of %d order lines from CSV (%.1f MB), %zu orders, %zu products\n", Lines,
                double(QFile(big).size()) / 1e6, d.Orders.size(), d.Products.size());
    std::fflush(stdout);
    // A first round of each warms the engine's cache; the second counts.
    BareLoop(*lines, d, SmallLines);
    qint64 rows = 0;
    const qint64 before = ResidentBytes();
    Import(*lines, small, rows);
    const qint64 afterSmall = ResidentBytes();
    // Rounds of each in turn, so that the table growing and the engine's
    // state weigh on both alike; the medians count.
    std::vector<double> bares, imports;
    qint64 beforeBig = 0, afterBig = 0;
    for (int round = 0; round < Rounds; ++round) {
        // Which goes first changes from round to round: the one after a
        // commit pays for the record versions the other left.
        if (round % 2 == 0)
            bares.push_back(BareLoop(*lines, d, Lines));
        beforeBig = ResidentBytes();
        imports.push_back(Import(*lines, big, rows));
        afterBig = ResidentBytes();
        if (round % 2 == 1)
            bares.push_back(BareLoop(*lines, d, Lines));
    }
    const double bare = Median(bares), import = Median(imports);

    std::printf("medians of %d rounds each\n", Rounds);
    std::printf("bare loop of the prepared insert: %.2f s (%.1f µs a line)\n", bare, bare * 1e6 / Lines);
    std::printf("import: %.2f s (%.1f µs a line), %lld lines added\n", import, import * 1e6 / Lines, rows);
    std::printf("import against the bare loop: %.2f (goal: at most 1.30, bar 2.00)\n", import / bare);
    std::printf("memory growth of the import: %.1f MiB for %d lines, %.1f MiB for %d lines "
                "(flat: not proportional to the file)\n",
                double(afterSmall - before) / (1 << 20), SmallLines, double(afterBig - beforeBig) / (1 << 20), Lines);
    DoneSession();
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    FormatSettings = TFormatSettings{',', "dd.MM.yyyy"};
    try {
        Run();
    } catch (...) {
        return BenchFailed("import_bench");
    }
    return 0;
}
