#pragma once

// The proof that the load lost nothing: every acknowledged save is in the
// database with the values it wrote, unless a later acknowledged save
// changed them; no refused save left anything; every order's total is the
// sum of its lines.

#include "LoadRecord.h"

#include <QStringList>

#include <map>
#include <vector>

// Stored values by table, key and field, as ValueText gives them.
using TRows = std::map<QString, std::map<int, std::map<QString, QString>>>;

// Every row of the tables, through the session's connection.
TRows ReadRows(const QStringList& tables);

struct TProof {
    QStringList Faults;     // empty when the proof holds
    int Acknowledged = 0;   // saves checked
    int Refused = 0;
    int Values = 0;         // field values of acknowledged saves checked
    int Orders = 0;         // orders whose total was checked
    int OrdersAdded = 0;
    int LinesAdded = 0;
};

TProof Prove(const std::vector<TSaveRecord>& records, const TRows& before, const TRows& after);
