/*
 * Helpers shared by the order-line benchmarks: process CPU time, a demo database made by the
 * milentra-db tool, opening and closing it through the session's Database and Transaction, and
 * reading its orders, products and a block of line keys. The readers need OpenDatabase to have run
 * first.
 */
#include "DemoLines.h"

#include "Error.h"
#include "History.h"
#include "Obj.h"
#include "Session.h"

#include <QProcess>
#include <ctime>

double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Seconds and nanoseconds to ms: 2 s and 500,000,000 ns give 2500.
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void MakeDemo(const QString& path, int lines)
{
    QProcess p;
    p.start(MILENTRA_DB_EXE, {"create", path, "--demo", "--demo-rows", QString::number(lines)});
    // Ten minutes at most; a timeout or a nonzero exit throws with the tool's stderr.
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        throw Error("milentra-db create failed: " + QString::fromUtf8(p.readAllStandardError()));
}

void OpenDatabase(const QString& path)
{
    Database->DatabaseName = path;
    Database->Open();
    Transaction->StartTransaction();
    LoadMeta();
    UserId = 1;
    SetHistUser("demouser");
}

void CloseDatabase()
{
    FreeMeta();
    Transaction->Commit();
    Database->Close();
}

std::vector<TOrder> Orders()
{
    std::vector<TOrder> orders;
    auto q = NewIBSQL();
    q->SQL = QStringList{"select ORD_ID, CUST_ID from ORD order by ORD_ID"};
    for (q->ExecQuery(); !q->Eof(); q->Next())
        orders.push_back({int(q->Fields(0).AsLong()), int(q->Fields(1).AsLong())});
    q->Close();
    return orders;
}

std::vector<TProduct> Products()
{
    std::vector<TProduct> products;
    auto q = NewIBSQL();
    q->SQL = QStringList{"select PROD_ID, PROD_PRICE from PROD order by PROD_ID"};
    for (q->ExecQuery(); !q->Eof(); q->Next())
        products.push_back({int(q->Fields(0).AsLong()), q->Fields(1).AsCurrency()});
    q->Close();
    return products;
}

int ReserveLineKeys(int count)
{
    auto q = NewIBSQL();
    // gen_id moves the sequence on by count and returns its new value, the block's last key.
    q->SQL = QStringList{QString("select gen_id(ORDLINE_ID, %1) from RDB$DATABASE").arg(count)};
    q->ExecQuery();
    const qint64 last = q->Fields(0).AsVariant().AsInt64();
    q->Close();
    // With count 100 and last 1100, the keys are 1001 to 1100.
    return int(last - count + 1);
}
