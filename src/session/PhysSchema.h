#pragma once

// The physical schema of the connected database as its system tables (RDB$)
// describe it: user tables with their columns, primary and foreign keys,
// sequences (identity columns' among them) and the sequences that triggers
// assign to keys. Read once, on the session transaction; shared by adopting
// a database and checking it.

#include <QHash>
#include <QtGlobal>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Column types as RDB$FIELDS.RDB$FIELD_TYPE gives them.
enum TPhysType : int {
    ptSmallInt = 7,
    ptInteger = 8,
    ptFloat = 10,
    ptDate = 12,
    ptTime = 13,
    ptChar = 14,
    ptBigInt = 16,
    ptBoolean = 23,
    ptDouble = 27,
    ptTimestamp = 35,
    ptVarChar = 37,
    ptBlob = 261,
};

// The character set of binary strings.
constexpr int OctetsCharSet = 1;

struct TPhysColumn {
    QString Name;
    int Type = 0;       // TPhysType
    int SubType = 0;
    int CharLength = 0; // characters of a string
    int Precision = 0;  // digits of a NUMERIC or DECIMAL
    int Scale = 0;      // 0 or negative: minus the decimals
    int CharSet = 0;
    bool NotNull = false;
    bool HasDefault = false;
    QString DefaultSource;  // the column's or its domain's default clause, "default ..."
    bool Computed = false;
    QString IdentitySeq;  // the sequence of an identity column
    QString Description;  // the first 100 characters
};

struct TPhysForeignKey {
    QString Name;
    QStringList Columns;
    QString ParentTable;
    QStringList ParentColumns;
    bool ToPrimaryKey = false;  // references the parent's primary key
    QString DeleteRule;         // "NO ACTION", "RESTRICT", "CASCADE", "SET NULL", "SET DEFAULT"
};

struct TPhysTable {
    QString Name;
    QString Description;
    std::vector<TPhysColumn> Columns;  // in their order in the table
    QStringList PrimaryKey;            // its columns; empty without one
    std::vector<TPhysForeignKey> ForeignKeys;
    // The sequences the table's active before-insert triggers assign to its
    // one-column primary key ("NEW.ID = gen_id(G, 1)", "next value for G").
    QStringList KeyTriggerSeqs;

    const TPhysColumn* Column(const QString& name) const;
    // The foreign keys on exactly this one column.
    std::vector<const TPhysForeignKey*> ForeignKeysOn(const QString& column) const;
};

class TPhysSchema {
public:
    // Reads the schema of the session's database.
    static TPhysSchema Read();

    std::vector<TPhysTable> Tables;  // by name
    QStringList Sequences;           // the user's, and those of identity columns

    const TPhysTable* Table(const QString& name) const;
    bool HasSequence(const QString& name) const { return Sequences.contains(name); }
};

// The value of a sequence and the largest key of a table when the sequence
// lags behind it (its next value would repeat a key); none otherwise, also
// for an empty table.
struct TSequenceLag {
    qint64 Value;
    qint64 MaxKey;
};
std::optional<TSequenceLag> SequenceLag(const QString& sequence, const QString& table, const QString& key);

// The stored body of a trigger (from "AS" on), or none when there is no such
// trigger.
std::optional<QString> TriggerSource(const QString& name);

// The sequence a trigger's source assigns to the column key of NEW, or none.
// Comments are skipped; a quoted name keeps its case, a plain one is read in
// capitals.
std::optional<QString> SequenceAssignedTo(const QString& key, const QString& triggerSource);

// Whether a trigger of this RDB$TRIGGER_TYPE fires before an insert (one of
// the actions of a trigger for several).
bool FiresBeforeInsert(int triggerType);

// Whether a stored trigger body is the one the statement creates.
bool TriggerBodyIs(const QString& stored, const QString& createStatement);

// "VARCHAR(60)", "NUMERIC(15,2)", "TIMESTAMP": the column's type as SQL writes it.
QString PhysTypeText(const TPhysColumn& column);
