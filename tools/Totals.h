#pragma once

// Summing fields: the names of their triggers, and their stored totals
// against the sums of their children (the parents whose total is not that
// sum, and setting them right). An empty amount and an empty total count as
// 0, as in the triggers.

#include <QString>
#include <QStringList>

class TFld;

// A summing field's triggers are named after it with these endings, in the
// order of TFld::AgrTriggerStatements.
constexpr const char* AgrTriggerSuffixes[] = {"_AI", "_AD", "_AU"};

// The parents of a summing field whose stored total differs from the sum of
// their children: how many, and the keys of the first few, in key order.
struct TTotalDrift {
    int Count = 0;
    QStringList Keys;
};
TTotalDrift TotalDrift(const TFld& total);

// Sets the totals that differ to their sums on the session transaction,
// without a commit, so that they share the caller's transaction; gives how
// many parents changed.
int MendTotals(const TFld& total);
