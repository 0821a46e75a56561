/*
 * Reads the database's system tables into a TPhysSchema, one pass per kind of object: user tables
 * first, then their columns, primary keys, foreign keys, sequences, and finally the sequences that
 * before-insert triggers assign to a table's single-column key. Every pass after the first finds
 * its table by name through a name-to-index map, and skips rows for relations it did not read. The
 * key and sequence passes must run before the trigger pass, which needs both. The free functions
 * around it check how far a sequence lags behind a key, fetch a trigger's source, find which
 * sequence a trigger assigns, decode trigger types, compare trigger bodies and spell a column's
 * type.
 */
#include "PhysSchema.h"

#include "IBSQL.h"
#include "Session.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Runs a select on the session transaction and calls row for each row.
void ForEachRow(const QString& sql, const std::function<void(TIBSQL&)>& row)
{
    // The loop calls row once for each row until Eof; a select with no rows never calls it.
    auto q = NewIBSQL();
    q->SQL = QStringList{sql};
    TQueryCloser closer(*q, true);
    for (q->ExecQuery(); !q->Eof(); q->Next())
        row(*q);
}

// User tables, not views and not temporary ones.
const char* const UserTables = "coalesce(R.RDB$SYSTEM_FLAG, 0) = 0 and R.RDB$VIEW_BLR is null "
                               "and coalesce(R.RDB$RELATION_TYPE, 0) = 0";

}  // namespace

const TPhysColumn* TPhysTable::Column(const QString& name) const
{
    // A linear search by exact, case-sensitive name; returns nullptr when no column matches.
    for (const TPhysColumn& c : Columns)
        if (c.Name == name)
            return &c;
    return nullptr;
}

std::vector<const TPhysForeignKey*> TPhysTable::ForeignKeysOn(const QString& column) const
{
    std::vector<const TPhysForeignKey*> keys;
    // Only a key whose column list is exactly this one column matches. A compound key that merely
    // includes the column is not returned.
    for (const TPhysForeignKey& fk : ForeignKeys)
        if (fk.Columns == QStringList{column})
            keys.push_back(&fk);
    return keys;
}

const TPhysTable* TPhysSchema::Table(const QString& name) const
{
    // A linear search by exact, case-sensitive name; returns nullptr when no table matches.
    for (const TPhysTable& t : Tables)
        if (t.Name == name)
            return &t;
    return nullptr;
}

TPhysSchema TPhysSchema::Read()
{
    TPhysSchema schema;
    // Indexes rather than pointers: push_back in the first pass can move the vector's elements,
    // and indexes stay valid when it does.
    QHash<QString, int> at;  // table name -> index
    ForEachRow(QString("select trim(R.RDB$RELATION_NAME), "
                       "cast(substring(R.RDB$DESCRIPTION from 1 for 100) as varchar(100)) "
                       "from RDB$RELATIONS R where %1 order by 1")
                   .arg(UserTables),
               [&](TIBSQL& q) {
                   TPhysTable t;
                   t.Name = q.Fields(0).AsString();
                   // At most the first 100 characters of the description are kept, then trimmed.
                   t.Description = q.Fields(1).AsString().trimmed();
                   at.insert(t.Name, int(schema.Tables.size()));
                   schema.Tables.push_back(std::move(t));
               });

    // A column counts as required when either the column or its domain carries the null flag. It
    // has a default when either one has a default. Rows come in field-position order, so Columns
    // keeps the table's column order.
    ForEachRow(QString("select trim(RF.RDB$RELATION_NAME), trim(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
                       "coalesce(F.RDB$FIELD_SUB_TYPE, 0), coalesce(F.RDB$CHARACTER_LENGTH, 0), "
                       "coalesce(F.RDB$FIELD_PRECISION, 0), coalesce(F.RDB$FIELD_SCALE, 0), "
                       "coalesce(F.RDB$CHARACTER_SET_ID, 0), "
                       "iif(coalesce(RF.RDB$NULL_FLAG, 0) = 1 or coalesce(F.RDB$NULL_FLAG, 0) = 1, 1, 0), "
                       "iif(RF.RDB$DEFAULT_VALUE is not null or F.RDB$DEFAULT_VALUE is not null, 1, 0), "
                       "iif(F.RDB$COMPUTED_BLR is not null, 1, 0), trim(coalesce(RF.RDB$GENERATOR_NAME, '')), "
                       "cast(substring(RF.RDB$DESCRIPTION from 1 for 100) as varchar(100)), "
                       "cast(substring(coalesce(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) from 1 for 1000) "
                       "as varchar(1000)) "
                       "from RDB$RELATION_FIELDS RF "
                       "join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                       "join RDB$RELATIONS R on R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                       "where %1 order by 1, RF.RDB$FIELD_POSITION")
                   .arg(UserTables),
               [&](TIBSQL& q) {
                   const auto it = at.constFind(q.Fields(0).AsString());
                   if (it == at.constEnd())
                       return;
                   TPhysColumn c;
                   c.Name = q.Fields(1).AsString();
                   c.Type = q.Fields(2).AsLong();
                   c.SubType = q.Fields(3).AsLong();
                   c.CharLength = q.Fields(4).AsLong();
                   c.Precision = q.Fields(5).AsLong();
                   c.Scale = q.Fields(6).AsLong();
                   c.CharSet = q.Fields(7).AsLong();
                   c.NotNull = q.Fields(8).AsLong() == 1;
                   c.HasDefault = q.Fields(9).AsLong() == 1;
                   c.Computed = q.Fields(10).AsLong() == 1;
                   // The select turns a missing generator into '', so a column without identity
                   // gets an empty IdentitySeq.
                   c.IdentitySeq = q.Fields(11).AsString();
                   c.Description = q.Fields(12).AsString().trimmed();
                   c.DefaultSource = q.Fields(13).AsString().trimmed();
                   schema.Tables[*it].Columns.push_back(std::move(c));
               });

    ForEachRow("select trim(RC.RDB$RELATION_NAME), trim(S.RDB$FIELD_NAME) "
               "from RDB$RELATION_CONSTRAINTS RC "
               "join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
               "where RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' order by 1, S.RDB$FIELD_POSITION",
               [&](TIBSQL& q) {
                   const auto it = at.constFind(q.Fields(0).AsString());
                   // Segment order puts the key's columns into PrimaryKey in index order.
                   if (it != at.constEnd())
                       schema.Tables[*it].PrimaryKey << q.Fields(1).AsString();
               });

    // One row arrives per column of each constraint. Ordering by table, then constraint name, then
    // position keeps a constraint's rows together, so a key starts whenever the name differs from
    // the last one in the list. A two-column key thus yields one entry whose Columns and
    // ParentColumns pair up by position.
    ForEachRow("select trim(RC.RDB$CONSTRAINT_NAME), trim(RC.RDB$RELATION_NAME), trim(S.RDB$FIELD_NAME), "
               "trim(PRC.RDB$RELATION_NAME), trim(PS.RDB$FIELD_NAME), trim(REF.RDB$DELETE_RULE), "
               "iif(PRC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY', 1, 0) "
               "from RDB$RELATION_CONSTRAINTS RC "
               "join RDB$REF_CONSTRAINTS REF on REF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
               "join RDB$RELATION_CONSTRAINTS PRC on PRC.RDB$CONSTRAINT_NAME = REF.RDB$CONST_NAME_UQ "
               "join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
               "join RDB$INDEX_SEGMENTS PS on PS.RDB$INDEX_NAME = PRC.RDB$INDEX_NAME "
               "and PS.RDB$FIELD_POSITION = S.RDB$FIELD_POSITION "
               "where RC.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' order by 2, 1, S.RDB$FIELD_POSITION",
               [&](TIBSQL& q) {
                   const auto it = at.constFind(q.Fields(1).AsString());
                   if (it == at.constEnd())
                       return;
                   std::vector<TPhysForeignKey>& keys = schema.Tables[*it].ForeignKeys;
                   const QString name = q.Fields(0).AsString();
                   if (keys.empty() || keys.back().Name != name) {
                       TPhysForeignKey fk;
                       fk.Name = name;
                       fk.ParentTable = q.Fields(3).AsString();
                       fk.DeleteRule = q.Fields(5).AsString();
                       // True when the referenced constraint is a primary key, false when it is a
                       // unique constraint.
                       fk.ToPrimaryKey = q.Fields(6).AsLong() == 1;
                       keys.push_back(std::move(fk));
                   }
                   keys.back().Columns << q.Fields(2).AsString();
                   keys.back().ParentColumns << q.Fields(4).AsString();
               });

    // An identity column's generator (system flag 6) feeds its key as a
    // sequence of the user's would.
    ForEachRow("select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS where coalesce(RDB$SYSTEM_FLAG, 0) in (0, 6) "
               "order by 1",
               [&](TIBSQL& q) { schema.Sequences << q.Fields(0).AsString(); });

    // A trigger that draws a sequence feeds the key only when it assigns the
    // value to the key column: an invoice number drawn the same way does not.
    ForEachRow("select trim(T.RDB$RELATION_NAME), T.RDB$TRIGGER_TYPE, "
               "cast(substring(T.RDB$TRIGGER_SOURCE from 1 for 8000) as varchar(8000)) "
               "from RDB$TRIGGERS T where coalesce(T.RDB$SYSTEM_FLAG, 0) = 0 and "
               "coalesce(T.RDB$TRIGGER_INACTIVE, 0) = 0 and T.RDB$RELATION_NAME is not null order by 1, "
               "T.RDB$TRIGGER_SEQUENCE, T.RDB$TRIGGER_NAME",
               [&](TIBSQL& q) {
                   const auto it = at.constFind(q.Fields(0).AsString());
                   // Only active before-insert triggers count, and only their first 8000
                   // characters of source are searched.
                   if (it == at.constEnd() || !FiresBeforeInsert(q.Fields(1).AsLong()))
                       return;
                   TPhysTable& t = schema.Tables[*it];
                   // A table with no key, or with a compound key, has no single column that a
                   // sequence could feed.
                   if (t.PrimaryKey.size() != 1)
                       return;
                   const std::optional<QString> seq = SequenceAssignedTo(t.PrimaryKey[0], q.Fields(2).AsString());
                   // A sequence counts only if it is among those read above, and each one is
                   // listed once. Because rows follow trigger order, KeyTriggerSeqs lists the
                   // sequences in the order their triggers fire.
                   if (seq && schema.HasSequence(*seq) && !t.KeyTriggerSeqs.contains(*seq))
                       t.KeyTriggerSeqs << *seq;
               });
    return schema;
}

std::optional<TSequenceLag> SequenceLag(const QString& sequence, const QString& table, const QString& key)
{
    // The names come from the system tables or the catalogue; each is
    // quoted as it is stored.
    const auto quoted = [](QString name) { return '"' + name.replace('"', "\"\"") + '"'; };
    auto q = NewIBSQL();
    // gen_id with step 0 reads the sequence's current value without moving it.
    q->SQL = QStringList{QString("select gen_id(%1, 0), (select max(%2) from %3) from RDB$DATABASE")
                             .arg(quoted(sequence), quoted(key), quoted(table))};
    TQueryCloser closer(*q, true);
    q->ExecQuery();
    // An empty table has a NULL max, so there is nothing to lag behind.
    if (q->Fields(1).IsNull())
        return std::nullopt;
    const TSequenceLag lag{q->Fields(0).AsString().toLongLong(), q->Fields(1).AsString().toLongLong()};
    // Example: value 100 with a largest key of 120 gives a lag; value 120, or anything higher,
    // gives none.
    if (lag.Value >= lag.MaxKey)
        return std::nullopt;
    return lag;
}

std::optional<QString> TriggerSource(const QString& name)
{
    auto q = NewIBSQL();
    q->SQL = QStringList{"select cast(RDB$TRIGGER_SOURCE as varchar(8000)) from RDB$TRIGGERS "
                         "where RDB$TRIGGER_NAME = :NAME"};
    q->ParamByName("NAME").SetAsString(name);
    TQueryCloser closer(*q, true);
    q->ExecQuery();
    // No trigger of exactly that name yields nullopt; otherwise the source comes back cast to 8000
    // characters.
    if (q->Eof())
        return std::nullopt;
    return q->Fields(0).AsString();
}

std::optional<QString> SequenceAssignedTo(const QString& key, const QString& triggerSource)
{
    static const QRegularExpression comments("/\\*.*?\\*/|--[^\n]*", QRegularExpression::DotMatchesEverythingOption);
    QString source = triggerSource;
    // Block and line comments are removed first, so an assignment that has been commented out is
    // not matched.
    source.remove(comments);
    const QString k = QString("(?:%1|\"%1\")").arg(QRegularExpression::escape(key));
    const QString name = "(?:\"([^\"]+)\"|([A-Za-z][\\w$]*))";
    // Matches "NEW.key = gen_id(seq" or "NEW.key = next value for seq", optionally wrapped as
    // "coalesce(NEW.key, ...". The key may be written bare or in double quotes, and case is
    // ignored. Only the first match in the source is used.
    const QRegularExpression assign(
        QString("\\bNEW\\s*\\.\\s*%1\\s*=\\s*(?:coalesce\\s*\\(\\s*NEW\\s*\\.\\s*%1\\s*,\\s*)?"
                "(?:gen_id\\s*\\(\\s*%2|next\\s+value\\s+for\\s+%2)")
            .arg(k, name),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = assign.match(source);
    if (!m.hasMatch())
        return std::nullopt;
    // Groups 1 and 3 hold a quoted name for gen_id and for next value; groups 2 and 4 hold a bare
    // one. A quoted name is returned as written, and a bare one is upper-cased: "new.ID =
    // gen_id(seq_a, 1)" gives SEQ_A.
    for (int quoted : {1, 3})
        if (!m.captured(quoted).isEmpty())
            return m.captured(quoted);
    return (m.captured(2) + m.captured(4)).toUpper();
}

bool FiresBeforeInsert(int triggerType)
{
    // RDB$TRIGGER_TYPE + 1: bit 0 clear before the action, set after it;
    // then up to three actions of two bits each, 1 being an insert.
    const int v = triggerType + 1;
    // Type 1 gives v = 2: bit 0 is clear and (2 >> 1) & 3 = 1, so it fires before an insert. Type
    // 2 gives v = 3: bit 0 is set, so it fires after the action.
    if (v & 1)
        return false;
    for (int shift : {1, 3, 5})
        if (((v >> shift) & 3) == 1)
            return true;
    return false;
}

bool TriggerBodyIs(const QString& stored, const QString& createStatement)
{
    // The statement is cut at its "AS" line and both texts are trimmed before comparing. A
    // statement without "\nAS\n" gives index -1, so it is compared whole.
    return stored.trimmed() == createStatement.mid(createStatement.indexOf("\nAS\n") + 1).trimmed();
}

QString PhysTypeText(const TPhysColumn& c)
{
    // An integer type with a negative scale or a nonzero subtype is an exact number. For example,
    // INTEGER with subtype 1, precision 15 and scale -2 gives NUMERIC(15,2), and subtype 2 would
    // give DECIMAL.
    const bool exact = (c.Type == ptSmallInt || c.Type == ptInteger || c.Type == ptBigInt) && (c.Scale < 0 || c.SubType > 0);
    if (exact)
        return QString("%1(%2,%3)").arg(c.SubType == 2 ? "DECIMAL" : "NUMERIC").arg(c.Precision).arg(-c.Scale);
    switch (c.Type) {
    case ptSmallInt: return "SMALLINT";
    case ptInteger: return "INTEGER";
    case ptBigInt: return "BIGINT";
    case ptFloat: return "FLOAT";
    case ptDouble: return "DOUBLE PRECISION";
    case ptDate: return "DATE";
    case ptTime: return "TIME";
    case ptTimestamp: return "TIMESTAMP";
    case ptBoolean: return "BOOLEAN";
    case ptChar: return QString("CHAR(%1)").arg(c.CharLength);
    case ptVarChar: return QString("VARCHAR(%1)").arg(c.CharLength);
    case ptBlob: return "BLOB";
    // A type code not listed here is shown by its number.
    default: return QString("тип %1").arg(c.Type);
    }
}
