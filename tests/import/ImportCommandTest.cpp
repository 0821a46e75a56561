// milentra-db import: the mapping and the check's refused lines printed,
// nothing written without --yes or with a refusal, the object found by its
// table or its caption, the mapping changed by --map, update by --key.

#include "ImportFixture.h"
#include "ToolsTesting.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Each test runs the command-line tool against its own copy of the demo database, made in SetUp
// and deleted in TearDown.
class ImportCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FreshDatabaseCopy copies the template that DemoTemplate builds once, so loads made by
        // this test leave the template unchanged.
        Db = FreshDatabaseCopy(DemoTemplate());
        // Order 1's number and customer key, plus the product with the lowest key, let Line build
        // cells that name existing records; value(0) gives an empty string if a query returns no
        // row.
        OrdNum = SelectRows(Db, "select ORD_NUM from ORD where ORD_ID = 1").value(0);
        OrdCust = SelectRows(Db, "select CUST_ID from ORD where ORD_ID = 1").value(0);
        Prod = SelectRows(Db, "select PROD_NAME from PROD where PROD_ID = (select min(PROD_ID) from PROD)").value(0);
    }
    void TearDown() override { QFile::remove(Db); }

    // The table name is pasted straight into the SQL, so only a literal table name belongs here;
    // the count comes back as text.
    QString Count(const QString& table) { return SelectRows(Db, "select count(*) from " + table).value(0); }
    QString LinesCsv(const QStringList& lines)
    {
        // The fifth heading matches no field, and the first test expects it to be listed as not
        // loaded; lines are joined with LF and the last one has no line break.
        return WriteFile("lines.csv", (QStringList{"Заказ;Клиент;Товар;Количество;Лишний"} + lines).join('\n').toUtf8());
    }
    // Cells follow the header order and qty goes in as given, so "2,5" tests a comma decimal and
    // "abc" tests a refused number.
    QString Line(const QString& qty) { return OrdNum + ";" + OrdCust + ";" + Prod + ";" + qty + ";x"; }

    QString Db, OrdNum, OrdCust, Prod;
};

TEST_F(ImportCommandTest, PrintsTheMappingAndWritesOnlyWithYes)
{
    const QString file = LinesCsv({Line("1"), Line("2,5")});
    const QString before = Count("ORDLINE");
    // Without --yes the run only checks; here the object is named by its caption and the key
    // column by its heading.
    const TRun check = RunTool({"import", Db, "Строки заказов", file, "--by-key", "Клиент"});
    EXPECT_EQ(check.ExitCode, 0) << check.Err.toStdString();
    EXPECT_EQ(check.Out, "Файл: lines.csv (CSV, UTF-8, разделитель: точка с запятой)\n"
                         "Объект: Строки заказов (ORDLINE), режим: Добавление\n"
                         "Сопоставление столбцов:\n"
                         "  «Заказ» -> Заказ (ORD_ID)\n"
                         "  «Клиент» -> Клиент (CUST_ID), по ключу\n"
                         "  «Товар» -> Товар (PROD_ID)\n"
                         "  «Количество» -> Количество (ORDLINE_QTY)\n"
                         "  «Лишний» -> не загружается\n"
                         "Проверено строк: 2. Будет добавлено: 2, обновлено: 0, отказано: 0.\n"
                         "Ничего не записано. Чтобы загрузить, повторите с --yes.\n");
    // An unchanged count shows that the check wrote nothing.
    EXPECT_EQ(Count("ORDLINE"), before);

    // The same file is loaded again with the object named by its lower-case table name and the key
    // given by field name; both must resolve to the same object and column.
    const TRun load = RunTool({"import", Db, "ordline", file, "--by-key", "CUST_ID", "--yes"});
    EXPECT_EQ(load.ExitCode, 0) << load.Err.toStdString();
    EXPECT_TRUE(load.Out.endsWith("Проверено строк: 2. Будет добавлено: 2, обновлено: 0, отказано: 0.\n"
                                  "Загружено. Добавлено: 2, обновлено: 0.\n"))
        << load.Out.toStdString();
    EXPECT_EQ(Count("ORDLINE"), QString::number(before.toInt() + 2));
}

TEST_F(ImportCommandTest, ARefusedLineIsNamedAndNothingIsWritten)
{
    const QString before = Count("ORDLINE");
    const TRun run = RunTool({"import", Db, "ORDLINE", LinesCsv({Line("1"), Line("abc"), OrdNum + ";" + OrdCust + ";Нет;1;x"}),
                              "--by-key", "CUST_ID", "--yes"});
    // The exit code is 1 even with --yes: one refused line stops the whole load, so the good line
    // is not written either.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Out.endsWith("Строка 3: В поле \"Количество\" должно быть число, а введено \"abc\".\n"
                                 "Строка 4: Поле \"Товар\": в объекте «Товары» нет записи «Нет».\n"
                                 "Не найдены записи для текстов: Товар: Нет\n"
                                 "Проверено строк: 3. Будет добавлено: 1, обновлено: 0, отказано: 2.\n"
                                 "Ничего не записано: исправьте строки с отказом и повторите.\n"))
        << run.Out.toStdString();
    EXPECT_EQ(Count("ORDLINE"), before);
}

TEST_F(ImportCommandTest, UpdateByKeyWithAChangedMapping)
{
    // A comma-separated file whose "Заметка" heading reaches ORD_NOTE only through --map.
    const QString file = WriteFile("notes.csv", ("Номер,Заметка\n" + OrdNum + ",из файла\n").toUtf8());
    const QStringList args{"import", Db, "Заказы", file, "--mode", "update", "--key", "Номер", "--map", "Заметка=ORD_NOTE"};
    // Check and load share the same arguments and differ only in the last flag.
    const TRun check = RunTool(args + QStringList{"--check"});
    EXPECT_EQ(check.ExitCode, 0) << check.Err.toStdString();
    EXPECT_TRUE(check.Out.contains("Объект: Заказы (ORD), режим: Обновление, поиск по полю \"Номер\"\n"));
    EXPECT_TRUE(check.Out.contains("  «Заметка» -> Примечание (ORD_NOTE)\n"));
    EXPECT_TRUE(check.Out.endsWith("Проверено строк: 1. Будет добавлено: 0, обновлено: 1, отказано: 0.\n"))
        << check.Out.toStdString();
    // The check must leave order 1's note as it was.
    EXPECT_NE(SelectRows(Db, "select ORD_NOTE from ORD where ORD_ID = 1").value(0), "из файла");

    const TRun load = RunTool(args + QStringList{"--yes"});
    EXPECT_EQ(load.ExitCode, 0) << load.Err.toStdString();
    EXPECT_EQ(SelectRows(Db, "select ORD_NOTE from ORD where ORD_ID = 1").value(0), "из файла");
}

// Every case must fail with exit code 1 and exactly the given text on stderr.
TEST_F(ImportCommandTest, WrongArgumentsAreNamed)
{
    const QString file = LinesCsv({Line("1")});
    const struct {
        QStringList Args;
        QString Err;
    } cases[] = {
        {{"import", Db, "Нет объекта", file}, "milentra-db: нет объекта \"Нет объекта\" (имя таблицы или подпись объекта)\n"},
        {{"import", Db, "ORDLINE", file, "--map", "Нет=ORD_ID"},
         "milentra-db: в файле нет столбца \"Нет\" (столбцы: Заказ, Клиент, Товар, Количество, Лишний)\n"},
        {{"import", Db, "ORDLINE", file, "--sheet", "Лист1"},
         "milentra-db: --sheet: файл «lines.csv» не книга Excel, листов у него нет\n"},
        {{"import", Db, "ORDLINE", file, "--mode", "merge"},
         "milentra-db: режим должен быть add, update или upsert, а не \"merge\"\n"},
        {{"import", Db, "ORDLINE", file, "--map", "Товар="},
         "milentra-db: Поле \"Товар\" обязательно, но ему не сопоставлен столбец файла.\n"},
        {{"import", Db, "ORDLINE"}, "milentra-db: нужны база данных, объект и файл: milentra-db import DATABASE OBJECT FILE "
                                    "(milentra-db --help)\n"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the failing arguments to any failure message.
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const TRun run = RunTool(c.Args);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, c.Err);
    }
}

}  // namespace
