/*
 * Tests the history trigger that writes HIST rows for an object, and the reads over those rows.
 * SetUp builds HT with a string, integer, decimal, date and long text field plus a set-null link
 * to PAR, inserts PAR record 1, switches history on for HT only and sets the user "tester". Tests
 * run SQL through Exec, take Mark before the statement of interest and read the new rows with
 * RowsSince as sorted "action|field|old|new" strings, or read one record's history with
 * ReadRecordHistory. Other tests cover rebuilding the trigger when fields change, objects without
 * history, and switching history off when the HIST table is damaged.
 */
#include "Error.h"
#include "ExampleCatalogue.h"
#include "History.h"
#include "Obj.h"
#include "PhysSchema.h"
#include "Session.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// An object HT with a field of every kind the history treats apart, under a
// parent object PAR, keeping history; record 1 of PAR exists.
class HistoryTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        LoadMeta();
        Par = AddObject("PAR", "Родители");
        Obj = AddObject("HT", "Записи");
        AddField(Obj, "NAME", ftString, 40, false, "Имя");
        AddField(Obj, "QTY", ftInteger, 0, false, "Количество");
        AddField(Obj, "AMT", ftNum152, 0, false, "Сумма");
        AddField(Obj, "HT_DATE", ftDate, 0, false, "День");
        // One character beyond HistValueLength, so the trigger writes this field's old and new
        // values as null.
        AddField(Obj, "NOTE", ftString, HistValueLength + 1, false, "Примечание");
        AddLink(Par, AddField(Obj, "PAR_ID", ftFK, 0, false, "Родитель"), fkSetNull);
        // PAR record 1 exists so the link case can set PAR_ID = 1.
        Exec("insert into PAR (PAR_ID) values (1)");
        // Only HT keeps history; changes to PAR write no rows.
        SwitchOn(Obj);
        SetHistUser("tester");
    }

    // Sets the OBJ_HIST flag, the trigger and the in-memory Hist flag together, committing before
    // Hist is set.
    void SwitchOn(TObj* obj)
    {
        Exec(QString("update OBJ set OBJ_HIST = 1 where OBJ_ID = %1").arg(obj->Id));
        ApplyHistTrigger(*obj, true);
        DBCommit();
        obj->Hist = true;
    }

    // The rows written since the mark, "action|field|old|new", sorted.
    QStringList RowsSince(int mark)
    {
        // The left join with '-' keeps rows without a field, '<null>' marks null values, and
        // HIST_ID > mark keeps only rows written after the mark.
        QStringList rows = Column(QString("select H.HIST_ACTION || '|' || coalesce(F.FLD_FIELD, '-') || '|' || "
                                          "coalesce(H.HIST_OLD, '<null>') || '|' || coalesce(H.HIST_NEW, '<null>') "
                                          "from HIST H left join FLD F on F.FLD_ID = H.FLD_ID where H.HIST_ID > %1")
                                      .arg(mark));
        rows.sort();
        return rows;
    }
    // An empty string when no HT_HIST trigger source is found.
    QString TriggerText() { return TriggerSource("HT_HIST").value_or(QString()); }
    // 0 on an empty HIST table; RowsSince(Mark()) then covers just the statements run after this
    // call.
    int Mark() { return Scalar("select coalesce(max(HIST_ID), 0) from HIST").toInt(); }

    TObj* Par = nullptr;
    TObj* Obj = nullptr;
};

struct TCase {
    const char* Name;
    QStringList Before;  // statements whose history is not looked at
    QString Action;
    QStringList Rows;    // sorted
};

TEST_F(HistoryTest, TheTriggerWritesOneRowPerChangedField)
{
    const QString insert = "insert into HT (HT_ID, NAME, QTY) values (1, 'a', 5)";
    const TCase cases[] = {
        {"insert: the key alone (its values are read back from what follows)", {}, insert, {"I|HT_ID|<null>|1"}},
        {"an unchanged field is not written", {insert}, "update HT set NAME = 'b', QTY = 5 where HT_ID = 1",
         {"U|NAME|a|b"}},
        {"null to a value", {insert}, "update HT set HT_DATE = '2026-03-01' where HT_ID = 1",
         {"U|HT_DATE|<null>|2026-03-01"}},
        {"a value to null", {insert}, "update HT set NAME = null where HT_ID = 1", {"U|NAME|a|<null>"}},
        {"a link field keeps the key", {insert}, "update HT set PAR_ID = 1 where HT_ID = 1", {"U|PAR_ID|<null>|1"}},
        {"a long text is changed without its value", {insert}, "update HT set NOTE = 'x' where HT_ID = 1",
         {"U|NOTE|<null>|<null>"}},
        {"an update that changes nothing writes nothing", {insert}, "update HT set NAME = 'a' where HT_ID = 1", {}},
        {"delete: every field's last value",
         {insert, "update HT set PAR_ID = 1, NOTE = 'x' where HT_ID = 1"},
         "delete from HT where HT_ID = 1",
         {"D|AMT|0.00|<null>", "D|HT_DATE|<null>|<null>", "D|HT_ID|1|<null>", "D|NAME|a|<null>",
          "D|NOTE|<null>|<null>", "D|PAR_ID|1|<null>", "D|QTY|5|<null>"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Clearing HT writes deletion rows too, but they come before the mark and are not
        // compared.
        Exec("delete from HT");
        for (const QString& sql : c.Before)
            Exec(sql);
        // Taken after the Before statements, so only the Action's rows are compared.
        const int mark = Mark();
        Exec(c.Action);
        EXPECT_EQ(RowsSince(mark), c.Rows);
        // Every row a statement writes carries the session user; a statement that writes nothing
        // leaves no user to read.
        EXPECT_EQ(Column(QString("select distinct HIST_USER from HIST where HIST_ID > %1").arg(mark)),
                  c.Rows.isEmpty() ? QStringList() : QStringList{"tester"});
    }
}

TEST_F(HistoryTest, ChangesOfOtherProgramsRecordTheDatabaseUser)
{
    Exec("insert into HT (HT_ID) values (1)");
    DBCommit();
    TOtherConnection other(DbPath);
    other.Exec("update HT set NAME = 'b' where HT_ID = 1");
    other.Tr->Commit();
    // The other connection sets no history user, so the database user is written.
    EXPECT_EQ(Column("select HIST_USER from HIST where HIST_ACTION = 'U'"), QStringList{"SYSDBA"});
}

TEST_F(HistoryTest, ARecordsHistoryReadsNewestFirstAndOnlyItsOwnRows)
{
    Exec("insert into HT (HT_ID, NAME) values (1, 'a')");
    Exec("insert into HT (HT_ID, NAME) values (2, 'other')");
    Exec("update HT set NAME = 'b' where HT_ID = 1");
    Exec("update HT set QTY = 3 where HT_ID = 1");
    const std::vector<THistRow> rows = ReadRecordHistory(*Obj, 1);
    // Newest first: QTY and NAME changes, then the addition's three fields.
    ASSERT_EQ(rows.size(), 5u);  // key, NAME, AMT added; NAME; QTY
    EXPECT_EQ(rows[0].FldId, Obj->FldList->GetFldByFldName("QTY")->Id);
    EXPECT_EQ(rows[0].Action, haChanged);
    EXPECT_TRUE(rows[0].Old.IsNull());
    EXPECT_EQ(rows[0].New.AsString(), "3");
    EXPECT_EQ(rows[1].Old.AsString(), "a");
    EXPECT_EQ(rows[1].New.AsString(), "b");
    EXPECT_EQ(rows[1].User, "tester");
    EXPECT_TRUE(rows[1].Time.isValid());
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(rows[i].Action, haAdded);
    // The values the record was added with: NAME's from the change that
    // replaced it, AMT's (never changed) from the record; QTY was empty.
    EXPECT_EQ(rows[2].FldId, Obj->FldList->GetFldByFldName("AMT")->Id);
    EXPECT_EQ(rows[2].New.AsString(), "0.00");
    EXPECT_EQ(rows[3].FldId, Obj->FldList->GetFldByFldName("NAME")->Id);
    EXPECT_EQ(rows[3].New.AsString(), "a");
    EXPECT_EQ(rows[4].FldId, Obj->FldList->GetPKFld()->Id);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i - 1].Id, rows[i].Id);
    // The index leads the read to the record's rows.
    EXPECT_EQ(Scalar("select count(*) from RDB$INDEX_SEGMENTS where RDB$INDEX_NAME = 'IX_HIST_OBJ_REC'"), "3");
}

TEST_F(HistoryTest, AFieldAddedOrDroppedChangesTheTrigger)
{
    // Adding a field to an object that keeps history makes the trigger write the new field, as the
    // EXTRA row below shows.
    TFld* added = AddField(Obj, "EXTRA", ftInteger, 0, false, "Ещё");
    DBCommit();
    Exec("insert into HT (HT_ID, EXTRA) values (1, 7)");
    Exec("update HT set EXTRA = 8 where HT_ID = 1");
    EXPECT_EQ(RowsSince(0).filter("|EXTRA|"), QStringList{"U|EXTRA|7|8"});

    TFld* name = Obj->FldList->GetFldByFldName("NAME");
    name->DropField();
    // The field is dropped from the table and then removed from the object list before the commit
    // that rebuilds the trigger.
    ObjList->RemoveFld(name);
    DBCommit();
    EXPECT_FALSE(TriggerText().contains("NAME"));
    EXPECT_TRUE(TriggerText().contains(added->Field));
    const int mark = Mark();
    Exec("update HT set QTY = 1 where HT_ID = 1");
    EXPECT_EQ(RowsSince(mark), QStringList{"U|QTY|<null>|1"});
}

// The values an addition gave, as the history shows them under it: from the
// first row of each field that follows (a change's or a deletion's old
// value), else from the record; an addition written with its values by an
// older trigger keeps them and gets none twice.
TEST_F(HistoryTest, AnAdditionShowsTheValuesItGave)
{
    // Each addition row of a record as "FIELD=value", sorted; fields left null get no addition row
    // here, as the expected lists show.
    const auto added = [this](int rec) {
        QStringList values;
        for (const THistRow& row : ReadRecordHistory(*Obj, rec))
            if (row.Action == haAdded)
                values << Obj->FldList->GetFldById(row.FldId)->Field + "=" +
                              (row.New.IsUnassignedOrNull() ? "<null>" : row.New.AsString());
        values.sort();
        return values;
    };
    Exec("insert into HT (HT_ID, NAME, QTY, HT_DATE) values (1, 'a', 5, '2026-03-01')");
    EXPECT_EQ(added(1), (QStringList{"AMT=0.00", "HT_DATE=2026-03-01", "HT_ID=1", "NAME=a", "QTY=5"}));
    Exec("update HT set NAME = 'b', QTY = null where HT_ID = 1");
    Exec("update HT set NAME = 'c' where HT_ID = 1");
    // NAME=a comes from the first change's old value and QTY=5 from the update that set it to
    // null; later changes alter nothing.
    EXPECT_EQ(added(1), (QStringList{"AMT=0.00", "HT_DATE=2026-03-01", "HT_ID=1", "NAME=a", "QTY=5"}));
    // Deleted, then added again with other values: each addition its own.
    Exec("delete from HT where HT_ID = 1");
    EXPECT_EQ(added(1), (QStringList{"AMT=0.00", "HT_DATE=2026-03-01", "HT_ID=1", "NAME=a", "QTY=5"}));
    Exec("insert into HT (HT_ID, NAME) values (1, 'z')");
    // The second addition gives only AMT, HT_ID and NAME=z; its null date and quantity add
    // nothing.
    EXPECT_EQ(added(1), (QStringList{"AMT=0.00", "AMT=0.00", "HT_DATE=2026-03-01", "HT_ID=1", "HT_ID=1", "NAME=a",
                                     "NAME=z", "QTY=5"}));

    // Addition rows written by hand with their values, as by an older trigger, for record 2, which
    // HT does not hold.
    const QString row = "insert into HIST (HIST_ID, OBJ_ID, HIST_REC, HIST_TIME, HIST_USER, HIST_ACTION, FLD_ID, "
                        "HIST_OLD, HIST_NEW) values (gen_id(HIST_ID, 1), %1, 2, '2026-01-01 10:00:00', 'old', 'I', %2, "
                        "null, '%3')";
    Exec(row.arg(Obj->Id).arg(Obj->FldList->GetPKFld()->Id).arg(2));
    Exec(row.arg(Obj->Id).arg(Obj->FldList->GetFldByFldName("NAME")->Id).arg("старое"));
    // Just the two written rows, none added twice.
    EXPECT_EQ(added(2), (QStringList{"HT_ID=2", "NAME=старое"}));
}

TEST_F(HistoryTest, AnObjectWithoutHistoryHasNoTriggerAndWritesNothing)
{
    TObj* plain = AddObject("PLAIN");
    AddField(plain, "NAME", ftString, 20);
    DBCommit();
    Exec("insert into PLAIN (PLAIN_ID, NAME) values (1, 'a')");
    EXPECT_EQ(Scalar("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'PLAIN_HIST'"), "0");
    EXPECT_EQ(Scalar("select count(*) from HIST"), "0");

    // Switching history off for HT removes its effect: a new insert adds no HIST row.
    ApplyHistTrigger(*Obj, false);
    DBCommit();
    Exec("insert into HT (HT_ID) values (1)");
    EXPECT_EQ(Scalar("select count(*) from HIST"), "0");
}

TEST_F(HistoryTest, ADamagedHistoryTableSwitchesHistoryOffForTheSession)
{
    // An empty message while the table is whole, and history stays on.
    EXPECT_EQ(SwitchOffBrokenHistory(), "");
    EXPECT_TRUE(Obj->Hist);
    // The trigger holds the table; without it the table can be damaged.
    ApplyHistTrigger(*Obj, false);
    DBCommit();
    // Dropping HIST_NEW damages the table that history writes to.
    Exec("alter table HIST drop HIST_NEW");
    DBCommit();
    // The message names the table and the object's caption, and history is off for HT for the rest
    // of the session.
    const QString message = SwitchOffBrokenHistory();
    EXPECT_TRUE(message.contains("HIST")) << message.toStdString();
    EXPECT_TRUE(message.contains("«Записи»")) << message.toStdString();
    EXPECT_FALSE(Obj->Hist);
}

}  // namespace
