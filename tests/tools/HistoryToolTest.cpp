/*
 * Tests the tool's history support by running it as a separate process against scratch databases.
 * DatabaseWithHistory builds a fresh database whose NOTE table has history switched on and a
 * history trigger applied, so each test starts from the same state. The tests then run check,
 * upgrade and history in sequence, and inspect exit codes, printed text and the rows of HIST. Each
 * test uses its own file name, so neither test sees the other's changes.
 */
#include "ExampleCatalogue.h"
#include "History.h"
#include "LegacyDatabase.h"
#include "Obj.h"
#include "Session.h"
#include "TestDatabase.h"
#include "ToolSession.h"
#include "ToolsTesting.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Every scratch database for these tests lives under ScratchDir(), which keeps the two tests'
// files side by side but apart by name.
QString Scratch(const QString& name) { return QDir(ScratchDir()).filePath(name); }

// A new database with an object NOTE (a text field) that keeps history.
QString DatabaseWithHistory(const QString& name)
{
    const QString path = Scratch(name);
    // Creation must succeed before anything else, because every later step opens this file; a
    // failure is thrown with the tool's error text.
    const TRun run = RunTool({"create", path});
    if (run.ExitCode != 0)
        throw std::runtime_error(run.Err.toStdString());
    // Opens the database as SYSDBA with an empty password, so AddObject and AddField below work on
    // this new file.
    TToolSession session(path, "SYSDBA", QString());
    TObj* obj = AddObject("NOTE", "Заметки");
    AddField(obj, "NOTE_TEXT", ftString, 40);
    TDBChange change;
    auto q = NewIBSQL();
    // The history flag is set with plain SQL on the NOTE row of OBJ before ApplyHistTrigger is
    // called for the same object.
    q->SQL = QStringList{"update OBJ set OBJ_HIST = 1 where OBJ_TABLE = 'NOTE'"};
    q->ExecQuery();
    q->Close();
    ApplyHistTrigger(*obj, true);
    change.Commit();
    return path;
}

TEST(HistoryToolTest, CheckReportsAMissingOrOutdatedHistoryTriggerAndUpgradeMakesItAnew)
{
    const QString path = DatabaseWithHistory("hist-check.fdb");
    // On a freshly built database, check must find nothing and exit 0; this is the baseline the
    // broken cases below are measured against.
    const TRun agreed = RunTool({"check", path});
    EXPECT_EQ(agreed.ExitCode, 0) << agreed.Out.toStdString();

    const struct {
        const char* Case;
        QString Statement;
        QString Says;
    } cases[] = {
        {"missing", "drop trigger NOTE_HIST", "NOTE: ведётся история, но нет триггера истории NOTE_HIST"},
        {"outdated", "create or alter trigger NOTE_HIST for NOTE active after update position 100 as begin end",
         "NOTE: триггер истории NOTE_HIST устарел (milentra-db upgrade пересоздаст его)"},
    };
    // Each case breaks the trigger, expects check to exit 1 with exactly one discrepancy line and
    // a count of 1, then runs upgrade and expects check to pass again. The second case therefore
    // starts from the trigger that upgrade rebuilt in the first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        RunOn(path, {c.Statement});
        const TRun check = RunTool({"check", path});
        EXPECT_EQ(check.ExitCode, 1);
        EXPECT_EQ(check.Out, c.Says + "\nРасхождений: 1\n");

        const TRun upgrade = RunTool({"upgrade", path});
        ASSERT_EQ(upgrade.ExitCode, 0) << upgrade.Err.toStdString();
        EXPECT_EQ(upgrade.Out, path + ": пересозданы триггеры истории NOTE_HIST\n");
        EXPECT_EQ(RunTool({"check", path}).ExitCode, 0);
    }
    // After both repairs, one insert and one update must each leave one HIST row; grouping by
    // action gives "I1" and "U1". This shows the rebuilt trigger records both kinds of change.
    RunOn(path, {"insert into NOTE (NOTE_ID, NOTE_TEXT) values (1, 'a')", "update NOTE set NOTE_TEXT = 'b'"});
    EXPECT_EQ(SelectRows(path, "select HIST_ACTION || count(*) from HIST group by HIST_ACTION"),
              (QStringList{"I1", "U1"}));
}

TEST(HistoryToolTest, PruneCountsFirstBacksUpAndKeepsTheRecycleBin)
{
    const QString path = DatabaseWithHistory("hist-prune.fdb");
    // The NOTE object's OBJ_ID is read from the database so the hand-written HIST rows below point
    // at it.
    const QString obj = SelectRows(path, "select OBJ_ID from OBJ where OBJ_TABLE = 'NOTE'").value(0);
    // Record 1 changed long ago; record 2 deleted long ago and still gone;
    // record 3 deleted long ago and added again; a change of today.
    const QString row = "insert into HIST (HIST_ID, OBJ_ID, HIST_REC, HIST_TIME, HIST_USER, HIST_ACTION, FLD_ID, "
                        "HIST_OLD, HIST_NEW) values (gen_id(HIST_ID, 1), " + obj + ", %1, %2, 'u', '%3', null, 'x', "
                        "null)";
    // Six rows: record 1 updated in 2020, record 2 deleted twice in 2020, record 3 deleted in 2020
    // and inserted again in February, and record 1 updated today.
    RunOn(path, {row.arg(1).arg("'2020-01-01'").arg("U"), row.arg(2).arg("'2020-01-02'").arg("D"),
                 row.arg(2).arg("'2020-01-02'").arg("D"), row.arg(3).arg("'2020-01-03'").arg("D"),
                 row.arg(3).arg("'2020-02-01'").arg("I"), row.arg(1).arg("current_timestamp").arg("U")});
    const QString rows = "select HIST_REC || HIST_ACTION from HIST order by HIST_ID";

    // Without --yes the command only counts the rows to be pruned. The count is 3: record 1's old
    // update and both rows of record 3. Record 2's deletions stay because that record is still
    // gone.
    const TRun asked = RunTool({"history", path, "--prune-before", "2025-01-01"});
    ASSERT_EQ(asked.ExitCode, 0) << asked.Err.toStdString();
    EXPECT_EQ(asked.Out, "Будет удалено строк истории до 2025-01-01: 3. Чтобы удалить, повторите с --yes.\n");
    // Still all six rows, proving the counting run deleted nothing.
    EXPECT_EQ(SelectRows(path, rows).size(), 6);

    const TRun pruned = RunTool({"history", path, "--prune-before", "2025-01-01", "--yes"});
    ASSERT_EQ(pruned.ExitCode, 0) << pruned.Err.toStdString();
    EXPECT_TRUE(pruned.Out.contains("Резервная копия создана: ")) << pruned.Out.toStdString();
    EXPECT_TRUE(pruned.Out.endsWith("Удалено строк истории до 2025-01-01: 3\n")) << pruned.Out.toStdString();
    // Left over are record 2's two deletions, kept as the recycle bin, and today's update of
    // record 1.
    EXPECT_EQ(SelectRows(path, rows), QStringList({"2D", "2D", "1U"}));

    // With --with-deleted, record 2's old deletions go too, leaving only the change made today.
    const TRun all = RunTool({"history", path, "--prune-before", "2025-01-01", "--with-deleted", "--yes"});
    ASSERT_EQ(all.ExitCode, 0) << all.Err.toStdString();
    EXPECT_EQ(SelectRows(path, rows), QStringList({"1U"}));

    // A date not written as year-month-day is rejected with exit 1, and the error names the
    // expected pattern.
    const TRun bad = RunTool({"history", path, "--prune-before", "01.01.2025"});
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_TRUE(bad.Err.contains("ГГГГ-ММ-ДД")) << bad.Err.toStdString();
}

}  // namespace
