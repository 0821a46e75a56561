/*
 * Collects the names the catalogue scripts and content create, grouped by kind, and uses them in
 * two ways. CheckCatalogueNamesFree asks the session's database, through the holder queries,
 * whether anything already holds one of them, and raises listing every holder it found.
 * RemoveCatalogue and DropObjColumns work on a connection of their own. They read back from the
 * system tables which of those names exist now, turn each into a drop statement after checking the
 * name, and run the steps in an order where nothing dropped is still referred to.
 */
#include "CatalogueNames.h"

#include "ConfContent.h"
#include "Error.h"
#include "IBDatabase.h"
#include "IBSQL.h"
#include "Schema.h"
#include "Session.h"
#include "SqlName.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <vector>

// Reads every catalogue script in turn and raises on the first one that cannot be opened. Names
// are uppercased, as unquoted names are stored in the system tables, so they can be compared with
// those tables directly.
QHash<QString, QStringList> CatalogueNames()
{
    QHash<QString, QStringList> names;
    const auto option = QRegularExpression::CaseInsensitiveOption;
    // The word after create picks the kind: "create domain D_X ..." adds D_X to names["domain"].
    const QRegularExpression create("^create (table|domain|sequence) (\\w+)", option);
    // An index may carry unique and a sort direction before the word index; only its name is kept.
    const QRegularExpression index("^create\\s+(?:unique\\s+)?(?:(?:asc|ascending|desc|descending)\\s+)?index\\s+(\\w+)",
                                   option);
    const QRegularExpression constraint("\\bconstraint\\s+(\\w+)", option);
    for (const QString& path : CatalogueScriptNames()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QString("Cannot read %1").arg(path));
        // Each statement is tried against all three patterns, so a create table with inline
        // constraints yields the table under "table" and each constraint under "constraint".
        for (const QString& statement : SplitSqlScript(QString::fromUtf8(file.readAll()))) {
            if (const auto m = create.match(statement); m.hasMatch())
                names[m.captured(1).toLower()] << m.captured(2).toUpper();
            if (const auto m = index.match(statement); m.hasMatch())
                names["index"] << m.captured(1).toUpper();
            // globalMatch finds every constraint clause in the statement, not only the first.
            for (auto it = constraint.globalMatch(statement); it.hasNext();)
                names["constraint"] << it.next().captured(1).toUpper();
        }
    }
    // The code tables' sequences are made by the content, not by a script, so they come from
    // ConfContentSequences.
    names["sequence"] << ConfContentSequences();
    return names;
}

namespace {

// What may already hold a name the catalogue creates, by the kind of that
// name, as the user reads it ("представление DEP"). Tables, views, temporary
// tables and procedures share one set of names; a constraint's index takes
// the constraint's name.
const struct {
    const char* Kind;
    // Takes :NAME and gives one text column naming the holder as the user reads it; only its first
    // row is read.
    const char* Sql;
} NameHolders[] = {
    {"table",
     "select trim(case when RDB$VIEW_BLR is not null then 'представление' when RDB$RELATION_TYPE in (4, 5) then "
     "'глобальная временная таблица' when RDB$RELATION_TYPE = 2 then 'внешняя таблица' else 'таблица' end) "
     "|| ' ' || trim(RDB$RELATION_NAME) from RDB$RELATIONS where RDB$RELATION_NAME = :NAME"},
    {"table",
     "select 'процедура ' || trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES where RDB$PROCEDURE_NAME = :NAME "
     "and RDB$PACKAGE_NAME is null"},
    {"domain", "select 'домен ' || trim(RDB$FIELD_NAME) from RDB$FIELDS where RDB$FIELD_NAME = :NAME"},
    {"sequence",
     "select 'последовательность ' || trim(RDB$GENERATOR_NAME) from RDB$GENERATORS where RDB$GENERATOR_NAME = :NAME"},
    {"constraint",
     "select 'ограничение ' || trim(RDB$CONSTRAINT_NAME) || ' таблицы ' || trim(RDB$RELATION_NAME) "
     "from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = :NAME"},
    {"constraint",
     "select 'индекс ' || trim(RDB$INDEX_NAME) || ' таблицы ' || trim(RDB$RELATION_NAME) from RDB$INDICES "
     "where RDB$INDEX_NAME = :NAME"},
    {"index",
     "select 'индекс ' || trim(RDB$INDEX_NAME) || ' таблицы ' || trim(RDB$RELATION_NAME) from RDB$INDICES "
     "where RDB$INDEX_NAME = :NAME"},
};

}  // namespace

void CheckCatalogueNamesFree()
{
    const QHash<QString, QStringList> names = CatalogueNames();
    QStringList taken;
    QSet<QString> held;  // "kind name": the first holder found is named
    auto q = NewIBSQL();
    // Holders of one kind are asked in table order, so a relation is named before a procedure of
    // the same name. Once a "kind name" pair is held, later holders of that kind skip it, so each
    // name is reported once.
    for (const auto& holder : NameHolders) {
        // The statement text is set once per holder; only :NAME changes between names.
        q->SQL = QStringList{holder.Sql};
        for (const QString& name : names.value(holder.Kind)) {
            if (held.contains(QString(holder.Kind) + " " + name))
                continue;
            q->ParamByName("NAME").SetAsString(name);
            q->ExecQuery();
            if (!q->Eof()) {
                taken << q->Fields(0).AsString();
                held << QString(holder.Kind) + " " + name;
            }
            // Closed after each name so the same statement can be executed again for the next one.
            q->Close();
        }
    }
    q->FreeHandle();
    // Raises only after every holder has been asked, so all taken names are listed at once.
    if (!taken.isEmpty())
        throw Error("каталог не создать: в базе уже есть то, что он создаёт под теми же именами (" +
                    taken.join(", ") + "); ничего не изменено");
}

namespace {

// A connection of its own for putting back what a failed run wrote; each
// step is a transaction.
class TUndoConnection {
public:
    // FDb is declared before FTr and FQ, so it is constructed before they are bound to it. The
    // database is opened here, so a failed login raises before any step runs.
    TUndoConnection(const QString& name, const QString& user, const QString& password) : FTr(&FDb), FQ(&FDb, &FTr)
    {
        SetLogin(FDb, name, user, password);
        FDb.Open();
    }
    // The rows a select with :NAME gives for each name, each row its
    // columns.
    std::vector<QStringList> Select(const QString& sql, const QStringList& names)
    {
        // All names are read in one transaction. A name that matches nothing adds no rows, so the
        // result holds only what exists now.
        std::vector<QStringList> rows;
        FTr.StartTransaction();
        FQ.SQL = QStringList{sql};
        for (const QString& name : names) {
            FQ.ParamByName("NAME").SetAsString(name);
            for (FQ.ExecQuery(); !FQ.Eof(); FQ.Next()) {
                QStringList row;
                for (int i = 0; i < FQ.FieldCount(); ++i)
                    row << FQ.Fields(i).AsString();
                rows.push_back(row);
            }
            FQ.Close();
        }
        FQ.FreeHandle();
        FTr.Commit();
        return rows;
    }
    // Runs the statements and commits.
    void Run(const QStringList& statements)
    {
        // All statements of a step share one transaction. If one of them raises, Commit is not
        // reached and nothing of this step is committed, while earlier steps stay committed.
        FTr.StartTransaction();
        for (const QString& sql : statements) {
            FQ.SQL = QStringList{sql};
            FQ.ExecQuery();
            FQ.Close();
        }
        FQ.FreeHandle();  // a prepared statement would keep its tables in use
        FTr.Commit();
    }

private:
    TIBDatabase FDb;
    TIBTransaction FTr;
    TIBSQL FQ;
};

// "drop table X" and the like, one for each row of names read back from the
// system tables: the row's names fill in %1, %2; each is checked before it
// goes into a statement.
QStringList Statements(const QString& templ, const std::vector<QStringList>& rows)
{
    QStringList statements;
    for (const QStringList& row : rows) {
        // QString::arg fills the lowest-numbered marker left, so the row's first name goes into %1
        // and its second into %2. For example, "alter table %1 drop constraint %2" with {DEP,
        // FK_X} gives "alter table DEP drop constraint FK_X".
        QString sql = templ;
        for (const QString& name : row) {
            // A name read back is refused unless it can stand unquoted, since it is pasted into
            // the statement text rather than passed as a parameter.
            if (!IsPlainSqlName(name))
                throw Error(QString("Имя \"%1\" нельзя подставить в запрос без кавычек").arg(name));
            sql = sql.arg(name);
        }
        statements << sql;
    }
    return statements;
}

}  // namespace

void RemoveCatalogue(const QString& name, const QString& user, const QString& password)
{
    TUndoConnection c(name, user, password);
    const QHash<QString, QStringList> names = CatalogueNames();
    // Only the catalogue tables that exist now are looked up, since a failed run may have stopped
    // before making all of them.
    const std::vector<QStringList> tables = c.Select(
        "select trim(RDB$RELATION_NAME) from RDB$RELATIONS where RDB$RELATION_NAME = :NAME", names.value("table"));
    QStringList tableNames;
    for (const QStringList& row : tables)
        tableNames << row[0];
    // Foreign keys whose child is a catalogue table are dropped in a step of their own first,
    // because a table still referred to cannot be dropped.
    c.Run(Statements("alter table %1 drop constraint %2",
                     c.Select("select trim(RDB$RELATION_NAME), trim(RDB$CONSTRAINT_NAME) from "
                              "RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' and "
                              "RDB$RELATION_NAME = :NAME",
                              tableNames)));
    c.Run(Statements("drop table %1", tables));
    // Sequences and domains go last, in one step, after the tables whose columns may use the
    // domains.
    c.Run(Statements("drop sequence %1", c.Select("select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS where "
                                                  "RDB$GENERATOR_NAME = :NAME",
                                                  names.value("sequence"))) +
          Statements("drop domain %1", c.Select("select trim(RDB$FIELD_NAME) from RDB$FIELDS where "
                                                "RDB$FIELD_NAME = :NAME",
                                                names.value("domain"))));
}

// Each column becomes a one-name row for %1, so all the drops run in one transaction on a
// temporary connection.
void DropObjColumns(const QString& name, const QString& user, const QString& password, const QStringList& columns)
{
    std::vector<QStringList> rows;
    for (const QString& column : columns)
        rows.push_back({column});
    TUndoConnection(name, user, password).Run(Statements("alter table OBJ drop %1", rows));
}
