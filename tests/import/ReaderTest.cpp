// The readers an import streams its rows from: CSV dialects and encodings,
// guessed and chosen; quotes, line breaks inside them, CRLF and the lines
// rows begin on; workbooks written by libxlsxwriter read back as typed
// values (a formula by its stored value, dates by their format); files that
// are not what their names say, and empty ones.

#include "CsvReader.h"
#include "ImportFile.h"
#include "ImportFixture.h"
#include "Locale.h"
#include "XlsxReader.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// Every row of a file as texts, with the line each began on in front.
QStringList AllRows(TImportFile& file)
{
    // The first entry holds the headings; each following entry is a row with the line it began on.
    QStringList rows{"headers: " + file.Headers().join('|')};
    TImportRow row;
    while (file.ReadRow(row)) {
        QStringList cells;
        for (const Variant& v : row.Cells)
            cells << (v.Type() == TVarType::String || v.IsUnassigned() ? "" : Variant::TypeName(v.Type()) + ":") + CellText(v);
        rows << QString("%1: %2").arg(row.Line).arg(cells.join('|'));
    }
    return rows;
}

QByteArray Cp1251(const QString& text)
{
    // Only the characters listed below are encoded, which covers the texts these tests use.
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // ASCII, Ё, ё, « and », А to я.
        out += u < 0x80 ? char(u) : u == 0x0401 ? char(0xA8) : u == 0x0451 ? char(0xB8)
             : u == 0x00AB || u == 0x00BB ? char(u) : char(0xC0 + (u - 0x0410));
    }
    return out;
}

// For each case the guessed separator and encoding are checked, then all rows are read, then after
// Rewind they are read again and must be the same.
TEST(ReaderTest, CsvDialectsAndEncodingsAreGuessedAndRowsKeepTheirLines)
{
    // Ё and the guillemets cover the special cases of Cp1251, and CRLF ends each line.
    const QString russian = "Наименование;Цена\r\nЁлка «Зимняя»;1,5\r\n";
    const struct {
        const char* Case;
        QByteArray Bytes;
        QChar Separator;
        TCsvEncoding Encoding;
        QStringList Rows;
    } cases[] = {
        {"UTF-8 with a byte order mark, semicolons, CRLF", "\xEF\xBB\xBF" + russian.toUtf8(), ';', TCsvEncoding::Utf8,
         {"headers: Наименование|Цена", "2: Ёлка «Зимняя»|1,5"}},
        {"UTF-8 without a mark", russian.toUtf8(), ';', TCsvEncoding::Utf8,
         {"headers: Наименование|Цена", "2: Ёлка «Зимняя»|1,5"}},
        {"Windows-1251", Cp1251(russian), ';', TCsvEncoding::Cp1251, {"headers: Наименование|Цена", "2: Ёлка «Зимняя»|1,5"}},
        {"commas, a comma inside quotes, doubled quotes", "a,b,c\n\"1,5\",\"say \"\"hi\"\"\",x\n", ',',
         TCsvEncoding::Utf8, {"headers: a|b|c", "2: 1,5|say \"hi\"|x"}},
        {"tabs, a separator count that says tab even with commas in the cells", "a\tb,c\td\n1\t2,3\t4\n", '\t',
         TCsvEncoding::Utf8, {"headers: a|b,c|d", "2: 1|2,3|4"}},
        {"a line break inside quotes: the next row begins two lines on", "a;b\r\n\"x\r\ny\";2\r\nz;3",
         ';', TCsvEncoding::Utf8, {"headers: a|b", "2: x\r\ny|2", "4: z|3"}},
        {"empty lines are skipped, their lines still counted", "a;b\n\n1;2\n\n\n3;4\n", ';', TCsvEncoding::Utf8,
         {"headers: a|b", "3: 1|2", "6: 3|4"}},
        {"empty cells and a quoted empty cell", "a;b;c\n;\"\";\n", ';', TCsvEncoding::Utf8, {"headers: a|b|c", "2: ||"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TImportFile file(WriteFile("dialect.csv", c.Bytes));
        EXPECT_EQ(file.Dialect().Separator, c.Separator);
        EXPECT_EQ(file.Dialect().Encoding, c.Encoding);
        EXPECT_EQ(AllRows(file), c.Rows);
        // Rewind returns to the first data row, so the headings are not read again as a row.
        file.Rewind();
        EXPECT_EQ(AllRows(file), c.Rows) << "read again from the first data row";
    }
}

TEST(ReaderTest, ChosenSeparatorAndEncodingOverrideTheGuess)
{
    // The header mixes commas and semicolons; with a comma chosen, semicolons stay inside the
    // cells.
    const QString cp1251File = WriteFile("cp.csv", Cp1251("Name,City;Country\nPeter,Omsk;RU\nПётр,Омск;РФ\n"));
    {
        TImportFile file(cp1251File, {{}, QChar(','), TCsvEncoding::Cp1251});
        EXPECT_EQ(AllRows(file), (QStringList{"headers: Name|City;Country", "2: Peter|Omsk;RU", "3: Пётр|Омск;РФ"}));
    }
    // The same bytes read as UTF-8 are refused with the line of the first
    // byte that is not UTF-8, not garbled.
    EXPECT_EQ(Raised([&] { TImportFile file(cp1251File, {{}, {}, TCsvEncoding::Utf8}); }),
              "Строка 3 файла не читается как UTF-8: выберите кодировку Windows-1251.");
}

TEST(ReaderTest, CsvReaderStreamsAcrossBlocksAndNamesAnUnclosedQuote)
{
    // Rows longer than the reader's block, a multi-byte letter cut at every
    // possible place between blocks.
    QByteArray bytes;
    // Each cell is 40000 two-byte letters, 80000 bytes in UTF-8.
    const QByteArray cell = QString("ж").repeated(40000).toUtf8();
    for (int i = 0; i < 5; ++i)
        bytes += cell + ";" + QByteArray::number(i) + "\n";
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TCsvReader reader(buffer, {';', TCsvEncoding::Utf8});
    QStringList cells;
    int rows = 0;
    while (reader.ReadRow(cells)) {
        ASSERT_EQ(cells, (QStringList{QString("ж").repeated(40000), QString::number(rows)}));
        // Without a header row RowLine counts from 1, so row i began on line i + 1.
        EXPECT_EQ(reader.RowLine(), rows + 1);
        ++rows;
    }
    EXPECT_EQ(rows, 5);
    // BytesRead equal to the buffer size shows the whole input was consumed.
    EXPECT_EQ(reader.BytesRead(), bytes.size());

    QByteArray open = "a;b\n1;\"2\n3\n";
    QBuffer openBuffer(&open);
    openBuffer.open(QIODevice::ReadOnly);
    TCsvReader openReader(openBuffer, {';', TCsvEncoding::Utf8});
    EXPECT_TRUE(openReader.ReadRow(cells));
    EXPECT_EQ(Raised([&] { openReader.ReadRow(cells); }), "В строке 2 файла кавычка открыта и не закрыта до конца файла.");
}

TEST(ReaderTest, WorkbookCellsComeAsTypedValues)
{
    // The comma decimal setting makes 1234.5 show as "1234,5"; the setting is put back further
    // down, and failed EXPECTs do not stop the test before that line.
    FormatSettings = TFormatSettings{',', "dd.MM.yyyy"};
    const QString path = WriteWorkbook(
        "book.xlsx",
        {{"Первый", {{XText("x")}, {XText("y")}}},
         {"Заказы",
          {{XText("Номер"), XText("Дата"), XText("Сумма"), XText("Оплачен"), XText("Вдвое"), XText("Пусто")},
           {XText("А-1"), XDate(QDate(2026, 3, 5)), XNumber(1234.5), XFlag(true), XFormula("=C2*2", 2469), {}},
           {},
           {XText("А-2"), XText("05.03.2026"), XNumber(7), XFlag(false), XFormula("=C4*2", 14), XText("край")}}}});
    // The sheet is chosen by name; without one, the first sheet is read.
    TImportFile file(path, {"Заказы"});
    EXPECT_TRUE(file.IsWorkbook());
    EXPECT_EQ(file.SheetNames(), (QStringList{"Первый", "Заказы"}));
    EXPECT_EQ(file.Sheet(), "Заказы");
    EXPECT_TRUE(file.MergedCells().isEmpty());
    // The empty third row is skipped; the sheet's row numbers stay.
    EXPECT_EQ(AllRows(file), (QStringList{"headers: Номер|Дата|Сумма|Оплачен|Вдвое|Пусто",
                                          "2: А-1|Date:05.03.2026|Double:1234,5|Boolean:ИСТИНА|Double:2469|",
                                          "4: А-2|05.03.2026|Double:7|Boolean:ЛОЖЬ|Double:14|край"}));
    FormatSettings = TFormatSettings{'.', "dd.MM.yyyy"};

    TImportFile first(path);
    EXPECT_EQ(first.Sheet(), "Первый");
    EXPECT_EQ(Raised([&] { TImportFile missing(path, {"Нет такого"}); }),
              "Книга Excel «book.xlsx»: нет листа «Нет такого» (листы: Первый, Заказы).");
}

TEST(ReaderTest, MergedCellsAreReported)
{
    const QString path = WriteWorkbook("merged.xlsx", {{"Лист1",
                                                        {{XText("Номер"), XText("Примечание")}, {XText("1"), XText("a")}},
                                                        {"A3:B3", "A4:A5"}}});
    TImportFile file(path);
    // Ranges come back in the order they were written.
    EXPECT_EQ(file.MergedCells(), (QStringList{"A3:B3", "A4:A5"}));
}

TEST(ReaderTest, FilesThatAreNotWhatTheirNamesSayOrAreEmptyAreNamed)
{
    const QString workbook = WriteWorkbook("real.xlsx", {{"Лист1", {{XText("a")}}}});
    QFile book(workbook);
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    // Real workbook bytes are reused under a .csv name, so the reader judges the content and not
    // the extension.
    const QByteArray zipBytes = book.readAll();
    const struct {
        const char* Name;
        QByteArray Bytes;
        QString Message;
    } cases[] = {
        {"text.xlsx", "a;b\n1;2\n", "Файл «text.xlsx» не является книгой Excel (.xlsx): у него другое содержимое."},
        {"book.csv", zipBytes, "Файл «book.csv» - архив (возможно, книга Excel), а не текст CSV."},
        {"old.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(100, '\0'),
         "Файл «old.xls» - книга Excel старого формата (.xls) или другой документ Office: сохраните его как .xlsx или CSV."},
        {"binary.csv", QByteArray("ab\0\0cd\n", 7), "Файл «binary.csv» не текстовый (в нём есть нулевые байты): это не CSV."},
        {"empty.csv", "", "Файл «empty.csv» пуст."},
        {"bom.csv", "\xEF\xBB\xBF", "Файл «bom.csv» пуст."},
        {"lines.csv", "\r\n\n\r\n", "Файл «lines.csv» пуст."},
        {"broken.xlsx", "PK\x03\x04garbage", "Книга Excel «broken.xlsx»: файл не является книгой Excel (.xlsx) или повреждён."},
    };
    // A file that holds only a byte order mark or only line breaks counts as empty, the same as a
    // zero-length file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Raised([&] { TImportFile file(WriteFile(c.Name, c.Bytes)); }), c.Message);
    }
}

TEST(ReaderTest, CellReferencesAndDateFormats)
{
    // Column letters count in base 26 from zero: "AA" is 1*26+1-1 = 26 and "XFD" is
    // 24*676+6*26+4-1 = 16383; a reference with no letters gives -1.
    EXPECT_EQ(XlsxColumn("A1"), 0);
    EXPECT_EQ(XlsxColumn("Z9"), 25);
    EXPECT_EQ(XlsxColumn("AA10"), 26);
    EXPECT_EQ(XlsxColumn("XFD1"), 16383);
    EXPECT_EQ(XlsxColumn("12"), -1);
    // The first check passes no format code, so the id alone decides; for the others the code
    // decides. Quoted text and a colour section are not taken as date letters, while a bracketed
    // locale prefix still allows a date.
    EXPECT_TRUE(IsDateFormat(14, ""));
    EXPECT_TRUE(IsDateFormat(164, "dd.mm.yyyy"));
    EXPECT_TRUE(IsDateFormat(165, "[$-419]d mmmm yyyy"));
    EXPECT_FALSE(IsDateFormat(2, "0.00"));
    EXPECT_FALSE(IsDateFormat(166, "0.00\" руб.\""));
    EXPECT_FALSE(IsDateFormat(167, "[Red]#,##0"));
    EXPECT_FALSE(IsDateFormat(168, "\"day\" 0"));
}

}  // namespace
