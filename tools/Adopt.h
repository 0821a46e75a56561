#pragma once

// Bringing an existing Firebird 3 database in: the catalogue is created in
// it when missing, and every user table that fits and is not described yet
// becomes an object with its fields, links, key sequence, default grid and
// card. Only catalogue rows and sequences are added; the user's tables,
// columns and rows are never changed.

#include "Obj.h"
#include "PhysSchema.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TPhysSchema;

struct TAdoptField {
    QString Column;
    TFldType Type = ftInteger;
    int Size = 0;
    bool NotNull = false;
    QString Capt;
    bool Main = false;
    QString Parent;              // a link: the parent table
    TFKRule Rule = fkNone;       // a link: its delete rule
    QString Def;                 // the column's default as the field's default text
    QString DefLost;             // the column's default the field cannot carry
};

struct TAdoptTable {
    QString Table;
    QString Capt;
    TAdoptField Key;
    QString Seq;          // the key sequence
    bool NewSeq = false;  // created, starting past the largest key
    std::optional<TSequenceLag> Lag;  // an existing sequence behind the largest key
    std::vector<TAdoptField> Fields;
    QStringList RequiredLeftOut;  // required columns without a default that are left out
};

// A table or column left out, and why.
struct TLeftOut {
    QString Table;
    QString Column;  // empty for a whole table
    QString Reason;
};

struct TAdoptPlan {
    bool CreateCatalogue = false;
    std::vector<TAdoptTable> Tables;
    std::vector<TLeftOut> LeftOut;

    // The plan as the user reads it: what is described, what is left out.
    QStringList Lines(bool done) const;
};

// What adopting would do with the tables of schema, given the catalogue
// (none when there is none yet).
TAdoptPlan PlanAdoption(const TPhysSchema& schema, const TObjList* catalogue);

// Finds the existing key sequences of the plan that lag behind their
// table's largest key; they are reported, never changed.
void FindSequenceLags(TAdoptPlan& plan);

// Adopts the database; with dryRun only plans. Gives the lines to print.
QStringList AdoptDatabase(const QString& name, const QString& user, const QString& password, bool dryRun);
