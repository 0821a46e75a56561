// Export of a grid to an Excel workbook on real widgets and a real
// database, the workbook read back with unzip: headings, typed numbers and
// dates in the grid's formats, texts; the grid's sort and search; the way in
// through the context menu; cancelling.

#include "ExportFixture.h"

#include "TblModel.h"
#include "XlsxExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <map>

namespace {

// One cell as the workbook holds it: its type ("n" for a number, "inlineStr"
// for a text), its value and its number format's code.
struct TXlsxCell {
    QString Type;
    QString Value;
    QString Format;
    bool operator==(const TXlsxCell&) const = default;
};

void PrintTo(const TXlsxCell& c, std::ostream* os)
{
    *os << c.Type.toStdString() << " \"" << c.Value.toStdString() << "\" [" << c.Format.toStdString() << "]";
}

// The number format code of each cell style, built-in codes included.
std::vector<QString> CellFormats(const QByteArray& styles)
{
    std::map<int, QString> codes = {{0, "General"}, {1, "0"}, {2, "0.00"}, {14, "m/d/yyyy"}};
    std::vector<QString> formats;
    bool inCellXfs = false;
    QXmlStreamReader xml(styles);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"numFmt")
            codes[xml.attributes().value("numFmtId").toInt()] = xml.attributes().value("formatCode").toString();
        else if (xml.isStartElement() && xml.name() == u"xf" && inCellXfs)
            formats.push_back(codes[xml.attributes().value("numFmtId").toInt()]);
        else if (xml.name() == u"cellXfs")
            inCellXfs = xml.isStartElement();
    }
    return formats;
}

// The first sheet's cells by reference ("B2").
std::map<QString, TXlsxCell> ReadSheet(const QString& path)
{
    const std::vector<QString> formats = CellFormats(RunTool("unzip", {"-p", path, "xl/styles.xml"}));
    std::map<QString, TXlsxCell> cells;
    QXmlStreamReader xml(RunTool("unzip", {"-p", path, "xl/worksheets/sheet1.xml"}));
    QString ref;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"c") {
            ref = xml.attributes().value("r").toString();
            const int style = xml.attributes().value("s").toInt();
            cells[ref] = {xml.attributes().value("t").toString(), QString(),
                          style < int(formats.size()) ? formats[style] : QString("?")};
            if (cells[ref].Type.isEmpty())
                cells[ref].Type = "n";
        } else if (xml.name() == u"v" || xml.name() == u"t") {
            cells[ref].Value = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return cells;
}

using XlsxExportTest = ExportTest;

// The heading row and the typed cells under both date conventions: numbers
// with the grid's decimals, a date as the day's serial number in the short
// date format, texts (the boolean's "да", the customer's name through the
// link) as the grid shows them; empty cells stay out; the hidden key too.
TEST_F(XlsxExportTest, WritesHeadingsAndTypedCellsInTheGridsFormats)
{
    MakeItemGrid();
    const int cust = AddCustomer("ООО \"Ромашка\"");
    Exec(QString("insert into ITEM (ITEM_ID, ITEM_NAME, ITEM_QTY, ITEM_P134, ITEM_P143, ITEM_PRICE, ITEM_DATE, "
                 "ITEM_OK, CUST_ID) values (gen_id(ITEM_ID, 1), 'Винт', 1200000, 1.5, 2.25, 1234567.5, '2026-03-05', 1, %1)")
             .arg(cust));
    Exec("insert into ITEM (ITEM_ID, ITEM_NAME, ITEM_QTY, ITEM_OK) values (gen_id(ITEM_ID, 1), '=1+2', -3, 0)");
    DBCommit();
    const QString day = QString::number(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 5)));
    const QStringList headings = {"Название", "Количество", "Курс", "Вес", "Цена", "Дата поставки", "Проверено",
                                  "Покупатель - " + Fld("CUST", "CUST_NAME")->Capt};

    const struct {
        TFormatSettings Settings;
        QString DateFormat;
    } cases[] = {{{',', "dd.MM.yyyy"}, "dd.mm.yyyy"}, {{'.', "MM/dd/yyyy"}, "mm/dd/yyyy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.DateFormat.toStdString());
        FormatSettings = c.Settings;
        auto grid = OpenGrid(Obj("ITEM"));
        const QString path = Dir.filePath(QString("items %1.xlsx").arg(c.Settings.DecimalSeparator));
        ASSERT_TRUE(ExportXlsx(*grid, path));
        const auto cells = ReadSheet(path);

        std::map<QString, TXlsxCell> expected;
        for (int i = 0; i < headings.size(); ++i)
            expected[QString(QChar('A' + i)) + "1"] = {"inlineStr", headings[i], "General"};
        expected["A2"] = {"inlineStr", "Винт", "General"};
        expected["B2"] = {"n", "1200000", "0"};
        expected["C2"] = {"n", "1.5", "0.0000"};
        expected["D2"] = {"n", "2.25", "0.000"};
        expected["E2"] = {"n", "1234567.5", "0.00"};
        expected["F2"] = {"n", day, c.DateFormat};
        expected["G2"] = {"inlineStr", "да", "General"};
        expected["H2"] = {"inlineStr", "ООО \"Ромашка\"", "General"};
        // A workbook cell is never run as a formula: the text stays as typed.
        expected["A3"] = {"inlineStr", "=1+2", "General"};
        expected["B3"] = {"n", "-3", "0"};
        expected["C3"] = {"n", "0", "0.0000"};
        expected["D3"] = {"n", "0", "0.000"};
        expected["E3"] = {"n", "0", "0.00"};
        EXPECT_EQ(cells, expected);
    }
}

// "Экспорт в Excel…" from the context menu: the save dialog proposes the
// caption with .xlsx; the workbook holds the rows of the grid's search in
// its descending sort, all of them though the grid holds only its first
// screen, and the progress window named the file.
TEST_F(XlsxExportTest, TheContextMenuExportsTheSortedAndSearchedRows)
{
    auto grid = OpenCities(2000);
    grid->SortBy(1, true);
    grid->Search("город 001");
    ASSERT_EQ(grid->SearchText(), "город 001");
    const QString path = Dir.filePath("города.xlsx");
    TSaveDialogSeen seen;
    AnswerSaveDialog(path, &seen);
    bool enabled = false;
    ChooseFromContextMenu(grid->vt, grid->vt->visualRect(grid->Model()->index(0, 1)).center(), "Экспорт в Excel…",
                          &enabled);

    EXPECT_TRUE(enabled);
    EXPECT_EQ(seen.Title, "Экспорт в Excel");
    EXPECT_EQ(seen.Filters, QStringList({"Excel (*.xlsx)"}));
    EXPECT_EQ(QFileInfo(seen.Proposed).fileName(), "Города.xlsx");
    const auto cells = ReadSheet(path);
    EXPECT_EQ(cells.at("A1").Value, "Город");
    QStringList names;
    for (int r = 2; cells.count(QString("A%1").arg(r)); ++r)
        names << cells.at(QString("A%1").arg(r)).Value;
    QStringList expected;
    for (int n = 199; n >= 100; --n)
        expected << QString("Город %1").arg(n, 5, 10, QChar('0'));
    EXPECT_EQ(names, expected);
    EXPECT_EQ(int(cells.size()), 101);
}

// Stopped after the first batch: no workbook and nothing left beside it;
// let run, it is reported in batches up to the last row.
TEST_F(XlsxExportTest, StoppingLeavesNoFile)
{
    auto grid = OpenCities(1000);
    const QString path = Dir.filePath("города.xlsx");
    std::vector<int> reports;
    EXPECT_FALSE(ExportXlsx(*grid, path, [&](int done) {
        reports.push_back(done);
        return done == 0;
    }));
    EXPECT_EQ(reports, std::vector<int>({0, 200}));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    reports.clear();
    EXPECT_TRUE(ExportXlsx(*grid, path, [&](int done) {
        reports.push_back(done);
        return true;
    }));
    EXPECT_EQ(reports, std::vector<int>({0, 200, 400, 600, 800, 1000, 1000}));
    EXPECT_EQ(ReadSheet(path).size(), 1001u);
}

}  // namespace
