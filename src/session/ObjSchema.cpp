// Schema changes of the catalogue model: tables, columns, links, unique
// constraints and the triggers that keep summing fields up to date. The
// statement texts are a wire format; keep them character for character.

#include "CodeTable.h"
#include "Error.h"
#include "Format.h"
#include "History.h"
#include "LiveEvents.h"
#include "Obj.h"
#include "Session.h"
#include "SqlName.h"

namespace {

// The longest table name whose key column ("_ID") is still a valid field
// name; its sequence and primary key ("PK_") then fit as well.
constexpr int MaxTableNameLength = MaxFieldNameLength - 3;

// A summing field's triggers ("_AI", "_AD", "_AU") fit whenever its name does.
static_assert(MaxFieldNameLength + 3 <= MaxSqlNameLength);

// Runs one statement through a statement of its own, freed on return.
void ExecuteOnce(const QString& sql, const std::function<void(TIBSQL&)>& bind = nullptr)
{
    // bind runs after the text is set and before execution, so it can fill the statement's named
    // parameters; when bind is empty, the text runs as it stands.
    auto q = NewIBSQL();
    q->SQL = QStringList{sql};
    if (bind)
        bind(*q);
    q->ExecQuery();
    q->Close();
}

// Each item becomes one line. The trigger texts depend on this: their "AS" item then stands
// between two newlines, which is what TriggerBodyIs looks for.
QString Lines(const QStringList& lines) { return lines.join('\n'); }

}  // namespace

// ---------------------------------------------------------------------------
// TObj

void TObj::Execute(const QString& sql)
{
    // Reuses the object's own FQuery and replaces its text each time. Any text set on FQuery
    // earlier is lost, as the insert into OBJ in CreateTable also shows.
    FQuery->SQL = QStringList{sql};
    FQuery->ExecQuery();
    FQuery->Close();
}

void TObj::CreateTable()
{
    // The name is upper-cased and checked only when given. An empty name becomes "TBL" plus the id
    // once the id is known: for id 57 that gives table TBL57, key column TBL57_ID, constraint
    // PK_TBL57 and sequence TBL57_ID.
    const QString upper = AsciiUpper(Table);
    if (!upper.isEmpty())
        CheckNewName(upper, "таблицы", MaxTableNameLength);

    // Every statement up to the Commit below belongs to one change. An exception in any earlier
    // step leaves the function before Commit is reached.
    TDBChange change;
    // An id set by the caller is kept; only 0 draws a new one from OBJ_ID.
    if (Id == 0)
        Id = GenId("OBJ_ID");
    Table = upper.isEmpty() ? "TBL" + QString::number(Id) : upper;
    Execute(Format("create table %s (%0:s_ID PK NOT NULL)", {Table}));
    Execute(Format("alter table %s add constraint PK_%0:s primary key (%0:s_ID)", {Table}));
    Execute(Format("create sequence %s_ID", {Table}));
    FQuery->SQL = QStringList{"insert into OBJ", "(OBJ_ID, OBJ_TABLE, OBJ_CAPT, OBJ_REF, OBJ_META, OBJ_SYS)", "values",
                              "(:OBJ_ID, :OBJ_TABLE, :OBJ_CAPT, :OBJ_REF, :OBJ_META, :OBJ_SYS)"};
    FQuery->ParamByName("OBJ_ID").SetAsInteger(Id);
    FQuery->ParamByName("OBJ_TABLE").SetAsString(Table);
    FQuery->ParamByName("OBJ_CAPT").SetAsString(Capt);
    FQuery->ParamByName("OBJ_REF").SetAsBoolean(Ref);
    FQuery->ParamByName("OBJ_META").SetAsBoolean(Meta);
    FQuery->ParamByName("OBJ_SYS").SetAsBoolean(Sys);
    FQuery->ExecQuery();
    FQuery->Close();

    // The key field is a temporary that exists only to write its FLD row. Its id is drawn here, so
    // CreateField skips its own id lookup. Because it is ftPK, CreateField adds no column, since
    // the key column came with "create table".
    TFld key;
    key.Obj = this;
    key.Field = Table + "_ID";
    key.FldType = ftPK;
    key.NotNull = true;
    key.Capt = "Код";
    key.Id = GenId("FLD_ID");
    key.Sys = true;
    key.CreateField();
    // Last, after the statements that make the object: other users' open
    // windows follow the table's changes.
    if (HasEventTrigger(*this))
        Execute(EventTriggerStatement(*this));
    change.Commit();

    // Runs after the commit. The object's lists are built and its fields read back from the
    // catalogue, so FldList then holds the key field written above.
    CreateLists();
    LoadFields();
}

QStringList TObj::DropTableStatements() const
{
    // An adopted table keeps its own key sequence. An identity column's
    // generator (RDB$n) goes with its table.
    QStringList statements{Format("drop table %s", {Table})};
    // Example: table TBL57 with an empty Seq gives "drop table TBL57", "drop sequence TBL57_ID"
    // and "delete from OBJ where OBJ_ID = 57". A key sequence starting with "RDB$" adds no drop.
    if (!KeySeq().startsWith("RDB$"))
        statements << Format("drop sequence %s", {KeySeq()});
    statements << Format("delete from OBJ where OBJ_ID = %d", {Id});
    return statements;
}

void TObj::DropTable()
{
    TDBChange change;
    for (const QString& sql : DropTableStatements())
        Execute(sql);
    change.Commit();
}

void TObj::CreateIndex(const TFldArray& fields)
{
    // Every field is checked, and the constraint name is built and checked, before any statement
    // runs. An empty list, or a field already in a unique group, therefore leaves the database
    // unchanged.
    if (fields.empty())
        throw Error("TObj.CreateIndex: no fields given");
    QString name, columns;
    for (const TFld* fld : fields) {
        if (fld->UniqFld != 0)
            throw Error(Format("TObj.CreateIndex: field %s already use in unique index", {fld->Field}));
        // Fields CODE and NAME give the constraint UN_CODE_NAME over the columns "CODE,NAME".
        name += (name.isEmpty() ? "UN_" : "_") + fld->Field;
        columns += (columns.isEmpty() ? "" : ",") + fld->Field;
    }
    CheckNewName(name, "ограничения");

    TDBChange change;
    Execute(Lines({"alter table " + Table, "add constraint " + name, Format("unique (%s)", {columns})}));
    // One UNIQFLD row stands for the whole group. Each field's FLD row, and its UniqFld in memory,
    // get that id.
    const int id = GenId("UNIQFLD_ID");
    Execute(Format("insert into UNIQFLD (UNIQFLD_ID) values (%d)", {id}));
    for (TFld* fld : fields) {
        Execute(Format("update FLD set UNIQFLD_ID = %d where FLD_ID = %d", {id, fld->Id}));
        fld->UniqFld = id;
    }
    change.Commit();
}

// ---------------------------------------------------------------------------
// TFld

void TFld::CreateField()
{
    // The name is upper-cased and checked only when given. An aggregate link without a summed
    // field is rejected before any id is drawn or any statement runs.
    const QString upper = AsciiUpper(Field);
    if (!upper.isEmpty())
        CheckNewName(upper, "поля", MaxFieldNameLength);
    if (AgrObjLink && !AgrFld)
        throw Error(Format("Агрегатное поле %s: не задано суммируемое поле", {upper}));

    // When the catalogue is loaded and holds the FLD object, the new key comes from that object's
    // GetNewId; otherwise it comes from the FLD_ID generator. An unnamed field with id 812 becomes
    // FLD812.
    if (Id == 0) {
        TObj* fldObj = ObjList ? ObjList->GetObjByTable("FLD") : nullptr;
        Id = fldObj ? fldObj->GetNewId() : GenId("FLD_ID");
    }
    Field = upper.isEmpty() ? "FLD" + QString::number(Id) : upper;
    // When the field is not required this is empty, and the statements below then simply end in a
    // space.
    const QString notNull = NotNull ? "not null" : "";

    // A virtual field gets only its FLD row (and its triggers if it sums), never a column.
    if (!Virt) {
        QString sql;
        switch (FldType) {
        // No statement: the key column comes with "create table".
        case ftPK: break;
        case ftString:
            sql = Format("alter table %s add %s varchar(%d) character set UTF8 %s collate UNICODE",
                         {Obj->Table, Field, Size, notNull});
            break;
        case ftFK: sql = Format("alter table %s add %s FK %s", {Obj->Table, Field, notNull}); break;
        case ftInteger: sql = Format("alter table %s add %s INTEG %s", {Obj->Table, Field, notNull}); break;
        case ftBoolean:
            sql = Format("alter table %s add %s BOOL", {Obj->Table, Field});
            // The column is made without a not-null clause, but NotNull is set before the FLD row
            // is written below, so the catalogue records every boolean as required.
            NotNull = true;
            break;
        // An amount is required only when the developer asks; its column
        // takes NULL either way, and the card asks for a required one.
        case ftNum134: sql = Format("alter table %s add %s NUM134", {Obj->Table, Field}); break;
        case ftNum143: sql = Format("alter table %s add %s NUM143", {Obj->Table, Field}); break;
        case ftNum152: sql = Format("alter table %s add %s NUM152", {Obj->Table, Field}); break;
        case ftDate: sql = Format("alter table %s add %s DATEONLY %s", {Obj->Table, Field, notNull}); break;
        // An unknown type throws before the FLD row is written, so nothing is left half done.
        default: throw Error(Format("Неизвестный подтип поля %d", {int(FldType)}));
        }
        if (!sql.isEmpty())
            ExecuteOnce(sql);
    }

    ExecuteOnce(
        Lines({"insert into FLD ",
               "(FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_SIZE, FLD_NOTNULL, FLD_CAPT, DEP_ID_AGR, FLD_ID_AGR, "
               "FLD_DEF, FLD_MAIN, FLD_FORMULA, FLD_VIRT, FLD_SYS) values ",
               "(:FLD_ID, :OBJ_ID, :FLD_FIELD, :FLDTYPE_ID, :FLD_SIZE, :FLD_NOTNULL, :FLD_CAPT, :DEP_ID_AGR, "
               ":FLD_ID_AGR, :FLD_DEF, :FLD_MAIN, :FLD_FORMULA, :FLD_VIRT, :FLD_SYS)"}),
        [&](TIBSQL& q) {
            q.ParamByName("FLD_ID").SetAsInteger(Id);
            q.ParamByName("OBJ_ID").SetAsInteger(Obj->Id);
            q.ParamByName("FLD_FIELD").SetAsString(Field);
            q.ParamByName("FLDTYPE_ID").SetAsInteger(FldTypeCode(FldType));
            q.ParamByName("FLD_SIZE").SetAsInteger(Size);
            q.ParamByName("FLD_NOTNULL").SetAsBoolean(NotNull);
            q.ParamByName("FLD_CAPT").SetAsString(Capt);
            // A field that does not sum stores NULL in both aggregate columns.
            q.ParamByName("DEP_ID_AGR").SetAsVariant(AgrObjLink ? Variant(AgrObjLink->Id) : Variant::Null());
            q.ParamByName("FLD_ID_AGR").SetAsVariant(AgrFld ? Variant(AgrFld->Id) : Variant::Null());
            q.ParamByName("FLD_DEF").SetAsString(Def);
            q.ParamByName("FLD_MAIN").SetAsBoolean(Main);
            q.ParamByName("FLD_FORMULA").SetAsString(Formula);
            q.ParamByName("FLD_VIRT").SetAsBoolean(Virt);
            q.ParamByName("FLD_SYS").SetAsBoolean(Sys);
        });

    // The triggers are made after the FLD row and are not committed here. A CreateAgrTriggers
    // failure throws out of CreateField with the column and row statements already run.
    if (AgrObjLink)
        CreateAgrTriggers();
    // The history trigger records the new column too.
    if (Obj->Hist && !Virt && FldType != ftPK)
        ExecuteOnce(HistTriggerStatement(*Obj, this));
}

// The three triggers keep the parent's total equal to the sum of its
// children. NULL counts as zero on both sides: an amount that becomes or
// stops being NULL still moves the total, and a NULL total starts from 0.
QStringList TFld::AgrTriggerStatements() const
{
    // Names used below: X is the summing column, P the parent table and PK its key, C the child
    // table, Y the summed child column and K the child's link column. Example: X = TOTAL, Y =
    // AMOUNT. Inserting a child with AMOUNT 5 under a parent whose TOTAL is NULL sets TOTAL to 0 +
    // 5 = 5.
    const TFld* pk = Obj->FldList ? Obj->FldList->GetPKFld() : nullptr;
    if (!pk)
        throw Error(Format("Объект %d (%s) не имеет поля первичного ключа", {Obj->Id, Obj->Table}));
    if (!AgrObjLink || !AgrFld)
        throw Error(Format("Поле %s не является агрегатным", {Field}));
    const QString X = Field, P = Obj->Table, PK = pk->Field, C = AgrFld->Obj->Table, Y = AgrFld->Field,
                  K = AgrObjLink->ChildFld->Field;
    // The insert and delete triggers skip a zero or NULL amount, because it would not move the
    // total. A parent's NULL total therefore stays NULL until a child with a nonzero amount
    // arrives or ReCalcAgrFld runs.
    return {Lines({Format("CREATE trigger %s_AI for %s", {X, C}), "active after insert position 0", "AS",
                       "begin", Format("  if (coalesce(NEW.%s, 0) <> 0) then", {Y}), Format("    update %s T", {P}),
                       Format("    set T.%s = coalesce(T.%s, 0) + NEW.%s", {X, X, Y}),
                       Format("    where T.%s = NEW.%s;", {PK, K}), "end"}),
            Lines({Format("CREATE trigger %s_AD for %s", {X, C}), "active after delete position 0", "AS",
                       "begin", Format("  if (coalesce(OLD.%s, 0) <> 0) then", {Y}), Format("    update %s T", {P}),
                       Format("    set T.%s = coalesce(T.%s, 0) - OLD.%s", {X, X, Y}),
                       Format("    where T.%s = OLD.%s;", {PK, K}), "end"}),
            Lines({Format("CREATE trigger %s_AU for %s", {X, C}),
                       "active after update position 0",
                       "AS",
                       "begin",
                       Format("  if (NEW.%s = OLD.%s) then", {K, K}),
                       Format("    if (coalesce(NEW.%s, 0) <> coalesce(OLD.%s, 0)) then", {Y, Y}),
                       Format("      update %s T", {P}),
                       Format("      set T.%s = coalesce(T.%s, 0) + coalesce(NEW.%s, 0) - coalesce(OLD.%s, 0)",
                              {X, X, Y, Y}),
                       Format("      where T.%s = NEW.%s;", {PK, K}),
                       "    else",
                       "    begin",
                       "    end",
                       "  else",
                       "    begin",
                       Format("      if (coalesce(OLD.%s, 0) <> 0) then", {Y}),
                       Format("        update %s T", {P}),
                       Format("        set T.%s = coalesce(T.%s, 0) - OLD.%s", {X, X, Y}),
                       Format("        where T.%s = OLD.%s;", {PK, K}),
                       Format("      if (coalesce(NEW.%s, 0) <> 0) then", {Y}),
                       Format("        update %s T", {P}),
                       Format("        set T.%s = coalesce(T.%s, 0) + NEW.%s", {X, X, Y}),
                       Format("        where T.%s = NEW.%s;", {PK, K}),
                       "    end",
                       "end"})};
}

// Runs the three texts in the order built, insert, delete and update, each through a statement of
// its own.
void TFld::CreateAgrTriggers()
{
    for (const QString& sql : AgrTriggerStatements())
        ExecuteOnce(sql);
}

QStringList TFld::DropAgrTriggerStatements() const
{
    // The names follow the ones AgrTriggerStatements creates: TOTAL gives TOTAL_AI, TOTAL_AD and
    // TOTAL_AU, each dropped on its own.
    QStringList statements;
    for (const char* suffix : {"_AI", "_AD", "_AU"})
        statements << Format("drop trigger %s%s", {Field, QString(suffix)});
    return statements;
}

void TFld::DropAgrTriggers()
{
    for (const QString& sql : DropAgrTriggerStatements())
        ExecuteOnce(sql);
}

QStringList TFld::DropFieldStatements() const
{
    // ftPK lies below ftString, so a key field is refused here along with unknown types.
    if (FldType < ftString || FldType > ftDate)
        throw Error(Format("Неизвестный подтип поля %d", {int(FldType)}));
    // Order: the summing triggers first, then the history trigger rebuilt without the column, then
    // the column and finally the FLD row. For a virtual field, only the triggers and the row
    // remain.
    QStringList statements;
    if (AgrObjLink)
        statements << DropAgrTriggerStatements();
    // The history trigger lets go of the column before it goes.
    if (Obj->Hist && !Virt)
        statements << HistTriggerStatement(*Obj, nullptr, this);
    if (!Virt)
        statements << Format("alter table %s drop %s", {Obj->Table, Field});
    statements << Format("delete from FLD where FLD_ID = %d", {Id});
    return statements;
}

void TFld::DropField()
{
    // The first failing statement throws and stops the rest. The ones already run stay uncommitted
    // for the caller.
    for (const QString& sql : DropFieldStatements())
        ExecuteOnce(sql);
}

void TFld::ReCalcAgrFld()
{
    if (!AgrObjLink || !AgrFld)
        throw Error(Format("Поле %s не является агрегатным", {Field}));
    // Both checks come before any statement, so a field that does not sum, or a parent without a
    // key, changes nothing.
    const TFld* pk = Obj->FldList ? Obj->FldList->GetPKFld() : nullptr;
    if (!pk)
        throw Error(Format("Объект %d (%s) не имеет поля первичного ключа", {Obj->Id, Obj->Table}));
    const QString X = Field, P = Obj->Table, PK = pk->Field, Y = AgrFld->Field, K = AgrObjLink->ChildFld->Field,
                  C = AgrObjLink->ChildFld->Obj->Table;
    // Only parents with at least one child are updated. The SQL sum skips NULL amounts: children
    // with 5 and NULL give 5, and children that all have NULL give NULL, which the next update
    // turns into 0.
    const QString sql = Lines({Format("update %s T1", {P}), Format("set T1.%s = (", {X}),
                               Format("  select sum(T2.%s)", {Y}), Format("  from %s T2", {C}),
                               Format("  where T2.%s = T1.%s)", {K, PK}), "where", "exists (", "  select *",
                               Format("  from %s T2", {C}), Format("  where T2.%s = T1.%s)", {K, PK})});
    DebMsg("Запрос для обновления агрегатного поля:\n" + sql);
    // Both updates form one change and are committed together.
    TDBChange change;
    ExecuteOnce(sql);
    // Rows older than the column hold NULL (the domain's default is not filled
    // in), and the triggers' "X = X + Y" would keep it. A sum over children
    // without amounts is NULL too. Both mean 0.
    ExecuteOnce(Format("update %s set %s = 0 where %1:s is null", {P, X}));
    change.Commit();
}

// ---------------------------------------------------------------------------
// TObjLink

void TObjLink::CreateLink()
{
    // The parent's key is needed for the references clause and for FLD_ID_PAR, so its absence
    // stops the link before any statement runs.
    const TFld* parentKey = ParentObj->FldList ? ParentObj->FldList->GetPKFld() : nullptr;
    if (!parentKey)
        throw Error(Format("Объект %d (%s) не имеет поля первичного ключа", {ParentObj->Id, ParentObj->Table}));
    // The constraint is named FK_ plus the child table and child field, for example
    // FK_ORDLINE_ORD. The name is checked before the statement runs.
    CheckNewName("FK_" + ChildFld->Obj->Table + "_" + ChildFld->Field, "ограничения");
    ExecuteOnce(Format(Lines({"alter table %0:s add constraint FK_%0:s_%2:s",
                              "foreign key (%2:s) references %1:s(%3:s)", "on delete %s on update CASCADE"}),
                       {ChildFld->Obj->Table, ParentObj->Table, ChildFld->Field, parentKey->Field,
                        FKRuleSqlText(DeleteRule)}));
    // The id is drawn only after the constraint has been made, so a failing constraint uses no DEP
    // id.
    if (Id == 0)
        Id = GenId("DEP_ID");
    // The DEP row records the parent's key field and the child's link field by their FLD ids, plus
    // the delete rule as its code-table code.
    ExecuteOnce(Lines({"insert into DEP", "(DEP_ID, FLD_ID_PAR, FLD_ID_CHI, DEP_MAIN, FKRULE_ID, DEP_DET, DEP_CAPT)",
                       "values", "(:DEP_ID, :FLD_ID_PAR, :FLD_ID_CHI, :DEP_MAIN, :FKRULE_ID, :DEP_DET, :DEP_CAPT)"}),
                [&](TIBSQL& q) {
                    q.ParamByName("DEP_ID").SetAsInteger(Id);
                    q.ParamByName("FLD_ID_PAR").SetAsInteger(parentKey->Id);
                    q.ParamByName("FLD_ID_CHI").SetAsInteger(ChildFld->Id);
                    q.ParamByName("DEP_MAIN").SetAsBoolean(Main);
                    q.ParamByName("FKRULE_ID").SetAsInteger(FKRuleCode(DeleteRule));
                    q.ParamByName("DEP_DET").SetAsBoolean(Det);
                    q.ParamByName("DEP_CAPT").SetAsString(Capt);
                });
}

// The link is removed by dropping its child field through DropField; no statement here is aimed at
// the link itself.
void TObjLink::DropLink() { ChildFld->DropField(); }
