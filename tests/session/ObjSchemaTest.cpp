/*
 * Tests the schema changes made through TObj, TFld and TObjLink against a test database: the
 * statements each change sends, the catalogue rows in OBJ, FLD, DEP and UNIQFLD, and what the
 * database's system tables then hold. ObjSchemaTest loads the catalogue and records every
 * statement that is not a select, so a test can compare exact statement lists after clearing
 * Statements before the step it checks. AggregateTest builds a parent P with a summing field TOTAL
 * over a child C and commits it before each of its tests. Several tests check that a failed change
 * leaves nothing behind, either on its own or after the caller's rollback.
 */
#include "Error.h"
#include "ExampleCatalogue.h"
#include "LiveEvents.h"
#include "Obj.h"
#include "Session.h"
#include "SqlName.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// A loaded catalogue and a record of the statements that change something.
class ObjSchemaTest : public SessionTest {
protected:
    // The base setup runs first so the catalogue loads from its database; the monitor is installed
    // only after LoadMeta, so nothing the load sends is recorded.
    void SetUp() override
    {
        SessionTest::SetUp();
        LoadMeta();
        // The changes only: the tests' own reads and identifier draws are left out.
        SqlMonitor = [this](const QString& sql) {
            // The prefix test is case-sensitive: lowercase selects are dropped, while inserts,
            // alters and the upper-case "CREATE trigger" texts are kept.
            if (!sql.startsWith("select"))
                Statements << sql;
        };
    }
    // The monitor captures this, so it is cleared before the base teardown and before the fixture
    // goes away.
    void TearDown() override
    {
        SqlMonitor = nullptr;
        SessionTest::TearDown();
    }

    int Count(const QString& sql) { return Scalar(sql).toInt(); }
    // Looks the column up in the database's system table, which stores names as created, so
    // callers pass upper-case names.
    bool ColumnExists(const QString& table, const QString& column)
    {
        return Count(QString("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = '%1' and "
                             "RDB$FIELD_NAME = '%2'").arg(table, column)) == 1;
    }
    // A NULL total comes back as "null", so it is told apart from "0.00"; the key column is taken
    // to be <table>_ID, e.g. Sum("P", 2) reads P where P_ID = 2.
    QString Sum(const QString& table, int id)
    {
        return Scalar(QString("select coalesce(cast(TOTAL as varchar(20)), 'null') from %1 where %1_ID = %2").arg(table).arg(id));
    }

    // The recorded statements in the order sent; tests clear it before the step they check.
    QStringList Statements;
};

TEST_F(ObjSchemaTest, CreateTableWithAnEmptyNameUsesTheId)
{
    TObj obj;
    obj.Capt = "Новый";
    obj.Id = 7;
    // With Table left empty the name comes from the id: Id 7 gives table TBL7, key column and
    // sequence TBL7_ID and constraint PK_TBL7.
    obj.CreateTable();
    EXPECT_EQ(obj.Table, "TBL7");
    // Only the first four statements are compared exactly; of the rest, only the last is checked,
    // below.
    EXPECT_EQ(Statements.mid(0, 4),
              QStringList({"create table TBL7 (TBL7_ID PK NOT NULL)",
                           "alter table TBL7 add constraint PK_TBL7 primary key (TBL7_ID)", "create sequence TBL7_ID",
                           "insert into OBJ\n(OBJ_ID, OBJ_TABLE, OBJ_CAPT, OBJ_REF, OBJ_META, OBJ_SYS)\nvalues\n"
                           "(:OBJ_ID, :OBJ_TABLE, :OBJ_CAPT, :OBJ_REF, :OBJ_META, :OBJ_SYS)"}));
    EXPECT_EQ(Count("select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'PK_TBL7' and "
                    "RDB$RELATION_NAME = 'TBL7' and RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
              1);
    EXPECT_EQ(Count("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME = 'TBL7_ID'"), 1);
    EXPECT_EQ(Scalar("select OBJ_CAPT from OBJ where OBJ_ID = 7"), "Новый");
    // The table tells other users of its changes, made last.
    EXPECT_EQ(Statements.last(), EventTriggerStatement(obj));
    EXPECT_EQ(Count("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'TBL7_EVT' and RDB$RELATION_NAME = 'TBL7'"), 1);
    // The new object holds exactly one field, its key, flagged system and not null.
    ASSERT_EQ(obj.FldList->Count(), 1);
    TFld* key = (*obj.FldList)[0];
    EXPECT_EQ(key->Field, "TBL7_ID");
    EXPECT_EQ(key->FldType, ftPK);
    EXPECT_EQ(key->Capt, "Код");
    EXPECT_TRUE(key->Sys);
    EXPECT_TRUE(key->NotNull);
    // Committed: a rollback keeps it.
    DBRollback();
    EXPECT_EQ(Scalar("select count(*) from OBJ where OBJ_ID = 7"), "1");
    EXPECT_EQ(GenId("TBL7_ID"), 1);
}

TEST_F(ObjSchemaTest, AFailedCreateTableLeavesNothingAndKeepsItsNames)
{
    // DUP exists already; the lower-case "dup" is upper-cased and collides with it. The failure
    // comes after an id is drawn and the name upper-cased, yet no OBJ row is written and FldList
    // stays empty.
    AddObject("DUP");
    TObj again;
    again.Table = "dup";
    EXPECT_THROW(again.CreateTable(), Error);
    EXPECT_NE(again.Id, 0);
    EXPECT_EQ(again.Table, "DUP");
    EXPECT_EQ(Count(QString("select count(*) from OBJ where OBJ_ID = %1").arg(again.Id)), 0);
    EXPECT_FALSE(again.FldList);
}

TEST_F(ObjSchemaTest, AChangeThatFailsHalfwayLeavesNothingBehind)
{
    // The table and its key go in, then the sequence fails: all of it is undone.
    Exec("create sequence HALF_ID");
    // The sequence is committed first, so CreateTable for HALF fails at its own sequence after its
    // table and key have gone in; no rollback is issued here, so the checks show CreateTable
    // undoing those steps itself.
    DBCommit();
    TObj half;
    half.Table = "HALF";
    EXPECT_THROW(half.CreateTable(), Error);
    EXPECT_EQ(Count("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'HALF'"), 0);
    EXPECT_EQ(Count("select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'PK_HALF'"), 0);
    EXPECT_EQ(Count("select count(*) from OBJ where OBJ_TABLE = 'HALF'"), 0);
    EXPECT_EQ(Count("select count(*) from FLD where FLD_FIELD = 'HALF_ID'"), 0);

    // An aggregate whose second trigger cannot be made: after the caller's
    // rollback there is no column, no catalogue row and no first trigger.
    TObj* p = AddObject("P");
    TObj* c = AddObject("C");
    TFld* amount = AddField(c, "AMOUNT", ftNum152);
    TObjLink* link = AddLink(p, AddField(c, "P_ID", ftFK), fkCascade);
    DBCommit();
    // A trigger named SUMMA_AD already exists on C, so the aggregate's delete trigger collides
    // after its column, FLD row and SUMMA_AI have been sent.
    Exec("create trigger SUMMA_AD for C active after delete position 5 as begin end");
    DBCommit();
    // A local field, never added to P's field list.
    TFld sum;
    sum.Obj = p;
    sum.Field = "SUMMA";
    sum.FldType = ftNum152;
    sum.AgrObjLink = link;
    sum.AgrFld = amount;
    EXPECT_THROW(sum.CreateField(), Error);
    DBRollback();
    EXPECT_FALSE(ColumnExists("P", "SUMMA"));
    EXPECT_EQ(Count("select count(*) from FLD where FLD_FIELD = 'SUMMA'"), 0);
    EXPECT_EQ(Count("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'SUMMA_AI'"), 0);
}

// One row per field to create: its name, type, required flag and size as given, and what must
// result.
struct TFieldCase {
    const char* Name;
    TFldType Type;
    bool NotNull;
    int Size;
    const char* Statement;  // empty: none
    bool StoredNotNull;     // the field is required
    bool ColumnNotNull;     // the column is NOT NULL
};

TEST_F(ObjSchemaTest, CreateFieldStatementsByType)
{
    TObj* t = AddObject("T");
    // Names are upper-cased ("s40" becomes S40); strings get the UTF8 character set and UNICODE
    // collation, with "not null" between them; the other types use their domain names. An empty
    // clause leaves its space behind ("FK " and "INTEG " end in one, S40's text has two before
    // collate), so the texts compare character for character. A boolean is stored required even
    // when not asked, an ftNum152 stored required keeps a nullable column, and a required date
    // gets a NOT NULL column.
    const TFieldCase cases[] = {
        {"s40", ftString, false, 40, "alter table T add S40 varchar(40) character set UTF8  collate UNICODE", false,
         false},
        {"S100", ftString, true, 100, "alter table T add S100 varchar(100) character set UTF8 not null collate UNICODE",
         true, true},
        {"Ref", ftFK, false, 0, "alter table T add REF FK ", false, false},
        {"REF2", ftFK, true, 0, "alter table T add REF2 FK not null", true, true},
        {"summa", ftInteger, false, 0, "alter table T add SUMMA INTEG ", false, false},
        // A flag is always required; an amount only when the developer asks,
        // and its column takes NULL either way.
        {"FLAG", ftBoolean, false, 0, "alter table T add FLAG BOOL", true, false},
        {"N4", ftNum134, false, 0, "alter table T add N4 NUM134", false, false},
        {"N3", ftNum143, false, 0, "alter table T add N3 NUM143", false, false},
        {"N2", ftNum152, false, 0, "alter table T add N2 NUM152", false, false},
        {"N2R", ftNum152, true, 0, "alter table T add N2R NUM152", true, false},
        {"D", ftDate, true, 0, "alter table T add D DATEONLY not null", true, true},
    };
    for (const TFieldCase& c : cases) {
        Statements.clear();
        TFld* f = AddField(t, c.Name, c.Type, c.Size, c.NotNull);
        SCOPED_TRACE(c.Name);
        // Each field sends exactly two statements: the column's alter and the FLD row's insert.
        ASSERT_EQ(Statements.size(), 2);
        EXPECT_EQ(Statements[0], QString::fromUtf8(c.Statement));
        EXPECT_TRUE(Statements[1].startsWith("insert into FLD \n(FLD_ID, OBJ_ID, FLD_FIELD"));
        EXPECT_EQ(f->Field, QString(c.Name).toUpper());
        EXPECT_EQ(f->NotNull, c.StoredNotNull);
        EXPECT_TRUE(ColumnExists("T", f->Field));
        EXPECT_EQ(Scalar(QString("select FLD_NOTNULL from FLD where FLD_ID = %1").arg(f->Id)), c.StoredNotNull ? "1" : "0");
        // RDB$NULL_FLAG = 1 marks a NOT NULL column, so the count is 1 exactly when ColumnNotNull
        // is set.
        EXPECT_EQ(Count(QString("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'T' and "
                                "RDB$FIELD_NAME = '%1' and RDB$NULL_FLAG = 1").arg(f->Field)),
                  c.ColumnNotNull ? 1 : 0);
    }
    // An empty name takes the id; a virtual field has no column.
    Statements.clear();
    // Field left empty: CreateField names it FLD plus the id, so Id 123 gives FLD123.
    auto unnamed = std::make_unique<TFld>();
    unnamed->Obj = t;
    unnamed->Id = 123;
    unnamed->FldType = ftInteger;
    unnamed->CreateField();
    EXPECT_EQ(unnamed->Field, "FLD123");
    EXPECT_EQ(Statements[0], "alter table T add FLD123 INTEG ");
    Statements.clear();
    auto virt = std::make_unique<TFld>();
    virt->Obj = t;
    virt->Field = "V";
    virt->FldType = ftString;
    // A virtual field sends one statement, its FLD row, and makes no column.
    virt->Virt = true;
    virt->CreateField();
    ASSERT_EQ(Statements.size(), 1);
    EXPECT_FALSE(ColumnExists("T", "V"));
    EXPECT_EQ(Count(QString("select count(*) from FLD where FLD_ID = %1 and FLD_VIRT = 1").arg(virt->Id)), 1);
}

TEST_F(ObjSchemaTest, BadNamesAreRefusedBeforeAnythingReachesTheDatabase)
{
    TObj* t = AddObject("GOOD");
    // Non-Latin letters stay as typed: none of them turns into a Latin one.
    const QString bad[] = {"A B", "A\"B", "A;DROP", "Таблица", QString(32, 'A'), "1ABC", "A-B", "A'B", "straße",
                           "ıd", "ſumma"};
    for (const QString& name : bad) {
        Statements.clear();
        TObj obj;
        obj.Table = name;
        try {
            obj.CreateTable();
            ADD_FAILURE() << "table accepted: " << name.toStdString();
        } catch (const Error& e) {
            // Each message quotes the name as AsciiUpper gives it.
            EXPECT_TRUE(e.Message().contains("\"" + AsciiUpper(name) + "\"")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().startsWith("Недопустимое имя таблицы")) << e.Message().toStdString();
        }
        // A refused name draws no id: Id stays 0, unlike the duplicate name above, which fails
        // after drawing one.
        EXPECT_EQ(obj.Id, 0);
        TFld fld;
        fld.Obj = t;
        fld.Field = name;
        fld.FldType = ftInteger;
        try {
            fld.CreateField();
            ADD_FAILURE() << "field accepted: " << name.toStdString();
        } catch (const Error& e) {
            EXPECT_TRUE(e.Message().startsWith("Недопустимое имя поля \"" + AsciiUpper(name) + "\""))
                << e.Message().toStdString();
        }
        EXPECT_EQ(fld.Id, 0);
        // Neither refusal sent any statement.
        EXPECT_TRUE(Statements.isEmpty()) << Statements.join(" | ").toStdString();
    }
    // Names made from valid ones must fit too: a link's constraint
    // FK_<table>_<field>, and a summing field's triggers <field>_AI.
    TObj* items = AddObject("ORDER_ITEMS");
    TFld* ref = AddField(items, "PRODUCT_CATEGORY_ID", ftFK);
    Statements.clear();
    TObjLink link(t, ref);
    link.DeleteRule = fkCascade;
    EXPECT_TRUE(Raised([&] { link.CreateLink(); })
                    .startsWith("Недопустимое имя ограничения \"FK_ORDER_ITEMS_PRODUCT_CATEGORY_ID\""));
    TFld sum;
    sum.Obj = t;
    // 29 characters already exceed the field name limit of 28, so the field name itself is
    // refused.
    sum.Field = QString(29, 'S');
    sum.FldType = ftNum152;
    sum.AgrObjLink = &link;
    sum.AgrFld = ref;
    EXPECT_TRUE(Raised([&] { sum.CreateField(); }).startsWith("Недопустимое имя поля \"" + QString(29, 'S') + "\""));
    // A short name with no summed field fails on that instead; none of the three refusals sent a
    // statement.
    sum.AgrFld = nullptr;
    sum.Field = "S";
    EXPECT_EQ(Raised([&] { sum.CreateField(); }), "Агрегатное поле S: не задано суммируемое поле");
    EXPECT_TRUE(Statements.isEmpty()) << Statements.join(" | ").toStdString();
}

// A grid selects a column as "T<n>.<FIELD> as T<n><FIELD>", with n up to
// two digits: the alias must fit the database's 31 characters, so a field
// name (a table's key column too) has at most 28.
TEST_F(ObjSchemaTest, NamesLeaveRoomForTheGridsColumnAliases)
{
    TObj* t = AddObject("T");
    Statements.clear();
    // Lengths 29, 30 and 31 each fail with the whole rule message and leave no column.
    for (const int length : {29, 30, 31}) {
        const QString name = "F" + QString(length - 1, 'X');
        SCOPED_TRACE(length);
        TFld fld;
        fld.Obj = t;
        fld.Field = name;
        fld.FldType = ftInteger;
        EXPECT_EQ(Raised([&] { fld.CreateField(); }),
                  "Недопустимое имя поля \"" + name + "\": имя должно начинаться с латинской буквы и состоять из "
                  "латинских букв, цифр, \"_\" и \"$\", не длиннее 28 символов");
        EXPECT_FALSE(ColumnExists("T", name));
    }
    // 26 characters and the key column would be 29.
    TObj tooLong;
    tooLong.Table = QString(26, 'T');
    EXPECT_TRUE(Raised([&] { tooLong.CreateTable(); }).startsWith("Недопустимое имя таблицы \"" + QString(26, 'T') + "\""));
    EXPECT_TRUE(Statements.isEmpty()) << Statements.join(" | ").toStdString();

    // The longest names that fit, selected as a grid selects them.
    const QString table = QString(25, 'T'), field = "F" + QString(27, 'X'), key = table + "_ID";
    TObj* longest = AddObject(table);
    AddField(longest, field.toLower(), ftInteger);
    DBCommit();
    // The table and column are committed before data goes in.
    Exec(QString("insert into %1 (%2, %3) values (1, 2)").arg(table, key, field));
    // The self-join aliases the table T0 and T99, the shortest and longest grid aliases, so both
    // alias lengths are exercised.
    EXPECT_EQ(Column(QString("select T0.%2 as T0%2, T99.%3 as T99%3 from %1 T0 join %1 T99 on T99.%2 = T0.%2")
                         .arg(table, key, field)),
              QStringList{"1"});
    EXPECT_EQ(Scalar(QString("select T99.%2 as T99%2 from %1 T99").arg(table, field)), "2");
}

TEST_F(ObjSchemaTest, DropFieldAndDropTable)
{
    TObj* t = AddObject("T");
    TFld* f = AddField(t, "F", ftString, 10, false);
    const int key = t->FldList->GetPKFld()->Id;
    Statements.clear();
    try {
        // The key field is refused by DropField, which throws before sending anything.
        t->FldList->GetPKFld()->DropField();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), "Неизвестный подтип поля 0");
    }
    EXPECT_TRUE(Statements.isEmpty());
    f->DropField();
    // A plain field sends the column drop, then the delete of its FLD row.
    EXPECT_EQ(Statements, QStringList({"alter table T drop F", QString("delete from FLD where FLD_ID = %1").arg(f->Id)}));
    EXPECT_FALSE(ColumnExists("T", "F"));
    DBCommit();

    Statements.clear();
    const int id = t->Id;
    // DropTable sends the table drop, its key sequence's drop and the OBJ delete; the key field's
    // FLD row is gone as well, with no statement of its own recorded.
    t->DropTable();
    EXPECT_EQ(Statements, QStringList({"drop table T", "drop sequence T_ID",
                                       QString("delete from OBJ where OBJ_ID = %1").arg(id)}));
    EXPECT_EQ(Count("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'T'"), 0);
    EXPECT_EQ(Count("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME = 'T_ID'"), 0);
    EXPECT_EQ(Count(QString("select count(*) from FLD where FLD_ID = %1").arg(key)), 0);
}

// An adopted table keeps its key column and sequence: dropping its object
// drops that sequence, not one named after the table (there is none).
TEST_F(ObjSchemaTest, DropTableDropsTheObjectsOwnKeySequence)
{
    // The adopted table's key column is ID and its sequence GEN_LEGACY, named in OBJ_SEQ; the
    // catalogue is freed and loaded again so the object is read from these rows.
    Exec("create table LEGACY (ID integer not null primary key)");
    Exec("create sequence GEN_LEGACY");
    DBCommit();
    Exec("insert into OBJ (OBJ_ID, OBJ_TABLE, OBJ_CAPT, OBJ_SEQ) values (904, 'LEGACY', 'x', 'GEN_LEGACY')");
    Exec("insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_CAPT) select 9040, 904, 'ID', FLDTYPE_ID, 'k' "
         "from FLDTYPE where FLDTYPE_NAME = 'pk'");
    DBCommit();
    FreeMeta();
    LoadMeta();
    Statements.clear();
    ObjList->GetObjByTable("LEGACY")->DropTable();
    EXPECT_EQ(Statements, QStringList({"drop table LEGACY", "drop sequence GEN_LEGACY",
                                       "delete from OBJ where OBJ_ID = 904"}));
    EXPECT_EQ(Count("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'LEGACY'"), 0);
    EXPECT_EQ(Count("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_LEGACY'"), 0);
    EXPECT_EQ(Count("select count(*) from OBJ where OBJ_ID = 904"), 0);
}

TEST_F(ObjSchemaTest, LinksAndTheirFailure)
{
    TObj* p = AddObject("P");
    TObj* c = AddObject("C");
    TFld* ref = AddField(c, "P_REF", ftFK);
    Statements.clear();
    TObjLink* link = AddLink(p, ref, fkCascade);
    // The constraint is FK_<child table>_<field>, references the parent's key, and applies the one
    // rule to both delete and update.
    EXPECT_EQ(Statements[0], "alter table C add constraint FK_C_P_REF\nforeign key (P_REF) references P(P_ID)\n"
                             "on delete CASCADE on update CASCADE");
    EXPECT_NE(link->Id, 0);
    EXPECT_EQ(Count(QString("select count(*) from DEP where DEP_ID = %1").arg(link->Id)), 1);
    EXPECT_EQ(Scalar("select trim(RDB$DELETE_RULE) || '/' || trim(RDB$UPDATE_RULE) from RDB$REF_CONSTRAINTS where "
                     "RDB$CONSTRAINT_NAME = 'FK_C_P_REF'"),
              "CASCADE/CASCADE");
    DBCommit();

    // A link without a delete rule fails at its constraint; after the
    // caller's rollback nothing of it remains.
    TFld* bad = AddField(c, "P_BAD", ftFK);
    // No delete rule is given, so the constraint's statement fails; the column AddField made was
    // not committed, so the rollback removes it too.
    auto none = std::make_unique<TObjLink>(p, bad);
    EXPECT_THROW(none->CreateLink(), Error);
    DBRollback();
    EXPECT_FALSE(ColumnExists("C", "P_BAD"));
    EXPECT_EQ(Count(QString("select count(*) from FLD where FLD_ID = %1").arg(bad->Id)), 0);
    EXPECT_EQ(Count("select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_C_P_BAD'"), 0);
    // The rollback changes database rows only, so the field is taken out of C's loaded list here.
    c->FldList->Remove(bad);

    // Dropping the link drops its column, constraint, FLD row and DEP row.
    link->DropLink();
    DBCommit();
    EXPECT_FALSE(ColumnExists("C", "P_REF"));
    EXPECT_EQ(Count("select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_C_P_REF'"), 0);
    EXPECT_EQ(Count(QString("select count(*) from DEP where DEP_ID = %1").arg(link->Id)), 0);
}

TEST_F(ObjSchemaTest, UniqueIndexOverTwoFields)
{
    TObj* t = AddObject("T");
    TFld* f1 = AddField(t, "F1", ftInteger);
    TFld* f2 = AddField(t, "F2", ftInteger);
    DBCommit();
    Statements.clear();
    t->CreateIndex({f1, f2});
    // The constraint is UN_ followed by the field names joined with "_".
    EXPECT_EQ(Statements[0], "alter table T\nadd constraint UN_F1_F2\nunique (F1,F2)");
    EXPECT_NE(f1->UniqFld, 0);
    // Both fields carry the same new UNIQFLD id, backed by one UNIQFLD row.
    EXPECT_EQ(f1->UniqFld, f2->UniqFld);
    EXPECT_EQ(Count(QString("select count(*) from FLD where UNIQFLD_ID = %1").arg(f1->UniqFld)), 2);
    EXPECT_EQ(Count(QString("select count(*) from UNIQFLD where UNIQFLD_ID = %1").arg(f1->UniqFld)), 1);
    Exec("insert into T (T_ID, F1, F2) values (1, 1, 1)");
    EXPECT_THROW(Exec("insert into T (T_ID, F1, F2) values (2, 1, 1)"), Error);
    try {
        // A field already in a unique index cannot go into another.
        t->CreateIndex({f2});
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), "TObj.CreateIndex: field F2 already use in unique index");
    }
}

// P has an aggregate TOTAL summing C.AMOUNT over the link C.P_ID -> P.
class AggregateTest : public ObjSchemaTest {
protected:
    void SetUp() override
    {
        ObjSchemaTest::SetUp();
        // P1 to P3 and child 100 (P3, amount 7) exist before TOTAL and its triggers do, so P3's
        // TOTAL starts NULL though its child sums to 7.
        P = AddObject("P");
        C = AddObject("C");
        Amount = AddField(C, "AMOUNT", ftNum152);
        TFld* ref = AddField(C, "P_ID", ftFK);
        Link = AddLink(P, ref, fkCascade);
        DBCommit();
        for (int id = 1; id <= 3; ++id)
            Exec(QString("insert into P (P_ID) values (%1)").arg(id));
        Exec("insert into C (C_ID, P_ID, AMOUNT) values (100, 3, 7)");  // before the aggregate exists
        DBCommit();
        Statements.clear();
        auto total = std::make_unique<TFld>();
        total->Obj = P;
        total->Field = "TOTAL";
        total->FldType = ftNum152;
        total->AgrObjLink = Link;
        total->AgrFld = Amount;
        // The field is created first, then handed to P's field list, which owns it from then on.
        total->CreateField();
        Total = P->FldList->Add(std::move(total));
        Created = Statements;
        DBCommit();
    }

    TObj* P = nullptr;
    TObj* C = nullptr;
    TFld* Amount = nullptr;
    TFld* Total = nullptr;
    TObjLink* Link = nullptr;
    QStringList Created;  // the statements that created TOTAL
};

TEST_F(AggregateTest, TriggerTexts)
{
    // Five statements: the column, one not compared here, then the insert, delete and update
    // triggers on C, each at position 0.
    ASSERT_EQ(Created.size(), 5);
    EXPECT_EQ(Created[0], "alter table P add TOTAL NUM152");
    EXPECT_EQ(Created[2], "CREATE trigger TOTAL_AI for C\nactive after insert position 0\nAS\nbegin\n"
                             "  if (coalesce(NEW.AMOUNT, 0) <> 0) then\n    update P T\n"
                             "    set T.TOTAL = coalesce(T.TOTAL, 0) + NEW.AMOUNT\n"
                             "    where T.P_ID = NEW.P_ID;\nend");
    EXPECT_EQ(Created[3], "CREATE trigger TOTAL_AD for C\nactive after delete position 0\nAS\nbegin\n"
                             "  if (coalesce(OLD.AMOUNT, 0) <> 0) then\n    update P T\n"
                             "    set T.TOTAL = coalesce(T.TOTAL, 0) - OLD.AMOUNT\n"
                             "    where T.P_ID = OLD.P_ID;\nend");
    // On the same parent the update trigger adds the difference of the amounts; when the parent
    // changes it subtracts the old amount from the old parent and adds the new to the new. NULL
    // amounts count as 0 throughout.
    EXPECT_EQ(Created[4],
              "CREATE trigger TOTAL_AU for C\nactive after update position 0\nAS\nbegin\n"
              "  if (NEW.P_ID = OLD.P_ID) then\n"
              "    if (coalesce(NEW.AMOUNT, 0) <> coalesce(OLD.AMOUNT, 0)) then\n      update P T\n"
              "      set T.TOTAL = coalesce(T.TOTAL, 0) + coalesce(NEW.AMOUNT, 0) - coalesce(OLD.AMOUNT, 0)\n"
              "      where T.P_ID = NEW.P_ID;\n    else\n"
              "    begin\n    end\n  else\n    begin\n      if (coalesce(OLD.AMOUNT, 0) <> 0) then\n"
              "        update P T\n        set T.TOTAL = coalesce(T.TOTAL, 0) - OLD.AMOUNT\n"
              "        where T.P_ID = OLD.P_ID;\n"
              "      if (coalesce(NEW.AMOUNT, 0) <> 0) then\n        update P T\n"
              "        set T.TOTAL = coalesce(T.TOTAL, 0) + NEW.AMOUNT\n"
              "        where T.P_ID = NEW.P_ID;\n    end\nend");
    EXPECT_EQ(Count("select count(*) from RDB$TRIGGERS where RDB$RELATION_NAME = 'C' and RDB$TRIGGER_NAME in "
                    "('TOTAL_AI', 'TOTAL_AD', 'TOTAL_AU')"),
              3);
}

TEST_F(AggregateTest, ReCalcFillsTheTotalsOfRowsOlderThanTheColumn)
{
    // P1 to P3 are older than the column: it holds NULL there. The triggers
    // count a NULL total as 0, so only a parent whose children changed since
    // is right before the recalculation.
    Exec("insert into C (C_ID, P_ID, AMOUNT) values (1, 1, 5)");
    Exec("insert into P (P_ID, TOTAL) values (4, null)");
    Exec("insert into C (C_ID, P_ID, AMOUNT) values (2, 4, null)");
    Exec("insert into P (P_ID, TOTAL) values (5, 42)");
    const QString totals = "select coalesce(cast(TOTAL as varchar(20)), 'null') from P order by P_ID";
    EXPECT_EQ(Column(totals), QStringList({"5.00", "null", "null", "null", "42.00"}));
    DBCommit();

    Total->ReCalcAgrFld();
    // Nothing is lost by the rollback: ReCalcAgrFld committed its work itself.
    DBRollback();  // committed
    // A NULL becomes the children's sum, 0 without children or amounts; a
    // value without children stays.
    EXPECT_EQ(Column(totals), QStringList({"5.00", "0.00", "7.00", "0.00", "42.00"}));
    // The recalculation's last step sets the NULLs still left to 0.
    EXPECT_EQ(Statements.last(), "update P set TOTAL = 0 where TOTAL is null");

    // From here on the triggers keep every total right.
    Exec("insert into C (C_ID, P_ID, AMOUNT) values (3, 2, 1.5)");
    Exec("update C set AMOUNT = 2 where C_ID = 1");
    Exec("insert into C (C_ID, P_ID, AMOUNT) values (4, 5, 1)");
    Exec("insert into C (C_ID, P_ID, AMOUNT) values (5, 4, 3)");
    // Traced: P1 5 to 2, P2 0 + 1.5, P4 0 + 3, P5 42 + 1; P3 keeps 7.
    EXPECT_EQ(Column(totals), QStringList({"2.00", "1.50", "7.00", "3.00", "43.00"}));
}

TEST_F(AggregateTest, TriggersKeepTheParentsSum)
{
    Total->ReCalcAgrFld();
    const struct {
        const char* Sql;
        const char* Totals;  // P1, P2, P3
    } steps[] = {
        {"insert into C (C_ID, P_ID, AMOUNT) values (1, 1, 10.5)", "10.50 0.00 7.00"},
        {"insert into C (C_ID, P_ID, AMOUNT) values (2, 1, 4)", "14.50 0.00 7.00"},
        {"insert into C (C_ID, P_ID, AMOUNT) values (3, 2, 0)", "14.50 0.00 7.00"},
        {"update C set AMOUNT = 6 where C_ID = 2", "16.50 0.00 7.00"},
        {"update C set P_ID = 2 where C_ID = 1", "6.00 10.50 7.00"},
        {"update C set P_ID = 1, AMOUNT = 1 where C_ID = 1", "7.00 0.00 7.00"},
        {"update C set AMOUNT = 0 where C_ID = 2", "1.00 0.00 7.00"},
        {"delete from C where C_ID = 1", "0.00 0.00 7.00"},
        {"delete from C where C_ID = 3", "0.00 0.00 7.00"},
        // NULL amounts count as 0, both ways and on every path
        {"insert into C (C_ID, P_ID, AMOUNT) values (4, 1, null)", "0.00 0.00 7.00"},
        {"update C set AMOUNT = 2.5 where C_ID = 4", "2.50 0.00 7.00"},
        {"update C set AMOUNT = null where C_ID = 4", "0.00 0.00 7.00"},
        {"update C set AMOUNT = 3 where C_ID = 4", "3.00 0.00 7.00"},
        {"update C set P_ID = 2, AMOUNT = null where C_ID = 4", "0.00 0.00 7.00"},
        {"update C set P_ID = 1, AMOUNT = 4 where C_ID = 4", "4.00 0.00 7.00"},
        // a NULL total starts from 0
        {"update P set TOTAL = null where P_ID = 2", "4.00 null 7.00"},
        {"insert into C (C_ID, P_ID, AMOUNT) values (5, 2, 1.25)", "4.00 1.25 7.00"},
        {"update P set TOTAL = null where P_ID = 2", "4.00 null 7.00"},
        {"delete from C where C_ID = 5", "4.00 -1.25 7.00"},
        {"update C set AMOUNT = null where C_ID = 4", "0.00 -1.25 7.00"},
        {"delete from C where C_ID = 4", "0.00 -1.25 7.00"},
    };
    for (const auto& s : steps) {
        Exec(s.Sql);
        EXPECT_EQ(Sum("P", 1) + " " + Sum("P", 2) + " " + Sum("P", 3), s.Totals) << s.Sql;
    }
}

TEST_F(AggregateTest, ReCalcSetsParentsWithChildrenOnly)
{
    // Every parent is set to 99 first, then P1's child adds 2 by the trigger.
    Exec("update P set TOTAL = 99");
    Exec("insert into C (C_ID, P_ID, AMOUNT) values (1, 1, 2)");  // P1 = 101 by the trigger
    QStringList shown;
    DebMsgHandler = [&](const QString& text) { shown << text; };
    ShowDebMsg = true;
    // With ShowDebMsg set, the recalculation passes its query to DebMsgHandler before running it.
    Total->ReCalcAgrFld();
    DebMsgHandler = nullptr;
    // Only parents with children are recomputed: P1 goes from 101 to 2, P2 keeps 99, P3 gets 7.
    EXPECT_EQ(Sum("P", 1), "2.00");
    EXPECT_EQ(Sum("P", 2), "99.00");  // no children: untouched
    EXPECT_EQ(Sum("P", 3), "7.00");
    const QString sql = "update P T1\nset T1.TOTAL = (\n  select sum(T2.AMOUNT)\n  from C T2\n  where T2.P_ID = T1.P_ID)\n"
                        "where\nexists (\n  select *\n  from C T2\n  where T2.P_ID = T1.P_ID)";
    EXPECT_EQ(shown, QStringList({"Запрос для обновления агрегатного поля:\n" + sql}));
    EXPECT_TRUE(Statements.contains(sql));
    DBRollback();
    EXPECT_EQ(Sum("P", 3), "7.00");  // committed
}

TEST_F(AggregateTest, DroppingTheAggregateDropsItsTriggers)
{
    Statements.clear();
    Total->DropField();
    // The three triggers are dropped before the column.
    EXPECT_EQ(Statements.mid(0, 4), QStringList({"drop trigger TOTAL_AI", "drop trigger TOTAL_AD",
                                                 "drop trigger TOTAL_AU", "alter table P drop TOTAL"}));
    DBCommit();
    EXPECT_EQ(Count("select count(*) from RDB$TRIGGERS where RDB$RELATION_NAME = 'C' and RDB$TRIGGER_NAME starting 'TOTAL_'"), 0);
    // This insert into C must succeed, so no trigger still updates TOTAL.
    Exec("insert into C (C_ID, P_ID, AMOUNT) values (1, 1, 2)");
}

}  // namespace
