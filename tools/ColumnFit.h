#pragma once

// How a column of the database fits the client's field types: the type a
// column is adopted as (the nearest one that keeps every value exactly) or
// why it cannot be, and whether a described field agrees with its column.

#include "Obj.h"
#include "PhysSchema.h"

#include <QString>
#include <optional>

struct TColumnFit {
    std::optional<TFldType> Type;  // none: the column is left out
    int Size = 0;                  // characters of a string field
    QString Reason;                // why it is left out
};

// The nearest field type of a column: ftInteger, ftString, ftNum152,
// ftNum143, ftNum134 or ftDate; links are a matter of foreign keys.
TColumnFit NearestFldType(const TPhysColumn& column);

// A column's default as the field's default text (what a new card fills
// in): Def is empty when there is none or it cannot be expressed; Lost then
// holds the default's SQL text.
struct TDefaultFit {
    QString Def;
    QString Lost;
};
TDefaultFit FieldDefault(const TPhysColumn& column, TFldType type, int size = 0);

// "строка(60)", "число (15,2)", "ссылка": a field type as the user reads it.
QString FldTypeText(TFldType type, int size = 0);

// The link rule of a foreign key's delete rule as RDB$REF_CONSTRAINTS names
// it; fkNone for one a link cannot have (SET DEFAULT).
TFKRule FKRuleOf(const QString& deleteRule);

// How the column differs from the described field in type, size or
// nullability: one text per difference, none when they agree.
QStringList ColumnDifferences(const TFld& fld, const TPhysColumn& column);
