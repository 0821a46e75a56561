#pragma once

// What the benchmarks of order lines share: wall and CPU time, a small demo
// database made with milentra-db, opened as the client logs in, and its
// orders, products and line keys for the lines to be saved.

#include <QElapsedTimer>
#include <QString>
#include <vector>

inline double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// Wall and CPU time of a piece of work, in ms.
struct TTimes {
    double Wall = 0;
    double Cpu = 0;
};

// The process's CPU time (the embedded engine runs inside it).
double CpuMs();

class TStopwatch {
public:
    TStopwatch() : FCpu(CpuMs()) { FWall.start(); }
    TTimes Elapsed() const { return {Ms(FWall), CpuMs() - FCpu}; }

private:
    QElapsedTimer FWall;
    double FCpu;
};

// The demo database with that many order lines, made by milentra-db (its
// path is given to the benchmark's build as MILENTRA_DB_EXE).
void MakeDemo(const QString& path, int lines);
// Opened as the client logs in: the catalogue loaded, the login set for the
// history triggers.
void OpenDatabase(const QString& path);
void CloseDatabase();

struct TOrder {
    int Id;
    int Customer;
};

struct TProduct {
    int Id;
    qint64 Price;  // four decimals
};

std::vector<TOrder> Orders();
std::vector<TProduct> Products();
// The first of count keys drawn from the lines' sequence.
int ReserveLineKeys(int count);
