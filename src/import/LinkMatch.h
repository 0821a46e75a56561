#pragma once

// A link field's cell matched to the record it names: by the text of the
// referenced object's main field, or by the record's key. Each distinct text
// is looked up once (a bounded cache keeps memory flat); the texts no record
// has are kept for the report.

#include "Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

class TFld;
class TIBSQL;

enum class TLinkBy { MainText, Key };

class TLinkMatcher {
public:
    // A link field (its referenced object set); an object without a main
    // field is matched by key.
    TLinkMatcher(const TFld& linkFld, TLinkBy by);
    ~TLinkMatcher();

    TLinkBy By() const { return FBy; }
    // The key of the record the cell names, null for an empty cell; problem
    // is set, and the value unassigned, when no record or several match.
    Variant Match(const Variant& cell, QString& problem);
    // The distinct texts that matched no record (the first hundred).
    const QStringList& Unmatched() const { return FUnmatched; }

private:
    // The keys of the records the value names (up to two); 0 none, -1 several.
    int Lookup(const Variant& value);

    const TFld& FFld;
    const TFld* FMatchFld;  // the main field, or the key
    TLinkBy FBy;
    std::unique_ptr<TIBSQL> FQuery;
    QHash<QString, int> FCache;  // text -> key, 0 none, -1 several
    QStringList FUnmatched;
};
