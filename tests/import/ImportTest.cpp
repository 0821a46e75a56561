// Import into the objects of a small demo: the mapping proposed by caption
// and by name, the three modes, every refusal with its line and reason, a
// check that writes nothing, a load that writes all or nothing, totals kept
// by the database following the lines, the history recording the rows as
// added by the user, stopping, and a workbook's typed cells.

#include "Error.h"
#include "History.h"
#include "Import.h"
#include "ImportFixture.h"
#include "Obj.h"
#include "Session.h"
#include "ToolsTesting.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Fixture on a fresh demo copy that reads existing keys and names for building lines; Files owns
// every import file until the fixture ends, so each file outlives the TImport built on it.
class CoreTest : public ImportTest {
protected:
    // The first order's number and customer key, and two products' names.
    void SetUp() override
    {
        // The base SetUp must run first, because it opens the database copy that Scalar and Column
        // query.
        ImportTest::SetUp();
        OrdNum = Scalar("select ORD_NUM from ORD where ORD_ID = 1");
        OrdCust = Scalar("select CUST_ID from ORD where ORD_ID = 1");
        // Prod1 and Prod2 are the first two products by key; value gives an empty string if fewer
        // than two exist.
        const QStringList products = Column("select PROD_NAME from PROD order by PROD_ID");
        Prod1 = products.value(0);
        Prod2 = products.value(1);
    }

    int Count(const QString& table) { return Scalar("select count(*) from " + table).toInt(); }

    // A CSV import into an object, UTF-8 with semicolons.
    std::unique_ptr<TImport> Csv(const QString& table, const QStringList& lines)
    {
        // Lines are joined with CRLF; every call writes into a new directory, so several imports
        // in one test do not share a file.
        Files.push_back(std::make_unique<TImportFile>(WriteFile("import.csv", lines.join("\r\n").toUtf8())));
        return std::make_unique<TImport>(*CatalogueObj(table), *Files.back());
    }

    // Lines for ORDLINE with the given cells of one line each:
    // order number; customer key; product; quantity; price; sum.
    QStringList LineFile(const QStringList& lines)
    {
        return QStringList{"Заказ;Клиент;Товар;Количество;Цена;Сумма"} + lines;
    }
    std::unique_ptr<TImport> Lines(const QStringList& lines)
    {
        auto import = Csv("ORDLINE", LineFile(lines));
        // The file holds customer keys rather than texts, so the CUST_ID column is switched to
        // link by key before any check or load.
        for (TImportColumn& c : import->Columns)
            if (c.Fld && c.Fld->Field == "CUST_ID")
                c.LinkBy = TLinkBy::Key;
        return import;
    }

    std::vector<std::unique_ptr<TImportFile>> Files;
    QString OrdNum, OrdCust, Prod1, Prod2;
};

// Turns refusals into "line: reason" texts so that a whole list can be compared at once.
QStringList Refusals(const TImportResult& r)
{
    QStringList out;
    for (const TImportRefusal& refusal : r.Refusals)
        out << QString("%1: %2").arg(refusal.Line).arg(refusal.Reason);
    return out;
}

QStringList FieldNames(const std::vector<TImportColumn>& columns)
{
    QStringList names;
    for (const TImportColumn& c : columns)
        names << (c.Fld ? c.Fld->Field : QString("-"));
    return names;
}

TEST_F(CoreTest, MappingIsProposedByCaptionThenByNameEachFieldOnce)
{
    const struct {
        const char* Table;
        QStringList Headers;
        QStringList Fields;
    } cases[] = {
        {"ORDLINE",
         {"Заказ", "ТОВАР", " коли чество ", "ordline_price", "Лишний", "Клиент", ""},
         {"ORD_ID", "PROD_ID", "ORDLINE_QTY", "ORDLINE_PRICE", "-", "CUST_ID", "-"}},
        // A caption comes before a name; a total the database keeps is not
        // offered; a field goes to the first heading that names it.
        {"ORD", {"ord_note", "Номер", "Сумма", "Примечание", "номер"}, {"-", "ORD_NUM", "-", "ORD_NOTE", "-"}},
    };
    // The two mismatches in the first case are one heading in upper case and one with spaces
    // inside and around it, and both still map; an empty heading maps to nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Table);
        EXPECT_EQ(FieldNames(TImport::ProposeMapping(*CatalogueObj(c.Table), c.Headers)), c.Fields);
    }
    // FindField resolves a single heading on its own, here a caption-like text and a field name in
    // mixed case.
    EXPECT_EQ(TImport::FindField(*CatalogueObj("ORD"), "сумма, руб."), CatalogueFld("ORD", "ORD_SUMRUB"));
    EXPECT_EQ(TImport::FindField(*CatalogueObj("ORD"), "Ord_Note"), CatalogueFld("ORD", "ORD_NOTE"));
}

TEST_F(CoreTest, CheckWritesNothingAndLoadAddsLinesWhoseTotalsFollow)
{
    const int lines = Count("ORDLINE");
    const QString total = Scalar("select ORD_SUM from ORD where ORD_ID = 1");
    // The cells use "1,5" (comma decimal), "1 000,50" (space grouping) and "1500.75" (dot
    // decimal); the expected stored values are 1.5, 1000.5 and 1500.75.
    auto import = Lines({OrdNum + ";" + OrdCust + ";" + Prod1 + ";1,5;1 000,50;1500.75",
                         OrdNum + ";" + OrdCust + ";" + Prod2 + ";2;10;20"});
    // The mapping must be clean first; otherwise Check throws, as the mapping-problems test shows.
    EXPECT_TRUE(import->MappingProblems().isEmpty()) << import->MappingProblems().join('\n').toStdString();

    const TImportResult check = import->Check();
    EXPECT_EQ(Refusals(check), QStringList());
    EXPECT_EQ(check.Rows, 2);
    EXPECT_EQ(check.Added, 2);
    EXPECT_FALSE(check.Written);
    EXPECT_EQ(Count("ORDLINE"), lines);
    EXPECT_EQ(Scalar("select ORD_SUM from ORD where ORD_ID = 1"), total);

    const TImportResult load = import->Load();
    EXPECT_TRUE(load.Written);
    EXPECT_EQ(load.Added, 2);
    // ORDLINE_ID above max minus 2 selects the two highest keys, which are the two lines just
    // loaded for order 1; the rows come back joined with "|".
    EXPECT_EQ(SelectRows(DbPath, QString("select P.PROD_NAME, L.ORDLINE_QTY, L.ORDLINE_PRICE, L.ORDLINE_SUM from "
                                         "ORDLINE L join PROD P on P.PROD_ID = L.PROD_ID where L.ORD_ID = 1 and "
                                         "L.ORDLINE_ID > (select max(ORDLINE_ID) - 2 from ORDLINE) order by L.ORDLINE_ID")),
              (QStringList{Prod1 + "|1.5|1000.5|1500.75", Prod2 + "|2|10|20"}));
    // Both line sums together are 1500.75 + 20 = 1520.75, and the order total must rise by exactly
    // that; the values are compared as doubles so text formatting does not matter.
    EXPECT_EQ(SelectRows(DbPath, "select ORD_SUM from ORD where ORD_ID = 1").value(0).toDouble(),
              total.toDouble() + 1520.75);
}

TEST_F(CoreTest, UpdateByAChosenFieldAndAddOrUpdate)
{
    // Orders 2 and 3 by key, so numbers[0] is order 2's number.
    const QStringList numbers = Column("select ORD_NUM from ORD where ORD_ID in (2, 3) order by ORD_ID");
    const int orders = Count("ORD");
    const QString dateOf2 = Scalar("select ORD_DATE from ORD where ORD_ID = 2");
    {
        // In update mode each line finds its order by ORD_NUM and sets only the mapped note; both
        // lines update and none are added.
        auto import = Csv("ORD", {"Номер;Примечание", numbers[0] + ";первый", numbers[1] + ";второй"});
        import->Mode = TImportMode::Update;
        import->KeyFld = CatalogueFld("ORD", "ORD_NUM");
        const TImportResult r = import->Load();
        EXPECT_EQ(Refusals(r), QStringList());
        EXPECT_EQ(r.Updated, 2);
        EXPECT_EQ(r.Added, 0);
        EXPECT_TRUE(r.Written);
    }
    EXPECT_EQ(SelectRows(DbPath, "select ORD_NOTE from ORD where ORD_ID in (2, 3) order by ORD_ID"),
              (QStringList{"первый", "второй"}));
    {
        // In upsert mode numbers[0] finds order 2 and updates it, while "Н-НОВЫЙ" finds nothing
        // and is added; the first line's date cell is empty.
        auto import = Csv("ORD", {"Номер;Клиент;Дата;Примечание", numbers[0] + ";" + OrdCust + ";;снова",
                                  "Н-НОВЫЙ;" + OrdCust + ";2026-03-05;новый"});
        import->Mode = TImportMode::Upsert;
        import->KeyFld = CatalogueFld("ORD", "ORD_NUM");
        import->Columns[1].LinkBy = TLinkBy::Key;
        import->Columns[2].Fld = nullptr;  // the date left to its default on the new order
        const TImportResult r = import->Load();
        EXPECT_EQ(Refusals(r), QStringList());
        EXPECT_EQ(r.Updated, 1);
        EXPECT_EQ(r.Added, 1);
    }
    // Exactly one order was added, the one from the unmatched number.
    EXPECT_EQ(Count("ORD"), orders + 1);
    // The updated order keeps its date; the new one has the defaults.
    EXPECT_EQ(SelectRows(DbPath, "select ORD_NOTE, CUST_ID, CURR_ID, ORD_DATE from ORD where ORD_NUM in ('" +
                                     numbers[0] + "', 'Н-НОВЫЙ') order by ORD_ID"),
              (QStringList{"снова|" + OrdCust + "|1|" + dateOf2, "новый|" + OrdCust + "|1|" +
                                                                    QDate::currentDate().toString("dd.MM.yyyy")}));
}

// For every case, Check and then Load on the same import must give the same refusals, and a load
// with any refusal must write nothing, including the good lines.
TEST_F(CoreTest, EachRefusedLineIsListedWithItsNumberAndReasonAndTheLoadWritesNothing)
{
    const QString num2 = Scalar("select ORD_NUM from ORD where ORD_ID = 2");
    // good is a valid line; each case puts a faulty line before or after it to show that its line
    // number is kept.
    const QString good = OrdNum + ";" + OrdCust + ";" + Prod1 + ";1;2;2";
    const struct {
        const char* Case;
        QString Table;
        TImportMode Mode;
        QStringList Lines;  // the file, headings first
        QStringList Refused;
        QStringList Unmatched = {};
    } cases[] = {
        {"a value the field cannot hold", "ORDLINE", TImportMode::Add,
         LineFile({good, OrdNum + ";" + OrdCust + ";" + Prod1 + ";много;2;2"}),
         {"3: В поле \"Количество\" должно быть число, а введено \"много\"."}},
        {"a number past the column's digits", "ORDLINE", TImportMode::Add,
         LineFile({OrdNum + ";" + OrdCust + ";" + Prod1 + ";1;12345678901234;2", good}),
         {"2: В поле \"Цена\" число \"12345678901234\" слишком велико: до запятой не больше 13 цифр."}},
        {"a required field empty", "ORDLINE", TImportMode::Add, LineFile({good, OrdNum + ";" + OrdCust + "; ;1;2;2"}),
         {"3: Поле \"Товар\" должно быть заполнено."}},
        {"an unmatched link, listed once", "ORDLINE", TImportMode::Add,
         LineFile({OrdNum + ";" + OrdCust + ";Нет такого;1;2;2", good, OrdNum + ";" + OrdCust + ";Нет такого;1;2;2"}),
         {"2: Поле \"Товар\": в объекте «Товары» нет записи «Нет такого».",
          "4: Поле \"Товар\": в объекте «Товары» нет записи «Нет такого»."},
         {"Товар: Нет такого"}},
        {"a link by key to no record", "ORDLINE", TImportMode::Add, LineFile({good, OrdNum + ";999999;" + Prod1 + ";1;2;2"}),
         {"3: Поле \"Клиент\": в объекте «Клиенты» нет записи с ключом «999999»."},
         {"Клиент: 999999"}},
        {"too many and too few cells", "ORDLINE", TImportMode::Add, LineFile({good + ";лишнее", good, "1;2"}),
         {"2: В строке 7 ячеек, а столбцов в заголовке 6.", "4: В строке 2 ячеек, а столбцов в заголовке 6."}},
        {"a date that is not one", "ORD", TImportMode::Add,
         {"Номер;Клиент;Дата", "Н-1;" + OrdCust + ";31.02.2026", "Н-2;" + OrdCust + ";2026-02-28"},
         {"2: В поле \"Дата\" должна быть дата (ДД.ММ.ГГГГ или ГГГГ-ММ-ДД), а введено \"31.02.2026\"."}},
        {"a text longer than the field", "ORD", TImportMode::Add,
         {"Номер;Клиент", QString("Н").repeated(25) + ";" + OrdCust, "Н-2;" + OrdCust},
         {"2: В поле \"Номер\" не больше 20 символов, а в значении 25."}},
        {"a duplicate key in the file", "ORD", TImportMode::Update,
         {"Номер;Примечание", OrdNum + ";а", num2 + ";б", OrdNum + ";в"},
         {"4: Значение «" + OrdNum + "» поля \"Номер\" уже было в строке 2 файла."}},
        {"an update key not found, and an empty one", "ORD", TImportMode::Update,
         {"Номер;Примечание", OrdNum + ";а", "Н-НЕТ;б", ";в"},
         {"3: Запись со значением «Н-НЕТ» поля \"Номер\" не найдена.", "4: Поле \"Номер\" должно быть заполнено."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // The snapshot joins the order count, the sum of totals, all notes (list cast to plain
        // text) and the line count into one string, so any write changes it.
        const QString before = SelectRows(DbPath, "select count(*), sum(ORD_SUM), cast(list(ORD_NOTE) as varchar(8000)) from ORD").join(';') +
                               SelectRows(DbPath, "select count(*) from ORDLINE").join(';');
        auto import = Csv(c.Table, c.Lines);
        import->Mode = c.Mode;
        for (TImportColumn& col : import->Columns)
            if (col.Fld && col.Fld->Field == "CUST_ID")
                col.LinkBy = TLinkBy::Key;
        // Update mode needs KeyFld, otherwise the run stops on a missing key before any row is
        // read.
        if (c.Mode != TImportMode::Add)
            import->KeyFld = CatalogueFld("ORD", "ORD_NUM");
        const TImportResult check = import->Check();
        EXPECT_EQ(Refusals(check), c.Refused);
        // The refused count must match the number of refused lines.
        EXPECT_EQ(check.Refused, c.Refused.size());
        EXPECT_EQ(check.Unmatched, c.Unmatched);
        const TImportResult load = import->Load();
        EXPECT_EQ(Refusals(load), c.Refused);
        EXPECT_FALSE(load.Written);
        EXPECT_EQ(SelectRows(DbPath, "select count(*), sum(ORD_SUM), cast(list(ORD_NOTE) as varchar(8000)) from ORD").join(';') +
                      SelectRows(DbPath, "select count(*) from ORDLINE").join(';'),
                  before);
    }
}

// Each case expects MappingProblems to return the given messages, joined by '\n', and Check to
// throw with that same text before any row is read; the "nothing mapped" case expects two
// problems.
TEST_F(CoreTest, MappingProblemsStopTheRunBeforeAnyRow)
{
    const struct {
        const char* Case;
        QString Table;
        QStringList Headers;
        TImportMode Mode;
        const char* Key;
        QString Problem;
    } cases[] = {
        {"a required field without a column", "ORDLINE", {"Заказ", "Клиент", "Количество"}, TImportMode::Add, nullptr,
         "Поле \"Товар\" обязательно, но ему не сопоставлен столбец файла."},
        {"nothing mapped", "ORD", {"Что-то"}, TImportMode::Update, "ORD_NUM",
         "Ни один столбец файла не сопоставлен полю объекта.\nПолю \"Номер\", по которому ищутся записи, не сопоставлен "
         "столбец файла."},
        {"no key to update by", "ORD", {"Номер", "Примечание"}, TImportMode::Update, nullptr,
         "Не выбрано поле, по которому искать записи для обновления."},
        {"only the key", "ORD", {"Номер"}, TImportMode::Update, "ORD_NUM",
         "Кроме поля, по которому ищутся записи, не сопоставлено ни одного поля: обновлять нечего."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // One data line of empty cells, with header size minus one semicolons, keeps the cell
        // count equal to the header so only the mapping can fail.
        auto import = Csv(c.Table, {c.Headers.join(';'), QString(";").repeated(c.Headers.size() - 1)});
        import->Mode = c.Mode;
        if (c.Key)
            import->KeyFld = CatalogueFld(c.Table, c.Key);
        EXPECT_EQ(import->MappingProblems().join('\n'), c.Problem);
        EXPECT_EQ(Raised([&] { import->Check(); }), c.Problem);
    }
    // Here the mapping is valid, but a file with only a header makes Load throw.
    auto headerOnly = Csv("ORD", {"Номер;Примечание"});
    headerOnly->Mode = TImportMode::Update;
    headerOnly->KeyFld = CatalogueFld("ORD", "ORD_NUM");
    EXPECT_EQ(Raised([&] { headerOnly->Load(); }), "В файле «import.csv» нет строк с данными: только заголовок.");
}

TEST_F(CoreTest, HistoryRecordsTheLoadedRowsAsAddedByTheUser)
{
    TObj* lines = CatalogueObj("ORDLINE");
    // History is turned on in both places the code uses: the OBJ_HIST flag and trigger in the
    // database, committed before the load, and the in-memory Hist flag of the catalogue object.
    Exec(QString("update OBJ set OBJ_HIST = 1 where OBJ_ID = %1").arg(lines->Id));
    ApplyHistTrigger(*lines, true);
    DBCommit();
    lines->Hist = true;
    SetHistUser("tester");
    // The highest HIST_ID before the load, or 0 on an empty table, marks where the new history
    // rows begin.
    const int mark = Scalar("select coalesce(max(HIST_ID), 0) from HIST").toInt();
    auto import = Lines({OrdNum + ";" + OrdCust + ";" + Prod1 + ";1;2;2", OrdNum + ";" + OrdCust + ";" + Prod2 + ";3;4;12"});
    ASSERT_TRUE(import->Load().Written);
    // Two loaded lines must give two distinct records, all by user "tester" and all with action
    // "I".
    EXPECT_EQ(SelectRows(DbPath, QString("select count(distinct HIST_REC), cast(list(distinct HIST_USER) as varchar(100)), "
                                         "cast(list(distinct trim(HIST_ACTION)) as varchar(100)) from HIST where OBJ_ID = %1 and HIST_ID > %2")
                                     .arg(lines->Id)
                                     .arg(mark)),
              QStringList{"2|tester|I"});
}

// A run of 2500 rows reports progress at 0, 1000 and 2000 rows. Stopping at 2000 cancels the load
// and rolls it back, so not even the first 2000 rows remain.
TEST_F(CoreTest, StoppingRollsBackAndProgressComesInBatches)
{
    QStringList rows;
    for (int i = 0; i < 2500; ++i)
        rows << OrdNum + ";" + OrdCust + ";" + Prod1 + ";1;2;2";
    const int before = Count("ORDLINE");
    auto import = Lines(rows);
    std::vector<TImportProgress> seen;
    const TImportResult r = import->Load([&](const TImportProgress& p) {
        seen.push_back(p);
        // The callback returns true at 0 and 1000 and false at 2000, and false stops the run.
        return p.Rows < 2000;
    });
    EXPECT_TRUE(r.Cancelled);
    EXPECT_FALSE(r.Written);
    EXPECT_EQ(Count("ORDLINE"), before);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Rows, 0);
    EXPECT_EQ(seen[1].Rows, 1000);
    EXPECT_EQ(seen[2].Rows, 2000);
    // Position never moves backwards, and Size equals the file's length in bytes.
    EXPECT_LE(seen[1].Position, seen[2].Position);
    EXPECT_EQ(seen[2].Size, QFileInfo(import->File().FileName()).size());
}

// Merged cells make both Check and Load throw with the sheet and range named; without merges the
// typed cells load.
TEST_F(CoreTest, WorkbookRowsLoadWithTheirTypesAndMergedCellsStopIt)
{
    const int orders = Count("ORD");
    // Row 2 holds a number for the customer, a real date cell, true and a formula stored as 42;
    // row 3 holds a date as text, false and plain text.
    const std::vector<std::vector<TXlsxCellSpec>> rows{
        {XText("Номер"), XText("Клиент"), XText("Дата"), XText("Оплачен"), XText("Примечание")},
        {XText("К-1"), XNumber(OrdCust.toInt()), XDate(QDate(2026, 3, 5)), XFlag(true), XFormula("=2*21", 42)},
        {XText("К-2"), XNumber(OrdCust.toInt()), XText("06.03.2026"), XFlag(false), XText("текст")},
    };
    const QString merged = WriteWorkbook("merged.xlsx", {{"Заказы", rows, {"E2:E3"}}});
    {
        TImportFile file(merged);
        TImport import(*CatalogueObj("ORD"), file);
        import.Columns[1].LinkBy = TLinkBy::Key;
        const QString message = "На листе «Заказы» есть объединённые ячейки (E2:E3): разъедините их, чтобы у каждой "
                                 "строки были свои значения.";
        EXPECT_EQ(Raised([&] { import.Check(); }), message);
        EXPECT_EQ(Raised([&] { import.Load(); }), message);
        EXPECT_EQ(Count("ORD"), orders);
    }
    TImportFile file(WriteWorkbook("orders.xlsx", {{"Заказы", rows}}));
    TImport import(*CatalogueObj("ORD"), file);
    import.Columns[1].LinkBy = TLinkBy::Key;
    // Preview(1) returns the header and one row as texts: the date in dd.MM.yyyy, true as
    // "ИСТИНА", and the formula as its stored 42.
    EXPECT_EQ(import.Preview(1), (std::vector<QStringList>{{"Номер", "Клиент", "Дата", "Оплачен", "Примечание"},
                                                           {"К-1", OrdCust, "05.03.2026", "ИСТИНА", "42"}}));
    const TImportResult r = import.Load();
    EXPECT_EQ(Refusals(r), QStringList());
    EXPECT_TRUE(r.Written);
    // The flag is stored as 1 or 0, and the text date "06.03.2026" is read as a date just like the
    // typed cell.
    EXPECT_EQ(SelectRows(DbPath, "select ORD_NUM, CUST_ID, ORD_DATE, ORD_PAID, ORD_NOTE from ORD where ORD_NUM "
                                 "starting with 'К-' order by ORD_NUM"),
              (QStringList{"К-1|" + OrdCust + "|05.03.2026|1|42", "К-2|" + OrdCust + "|06.03.2026|0|текст"}));
}

}  // namespace
