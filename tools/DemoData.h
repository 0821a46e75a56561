#pragma once

// The rows of the demo database: reference books, currency rates, customers,
// orders and order lines, made up by a pseudo-random generator with a fixed
// seed, so that every demo holds the same data.

#include <QtGlobal>

// How many rows the load wrote.
struct TDemoCounts {
    int Customers = 0;
    int Orders = 0;
    int OrderLines = 0;
};

// Fills the demo's tables, which must exist and be empty, through prepared
// statements, committing after each table. Customers are a fifth of the
// order lines, orders hold one to seven lines. The orders' author is userId.
// Order totals are not written here: the summing field computes them.
TDemoCounts LoadDemoData(int orderLines, int userId);

// The other demo user, who changed an order a day before the demo was made.
constexpr const char* DemoManagerLogin = "smirnova";

// A little history, once orders and their lines keep it: a day earlier the
// manager DemoManagerLogin took the first order over and changed its note;
// today the demo user raised the quantity of its first line, which changed
// the order's totals. Committed; the process records no login afterwards.
void LeaveDemoHistory();

// SplitMix64: a small generator whose sequence is the same on every platform.
class TDemoRandom {
public:
    explicit TDemoRandom(quint64 seed) : FState(seed) {}
    quint64 Next()
    {
        quint64 z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n - 1.
    int Below(int n) { return int(Next() % quint64(n)); }
    bool Percent(int p) { return Below(100) < p; }

private:
    quint64 FState;
};
