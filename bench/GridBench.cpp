// The grid on a big table, against the same grid on a small one and against
// a bare fetch loop of the Firebird client library.
//
// Three demo databases are made with milentra-db: their customers' tables
// hold 100, 20,000 and 1,000,000 rows (bulk-inserted by the server). On each
// the customers' data window grid (six columns, one left join to the cities)
// is opened and its first screen painted; on the big one Ctrl+End then reads
// every row, and the grid is opened sorted by the name, which an index on
// the name and the key serves. On the middle one the search line narrows the
// grid, and a link editor names customers one after another. The figures are
// ratios measured in this run.

#include "BenchFigures.h"
#include "Error.h"
#include "Obj.h"
#include "Session.h"
#include "Tbl.h"
#include "WinCtrl.h"
#include "WinTbl.h"
#include "Ctrl.h"
#include "IBSQL.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QWidget>
#include <firebird/Interface.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int SmallRows = 100;
constexpr int MiddleRows = 20000;
constexpr int BigRows = 1000000;
constexpr int SearchRounds = 15;
constexpr int LookUps = 2000;
constexpr int OpenRounds = 7;
constexpr int EndRounds = 5;

// A demo database through milentra-db; its customers' table then holds
// customers rows.
void MakeDatabase(const QString& path, int customers)
{
    QProcess p;
    // Customers are a fifth of the demo's order lines.
    p.start(MILENTRA_DB_EXE, {"create", path, "--demo", "--demo-rows", QString::number(SmallRows * 5)});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        throw Error("milentra-db create failed: " + QString::fromUtf8(p.readAllStandardError()));
    if (customers <= SmallRows)
        return;
    Database->DatabaseName = path;
    Database->Open();
    Transaction->StartTransaction();
    // Run by the client library itself: the access layer would take the
    // block's ":variables" for parameters.
    const QByteArray block = QStringList{
        "execute block as",
        "declare i integer = 0;",
        "declare city0 integer;",
        "declare cities integer;",
        "begin",
        "  select min(CITY_ID), count(*) from CITY into :city0, :cities;",
        QString("  while (i < %1) do begin").arg(customers - SmallRows),
        "    insert into CUST (CUST_ID, CUST_NAME, CITY_ID, CUST_PHONE, CUST_VIP, CUST_DATE)",
        "    values (gen_id(CUST_ID, 1), 'ООО «Клиент ' || :i || '»', :city0 + mod(:i, :cities),",
        "            '+7 (900) 000-' || mod(:i, 10000), mod(:i, 2), dateadd(mod(:i, 3000) day to date '2018-01-01'));",
        "    i = i + 1;",
        "  end",
        "end"}.join('\n').toUtf8();
    Firebird::ThrowStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
    Database->Handle()->execute(&st, Transaction->Handle(), 0, block.constData(), 3, nullptr, nullptr, nullptr,
                                nullptr);
    st.dispose();
    Transaction->Commit();
    Database->Close();
}

void OpenDatabase(const QString& path)
{
    Database->DatabaseName = path;
    Database->Open();
    Transaction->StartTransaction();
    LoadMeta();
    UserId = 1;
}

void CloseDatabase()
{
    FreeMeta();
    Transaction->Commit();
    Database->Close();
}

// Opens the customers' grid on a shown window and paints its first screen;
// sorted by the column that shows sortBy, when given.
double OpenFirstScreen(QWidget& window, std::unique_ptr<TWinTbl>& grid, const QString& sortBy = QString())
{
    QElapsedTimer t;
    t.start();
    grid = std::make_unique<TWinTbl>(&window, &window);
    grid->InitByName(ObjList->GetObjByTable("CUST"), nullptr, "CUST");
    grid->SetAlign(alClient);
    grid->CreateSQL();
    if (!sortBy.isEmpty())
        grid->PresetSort(int(grid->ColumnKeys().indexOf(sortBy)), false);
    grid->Open();
    QApplication::processEvents();
    grid->vt->viewport()->repaint();
    return t.nsecsElapsed() / 1e6;
}

double MedianOpen(QWidget& window, const QString& sortBy = QString())
{
    std::vector<double> ms;
    for (int r = 0; r < OpenRounds; ++r) {
        std::unique_ptr<TWinTbl> grid;
        ms.push_back(OpenFirstScreen(window, grid, sortBy));
    }
    return Median(ms);
}

// One statement run in the session's attachment.
void ExecSql(const QString& sql)
{
    auto q = NewIBSQL();
    q->SQL = QStringList{sql};
    q->ExecQuery();
    q->Close();
}

// The search line's answer to a keystroke: the grid's select with the
// search, its first screen fetched and painted.
double SearchOnce(TWinTbl& grid, const QString& text)
{
    QElapsedTimer t;
    t.start();
    grid.Search(text);
    QApplication::processEvents();
    grid.vt->viewport()->repaint();
    return t.nsecsElapsed() / 1e6;
}

// The grid's select read to the end through the client library alone: the
// statement prepared, the cursor opened, every row fetched into a buffer.
double BareFetch(const QString& sql, int& rows)
{
    using namespace Firebird;
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    QElapsedTimer t;
    t.start();
    const QByteArray text = sql.toUtf8();
    IStatement* stmt = Database->Handle()->prepare(&st, Transaction->Handle(), 0, text.constData(), 3,
                                                   IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* meta = stmt->getOutputMetadata(&st);
    std::vector<unsigned char> buffer(meta->getMessageLength(&st));
    IResultSet* rs = stmt->openCursor(&st, Transaction->Handle(), nullptr, nullptr, meta, 0);
    rows = 0;
    while (rs->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK)
        ++rows;
    rs->close(&st);
    stmt->free(&st);
    meta->release();
    st.dispose();
    return t.nsecsElapsed() / 1e6;
}

// Names lookUps customers through a link editor of the orders' customer
// field: one statement for the field, prepared once.
double LinkLookUps(QWidget& window, const std::vector<int>& keys)
{
    TObj* ord = ObjList->GetObjByTable("ORD");
    TCtrl ctrl;
    ctrl.CtrlType = ctEditObj;
    ctrl.Fld = ord->FldList->GetFldByFldName("CUST_ID");
    ctrl.Capt = "Клиент";
    ctrl.CWidth = 200;
    ctrl.CHeight = 22;
    TWinCtrl link(&window, &window, &ctrl);
    QElapsedTimer t;
    t.start();
    for (int key : keys)
        if (link.GetRefText(key).isEmpty())
            throw Error(QString("no customer %1").arg(key));
    return t.nsecsElapsed() / 1e6;
}

// The same look-ups with the key written into the text: a statement
// prepared for every look-up.
double LiteralLookUps(const std::vector<int>& keys)
{
    auto q = NewIBSQL();
    QElapsedTimer t;
    t.start();
    for (int key : keys) {
        q->SQL = QStringList{QString("select CUST_NAME from CUST where CUST_ID = %1").arg(key)};
        q->ExecQuery();
        if (q->Eof())
            throw Error(QString("no customer %1").arg(key));
        q->Close();
    }
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        QTemporaryDir dir;
        const QString small = QDir(dir.path()).filePath("small.fdb");
        const QString middle = QDir(dir.path()).filePath("middle.fdb");
        const QString big = QDir(dir.path()).filePath("big.fdb");
        InitSession();
        Database->Params << "user_name=SYSDBA" << "lc_ctype=UTF8";
        std::printf("making the databases (%d, %d and %d customers)...\n", SmallRows, MiddleRows, BigRows);
        std::fflush(stdout);
        MakeDatabase(small, SmallRows);
        MakeDatabase(middle, MiddleRows);
        MakeDatabase(big, BigRows);

        QWidget window;
        window.resize(900, 600);
        window.show();
        QApplication::processEvents();

        OpenDatabase(small);
        const double openSmall = MedianOpen(window);
        CloseDatabase();

        // A keystroke in the search line against the bare select with the
        // same condition read to its end; the texts alternate so that each
        // one runs.
        OpenDatabase(middle);
        std::vector<double> search, searchBare;
        int found = 0;
        {
            std::unique_ptr<TWinTbl> g;
            OpenFirstScreen(window, g);
            SearchOnce(*g, "нт 1233");
            for (int r = 0; r < SearchRounds; ++r) {
                const QString text = r % 2 ? "нт 1233" : "нт 1234";
                search.push_back(SearchOnce(*g, text));
                found = g->Rows.Count();
                QString sql = g->IBSQLSelect->Text();
                sql.replace(":SEARCH", "'" + text + "'");
                int rows = 0;
                searchBare.push_back(BareFetch(sql, rows));
                if (rows != found)
                    throw Error(QString("the search found %1 rows, the bare select %2").arg(found).arg(rows));
            }
        }
        // Link look-ups of customers spread over the table.
        std::vector<int> keys;
        {
            auto q = NewIBSQL();
            q->SQL = QStringList{"select CUST_ID from CUST order by CUST_ID"};
            int i = 0;
            for (q->ExecQuery(); !q->Eof(); q->Next())
                if (i++ % (MiddleRows / LookUps) == 0)
                    keys.push_back(int(q->Fields(0).AsLong()));
            q->Close();
        }
        LinkLookUps(window, keys);  // warm
        std::vector<double> lookUp, lookUpLiteral;
        for (int r = 0; r < 3; ++r) {
            lookUp.push_back(LinkLookUps(window, keys));
            lookUpLiteral.push_back(LiteralLookUps(keys));
        }
        CloseDatabase();

        OpenDatabase(big);
        const double openBig = MedianOpen(window);
        ExecSql("create index CUST_NAME_KEY on CUST (CUST_NAME, CUST_ID)");
        Transaction->Commit();
        Transaction->StartTransaction();
        const double openSorted = MedianOpen(window, "T0.CUST_NAME");

        std::vector<double> grid, bare;
        qint64 grown = 0;
        std::size_t storeBytes = 0;
        int fetched = 0, bareRows = 0;
        for (int r = 0; r < EndRounds; ++r) {
            std::unique_ptr<TWinTbl> g;
            OpenFirstScreen(window, g);
            const QString sql = g->IBSQLSelect->Text();
            bare.push_back(BareFetch(sql, bareRows));
            const qint64 before = ResidentBytes();
            const int shown = g->Rows.Count();
            QElapsedTimer t;
            t.start();
            QTest::keyClick(g->vt, Qt::Key_End, Qt::ControlModifier);
            QApplication::processEvents();
            grid.push_back(t.nsecsElapsed() / 1e6);
            fetched = g->Rows.Count() - shown;
            if (r == 0) {
                grown = ResidentBytes() - before;
                storeBytes = g->Rows.Bytes() / std::size_t(g->Rows.Count());
            }
        }
        CloseDatabase();

        std::printf("first screen, %7d rows: %8.1f ms (median of %d)\n", SmallRows, openSmall, OpenRounds);
        std::printf("first screen, %7d rows: %8.1f ms (median of %d)\n", BigRows, openBig, OpenRounds);
        std::printf("open big / small:          %8.2f (goal: at most 1.50)\n", openBig / openSmall);
        std::printf("Ctrl+End, %d rows:     %8.1f ms (median of %d)\n", fetched, Median(grid), EndRounds);
        std::printf("bare fetch loop, %d rows: %8.1f ms (median of %d)\n", bareRows, Median(bare), EndRounds);
        std::printf("Ctrl+End / bare:           %8.2f (goal: at most 1.20)\n", Median(grid) / Median(bare));
        std::printf("bytes per fetched row:     %8.1f (goal: at most 100, bar 120)\n",
                    fetched > 0 ? double(grown) / fetched : 0.0);
        std::printf("  of them the row store:   %8zu\n", storeBytes);
        std::printf("first screen sorted by the name, %d rows: %8.1f ms (median of %d)\n", BigRows, openSorted,
                    OpenRounds);
        std::printf("sorted / unsorted:         %8.2f (goal: at most 1.50)\n", openSorted / openBig);
        std::printf("search keystroke, %d rows, %d found: %6.1f ms (median of %d; goal: at most 50)\n",
                    MiddleRows, found, Median(search), SearchRounds);
        std::printf("bare select, same search:  %8.1f ms\n", Median(searchBare));
        std::printf("search / bare:             %8.2f\n", Median(search) / Median(searchBare));
        std::printf("link look-up, %d records:  %8.1f ms, %.1f us each (median of 3)\n", int(keys.size()),
                    Median(lookUp), 1000 * Median(lookUp) / keys.size());
        std::printf("prepared for each look-up: %8.1f ms\n", Median(lookUpLiteral));
        std::printf("look-up / prepared each:   %8.2f (goal: below 1)\n", Median(lookUp) / Median(lookUpLiteral));
        DoneSession();
        return 0;
    } catch (...) {
        return BenchFailed("grid_bench");
    }
}
