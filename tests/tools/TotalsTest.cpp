// Totals kept by summing fields and the fields formulas name: milentra-db
// check names the parents whose total is not the sum of their children and
// the formulas that name a field that is not there; upgrade sets the totals
// right together with the triggers it renews, a failed upgrade leaves both as
// they were, and a formula is left for the configurator to put right.

#include "LegacyDatabase.h"
#include "TestDatabase.h"
#include "ToolsTesting.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A small demo, made once; each case spoils a copy of it. Its orders 1 to 9
// all have lines, ORD.ORD_SUM summing ORDLINE.ORDLINE_SUM.
QString DemoTemplate()
{
    static const QString path = [] {
        const QString p = QDir(ScratchDir()).filePath("totals-demo.fdb");
        const TRun r = RunTool({"create", p, "--demo", "--demo-rows", "40"});
        if (r.ExitCode != 0)
            throw std::runtime_error(r.Err.toStdString());
        return p;
    }();
    return path;
}

const char* const WrongTotals = "select count(*) from ORD O where coalesce(O.ORD_SUM, 0) <> "
                                "(select coalesce(sum(L.ORDLINE_SUM), 0) from ORDLINE L where L.ORD_ID = O.ORD_ID)";
const char* const NothingAdded = "ничего не добавлено: каталог уже содержит всё, что нужно конфигуратору";
const char* const Agree = "Каталог и схема базы согласованы.\n";
const char* const StaleTrigger = "ORD.ORD_SUM: триггер суммы ORD_SUM_AU устарел (milentra-db upgrade пересоздаст его)";

QString WrongTotalsLine(int count, const QString& keys)
{
    return QString("ORD.ORD_SUM: итог не равен сумме ORDLINE.ORDLINE_SUM, записей: %1 (ORD_ID %2); "
                   "milentra-db upgrade пересчитает")
        .arg(count)
        .arg(keys);
}

// What check prints for the lines of its differences.
QString CheckOut(const QStringList& lines)
{
    return lines.join('\n') + QString("\nРасхождений: %1\n").arg(lines.size());
}

// The id of ORDLINE.PROD_ID, the link a line's price is taken through; it
// stands for "{PROD_ID}" in the cases.
QString ProdLinkId()
{
    return SelectRows(DemoTemplate(), "select F.FLD_ID from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID where "
                                      "O.OBJ_TABLE = 'ORDLINE' and F.FLD_FIELD = 'PROD_ID'")
        .value(0);
}

QStringList WithIds(QStringList lines)
{
    lines.replaceInStrings("{PROD_ID}", ProdLinkId());
    return lines;
}

TEST(TotalsTest, CheckNamesWhatIsWrongAndUpgradeSetsTotalsRightOrChangesNothing)
{
    const struct {
        const char* Case;
        QStringList Spoil;    // statements run on the copy, each committed
        QStringList Found;    // check's lines
        int ExitCode;         // of the first upgrade
        QString Upgrade;      // its output after the path, or its error
        QStringList Between;  // statements before the second upgrade
        QString Second;       // the second upgrade's output after the path
        bool Mended = true;   // check finds nothing after the second upgrade
    } cases[] = {
        {"totals changed by hand",
         {"update ORD set ORD_SUM = ORD_SUM + 1 where ORD_ID <= 7"},
         {WrongTotalsLine(7, "1, 2, 3, 4, 5, …")},
         0,
         "пересчитаны итоги ORD.ORD_SUM (записей: 7)",
         {},
         NothingAdded},
        {"a total emptied",
         {"update ORD set ORD_SUM = null where ORD_ID = 8"},
         {WrongTotalsLine(1, "8")},
         0,
         "пересчитаны итоги ORD.ORD_SUM (записей: 1)",
         {},
         NothingAdded},
        {"a line changed while the triggers were off",
         {"alter trigger ORD_SUM_AU inactive",
          "update ORDLINE set ORDLINE_SUM = ORDLINE_SUM + 5 where ORDLINE_ID = "
          "(select min(ORDLINE_ID) from ORDLINE where ORD_ID = 4)",
          "alter trigger ORD_SUM_AU active"},
         {WrongTotalsLine(1, "4")},
         0,
         "пересчитаны итоги ORD.ORD_SUM (записей: 1)",
         {},
         NothingAdded},
        // A stale trigger loses a line's change; the recompute fails (a
        // trigger of the user's refuses it) after the triggers were made
        // anew: neither stays, and the next run finds both again.
        {"a recompute that fails under renewed triggers",
         {"create exception E_FROZEN 'итоги заморожены'",
          "create trigger ORD_FROZEN for ORD before update as begin "
          "if (new.ORD_SUM <> old.ORD_SUM) then exception E_FROZEN; end",
          "create or alter trigger ORD_SUM_AU for ORDLINE active after update position 0 as begin end",
          "update ORDLINE set ORDLINE_SUM = ORDLINE_SUM + 1 where ORDLINE_ID = "
          "(select min(ORDLINE_ID) from ORDLINE where ORD_ID = 2)"},
         {StaleTrigger, WrongTotalsLine(1, "2")},
         1,
         "milentra-db: exception 1; E_FROZEN; итоги заморожены",
         {"drop trigger ORD_FROZEN"},
         "пересозданы триггеры сумм ORD.ORD_SUM"},
        {"formulas that name fields that are not there",
         {"update FLD set FLD_FORMULA = 'F{PROD_ID}.99999' where FLD_FIELD = 'ORDLINE_PRICE'",
          "update FLD set FLD_FORMULA = 'F99998 * 2' where FLD_FIELD = 'ORDLINE_SUM'"},
         {"ORDLINE.ORDLINE_PRICE: формула «F{PROD_ID}.99999» называет поле F{PROD_ID}.99999, а у объекта PROD нет "
          "такого поля",
          "ORDLINE.ORDLINE_SUM: формула «F99998 * 2» называет поле F99998, а у объекта ORDLINE нет такого поля"},
         0,
         NothingAdded,
         {},
         NothingAdded,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const QString path = FreshDatabaseCopy(DemoTemplate());
        RunOn(path, WithIds(c.Spoil));
        const TRun found = RunTool({"check", path});
        EXPECT_EQ(found.ExitCode, 1);
        EXPECT_EQ(found.Out, CheckOut(WithIds(c.Found)));

        const TRun first = RunTool({"upgrade", path});
        EXPECT_EQ(first.ExitCode, c.ExitCode);
        if (c.ExitCode == 0) {
            EXPECT_EQ(first.Out, path + ": " + c.Upgrade + "\n");
        } else {
            EXPECT_TRUE(first.Err.startsWith(c.Upgrade)) << first.Err.toStdString();
            EXPECT_EQ(RunTool({"check", path}).Out, found.Out);  // the triggers and totals as they were
        }
        RunOn(path, c.Between);
        const TRun second = RunTool({"upgrade", path});
        EXPECT_EQ(second.ExitCode, 0) << second.Err.toStdString();
        EXPECT_EQ(second.Out, path + ": " + c.Second + "\n");

        EXPECT_EQ(SelectRows(path, WrongTotals), QStringList{"0"});
        EXPECT_EQ(RunTool({"check", path}).Out, c.Mended ? QString(Agree) : found.Out);
        QFile::remove(path);
    }
}

}  // namespace
