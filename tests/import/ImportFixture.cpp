/*
 * Helpers that the import tests share. WriteFile puts bytes into a new, uniquely named
 * subdirectory of the scratch directory. WriteWorkbook uses WriteFile only to reserve a path, then
 * builds an .xlsx there from sheet specs through libxlsxwriter. DemoTemplate creates the demo
 * database once with the command-line tool and returns its path. ImportTest copies that template
 * for each test and loads the copy's catalogue.
 */
#include "ImportFixture.h"

#include "Obj.h"
#include "Session.h"
#include "ToolsTesting.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <stdexcept>
#include <xlsxwriter.h>

QString WriteFile(const QString& name, const QByteArray& bytes)
{
    // Each call makes a new UUID-named directory, so tests can reuse names like "lines.csv"
    // without overwriting each other, and the file keeps the plain name that the tools print back.
    const QString dir = QDir(ScratchDir()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    // A failed open or a short write throws, so a test does not go on with a partial file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
    return path;
}

// These helpers fill the aggregate in member order: Kind, Text, Number, Date, Flag. XFormula puts
// the formula in Text and its stored result in Number.
TXlsxCellSpec XText(const QString& text) { return {TXlsxCellSpec::TKind::Text, text}; }
TXlsxCellSpec XNumber(double value) { return {TXlsxCellSpec::TKind::Number, {}, value}; }
TXlsxCellSpec XDate(const QDate& date) { return {TXlsxCellSpec::TKind::Date, {}, 0, date}; }
TXlsxCellSpec XFlag(bool value) { return {TXlsxCellSpec::TKind::Flag, {}, 0, {}, value}; }
TXlsxCellSpec XFormula(const QString& formula, double stored) { return {TXlsxCellSpec::TKind::Formula, formula, stored}; }

QString WriteWorkbook(const QString& name, const std::vector<TXlsxSheetSpec>& sheets)
{
    // Writing empty bytes creates the directory and a unique path; libxlsxwriter replaces that
    // empty file when the book is closed.
    const QString path = WriteFile(name, {});
    lxw_workbook* book = workbook_new(path.toUtf8().constData());
    lxw_format* dateFormat = workbook_add_format(book);
    // Date cells are written as numbers that carry this date format, which is what marks them as
    // dates rather than plain numbers.
    format_set_num_format(dateFormat, "dd.mm.yyyy");
    for (const TXlsxSheetSpec& spec : sheets) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, spec.Name.toUtf8().constData());
        for (size_t r = 0; r < spec.Rows.size(); ++r)
            for (size_t c = 0; c < spec.Rows[r].size(); ++c) {
                const TXlsxCellSpec& cell = spec.Rows[r][c];
                const auto row = lxw_row_t(r);
                const auto col = lxw_col_t(c);
                switch (cell.Kind) {
                case TXlsxCellSpec::TKind::Text:
                    worksheet_write_string(sheet, row, col, cell.Text.toUtf8().constData(), nullptr);
                    break;
                case TXlsxCellSpec::TKind::Number: worksheet_write_number(sheet, row, col, cell.Number, nullptr); break;
                case TXlsxCellSpec::TKind::Date: {
                    lxw_datetime dt{cell.Date.year(), cell.Date.month(), cell.Date.day(), 0, 0, 0};
                    worksheet_write_datetime(sheet, row, col, &dt, dateFormat);
                    break;
                }
                case TXlsxCellSpec::TKind::Flag: worksheet_write_boolean(sheet, row, col, cell.Flag, nullptr); break;
                case TXlsxCellSpec::TKind::Formula:
                    // The stored value is written next to the formula, so a reader gets a result
                    // without evaluating the formula.
                    worksheet_write_formula_num(sheet, row, col, cell.Text.toUtf8().constData(), nullptr, cell.Number);
                    break;
                // A blank spec writes nothing, so the cell is absent from the sheet.
                case TXlsxCellSpec::TKind::Blank: break;
                }
            }
        for (const QString& range : spec.Merged) {
            lxw_row_t r1, r2;
            lxw_col_t c1, c2;
            const QStringList ends = range.split(':');
            // Only one-letter columns are parsed: "E2" gives column 4 ('E' minus 'A') and row 1,
            // both counted from zero.
            const auto at = [](const QString& ref, lxw_row_t& row, lxw_col_t& col) {
                col = lxw_col_t(ref[0].unicode() - 'A');
                row = lxw_row_t(ref.mid(1).toInt() - 1);
            };
            at(ends[0], r1, c1);
            at(ends[1], r2, c2);
            // A merge needs a text for the range, and this fixed text is what the merged cell
            // holds.
            worksheet_merge_range(sheet, r1, c1, r2, c2, "объединено", nullptr);
        }
    }
    // The file is only written on close, so write errors come to light here.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error(("cannot write workbook " + path).toStdString());
    return path;
}

QString DemoTemplate()
{
    // The function-local static is set up once, so the demo is created once per test binary; if
    // creation throws, the next call tries again.
    static const QString path = [] {
        const QString p = QDir(ScratchDir()).filePath("import-demo.fdb");
        const TRun r = RunTool({"create", p, "--demo", "--demo-rows", "40"});
        if (r.ExitCode != 0)
            throw std::runtime_error(r.Err.toStdString());
        return p;
    }();
    return path;
}

void ImportTest::OpenDatabase()
{
    // Each test gets its own copy of the template, then the catalogue that CatalogueObj and
    // CatalogueFld look into is loaded.
    OpenCopyOf(DemoTemplate());
    LoadMeta();
}
