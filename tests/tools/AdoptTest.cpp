// milentra-db adopt and check on a database made without the catalogue, as
// users have them: run as the user runs them, then looked at through the
// catalogue model and the system tables.

#include "IBDatabase.h"
#include "IBSQL.h"
#include "LegacyDatabase.h"
#include "Obj.h"
#include "Session.h"
#include "TestDatabase.h"
#include "Filter.h"
#include "Sql.h"
#include "Tbl.h"
#include "ToolsTesting.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Everything of the user's: each table's columns with their types and
// nullability, constraints, triggers, every row (a blob by its length) and
// the sequence's value.
QStringList UserSnapshot(const QString& path)
{
    // Builds the IN list from LegacyTables. For example, two names A and B give ('A', 'B').
    const QString tables = "('" + LegacyTables.join("', '") + "')";
    // Ordering by table and then field position makes the snapshot equal only if no column was
    // moved, retyped or changed in nullability.
    QStringList s = SelectRows(path, "select trim(RF.RDB$RELATION_NAME), trim(RF.RDB$FIELD_NAME), RF.RDB$FIELD_POSITION, "
                               "F.RDB$FIELD_TYPE, F.RDB$FIELD_SCALE, F.RDB$FIELD_PRECISION, F.RDB$CHARACTER_LENGTH, "
                               "RF.RDB$NULL_FLAG from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = "
                               "RF.RDB$FIELD_SOURCE where RF.RDB$RELATION_NAME in " + tables + " order by 1, 3");
    s += SelectRows(path, "select trim(RDB$RELATION_NAME), trim(RDB$CONSTRAINT_NAME), trim(RDB$CONSTRAINT_TYPE) from "
                    "RDB$RELATION_CONSTRAINTS where RDB$RELATION_NAME in " + tables + " order by 1, 2");
    // Only user triggers are listed: the system flag is zero or null.
    s += SelectRows(path, "select trim(RDB$TRIGGER_NAME), trim(RDB$RELATION_NAME) from RDB$TRIGGERS where "
                    "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$RELATION_NAME in " + tables + " order by 1");
    s += SelectRows(path, "select ID, NAME, CITY, BALANCE, RATE, QTY, SMALLAMT, BORN, CREATED, octet_length(PHOTO), "
                    "SCORE, PARENT_ID from CUSTOMER order by ID");
    // gen_id with an increment of 0 reads the sequence without moving it, so taking the snapshot
    // does not change what it compares.
    for (const char* sql : {"select * from ORDERS order by 1", "select * from ORDER_LINE order by 1, 2",
                            "select * from COUNTRY", "select * from AUDIT_LOG", "select * from EVENT",
                            "select * from PAYMENT", "select gen_id(GEN_CUSTOMER, 0) from RDB$DATABASE"})
        s += SelectRows(path, sql);
    return s;
}

// Standard output and standard error are joined for failure messages.
QString Lines(const TRun& r) { return r.Out + r.Err; }

class AdoptTest : public ::testing::Test {
protected:
    // Each test gets its own copy of the legacy template, removed again in TearDown.
    void SetUp() override { Path = FreshDatabaseCopy(LegacyTemplate()); }
    void TearDown() override
    {
        // The session is ended first, so no attachment of it remains when the file is removed.
        DoneSession();
        QFile::remove(Path);
    }
    // Connects the session and loads the catalogue.
    void Login()
    {
        // Ending any earlier session first lets Login follow tool runs or another Login in the
        // same test.
        DoneSession();
        InitSession();
        Database->DatabaseName = Path;
        Database->Params << "user_name=SYSDBA" << "lc_ctype=UTF8";
        Database->Open();
        Transaction->StartTransaction();
        // The flag is set by hand because the attachment is opened directly rather than through
        // Connect.
        Connected = true;
        // LoadMeta reads the catalogue that adopt wrote in its own process, so the CatalogueObj,
        // CatalogueFld and CatalogueLink lookups work only after this call.
        LoadMeta();
    }
    QString Path;
};

TEST_F(AdoptTest, ADryRunPrintsThePlanAndChangesNothing)
{
    // The relation list and the user's data are taken before the dry run, and both must come back
    // identical after it.
    const QStringList before = SelectRows(Path, "select trim(RDB$RELATION_NAME) from RDB$RELATIONS order by 1");
    const QStringList data = UserSnapshot(Path);
    const TRun r = RunTool({"adopt", Path, "--dry-run"});
    ASSERT_EQ(r.ExitCode, 0) << Lines(r).toStdString();
    // The plan tells an existing key sequence apart from one adopt would create.
    for (const char* says : {"Будет создан каталог.", "  CUSTOMER «Клиенты»: ключ ID, последовательность GEN_CUSTOMER (имеющаяся)",
                             "  ORDERS «ORDERS»: ключ ORDER_NO, последовательность ORDERS_ID (будет создана)",
                             "Пробный запуск (--dry-run): ничего не изменено."})
        EXPECT_TRUE(r.Out.contains(QString::fromUtf8(says))) << r.Out.toStdString();
    EXPECT_EQ(SelectRows(Path, "select trim(RDB$RELATION_NAME) from RDB$RELATIONS order by 1"), before);
    EXPECT_EQ(UserSnapshot(Path), data);
}

TEST_F(AdoptTest, DescribesWhatFitsLeavesTheRestWithReasonsAndTouchesNothingOfTheUsers)
{
    const QStringList data = UserSnapshot(Path);
    const TRun r = RunTool({"adopt", Path});
    ASSERT_EQ(r.ExitCode, 0) << Lines(r).toStdString();
    // The real run writes only catalogue tables, so the user's columns, constraints, triggers,
    // rows and sequence value compare equal.
    EXPECT_EQ(UserSnapshot(Path), data);

    // Left out, each with its reason, in the printed list.
    const struct {
        const char* Line;
    } leftOut[] = {
        {"таблица AUDIT_LOG: нет первичного ключа"},
        {"таблица COUNTRY: первичный ключ CODE типа CHAR(2), а не целый"},
        {"таблица ORDER_LINE: составной первичный ключ (ORDER_NO, LINE_NO)"},
        {"столбец CUSTOMER.CREATED: TIMESTAMP"},
        {"столбец CUSTOMER.PHOTO: BLOB"},
        {"столбец CUSTOMER.SCORE: DOUBLE PRECISION: число с плавающей точкой"},
        {"столбец PAYMENT.AMOUNT: NUMERIC(18,2): больше знаков до запятой"},
        {"столбец EVENT.HAPPENED: TIMESTAMP: поля даты клиента хранят только дату, время было бы потеряно; столбец "
         "обязателен и не имеет значения по умолчанию, поэтому добавлять записи в «EVENT» нельзя"},
        {"    добавлять записи нельзя: обязательные столбцы HAPPENED не описаны"},
    };
    for (const auto& l : leftOut)
        EXPECT_TRUE(r.Out.contains(QString::fromUtf8(l.Line))) << l.Line << "\n" << r.Out.toStdString();
    // The sentence about new records being impossible belongs only to a required column with no
    // default, such as EVENT.HAPPENED, so CREATED's line must not carry it.
    EXPECT_FALSE(r.Out.contains("CUSTOMER.CREATED: TIMESTAMP: поля даты клиента хранят только дату, время было бы "
                                "потеряно; столбец обязателен"));

    Login();
    // Tables left out with a reason get no catalogue object at all.
    for (const char* table : {"AUDIT_LOG", "COUNTRY", "ORDER_LINE"})
        EXPECT_EQ(ObjList->GetObjByTable(table), nullptr) << table;

    // The fields, typed as the nearest type that keeps the values.
    const struct {
        const char* Table;
        const char* Field;
        TFldType Type;
        int Size;
        bool NotNull;
        const char* Capt;
    } fields[] = {
        {"CUSTOMER", "ID", ftPK, 0, true, "ID"},
        {"CUSTOMER", "NAME", ftString, 60, true, "Наименование клиента"},
        {"CUSTOMER", "CITY", ftString, 20, false, "CITY"},
        {"CUSTOMER", "BALANCE", ftNum152, 0, true, "BALANCE"},
        {"CUSTOMER", "RATE", ftNum134, 0, true, "RATE"},
        {"CUSTOMER", "QTY", ftNum143, 0, true, "QTY"},
        {"CUSTOMER", "SMALLAMT", ftNum152, 0, true, "SMALLAMT"},
        {"CUSTOMER", "BORN", ftDate, 0, false, "BORN"},
        {"CUSTOMER", "PARENT_ID", ftFK, 0, false, "PARENT_ID"},
        {"ORDERS", "ORDER_NO", ftPK, 0, true, "ORDER_NO"},
        {"ORDERS", "CUSTOMER_ID", ftFK, 0, true, "CUSTOMER_ID"},
        {"EVENT", "TITLE", ftString, 50, false, "TITLE"},
        {"PAYMENT", "PAYMENT_ID", ftPK, 0, true, "PAYMENT_ID"},
        {"PAYMENT", "CUSTOMER_ID", ftFK, 0, false, "CUSTOMER_ID"},
        {"PAYMENT", "PAID", ftDate, 0, true, "PAID"},
    };
    // Each field is compared on type, size, required flag and caption. In these rows the size is
    // nonzero only for strings.
    for (const auto& f : fields) {
        SCOPED_TRACE(std::string(f.Table) + "." + f.Field);
        const TFld* fld = CatalogueFld(f.Table, f.Field);
        EXPECT_EQ(fld->FldType, f.Type);
        EXPECT_EQ(fld->Size, f.Size);
        EXPECT_EQ(fld->NotNull, f.NotNull);
        EXPECT_EQ(fld->Capt, QString::fromUtf8(f.Capt));
    }
    // CUSTOMER's 9 are exactly the nine rows above, because CREATED, PHOTO and SCORE were left
    // out. PAYMENT's 3 are its three rows above, without AMOUNT.
    for (const auto& [table, count] : std::vector<std::pair<const char*, int>>{
             {"CUSTOMER", 9}, {"ORDERS", 10}, {"EVENT", 2}, {"PAYMENT", 3}})
        EXPECT_EQ(CatalogueObj(table)->FldList->Count(), count) << table;
    // The object's caption is the one the plan printed for CUSTOMER, not the table name.
    EXPECT_EQ(CatalogueObj("CUSTOMER")->Capt, "Клиенты");
    // NAME is the field marked as main.
    EXPECT_TRUE(CatalogueFld("CUSTOMER", "NAME")->Main);

    // Links with the rules of their keys, the self-reference included.
    const struct {
        const char* Table;
        const char* Field;
        const char* Parent;
        TFKRule Rule;
    } links[] = {
        {"CUSTOMER", "PARENT_ID", "CUSTOMER", fkSetNull},
        {"ORDERS", "CUSTOMER_ID", "CUSTOMER", fkCascade},
        {"PAYMENT", "CUSTOMER_ID", "CUSTOMER", fkNoAction},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(std::string(l.Table) + "." + l.Field);
        // Each link must exist, point to the parent table, and carry the delete rule of its
        // foreign key, so set null, cascade and no action all appear once.
        const TObjLink* link = CatalogueLink(l.Table, l.Field);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->ParentObj->Table, l.Parent);
        EXPECT_EQ(link->DeleteRule, l.Rule);
    }

    // Keys: the trigger's sequence, or a new one past the largest key.
    EXPECT_EQ(CatalogueObj("CUSTOMER")->KeySeq(), "GEN_CUSTOMER");
    // An existing sequence is kept and continues past the largest key: CUSTOMER's largest ID is 2,
    // so the next draw gives 3.
    EXPECT_EQ(CatalogueObj("CUSTOMER")->GetNewId(), 3);
    EXPECT_EQ(CatalogueObj("ORDERS")->KeySeq(), "ORDERS_ID");
    // ORDERS_ID is new and starts past the largest key: ORDERS' largest ORDER_NO is 20, so the
    // first draw gives 21. PAYMENT's largest key is 5, so it gives 6.
    EXPECT_EQ(CatalogueObj("ORDERS")->GetNewId(), 21);
    EXPECT_EQ(CatalogueObj("PAYMENT")->GetNewId(), 6);
    EXPECT_FALSE(CatalogueObj("CUSTOMER")->NoAdd);
    // EVENT may not take new records, because its required HAPPENED column has no field.
    EXPECT_TRUE(CatalogueObj("EVENT")->NoAdd);

    // A default grid and card for each, and a user to log in with.
    for (const char* table : {"CUSTOMER", "ORDERS", "EVENT", "PAYMENT"}) {
        const QString id = QString::number(CatalogueObj(table)->Id);
        // Exactly one default grid not tied to any department (DEP_ID null), and exactly one
        // default card, per adopted object.
        EXPECT_EQ(SelectRows(Path, "select count(*) from TBL where TBL_DEFAULT = 1 and DEP_ID is null and OBJ_ID = " + id),
                  QStringList{"1"}) << table;
        EXPECT_EQ(SelectRows(Path, "select count(*) from CARD where CARD_DEFAULT = 1 and OBJ_ID = " + id), QStringList{"1"})
            << table;
    }
    // The printed result names the user to log in as.
    EXPECT_TRUE(r.Out.contains("Вход в программу: пользователь demouser.")) << r.Out.toStdString();
}

TEST_F(AdoptTest, ASecondRunChangesNothingAndATableAddedLaterIsBroughtIn)
{
    // The first run's catalogue row counts and sequence names serve as the baseline for the second
    // run.
    ASSERT_EQ(RunTool({"adopt", Path}).ExitCode, 0);
    const QString counts = "select (select count(*) from OBJ), (select count(*) from FLD), (select count(*) from DEP), "
                           "(select count(*) from TBL), (select count(*) from CARD), (select count(*) from TBLFLD), "
                           "(select count(*) from CTRL) from RDB$DATABASE";
    const QStringList catalogue = SelectRows(Path, counts);
    const QStringList sequences = SelectRows(Path, "select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS order by 1");

    const TRun again = RunTool({"adopt", Path});
    ASSERT_EQ(again.ExitCode, 0) << Lines(again).toStdString();
    // A second run on the same database finds nothing new, creates no catalogue, and leaves every
    // count and sequence name as it was.
    EXPECT_TRUE(again.Out.contains("Новых таблиц, которые можно описать, нет.")) << again.Out.toStdString();
    EXPECT_FALSE(again.Out.contains("Создан каталог"));
    EXPECT_EQ(SelectRows(Path, counts), catalogue);
    EXPECT_EQ(SelectRows(Path, "select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS order by 1"), sequences);

    // A table made after adoption, with a cascading foreign key to an already adopted table.
    RunOn(Path, {"create table REGION (REGION_ID integer not null primary key, TITLE varchar(30), "
                 "CUSTOMER_ID integer references CUSTOMER (ID) on delete cascade)"});
    const TRun later = RunTool({"adopt", Path});
    ASSERT_EQ(later.ExitCode, 0) << Lines(later).toStdString();
    EXPECT_TRUE(later.Out.contains("  REGION «REGION»: ключ REGION_ID")) << later.Out.toStdString();
    // Only the new table is described; objects adopted earlier are not listed again.
    EXPECT_FALSE(later.Out.contains("  CUSTOMER «")) << later.Out.toStdString();
    Login();
    const TObjLink* link = CatalogueLink("REGION", "CUSTOMER_ID");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->ParentObj->Table, "CUSTOMER");
    // The new link points to the CUSTOMER object adopted by the first run and keeps the cascade
    // rule of its key.
    EXPECT_EQ(link->DeleteRule, fkCascade);
}

// A column's default becomes the field's default where the client can
// express it (what a new card fills in); where it cannot, the list says so.
TEST_F(AdoptTest, ColumnDefaultsBecomeFieldDefaultsOrAreListed)
{
    const TRun r = RunTool({"adopt", Path});
    ASSERT_EQ(r.ExitCode, 0) << Lines(r).toStdString();
    Login();
    const struct {
        const char* Field;
        const char* Def;
        const char* Line;  // what the list says of the field
    } cases[] = {
        {"STATE", "новый", "    STATE «STATE»: строка(10), обязательное, по умолчанию «новый»"},
        {"PRIORITY", "3", "    PRIORITY «PRIORITY»: целое, по умолчанию «3»"},
        {"OPENED", "today", "    OPENED «OPENED»: дата, по умолчанию «today»"},
        {"DUE", "today", "    DUE «DUE»: дата, по умолчанию «today»"},
        {"DISCOUNT", "5", "    DISCOUNT «DISCOUNT»: число (15,2), по умолчанию «5»"},
        {"FEE", "", "    FEE «FEE»: число (15,2), по умолчанию в базе 1.25: клиенту его не выразить"},
        {"AUTHOR", "", "    AUTHOR «AUTHOR»: строка(31), по умолчанию в базе current_user: клиенту его не выразить"},
        {"NOTE", "", "    NOTE «NOTE»: строка(200), главное\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Field);
        // Def stays empty where the client cannot express the column's default. In that case the
        // line gives the database default and says so.
        EXPECT_EQ(CatalogueFld("ORDERS", c.Field)->Def, QString::fromUtf8(c.Def));
        EXPECT_TRUE(r.Out.contains(QString::fromUtf8(c.Line))) << r.Out.toStdString();
    }
}

// An existing key sequence behind the largest key would give a new record
// a key that is taken: adopt says so and leaves the sequence as it is;
// check reports it until it is put right.
TEST_F(AdoptTest, ASequenceBehindTheLargestKeyIsReportedAndLeftAlone)
{
    // Restarting at 1 puts GEN_CUSTOMER behind CUSTOMER's largest key, 2.
    RunOn(Path, {"alter sequence GEN_CUSTOMER restart with 1"});
    const QString lag = "    последовательность GEN_CUSTOMER отстаёт: её значение 1, а наибольший ключ 2, и новая "
                        "запись получила бы занятый ключ; последовательность не изменена";
    const TRun dry = RunTool({"adopt", Path, "--dry-run"});
    EXPECT_TRUE(dry.Out.contains(lag)) << dry.Out.toStdString();
    const TRun r = RunTool({"adopt", Path});
    ASSERT_EQ(r.ExitCode, 0) << Lines(r).toStdString();
    EXPECT_TRUE(r.Out.contains(lag)) << r.Out.toStdString();
    // ORDERS_ID is created by adopt past the largest key, so it is never reported as lagging.
    EXPECT_FALSE(r.Out.contains("последовательность ORDERS_ID отстаёт")) << r.Out.toStdString();
    // The lagging sequence is left at 1; reading it with an increment of 0 does not move it.
    EXPECT_EQ(SelectRows(Path, "select gen_id(GEN_CUSTOMER, 0) from RDB$DATABASE"), QStringList{"1"});

    const TRun check = RunTool({"check", Path});
    // check exits with 1 when it finds any discrepancy and ends its output with their count, here
    // 1.
    EXPECT_EQ(check.ExitCode, 1);
    EXPECT_EQ(check.Out, "CUSTOMER: последовательность GEN_CUSTOMER отстаёт: её значение 1, а наибольший ключ 2, и "
                         "новая запись получила бы занятый ключ\nРасхождений: 1\n");
    RunOn(Path, {"alter sequence GEN_CUSTOMER restart with 2"});
    // A sequence equal to the largest key is enough, because the next draw gives 3, a free key.
    EXPECT_EQ(RunTool({"check", Path}).ExitCode, 0);
}

// Every object of the database by its kind and name: relations with their
// columns, procedures, domains, sequences, constraints, indexes, triggers and
// exceptions.
QStringList MetaSnapshot(const QString& path)
{
    // System objects are excluded by their system flag. Domains and constraints are also filtered
    // by the RDB$ and INTEG_ name prefixes that the engine gives them.
    QStringList s;
    for (const char* sql :
         {"select trim(R.RDB$RELATION_NAME), trim(F.RDB$FIELD_NAME) from RDB$RELATIONS R left join "
          "RDB$RELATION_FIELDS F on F.RDB$RELATION_NAME = R.RDB$RELATION_NAME where coalesce(R.RDB$SYSTEM_FLAG, 0) = 0 "
          "order by 1, 2",
          "select trim(RDB$PROCEDURE_NAME) from RDB$PROCEDURES where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1",
          "select trim(RDB$FIELD_NAME) from RDB$FIELDS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and "
          "RDB$FIELD_NAME not starting with 'RDB$' order by 1",
          "select trim(RDB$GENERATOR_NAME), gen_id(RDB$GENERATOR_NAME, 0) from RDB$GENERATORS "
          "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1",
          "select trim(RDB$CONSTRAINT_NAME) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME not starting with "
          "'RDB$' and RDB$CONSTRAINT_NAME not starting with 'INTEG_' order by 1",
          "select trim(RDB$INDEX_NAME) from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1",
          "select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1",
          "select trim(RDB$EXCEPTION_NAME) from RDB$EXCEPTIONS order by 1"})
        s += SelectRows(path, sql);
    return s;
}

// Whatever holds a name the catalogue creates is named before anything is
// written, by the dry run as by the real one.
TEST_F(AdoptTest, RefusesADatabaseWhoseNamesTheCatalogueNeedsAndChangesNothing)
{
    // Each case creates, under a name the catalogue uses, an object of a given kind; Says lists
    // the kind-and-name texts the refusal must contain.
    const struct {
        const char* Case;
        QStringList Sql;
        QStringList Says;
    } cases[] = {
        {"a table and a domain",
         {"create table USR (USR_ID integer not null primary key)", "create domain INTEG as bigint"},
         {"таблица USR", "домен INTEG"}},
        {"a view", {"create view DEP as select ID from CUSTOMER"}, {"представление DEP"}},
        {"a global temporary table",
         {"create global temporary table TBL (A integer) on commit preserve rows"},
         {"глобальная временная таблица TBL"}},
        {"a procedure",
         {"create procedure FLD returns (X integer) as begin X = 1; suspend; end"},
         {"процедура FLD"}},
        {"a constraint", {"alter table COUNTRY add constraint PK_OBJ unique (NAME)"}, {"ограничение PK_OBJ таблицы COUNTRY"}},
        {"an index", {"create index IX_CTRL_CARD_LFT on EVENT (TITLE)"}, {"индекс IX_CTRL_CARD_LFT таблицы EVENT"}},
        {"a sequence of the content", {"create sequence FLDTYPE_ID"}, {"последовательность FLDTYPE_ID"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // A fresh copy per case keeps the objects of one case out of the next.
        const QString path = FreshDatabaseCopy(LegacyTemplate());
        RunOn(path, c.Sql);
        const QStringList before = MetaSnapshot(path);
        // The dry run and the real run must refuse the same way: exit 1, nothing on standard
        // output, and one error line that lists each clash.
        for (const QStringList& args : {QStringList{"adopt", path, "--dry-run"}, QStringList{"adopt", path}}) {
            const TRun r = RunTool(args);
            EXPECT_EQ(r.ExitCode, 1);
            EXPECT_TRUE(r.Out.isEmpty()) << r.Out.toStdString();
            EXPECT_TRUE(r.Err.startsWith("milentra-db: каталог не создать: в базе уже есть то, что он создаёт под "
                                         "теми же именами (")) << r.Err.toStdString();
            for (const QString& says : c.Says)
                EXPECT_TRUE(r.Err.contains(says)) << r.Err.toStdString();
            EXPECT_TRUE(r.Err.endsWith("); ничего не изменено\n")) << r.Err.toStdString();
        }
        // The metadata is unchanged after both runs, so the refusal came before any write.
        EXPECT_EQ(MetaSnapshot(path), before);
        QFile::remove(path);
    }
}

// A run that fails after it began to write (here a schema trigger of the
// user's refuses one sequence) takes back all it wrote, the catalogue it made
// among it; once the trigger is gone, the next run succeeds.
TEST_F(AdoptTest, AFailedRunLeavesTheDatabaseAsItWas)
{
    // Builds a DDL trigger that raises E_NO_SEQ only when a sequence of the given name is being
    // created. The chosen name decides at which stage of the run the failure happens.
    const auto refuse = [](const char* sequence) {
        return QString("create trigger NO_SEQ before create sequence as begin "
                       "if (rdb$get_context('DDL_TRIGGER', 'OBJECT_NAME') = '%1') then exception E_NO_SEQ; end")
            .arg(sequence);
    };
    const QString counts = "select (select count(*) from OBJ), (select count(*) from FLD), (select count(*) from "
                           "TBL), (select count(*) from CARD) from RDB$DATABASE";
    const struct {
        const char* Case;
        QString Base;        // the database copied
        QStringList Before;  // statements run on the copy, each committed
        QString Sequence;    // the sequence the trigger refuses
    } cases[] = {
        {"while the catalogue is made", LegacyTemplate(), {}, "USR_ID"},
        {"while the tables are described", LegacyTemplate(), {}, "ORDERS_ID"},
        // The object columns the run adds to the old catalogue go again.
        {"on a catalogue made before adoption existed",
         TemplateDatabasePath(),
         {"alter table OBJ drop OBJ_SEQ", "alter table OBJ drop OBJ_NOADD",
          "create table REGION (REGION_ID integer not null primary key, TITLE varchar(30))"},
         "REGION_ID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString path = FreshDatabaseCopy(c.Base);
        // The third case starts from a database that already has a catalogue, so it compares
        // catalogue row counts rather than the legacy tables' data.
        const bool hasCatalogue = c.Base == TemplateDatabasePath();
        RunOn(path, c.Before);
        // The exception is created before the trigger, because the trigger's body refers to it.
        RunOn(path, {"create exception E_NO_SEQ 'такой последовательности не бывать'", refuse(qPrintable(c.Sequence))});
        const QStringList meta = MetaSnapshot(path);
        const QStringList data = hasCatalogue ? SelectRows(path, counts) : UserSnapshot(path);

        const TRun failed = RunTool({"adopt", path});
        EXPECT_EQ(failed.ExitCode, 1);
        EXPECT_TRUE(failed.Err.contains("CREATE SEQUENCE " + c.Sequence + " failed")) << failed.Err.toStdString();
        EXPECT_TRUE(failed.Err.contains("такой последовательности не бывать")) << failed.Err.toStdString();
        // The text that would report a failed undo must be absent: the run took back all it wrote.
        EXPECT_FALSE(failed.Err.contains("не удалось вернуть")) << failed.Err.toStdString();
        EXPECT_EQ(MetaSnapshot(path), meta);
        EXPECT_EQ(hasCatalogue ? SelectRows(path, counts) : UserSnapshot(path), data);

        RunOn(path, {"drop trigger NO_SEQ"});
        const TRun again = RunTool({"adopt", path});
        EXPECT_EQ(again.ExitCode, 0) << Lines(again).toStdString();
        // With the trigger dropped, the same database adopts cleanly and check then finds no
        // discrepancy.
        EXPECT_EQ(RunTool({"check", path}).ExitCode, 0);
        QFile::remove(path);
    }
}

// The key's sequence is one that feeds the key: an identity's generator, or
// the sequence a before-insert trigger assigns to the key column; a sequence
// a trigger assigns to another column (an invoice number) or an inactive
// trigger's is not, and a new one starts past the largest key.
TEST_F(AdoptTest, TheKeySequenceIsOneThatFeedsTheKey)
{
    // The setup covers four cases. INVOICE's trigger feeds NUM, not the key. NOTE's trigger feeds
    // the key from GEN_NOTE, and the gen_id it contains sits in a comment and must not count.
    // OLDKEY's trigger is inactive. IDT's key is an identity column.
    RunOn(Path, {"create sequence GEN_INVOICE_NUM", "create sequence GEN_NOTE", "create sequence GEN_OLD",
                 "create table INVOICE (INVOICE_ID integer not null primary key, NUM integer)",
                 "create trigger INVOICE_BI for INVOICE before insert as begin "
                 "new.NUM = gen_id(GEN_INVOICE_NUM, 1); end",
                 "create table NOTE (NOTE_ID integer not null primary key, TXT varchar(20))",
                 "create trigger NOTE_BIU for NOTE before insert or update as begin "
                 "/* new.NOTE_ID = gen_id(GEN_INVOICE_NUM, 1) */ if (new.NOTE_ID is null) then "
                 "new.NOTE_ID = next value for GEN_NOTE; end",
                 "create table OLDKEY (OLDKEY_ID integer not null primary key)",
                 "create trigger OLDKEY_BI for OLDKEY inactive before insert as begin "
                 "new.OLDKEY_ID = gen_id(GEN_OLD, 1); end",
                 "create table IDT (IDT_ID integer generated by default as identity primary key, TXT varchar(20))",
                 "insert into INVOICE (INVOICE_ID) values (7)", "insert into OLDKEY (OLDKEY_ID) values (4)",
                 "insert into IDT (TXT) values ('первая')"});
    // The identity's generator is named by the engine and read from RDB$RELATION_FIELDS, so the
    // test does not depend on the generated name.
    const QString identity = SelectRows(Path, "select trim(RDB$GENERATOR_NAME) from RDB$RELATION_FIELDS where "
                                              "RDB$RELATION_NAME = 'IDT' and RDB$FIELD_NAME = 'IDT_ID'")
                                 .value(0);
    ASSERT_TRUE(identity.startsWith("RDB$")) << identity.toStdString();

    const TRun r = RunTool({"adopt", Path});
    ASSERT_EQ(r.ExitCode, 0) << Lines(r).toStdString();
    EXPECT_EQ(RunTool({"check", Path}).Out, "Каталог и схема базы согласованы.\n");
    Login();
    const struct {
        const char* Table;
        QString Seq;
        // Worked values: INVOICE's largest key 7 gives a new INVOICE_ID sequence drawing 8. NOTE
        // keeps GEN_NOTE, which was never drawn, so it gives 1. OLDKEY's key 4 gives 5. IDT's
        // identity already gave 1 to its row, so it gives 2.
        int NewId;
    } cases[] = {
        {"INVOICE", "INVOICE_ID", 8},
        {"NOTE", "GEN_NOTE", 1},
        {"OLDKEY", "OLDKEY_ID", 5},
        {"IDT", identity, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Table);
        EXPECT_EQ(CatalogueObj(c.Table)->KeySeq(), c.Seq);
        EXPECT_EQ(CatalogueObj(c.Table)->GetNewId(), c.NewId);
    }

    // The configurator's delete of the identity table: the engine drops the
    // identity's generator with it.
    CatalogueObj("IDT")->DropTable();
    EXPECT_EQ(SelectRows(Path, "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'IDT'"), QStringList{"0"});
    EXPECT_EQ(SelectRows(Path, "select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME = '" + identity + "'"),
              QStringList{"0"});
    // The session is closed before check runs in its own process on the same file.
    DoneSession();
    EXPECT_EQ(RunTool({"check", Path}).Out, "Каталог и схема базы согласованы.\n");
}

// The default grid of each adopted object runs: its select (with the joins
// of its links, the self-reference included) reads every row of the table,
// and its refresh reads one row by the key whatever the key is named.
TEST_F(AdoptTest, TheGridsOfAdoptedObjectsReadTheirRows)
{
    ASSERT_EQ(RunTool({"adopt", Path}).ExitCode, 0);
    Login();
    const struct {
        const char* Table;
        int Rows;
        int Key;
        const char* Shows;  // a value of the refreshed row
    } grids[] = {{"CUSTOMER", 2, 2, "Иванов"}, {"ORDERS", 2, 10, "первый"}, {"EVENT", 1, 1, "Открытие"},
                 {"PAYMENT", 1, 5, "Иванов"}};
    for (const auto& g : grids) {
        SCOPED_TRACE(g.Table);
        TTbl tbl;
        tbl.RaiseLoad = true;
        // Loads the object's current grid for the logged-in user, the one adopt created as the
        // default.
        ASSERT_TRUE(tbl.LoadCurrent(CatalogueObj(g.Table), nullptr, UserId));
        TTblSql sql;
        sql.Build(&tbl);
        QStringList select, refresh, remove;
        // SetSQL fills the select, refresh and delete texts that Build prepared from the grid and
        // the links it joins.
        sql.SetSQL(select, refresh, remove);
        auto q = NewIBSQL();
        q->SQL = select;
        int rows = 0;
        for (q->ExecQuery(); !q->Eof(); q->Next())
            ++rows;
        q->Close();
        EXPECT_EQ(rows, g.Rows);
        q->SQL = refresh;
        // The refresh filter takes a known key, and SetParams binds it for the refresh statement,
        // whatever the key column is called.
        sql.RefreshFilter->FilterTree->Value = Variant(g.Key);
        sql.SetParams(*q, stRefresh);
        q->ExecQuery();
        ASSERT_FALSE(q->Eof()) << refresh.join('\n').toStdString();
        QStringList values;
        for (int i = 0; i < q->FieldCount(); ++i)
            values << q->Fields(i).AsString();
        // The refreshed row must show a known value. For PAYMENT that value is the customer's
        // name, which comes from the joined link.
        EXPECT_TRUE(values.contains(QString::fromUtf8(g.Shows))) << values.join('|').toStdString();
        q->Close();
    }
}

// check on an adopted database: clean, then each kind of drift made by hand
// on a fresh copy is named on a line of its own.
class CheckTest : public AdoptTest {
protected:
    static QString AdoptedTemplate()
    {
        // The static is set up once per process, so adopt runs only once for all CheckTest tests.
        // If the lambda throws, the static stays unset and the next call tries again.
        static const QString path = [] {
            const QString p = QDir(ScratchDir()).filePath("adopted.fdb");
            QFile::copy(LegacyTemplate(), p);
            // Owner read and write make the copy writable for adopt, whatever permissions the
            // template had.
            QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner);
            const TRun r = RunTool({"adopt", p});
            if (r.ExitCode != 0)
                throw std::runtime_error(r.Err.toStdString());
            return p;
        }();
        return path;
    }
    // Each test copies the adopted template, so drift made by one test never reaches another.
    void SetUp() override { Path = FreshDatabaseCopy(AdoptedTemplate()); }
};

TEST_F(CheckTest, AnAdoptedDatabaseAgreesWithItsCatalogue)
{
    const TRun r = RunTool({"check", Path});
    EXPECT_EQ(r.ExitCode, 0) << Lines(r).toStdString();
    EXPECT_EQ(r.Out, "Каталог и схема базы согласованы.\n");
}

TEST_F(CheckTest, NamesEachKindOfDriftOnALineOfItsOwn)
{
    const struct {
        const char* Kind;
        QStringList Sql;
        const char* Line;
    } cases[] = {
        {"table dropped", {"drop table PAYMENT"}, "PAYMENT: таблицы нет в базе (объект «PAYMENT»)"},
        {"column dropped", {"alter table CUSTOMER drop CITY"}, "CUSTOMER.CITY: столбца нет в таблице (поле «CITY»)"},
        {"type changed",
         {"alter table CUSTOMER alter QTY type numeric(18,3)"},
         "CUSTOMER.QTY: тип столбца NUMERIC(18,3), а поле описано как число (14,3)"},
        {"size changed", {"alter table CUSTOMER alter NAME type varchar(80)"}, "CUSTOMER.NAME: длина столбца 80, а у поля 60"},
        {"nullability differs",
         {"update FLD set FLD_NOTNULL = 1 where FLD_FIELD = 'NOTE'"},
         "ORDERS.NOTE: столбец допускает NULL, а поле обязательное"},
        {"primary key dropped",
         {"alter table PAYMENT drop constraint PK_PAYMENT"},
         "PAYMENT.PAYMENT_ID: нет первичного ключа по полю-ключу"},
        {"sequence dropped", {"drop sequence ORDERS_ID"}, "ORDERS: нет последовательности ORDERS_ID"},
        {"sequence behind the keys",
         {"alter sequence ORDERS_ID restart with 15"},
         "ORDERS: последовательность ORDERS_ID отстаёт: её значение 15, а наибольший ключ 20"},
        {"foreign key dropped",
         {"alter table ORDERS drop constraint FK_ORD_CUST"},
         "ORDERS.CUSTOMER_ID: нет внешнего ключа на CUSTOMER (ID), а поле — ссылка"},
        {"delete rule changed",
         {"alter table ORDERS drop constraint FK_ORD_CUST",
          "alter table ORDERS add constraint FK_ORD_CUST foreign key (CUSTOMER_ID) references CUSTOMER (ID) "
          "on delete set null"},
         "ORDERS.CUSTOMER_ID: правило удаления внешнего ключа FK_ORD_CUST — SET NULL, а у связи — CASCADE"},
        {"grid column pointing nowhere",
         {"insert into TBLFLD (TBLFLD_ID, TBL_ID, FLD_ID, TBLFLD_LFT, TBLFLD_RGT) "
          "select 99999, min(TBL_ID), 88888, 500, 501 from TBL"},
         "колонка ссылается на несуществующее поле FLD_ID 88888"},
        {"card editor pointing nowhere",
         {"insert into CTRL (CTRL_ID, CARD_ID, FLD_ID, CTRLTYPE_ID, CTRL_LFT, CTRL_RGT) "
          "select 99999, min(CARD_ID), 77777, 4, 500, 501 from CARD"},
         "редактор ссылается на несуществующее поле FLD_ID 77777"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        const QString copy = FreshDatabaseCopy(AdoptedTemplate());
        RunOn(copy, c.Sql);
        const TRun r = RunTool({"check", copy});
        EXPECT_EQ(r.ExitCode, 1) << Lines(r).toStdString();
        // Empty lines are dropped, so the last line is the summary and every other line is one
        // discrepancy.
        const QStringList lines = r.Out.split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        // The summary counts the other lines. For example, two drift lines end with "Расхождений:
        // 2".
        EXPECT_EQ(lines.last(), QString("Расхождений: %1").arg(lines.size() - 1));
        // Exactly one line contains the expected text, so each drift is named once and on its own
        // line.
        EXPECT_TRUE(lines.filter(QString::fromUtf8(c.Line)).size() == 1) << r.Out.toStdString();
        QFile::remove(copy);
    }
}

// A summing field the configurator adds to an adopted object agrees; its
// triggers, gone or changed by hand, are named.
TEST_F(CheckTest, CatchesAMissingOrOutdatedSummingTrigger)
{
    Login();
    {
        // Both fields are added within one guarded change. SUMMA is added to PAYMENT, and
        // PAID_TOTAL on CUSTOMER sums SUMMA through the link from PAYMENT.CUSTOMER_ID.
        TDBChange change;
        TObj* payment = CatalogueObj("PAYMENT");
        auto sum = std::make_unique<TFld>();
        sum->Obj = payment;
        sum->Field = "SUMMA";
        sum->FldType = ftNum152;
        sum->Capt = "Сумма";
        sum->CreateField();
        // Add takes ownership and returns the stored field, which then serves as the summed field
        // below.
        TFld* summed = payment->FldList->Add(std::move(sum));
        TObj* customer = CatalogueObj("CUSTOMER");
        auto total = std::make_unique<TFld>();
        total->Obj = customer;
        total->Field = "PAID_TOTAL";
        total->FldType = ftNum152;
        total->Capt = "Оплачено";
        total->AgrObjLink = CatalogueLink("PAYMENT", "CUSTOMER_ID");
        total->AgrFld = summed;
        total->CreateField();
        customer->FldList->Add(std::move(total));
        change.Commit();
    }
    // The session is closed before check runs in its own process.
    DoneSession();
    const TRun clean = RunTool({"check", Path});
    // Right after the configurator's own change, check finds no discrepancy, so its summing
    // triggers are what check expects.
    EXPECT_EQ(clean.ExitCode, 0) << Lines(clean).toStdString();

    // Drops the after-delete trigger and replaces the after-insert one with an empty body. The
    // after-update trigger is untouched, so it must not be named.
    RunOn(Path, {"drop trigger PAID_TOTAL_AD",
                 "create or alter trigger PAID_TOTAL_AI for PAYMENT active after insert position 0 as begin end"});
    const TRun r = RunTool({"check", Path});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Out.contains("CUSTOMER.PAID_TOTAL: нет триггера суммы PAID_TOTAL_AD\n")) << r.Out.toStdString();
    EXPECT_TRUE(r.Out.contains("CUSTOMER.PAID_TOTAL: триггер суммы PAID_TOTAL_AI устарел")) << r.Out.toStdString();
    EXPECT_FALSE(r.Out.contains("PAID_TOTAL_AU")) << r.Out.toStdString();
}

// The demo, which the configurator's operations build, agrees.
TEST(CheckDemoTest, TheDemoDatabaseAgrees)
{
    const QString path = QDir(ScratchDir()).filePath("demo-check.fdb");
    // Builds the demo database with 50 rows through the tool, then checks it as a whole.
    ASSERT_EQ(RunTool({"create", path, "--demo", "--demo-rows", "50"}).ExitCode, 0);
    const TRun r = RunTool({"check", path});
    EXPECT_EQ(r.ExitCode, 0) << Lines(r).toStdString();
}

}  // namespace
