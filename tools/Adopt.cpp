/*
 * Describes the tables of an existing Firebird 3 database as catalogue objects, so that the client
 * can show and edit them. PlanAdoption reads the physical schema and decides which tables, keys,
 * columns and links can be described, recording a reason for everything it leaves out.
 * FindSequenceLags then adds the key-sequence checks, and TAdoptPlan::Lines renders the plan as
 * report text in either the future or the past tense. AdoptDatabase checks the database in a short
 * session and returns only the report on a dry run. Otherwise RunAdoption creates the catalogue if
 * needed, adds any missing OBJ columns, plans again on the loaded model, and writes the rows,
 * sequences and views in one transaction. If a run fails, the catalogue it created or the columns
 * it added are removed again, and the error is rethrown.
 */
#include "Adopt.h"

#include "CatalogueNames.h"
#include "ColumnFit.h"
#include "ConfContent.h"
#include "Error.h"
#include "IBDatabase.h"
#include "IBSQL.h"
#include "PhysSchema.h"
#include "Schema.h"
#include "Session.h"
#include "SqlName.h"
#include "ToolSession.h"
#include "DefaultViews.h"

#include <algorithm>

namespace {

// A name the client may put unquoted into its statements; a column also
// needs room for the alias a grid gives it.
bool UsableName(const QString& name, int maxLength) { return IsPlainSqlName(name) && name.size() <= maxLength; }

// An empty description falls back to the column or table name; a longer description is cut to its
// first 100 characters.
QString CaptionOf(const QString& description, const QString& name)
{
    return description.isEmpty() ? name : description.left(100);
}

// Whether the table can become an object; the reason when it cannot.
QString TableMisfit(const TPhysTable& t)
{
    // The checks run in order and the first failing one gives the reason; an empty result means
    // the table fits.
    if (!UsableName(t.Name, MaxSqlNameLength))
        return "имя таблицы нужно писать в кавычках";
    if (t.PrimaryKey.isEmpty())
        return "нет первичного ключа: запись нельзя найти по ключу";
    if (t.PrimaryKey.size() > 1)
        return QString("составной первичный ключ (%1): клиент находит запись по одному целому ключу")
            .arg(t.PrimaryKey.join(", "));
    // The key column is looked up by name, and a null result is treated like an unusable name.
    const TPhysColumn* key = t.Column(t.PrimaryKey[0]);
    if (!key || !UsableName(key->Name, MaxFieldNameLength))
        return "имя столбца ключа нужно писать в кавычках или оно длиннее 28 знаков";
    // The client finds a record by one integer key, so the key's nearest field type must be
    // ftInteger.
    const TColumnFit fit = NearestFldType(*key);
    if (fit.Type != ftInteger)
        return QString("первичный ключ %1 типа %2, а не целый").arg(key->Name, PhysTypeText(*key));
    return {};
}

// The sequence that feeds the key: an identity's, the one the table's
// triggers assign to the key, or one named after the table; empty when none.
QString KeySequenceOf(const TPhysTable& t, const TPhysSchema& schema)
{
    // Called only for tables that passed TableMisfit, so PrimaryKey[0] exists and names a listed
    // column.
    const TPhysColumn* key = t.Column(t.PrimaryKey[0]);
    if (!key->IdentitySeq.isEmpty())
        return key->IdentitySeq;
    // Two or more trigger sequences are ambiguous, so that case falls through to the naming
    // convention.
    if (t.KeyTriggerSeqs.size() == 1)
        return t.KeyTriggerSeqs[0];
    if (schema.HasSequence(t.Name + "_ID"))
        return t.Name + "_ID";
    return {};
}

}  // namespace

// Works in two passes. The first pass keeps the fitting tables and fills keyOf from both fitting
// and already-described tables. Only after that does the second pass build fields, so a link can
// point at a table that comes later in schema order.
TAdoptPlan PlanAdoption(const TPhysSchema& schema, const TObjList* catalogue)
{
    TAdoptPlan plan;
    // A null catalogue means none exists yet; AdoptDatabase passes null in that case.
    plan.CreateCatalogue = !catalogue;
    // The catalogue's own tables are never offered for adoption.
    const QStringList catalogueTables = CatalogueNames().value("table");

    // Tables first: links are made only between described tables.
    QHash<QString, QString> keyOf;  // table -> key column, for adopted and described tables
    std::vector<const TPhysTable*> fitting;
    for (const TPhysTable& t : schema.Tables) {
        if (catalogueTables.contains(t.Name))
            continue;
        // A table that is already described is skipped, but its key is still recorded so new
        // tables can link to it.
        if (const TObj* obj = catalogue ? catalogue->GetObjByTable(t.Name) : nullptr) {
            if (const TFld* key = obj->FldList->GetPKFld())
                keyOf.insert(t.Name, key->Field);
            continue;
        }
        const QString misfit = TableMisfit(t);
        if (!misfit.isEmpty()) {
            plan.LeftOut.push_back({t.Name, {}, misfit});
            continue;
        }
        const QString seq = KeySequenceOf(t, schema);
        // A new sequence would be named TABLE_ID, three characters longer than the table, so the
        // table is left out when that name would pass the limit.
        if (seq.isEmpty() && t.Name.size() + 3 > MaxSqlNameLength) {
            plan.LeftOut.push_back({t.Name, {}, "нет последовательности ключа, а новую по имени таблицы не назвать: "
                                                "имя длиннее 28 знаков"});
            continue;
        }
        keyOf.insert(t.Name, t.PrimaryKey[0]);
        fitting.push_back(&t);
    }

    for (const TPhysTable* t : fitting) {
        TAdoptTable a;
        a.Table = t->Name;
        a.Capt = CaptionOf(t->Description, t->Name);
        // This gives the same result as in the first pass; an empty result means a new TABLE_ID
        // sequence is planned.
        a.Seq = KeySequenceOf(*t, schema);
        a.NewSeq = a.Seq.isEmpty();
        if (a.NewSeq)
            a.Seq = t->Name + "_ID";
        const TPhysColumn* key = t->Column(t->PrimaryKey[0]);
        a.Key.Column = key->Name;
        a.Key.Type = ftPK;
        a.Key.NotNull = true;
        a.Key.Capt = CaptionOf(key->Description, key->Name);
        // The key is described separately as ftPK, so it is skipped among the ordinary fields.
        for (const TPhysColumn& c : t->Columns) {
            if (c.Name == key->Name)
                continue;
            TColumnFit fit = NearestFldType(c);
            // A column whose type fits but whose name does not is still left out, with a reason
            // about its name.
            if (fit.Type && !UsableName(c.Name, MaxFieldNameLength))
                fit = {std::nullopt, 0, "имя столбца нужно писать в кавычках или оно длиннее 28 знаков"};
            if (!fit.Type) {
                QString reason = fit.Reason;
                // A required column with no default that the client cannot fill would make every
                // insert fail, so the table is marked as accepting no new rows.
                if (c.NotNull && !c.HasDefault) {
                    a.RequiredLeftOut << c.Name;
                    reason += QString("; столбец обязателен и не имеет значения по умолчанию, поэтому "
                                      "добавлять записи в «%1» нельзя")
                                  .arg(a.Capt);
                }
                plan.LeftOut.push_back({t->Name, c.Name, reason});
                continue;
            }
            TAdoptField f;
            f.Column = c.Name;
            f.Type = *fit.Type;
            f.Size = fit.Size;
            f.NotNull = c.NotNull;
            f.Capt = CaptionOf(c.Description, c.Name);
            // Only integer columns can become links. The first foreign key qualifies if it targets
            // a primary key, has a delete rule the client knows, and uses the parent key column
            // recorded in keyOf. A parent missing from keyOf gives an empty value, so it never
            // matches.
            if (f.Type == ftInteger)
                for (const TPhysForeignKey* fk : t->ForeignKeysOn(c.Name)) {
                    const TFKRule rule = FKRuleOf(fk->DeleteRule);
                    if (fk->ToPrimaryKey && rule != fkNone && keyOf.value(fk->ParentTable) == fk->ParentColumns[0]) {
                        f.Type = ftFK;
                        f.Parent = fk->ParentTable;
                        f.Rule = rule;
                        break;
                    }
                }
            // The default is taken after the final type is known, because a link changes the type;
            // what the client cannot express is kept in DefLost for the report.
            const TDefaultFit def = FieldDefault(c, f.Type, f.Size);
            f.Def = def.Def;
            f.DefLost = def.Lost;
            a.Fields.push_back(f);
        }
        // The main field stands for a record in look-ups: the first string,
        // else the key.
        auto main = std::find_if(a.Fields.begin(), a.Fields.end(),
                                 [](const TAdoptField& f) { return f.Type == ftString; });
        (main != a.Fields.end() ? main->Main : a.Key.Main) = true;
        plan.Tables.push_back(std::move(a));
    }
    return plan;
}

// Only existing sequences are checked; a new one is created later to start at the current largest
// key.
void FindSequenceLags(TAdoptPlan& plan)
{
    for (TAdoptTable& t : plan.Tables)
        if (!t.NewSeq)
            t.Lag = SequenceLag(t.Seq, t.Table, t.Key.Column);
}

// done picks the past tense for the report after writing, or the future tense for a dry run.
QStringList TAdoptPlan::Lines(bool done) const
{
    QStringList lines;
    if (CreateCatalogue)
        lines << (done ? "Создан каталог." : "Будет создан каталог.");
    if (Tables.empty())
        lines << "Новых таблиц, которые можно описать, нет.";
    else
        lines << (done ? "Описаны таблицы:" : "Будут описаны таблицы:");
    for (const TAdoptTable& t : Tables) {
        lines << QString("  %1 «%2»: ключ %3, последовательность %4%5")
                     .arg(t.Table, t.Capt, t.Key.Column, t.Seq,
                          t.NewSeq ? QString(done ? " (создана)" : " (будет создана)") : QString(" (имеющаяся)"));
        for (const TAdoptField& f : t.Fields) {
            QString text = QString("    %1 «%2»: %3").arg(f.Column, f.Capt, FldTypeText(f.Type, f.Size));
            if (f.Type == ftFK)
                text += QString(" на %1, при удалении %2").arg(f.Parent, FKRuleSqlText(f.Rule));
            if (f.NotNull)
                text += ", обязательное";
            if (f.Main)
                text += ", главное";
            if (!f.Def.isEmpty())
                text += ", по умолчанию «" + f.Def + "»";
            if (!f.DefLost.isEmpty())
                text += QString(", по умолчанию в базе %1: клиенту его не выразить, карточка его не показывает, "
                                "и поле, очищенное в ней, запишет NULL")
                            .arg(f.DefLost);
            lines << text;
        }
        // A lag is only reported; the line gives the statement the user can run to restart the
        // sequence past the largest key.
        if (t.Lag)
            lines << QString("    последовательность %1 отстаёт: её значение %2, а наибольший ключ %3, и новая запись "
                             "получила бы занятый ключ; последовательность не изменена, поправьте её сами: "
                             "alter sequence %1 restart with %3")
                         .arg(t.Seq)
                         .arg(t.Lag->Value)
                         .arg(t.Lag->MaxKey);
        if (!t.RequiredLeftOut.isEmpty())
            lines << QString("    добавлять записи нельзя: обязательные столбцы %1 не описаны")
                         .arg(t.RequiredLeftOut.join(", "));
    }
    if (!LeftOut.empty()) {
        lines << "Оставлены без описания (клиент их не читает и не меняет):";
        for (const TLeftOut& l : LeftOut)
            lines << (l.Column.isEmpty() ? QString("  таблица %1: %2").arg(l.Table, l.Reason)
                                         : QString("  столбец %1.%2: %3").arg(l.Table, l.Column, l.Reason));
    }
    return lines;
}

namespace {

// The database must be a Firebird 3 one in dialect 3.
void CheckServerVersion()
{
    auto q = NewIBSQL();
    q->SQL = QStringList{"select MON$ODS_MAJOR, MON$SQL_DIALECT from MON$DATABASE"};
    TQueryCloser closer(*q, true);
    q->ExecQuery();
    const int ods = q->Fields(0).AsLong(), dialect = q->Fields(1).AsLong();
    // ODS major 12 is Firebird 3's on-disk structure; any other structure or dialect stops the run
    // before anything is written.
    if (ods != 12 || dialect != 3)
        throw Error(QString("база не в формате Firebird 3 с диалектом 3 (ODS %1, диалект %2)").arg(ods).arg(dialect));
}

bool HasColumn(const TPhysSchema& schema, const QString& table, const QString& column)
{
    const TPhysTable* t = schema.Table(table);
    return t && t->Column(column);
}

// A catalogue made before adoption existed lacks the object's sequence and
// its "no adding" flag; they are added, empty, and committed (a column takes
// values only then). Gives the columns added.
QStringList AddObjColumns(const TPhysSchema& schema)
{
    const struct {
        const char* Column;
        const char* Sql;
    } columns[] = {
        {"OBJ_SEQ", "alter table OBJ add OBJ_SEQ varchar(31)"},
        {"OBJ_NOADD", "alter table OBJ add OBJ_NOADD BOOL"},
    };
    TDBChange change;
    QStringList added;
    auto q = NewIBSQL();
    for (const auto& c : columns)
        if (!HasColumn(schema, "OBJ", c.Column)) {
            q->SQL = QStringList{c.Sql};
            q->ExecQuery();
            added << c.Column;
        }
    q->FreeHandle();
    change.Commit();
    return added;
}

// Reuses one statement object for every statement of a run. Sql closes the previous statement
// before setting the new text and returns the statement for binding parameters. Run executes and
// closes it, and Int returns the first column of the first row, or 0 when there are no rows.
class TRunner {
public:
    TRunner() : Q(NewIBSQL()) {}
    ~TRunner() { Q->FreeHandle(); }
    TIBSQL& Sql(const QString& text)
    {
        Q->Close();
        Q->SQL = QStringList{text};
        return *Q;
    }
    void Run()
    {
        Q->ExecQuery();
        Q->Close();
    }
    int Int(const QString& text)
    {
        Sql(text);
        Q->ExecQuery();
        const int value = Q->Eof() ? 0 : Q->Fields(0).AsLong();
        Q->Close();
        return value;
    }

private:
    std::unique_ptr<TIBSQL> Q;
};

int InsertField(TRunner& r, int objId, const TAdoptField& f)
{
    // The new id is returned so the caller can record the key's or link's FLD_ID for the DEP rows.
    const int id = GenId("FLD_ID");
    TIBSQL& q = r.Sql("insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_SIZE, FLD_NOTNULL, FLD_CAPT, "
                      "FLD_DEF, FLD_MAIN, FLD_FORMULA, FLD_VIRT, FLD_SYS) values (:FLD_ID, :OBJ_ID, :FLD_FIELD, "
                      ":FLDTYPE_ID, :FLD_SIZE, :FLD_NOTNULL, :FLD_CAPT, :FLD_DEF, :FLD_MAIN, '', 0, 0)");
    q.ParamByName("FLD_ID").SetAsInteger(id);
    q.ParamByName("OBJ_ID").SetAsInteger(objId);
    q.ParamByName("FLD_FIELD").SetAsString(f.Column);
    q.ParamByName("FLDTYPE_ID").SetAsInteger(FldTypeCode(f.Type));
    q.ParamByName("FLD_SIZE").SetAsInteger(f.Size);
    // Flags and amounts are recorded as required, as the configurator does.
    q.ParamByName("FLD_NOTNULL").SetAsBoolean(f.NotNull || (f.Type >= ftBoolean && f.Type <= ftNum152));
    q.ParamByName("FLD_CAPT").SetAsString(f.Capt);
    q.ParamByName("FLD_DEF").SetAsString(f.Def);
    q.ParamByName("FLD_MAIN").SetAsBoolean(f.Main);
    r.Run();
    return id;
}

// The catalogue rows and new sequences of the plan; not committed.
void DescribeTables(const TAdoptPlan& plan)
{
    // keyFldId starts from the objects already loaded, so a link can name an older object as its
    // parent. Link rows are written in a second loop, once every adopted table's key and fields
    // have their FLD_ID.
    TRunner r;
    QHash<QString, int> keyFldId;         // table -> FLD_ID of its key
    QHash<QString, int> fldId;            // "TABLE.COLUMN" -> FLD_ID of a link field
    for (const auto& obj : *ObjList)
        if (const TFld* key = obj->FldList->GetPKFld())
            keyFldId.insert(obj->Table, key->Id);
    for (const TAdoptTable& t : plan.Tables) {
        if (t.NewSeq) {
            // The names are checked plain. Firebird 3 gives the value after the
            // start first: the new keys go on from the largest there is.
            const int last = r.Int(QString("select coalesce(max(%1), 0) from %2").arg(t.Key.Column, t.Table));
            r.Sql(QString("create sequence %1 start with %2").arg(t.Seq).arg(last));
            r.Run();
        }
        const int objId = GenId("OBJ_ID");
        TIBSQL& q = r.Sql("insert into OBJ (OBJ_ID, OBJ_TABLE, OBJ_CAPT, OBJ_REF, OBJ_META, OBJ_SYS, OBJ_SEQ, "
                          "OBJ_NOADD) values (:OBJ_ID, :OBJ_TABLE, :OBJ_CAPT, 0, 0, 0, :OBJ_SEQ, :OBJ_NOADD)");
        q.ParamByName("OBJ_ID").SetAsInteger(objId);
        q.ParamByName("OBJ_TABLE").SetAsString(t.Table);
        q.ParamByName("OBJ_CAPT").SetAsString(t.Capt);
        // A sequence that follows the TABLE_ID naming convention is stored as null; only other
        // names are written to OBJ_SEQ.
        if (t.Seq == t.Table + "_ID")
            q.ParamByName("OBJ_SEQ").SetNull();
        else
            q.ParamByName("OBJ_SEQ").SetAsString(t.Seq);
        // Set when a required column was left out, matching the plan's "no adding" report line.
        q.ParamByName("OBJ_NOADD").SetAsBoolean(!t.RequiredLeftOut.isEmpty());
        r.Run();
        keyFldId.insert(t.Table, InsertField(r, objId, t.Key));
        for (const TAdoptField& f : t.Fields) {
            const int id = InsertField(r, objId, f);
            if (f.Type == ftFK)
                fldId.insert(t.Table + "." + f.Column, id);
        }
    }
    for (const TAdoptTable& t : plan.Tables)
        for (const TAdoptField& f : t.Fields) {
            if (f.Type != ftFK)
                continue;
            TIBSQL& q = r.Sql("insert into DEP (DEP_ID, FLD_ID_PAR, FLD_ID_CHI, DEP_MAIN, FKRULE_ID, DEP_DET, "
                              "DEP_CAPT) values (:DEP_ID, :FLD_ID_PAR, :FLD_ID_CHI, 0, :FKRULE_ID, 1, :DEP_CAPT)");
            q.ParamByName("DEP_ID").SetAsInteger(GenId("DEP_ID"));
            q.ParamByName("FLD_ID_PAR").SetAsInteger(keyFldId.value(f.Parent));
            q.ParamByName("FLD_ID_CHI").SetAsInteger(fldId.value(t.Table + "." + f.Column));
            q.ParamByName("FKRULE_ID").SetAsInteger(FKRuleCode(f.Rule));
            // The link caption is the child object's caption with the column in brackets, e.g.
            // "Заказы (CUST_ID)".
            q.ParamByName("DEP_CAPT").SetAsString(t.Capt + " (" + f.Column + ")");
            r.Run();
        }
}

// The default grid and card of each adopted object, on the loaded model;
// not committed.
void AddViews(const TAdoptPlan& plan)
{
    // Relies on the model having been loaded again after DescribeTables; an adopted table missing
    // from ObjList stops the whole transaction with an error.
    for (const TAdoptTable& t : plan.Tables) {
        TObj* obj = ObjList->GetObjByTable(t.Table);
        if (!obj)
            throw Error("Описанный объект не загрузился: " + t.Table);
        std::vector<TFld*> fields;
        for (const TAdoptField& f : t.Fields)
            fields.push_back(obj->FldList->GetFldByFldName(f.Column));
        AddDefaultViews(obj, fields, true);
    }
}

// The plan's catalogue rows, sequences, grids and cards in one transaction:
// a failure leaves none of them. The model is loaded again in between, from
// the rows the transaction sees.
void DescribeAndShow(const TAdoptPlan& plan)
{
    TDBChange change;
    DescribeTables(plan);
    // The model is freed and loaded again so that AddViews sees the new objects from this
    // transaction's own uncommitted rows.
    FreeMeta();
    LoadMeta();
    AddViews(plan);
    change.Commit();
}

// The logins of the catalogue's users.
QStringList Logins()
{
    QStringList logins;
    auto q = NewIBSQL();
    // Rows are ordered by USR_ID, so the report names the user with the lowest id.
    q->SQL = QStringList{"select USR_LOGIN from USR order by USR_ID"};
    TQueryCloser closer(*q, true);
    for (q->ExecQuery(); !q->Eof(); q->Next())
        logins << q->Fields(0).AsString();
    return logins;
}

// The writing part of an adoption. Everything after the catalogue is made
// and its object columns are added goes in one transaction per step, the
// plan's rows and views in one; objColumns gets the columns added.
QStringList RunAdoption(const QString& name, const QString& user, const QString& password, bool hasCatalogue,
                        QStringList& objColumns)
{
    if (!hasCatalogue) {
        // A new catalogue is built by scripts on a separate connection, which is closed before the
        // tool session opens.
        TIBDatabase database;
        SetLogin(database, name, user, password);
        database.Open();
        RunCatalogueScripts(database);
        database.Close();
    }
    TToolSession session(name, user, password, false);
    // The schema is read after the catalogue exists, and objColumns is filled before any later
    // step can fail, so the caller knows which columns to drop.
    objColumns = AddObjColumns(TPhysSchema::Read());
    LoadMeta();
    if (!hasCatalogue)
        BuildConfContent();
    // Planned again with the loaded model, so tables that already have an object are skipped.
    // CreateCatalogue is set again because a non-null ObjList would always make it false.
    TAdoptPlan plan = PlanAdoption(TPhysSchema::Read(), ObjList.get());
    plan.CreateCatalogue = !hasCatalogue;
    FindSequenceLags(plan);
    // With nothing to describe, no transaction is opened and only the report is produced.
    if (!plan.Tables.empty())
        DescribeAndShow(plan);
    QStringList lines = plan.Lines(true);
    const QStringList logins = Logins();
    if (!logins.isEmpty())
        lines << "Вход в программу: пользователь " + logins.first() + ".";
    return lines;
}

}  // namespace

QStringList AdoptDatabase(const QString& name, const QString& user, const QString& password, bool dryRun)
{
    bool hasCatalogue = false;
    {
        // The checking session is closed at the end of this block, before RunAdoption opens its
        // own.
        TToolSession session(name, user, password, false);
        CheckServerVersion();
        const TPhysSchema schema = TPhysSchema::Read();
        // A catalogue counts as present only when both OBJ and FLD exist.
        hasCatalogue = schema.Table("OBJ") && schema.Table("FLD");
        if (!hasCatalogue)
            CheckCatalogueNamesFree();
        if (dryRun) {
            if (hasCatalogue)
                LoadMeta();
            // On a dry run without a catalogue, a null list makes the plan report that a catalogue
            // would be created.
            TAdoptPlan plan = PlanAdoption(schema, hasCatalogue ? ObjList.get() : nullptr);
            FindSequenceLags(plan);
            QStringList lines = plan.Lines(false);
            lines << "Пробный запуск (--dry-run): ничего не изменено.";
            return lines;
        }
    }
    // Declared outside the try block so the rollback code can see the columns added before the
    // failure.
    QStringList objColumns;
    try {
        return RunAdoption(name, user, password, hasCatalogue, objColumns);
    } catch (const Error& failure) {
        // A failed run leaves the database as it was.
        try {
            // Only what this run made is undone: the whole catalogue if it was created now,
            // otherwise just the OBJ columns added, which may be none.
            if (!hasCatalogue)
                RemoveCatalogue(name, user, password);
            else
                DropObjColumns(name, user, password, objColumns);
        } catch (const Error& e) {
            // When the undo also fails, both messages are joined into one error, because the
            // database may now be half changed.
            throw Error(failure.Message() + "\nБазу не удалось вернуть в прежнее состояние: " + e.Message());
        }
        throw;
    }
}
