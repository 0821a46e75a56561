/*
 * Exercises the statement and field layer (TIBSQL, TIBXSQLVAR) against a scratch table TT, created
 * fresh in SetUp on top of the SessionTest session. The tests check how values of each column type
 * are written through parameters and read back, how parameter and field names are looked up, and
 * what an Error carries when the server or a lookup fails. They also check when a statement is
 * prepared again, and how commits, rollbacks, lock conflicts and closing the connection affect
 * open statements. InsertRow and SelectRow are the shared way in and out of TT; most tests insert
 * through one and read through the other or through Scalar.
 */
#include "Error.h"
#include "OpenCursorCheck.h"
#include "Session.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// A scratch table with one column of every type the catalogue and the data
// tables use.
class AccessLayerTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        Exec("create table TT (ID integer not null primary key, S smallint, B bigint, N4 NUM134, "
             "N3 NUM143, N2 NUM152, V varchar(10) character set UTF8 collate UNICODE, D DATEONLY, "
             "F BOOL, I INTEG, K FK)");
        // Committing here keeps the table out of the rows that DBRollback later undoes, so a test
        // that rolls back still finds TT.
        DBCommit();
    }

    // Inserts one row whose columns all hold one value (a flag and a date made
    // from it for F and D).
    void InsertRow(int id, const Variant& value)
    {
        auto q = NewIBSQL();
        q->SQL << "insert into TT (ID, S, B, N4, N3, N2, V, D, F, I, K)"
               << "values (:ID, :S, :B, :N4, :N3, :N2, :V, :D, :F, :I, :K)";
        q->ParamByName("ID").SetAsInteger(id);
        for (const char* name : {"S", "B", "N4", "N3", "N2", "V", "I", "K"})
            q->ParamByName(name).SetAsVariant(value);
        // F and D cannot take the number itself: F gets true for any nonzero value, and D gets
        // that many days after 2026-01-01, so 3 gives true and 2026-01-04. A null value stays null
        // in both.
        q->ParamByName("F").SetAsVariant(value.IsNull() ? value : Variant(value.AsInteger() != 0));
        q->ParamByName("D").SetAsVariant(value.IsNull() ? value : Variant(QDate(2026, 1, 1).addDays(value.AsInteger())));
        q->ExecQuery();
    }

    // The returned statement has already run, so a caller reads the row at once, or sees Eof when
    // the ID is absent.
    std::unique_ptr<TIBSQL> SelectRow(int id)
    {
        auto q = NewIBSQL();
        q->SQL << "select * from TT where ID = :ID";
        q->ParamByName("ID").SetAsInteger(id);
        q->ExecQuery();
        return q;
    }
};

TEST_F(AccessLayerTest, NullReadsAsEmptyZeroAndNullValue)
{
    InsertRow(1, Variant::Null());
    auto q = SelectRow(1);
    ASSERT_FALSE(q->Eof());
    // The list covers all ten data columns, including F and D, which hold null because InsertRow
    // passes a null through unchanged.
    for (const char* name : {"S", "B", "N4", "N3", "N2", "V", "D", "F", "I", "K"}) {
        TIBXSQLVAR& f = q->FieldByName(name);
        EXPECT_TRUE(f.IsNull()) << name;
        EXPECT_EQ(f.AsString(), "") << name;
        EXPECT_EQ(f.AsLong(), 0) << name;
        EXPECT_EQ(f.AsShort(), 0) << name;
        // Every reader gives its empty or zero form for null instead of throwing.
        EXPECT_EQ(f.AsCurrency(), 0) << name;
        EXPECT_TRUE(f.AsVariant().IsNull()) << name;
    }
}

TEST_F(AccessLayerTest, ValuesRoundTripThroughEveryColumnType)
{
    auto q = NewIBSQL();
    q->SQL << "insert into TT (ID, S, B, N4, N3, N2, V, D, F, I, K)"
           << "values (1, :S, :B, :N4, :N3, :N2, :V, :D, :F, :I, :K)";
    q->ParamByName("S").SetAsInteger(-32768);
    q->ParamByName("B").SetAsVariant(Variant(qint64(9000000000)));
    q->ParamByName("N4").SetAsVariant(Variant::FromCurrency(-123456789));  // -12345.6789
    q->ParamByName("N3").SetAsVariant(Variant(2.5));
    q->ParamByName("N2").SetAsString("19.99");
    q->ParamByName("V").SetAsString("Привет мир");  // ten characters, nineteen bytes
    q->ParamByName("D").SetAsDate(QDate(2026, 12, 10));
    q->ParamByName("F").SetAsBoolean(true);
    q->ParamByName("I").SetAsInteger(2147483647);
    q->ParamByName("K").SetAsVariant(Variant(5));
    q->ExecQuery();

    auto r = SelectRow(1);
    EXPECT_EQ(r->FieldByName("S").AsShort(), -32768);
    EXPECT_EQ(r->FieldByName("B").AsVariant(), Variant(qint64(9000000000)));
    EXPECT_THROW(r->FieldByName("B").AsLong(), Error);  // does not fit 32 bits
    EXPECT_EQ(r->FieldByName("N4").AsCurrency(), -123456789);
    EXPECT_EQ(r->FieldByName("N4").AsVariant(), Variant::FromCurrency(-123456789));
    // Currency values carry four implied decimals, as -123456789 standing for -12345.6789 shows,
    // so 2.5 reads back as 25000 and 19.99 as 199900.
    EXPECT_EQ(r->FieldByName("N3").AsCurrency(), 25000);
    EXPECT_EQ(r->FieldByName("N3").AsString(), "2.5");
    EXPECT_EQ(r->FieldByName("N2").AsCurrency(), 199900);
    EXPECT_EQ(r->FieldByName("V").AsString(), "Привет мир");
    EXPECT_EQ(r->FieldByName("D").AsVariant(), Variant(QDate(2026, 12, 10)));
    // The date reads as text in day.month.year order, not in the server's form.
    EXPECT_EQ(r->FieldByName("D").AsString(), "10.12.2026");
    EXPECT_EQ(r->FieldByName("F").AsVariant(), Variant(1));  // stored as 1, read as an integer
    EXPECT_EQ(r->FieldByName("F").AsShort(), 1);
    EXPECT_EQ(r->FieldByName("I").AsLong(), 2147483647);
    EXPECT_EQ(r->FieldByName("K").AsLong(), 5);

    // A value of two decimals too large for four: the nearest float, not an
    // overflowed number.
    auto big = NewIBSQL();
    big->SQL << "select cast(1000000000000000.25 as numeric(18,2)), cast(-92233720368547758.07 as numeric(18,2)),"
             << "cast(9.5 as numeric(18,2)) from RDB$DATABASE";
    big->ExecQuery();
    EXPECT_DOUBLE_EQ(big->Fields(0).AsFloat(), 1000000000000000.25);
    EXPECT_DOUBLE_EQ(big->Fields(1).AsFloat(), -92233720368547758.07);
    // 9.5 fits the currency range, so it comes back as currency 95000 and not as a float.
    EXPECT_EQ(big->Fields(2).AsVariant(), Variant::FromCurrency(95000));

    // The domains keep their scales: four, three and two decimals.
    EXPECT_EQ(Scalar("select cast(N4 as varchar(30)) from TT"), "-12345.6789");
    EXPECT_EQ(Scalar("select cast(N3 as varchar(30)) from TT"), "2.500");
    EXPECT_EQ(Scalar("select cast(N2 as varchar(30)) from TT"), "19.99");
    // F is compared with the integer 1 in SQL, which works because the flag is stored as a number.
    EXPECT_EQ(Scalar("select F from TT where F = 1"), "1");
}

TEST_F(AccessLayerTest, FalseIsStoredAsZeroAndTooLongTextFails)
{
    InsertRow(1, Variant::Null());
    auto q = NewIBSQL();
    q->SQL << "update TT set F = :F, V = :V where ID = 1";
    q->ParamByName("F").SetAsBoolean(false);
    q->ParamByName("V").SetAsString("01234567890");  // eleven characters in varchar(10)
    try {
        q->ExecQuery();
        FAIL() << "an overlong text was accepted";
    } catch (const Error& e) {
        // The message carries the server's own text, so the test looks for a fragment of it.
        EXPECT_TRUE(e.Message().contains("string truncation")) << e.Message().toStdString();
    }
    // The limit counts characters, not bytes: ten two-byte letters pass where eleven single-byte
    // digits failed.
    q->ParamByName("V").SetAsString("ёёёёёёёёёё");  // ten two-byte characters fit
    q->ExecQuery();
    EXPECT_EQ(Scalar("select F from TT"), "0");
    EXPECT_EQ(Scalar("select V from TT"), "ёёёёёёёёёё");
}

TEST_F(AccessLayerTest, SelectStandsOnTheFirstRowAndCountsFetchedRows)
{
    for (int id = 1; id <= 3; ++id)
        InsertRow(id, Variant(id));
    auto q = NewIBSQL();
    q->SQL << "select ID from TT where ID >= :FROM_ID order by ID";
    q->Close();  // harmless before the first run
    q->ParamByName("FROM_ID").SetAsInteger(2);
    q->ExecQuery();
    EXPECT_TRUE(q->Open());
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->Fields(0).AsLong(), 2);
    // RecordCount counts the rows fetched so far, not the rows the select would return; it is
    // already 1 because ExecQuery stands on the first row.
    EXPECT_EQ(q->RecordCount(), 1);
    q->Next();
    // Field names are matched whatever their letter case.
    EXPECT_EQ(q->FieldByName("id").AsLong(), 3);
    EXPECT_EQ(q->RecordCount(), 2);
    q->Next();
    EXPECT_TRUE(q->Eof());
    // Reaching Eof fetches no row, so the count stays at 2.
    EXPECT_EQ(q->RecordCount(), 2);
    q->Close();
    q->Close();
    // A second Close is allowed, and the statement then reports itself closed.
    EXPECT_FALSE(q->Open());

    // Runs again with the same text and a new value.
    q->ParamByName("FROM_ID").SetAsInteger(4);
    // The same text runs again without a new assignment to SQL; only the bound value changes.
    q->ExecQuery();
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecordCount(), 0);
    EXPECT_THROW(q->Fields(0).AsLong(), Error);  // no current row
    q->Close();
    q->ParamByName("FROM_ID").SetAsInteger(1);
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0).AsLong(), 1);
}

TEST_F(AccessLayerTest, OneNameStandingTwiceGetsOneValue)
{
    InsertRow(1, Variant(1));
    InsertRow(2, Variant(2));
    auto q = NewIBSQL();
    // :X and :x are one parameter, because names are matched whatever their case, so one value
    // binds both. With 2 only row 2 matches (I = 2, K = 2), giving a count of 1. A name inside a
    // comment is not taken as a parameter.
    q->SQL << "select count(*) from TT where I = :X or K = :x /* :Y is not a parameter */";
    q->ParamByName("X").SetAsInteger(2);
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0).AsLong(), 1);
    EXPECT_THROW(q->ParamByName("Y"), Error);
}

TEST_F(AccessLayerTest, UnknownNamesRaiseErrorsNamingThem)
{
    auto q = NewIBSQL();
    q->SQL << "select ID from TT where ID = :ID";
    try {
        q->ParamByName("NOPE");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), "Parameter \"NOPE\" not found");
    }
    q->ParamByName("ID").SetAsInteger(1);
    q->ExecQuery();
    try {
        q->FieldByName("MISSING");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), "Field \"MISSING\" not found");
    }
}

TEST_F(AccessLayerTest, ServerErrorsCarryTheServersText)
{
    auto q = NewIBSQL();
    q->SQL << "select * from NO_SUCH_TABLE";
    try {
        q->ExecQuery();
        FAIL();
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains("Table unknown")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("NO_SUCH_TABLE"));
        // Besides the message, the error holds the SQLSTATE and the statement text.
        EXPECT_EQ(e.SqlState(), "42S02");
        EXPECT_EQ(e.Sql(), "select * from NO_SUCH_TABLE");
    }
    InsertRow(1, Variant(1));
    try {
        InsertRow(1, Variant(1));
        FAIL();
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains("violation of PRIMARY or UNIQUE KEY constraint"))
            << e.Message().toStdString();
    }
}

TEST_F(AccessLayerTest, AnErrorWhileFetchingCarriesTheStatement)
{
    for (int id = 1; id <= 3; ++id)
        InsertRow(id, Variant(id));
    auto q = NewIBSQL();
    // The two lines make one statement. Row 1 gives 10 / (1 - 2) = -10, so the failure comes only
    // at the fetch of row 2, after ExecQuery has already succeeded.
    q->SQL << "select ID, 10 / (ID - 2)" << "from TT order by ID";
    q->ExecQuery();
    EXPECT_EQ(q->Fields(1).AsLong(), -10);
    try {
        q->Next();  // ID 2 divides by zero
        FAIL() << "the fetch succeeded";
    } catch (const Error& e) {
        EXPECT_TRUE(e.Message().contains("divide by zero") || e.Message().contains("Division by zero"))
            << e.Message().toStdString();
        // Sql() joins the statement's lines with a newline.
        EXPECT_EQ(e.Sql(), "select ID, 10 / (ID - 2)\nfrom TT order by ID");
    }
}

TEST_F(AccessLayerTest, ColumnsAndParametersAreThoseOfTheCurrentText)
{
    InsertRow(1, Variant(4));
    auto q = NewIBSQL();
    // A name found in any letter case is the first column of that name.
    q->SQL << "select ID, I as \"id\", K as \"Id\", I from TT";
    q->ExecQuery();
    for (const char* name : {"ID", "id", "Id", "iD"})
        EXPECT_EQ(q->FieldByName(name).AsLong(), 1) << name;
    // "i" is matched against the fourth column, named I, because no earlier column has that name.
    EXPECT_EQ(q->FieldByName("i").AsLong(), 4);
    EXPECT_EQ(q->Fields(3).AsLong(), 4);

    // A line changed in place: the statement prepares the new text.
    q->Close();
    q->SQL[0] = "select ID as OTHER from TT";
    EXPECT_EQ(q->FieldCount(), 4);  // not prepared yet
    // Looking up a field after the text has changed prepares the new text, so the old column names
    // are gone before any run.
    EXPECT_EQ(q->FieldByName("OTHER").Name(), "OTHER");
    EXPECT_EQ(Raised([&] { q->FieldByName("ID"); }), "Field \"ID\" not found");
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0).AsLong(), 1);
    EXPECT_EQ(q->FieldCount(), 1);

    // Back to an earlier list of lines after another text took the parameters.
    const QStringList saved = q->SQL;
    q->Close();
    q->SQL = QStringList{"select I from TT where ID = :P"};
    q->ParamByName("P").SetAsInteger(1);
    // Putting back the saved lines drops P, since the parameters are always those of the current
    // text.
    q->SQL = saved;
    EXPECT_EQ(Raised([&] { q->ParamByName("P"); }), "Parameter \"P\" not found");
    q->ExecQuery();
    EXPECT_EQ(q->FieldByName("other").AsLong(), 1);
    // A copy with the same lines changes nothing.
    q->SQL = QStringList(saved);
    q->SQL.detach();
    EXPECT_EQ(q->FieldByName("OTHER").AsLong(), 1);
    EXPECT_TRUE(q->Open());
}

TEST_F(AccessLayerTest, AStatementIsPreparedOncePerText)
{
    auto q = NewIBSQL();
    q->SQL << "select count(*) from TT where ID = :ID";
    for (int i = 0; i < 5; ++i) {
        q->ParamByName("ID").SetAsInteger(i);
        q->ExecQuery();
        q->Close();
    }
    // PreparedCount sees the statement with ? in place of the named parameter. Five runs of one
    // text still count as one prepare.
    EXPECT_EQ(PreparedCount(DbPath, "select count(*) from TT where ID = ?"), 1);
    q->SQL = QStringList{"select count(*) from TT where I = :I"};
    q->ParamByName("I").SetAsInteger(1);
    q->ExecQuery();
    q->Close();
    // Replacing the text releases the old prepared statement, so its count drops to 0.
    EXPECT_EQ(PreparedCount(DbPath, "select count(*) from TT where ID = ?"), 0);
    EXPECT_EQ(PreparedCount(DbPath, "select count(*) from TT where I = ?"), 1);
}

TEST_F(AccessLayerTest, ALockConflictFailsAtOnceAndSucceedsAfterCommit)
{
    InsertRow(1, Variant(1));
    DBCommit();
    // Exec runs in the session's own transaction, which now holds the row's update without
    // committing it.
    Exec("update TT set I = 2 where ID = 1");  // not committed yet

    TOtherConnection other(DbPath);
    // A second connection with its own transaction competes for the same row.
    TIBSQL update(other.Db.get(), other.Tr.get());
    update.SQL << "update TT set I = 3 where ID = 1";
    try {
        update.ExecQuery();
        FAIL() << "the update waited or succeeded";
    } catch (const Error& e) {
        // The conflict is reported as an error at once; the update does not wait for the first
        // transaction to end.
        EXPECT_TRUE(e.Message().contains("update conflicts with concurrent update")) << e.Message().toStdString();
    }
    // The second transaction reads the last committed version meanwhile.
    TIBSQL read(other.Db.get(), other.Tr.get());
    read.SQL << "select I from TT where ID = 1";
    read.ExecQuery();
    // The second transaction sees 1, the committed value, not the pending 2.
    EXPECT_EQ(read.Fields(0).AsLong(), 1);
    read.Close();

    DBCommit();
    // Once the first transaction has committed, the same statement runs again without being
    // rebuilt and succeeds.
    update.ExecQuery();
    other.Tr->CommitRetaining();
    EXPECT_EQ(Scalar("select I from TT where ID = 1"), "3");
}

TEST_F(AccessLayerTest, ClosingTheConnectionCommitsTheActiveTransaction)
{
    InsertRow(7, Variant(7));
    auto open = NewIBSQL();
    open->SQL << "select ID from TT";
    open->ExecQuery();  // an open cursor does not stop the close
    // Closing with a cursor open raises no error. The insert of row 7 survives because the close
    // commits it, as the count after reopening shows.
    Database->Close();
    EXPECT_FALSE(Transaction->InTransaction());
    EXPECT_FALSE(open->Open());
    Database->Open();
    Transaction->StartTransaction();
    EXPECT_EQ(Scalar("select count(*) from TT where ID = 7"), "1");
    // The statement prepares again on the new connection.
    open->ExecQuery();
    EXPECT_EQ(open->Fields(0).AsLong(), 7);
}

TEST_F(AccessLayerTest, RollbackRetainingUndoesAndKeepsStatementsUsable)
{
    auto q = NewIBSQL();
    q->SQL << "select count(*) from TT";
    InsertRow(1, Variant(1));
    // DBRollback undoes the insert, and q, made before the rollback, still runs and counts 0.
    DBRollback();
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0).AsLong(), 0);
    q->Close();
    InsertRow(2, Variant(2));
    DBCommit();
    // A rollback straight after a commit has nothing left to undo, so row 2 is still counted.
    DBRollback();
    q->ExecQuery();
    EXPECT_EQ(q->Fields(0).AsLong(), 1);
}

TEST_F(AccessLayerTest, AnOpenSelectKeepsFetchingAcrossCommitAndRollbackRetaining)
{
    ExpectTheCursorToOutliveRetainingEnds(3000);
}

}  // namespace
