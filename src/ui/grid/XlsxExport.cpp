/*
 * Exports the grid's rows to an .xlsx workbook through libxlsxwriter in constant-memory mode.
 * TXlsxExport::Run reserves a temporary name next to the target, and Write fills that file through
 * TWorkbook, reading rows from a TGridRows cursor. Only a workbook that has been closed without
 * error is renamed onto the target. Each column's number format is built once before any row is
 * written, and WriteCell chooses how to write each value from its variant type. The progress
 * callback is asked before rows are opened, after every ExportProgressBatch rows and after the
 * last row; when it answers false, the export is abandoned.
 */
#include "XlsxExport.h"

#include "Error.h"
#include "GridRows.h"
#include "Locale.h"
#include "WinTbl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <vector>

namespace {

// A sheet's name as a workbook takes it: at most 31 characters, none of
// []:*?/\ and no quote at its ends.
QString SheetName(const QString& caption)
{
    // Example: "Заказы: 2/3" becomes "Заказы_ 2_3". Control characters are replaced too.
    QString name = caption.trimmed();
    for (QChar& c : name)
        if (QStringLiteral("[]:*?/\\").contains(c) || c < ' ')
            c = '_';
    name = name.left(31);
    // Quotes are stripped one at a time, from the front first. Example: "'a'" becomes "a'" and
    // then "a". A name left empty falls back to the default sheet name.
    while (name.startsWith('\'') || name.endsWith('\''))
        name = name.startsWith('\'') ? name.mid(1) : name.chopped(1);
    return name.isEmpty() ? QStringLiteral("Лист1") : name;
}

// The user's short date format as a workbook's number format: Qt's d, M and
// y letters are the workbook's d, m and y.
QByteArray DateFormat() { return FormatSettings.ShortDateFormat.toLower().toUtf8(); }

// Example: 2 decimals give "0.00", and 0 or a negative count gives "0".
QByteArray NumberFormat(int decimals)
{
    return decimals > 0 ? "0." + QByteArray(decimals, '0') : QByteArray("0");
}

// Turns any libxlsxwriter error into an Error that carries the library's message and the native
// file path.
void Check(lxw_error error, const QString& fileName)
{
    if (error != LXW_NO_ERROR)
        throw Error(QString("Не удалось записать файл %1: %2").arg(QDir::toNativeSeparators(fileName), lxw_strerror(error)));
}

// The workbook being written, closed (and so freed) on every way out.
class TWorkbook {
public:
    explicit TWorkbook(const QString& fileName) : FFileName(fileName)
    {
        lxw_workbook_options options = {};
        // In constant-memory mode, rows must be written in increasing order. Write keeps that
        // order: headings go in row 0, then data rows follow.
        options.constant_memory = LXW_TRUE;  // rows go to the file as they are written
        FPath = QFile::encodeName(fileName);
        FBook = workbook_new_opt(FPath.constData(), &options);
        if (!FBook)
            throw Error(QString("Не удалось создать файл %1").arg(QDir::toNativeSeparators(fileName)));
    }
    // Closes, and so frees, a workbook left open by an exception or a stop. Close has already
    // cleared FBook on the normal path.
    ~TWorkbook()
    {
        if (FBook)
            workbook_close(FBook);
    }
    TWorkbook(const TWorkbook&) = delete;
    TWorkbook& operator=(const TWorkbook&) = delete;

    lxw_workbook* Book() const { return FBook; }
    void Close()
    {
        // FBook is cleared before closing, so a throwing Check cannot make the destructor close
        // the same workbook a second time.
        lxw_workbook* book = FBook;
        FBook = nullptr;
        Check(workbook_close(book), FFileName);
    }

private:
    QString FFileName;
    QByteArray FPath;
    lxw_workbook* FBook = nullptr;
};

// A column's cells: its number format (none for text) and how a value goes in.
struct TXlsxColumn {
    // The column's index in the grid's model. Headings, widths and values are read through it.
    int Model = 0;
    TFldType Type = ftString;
    lxw_format* Format = nullptr;
};

// Writes the workbook into a temporary file beside the target, which takes
// the target's name once complete.
class TXlsxExport {
public:
    explicit TXlsxExport(TWinTbl& AWinTbl) : FRows(AWinTbl), FWinTbl(AWinTbl) {}

    bool Run(const QString& AFileName, const TExportProgress& AProgress)
    {
        // The temporary file sits in the target's directory, so the final rename stays on one file
        // system.
        QTemporaryFile part(QFileInfo(AFileName).absoluteDir().filePath(".xlsx-XXXXXX"));
        if (!part.open())
            throw Error(QString("Не удалось создать файл %1: %2").arg(QDir::toNativeSeparators(AFileName), part.errorString()));
        part.close();
        QFile::remove(part.fileName());  // made anew by the writer, with the usual permissions

        if (!Write(part.fileName(), AFileName, AProgress))
            return false;  // the temporary file goes with part
        // QFile::rename does not overwrite an existing file, so the old target is removed first.
        QFile::remove(AFileName);
        if (!QFile::rename(part.fileName(), AFileName))
            throw Error(QString("Не удалось записать файл %1").arg(QDir::toNativeSeparators(AFileName)));
        // Stops part from deleting the file, which now carries the target's name.
        part.setAutoRemove(false);
        return true;
    }

private:
    bool Write(const QString& APath, const QString& AFileName, const TExportProgress& AProgress)
    {
        // An empty progress callback never stops the export.
        auto stopped = [&](int done) { return AProgress && !AProgress(done); };
        if (stopped(0))
            return false;
        FRows.Open();

        TWorkbook book(APath);
        lxw_worksheet* sheet = workbook_add_worksheet(book.Book(), SheetName(GridCaption(FWinTbl)).toUtf8().constData());
        if (!sheet)
            throw Error(QString("Не удалось записать файл %1").arg(QDir::toNativeSeparators(AFileName)));
        lxw_format* bold = workbook_add_format(book.Book());
        format_set_bold(bold);
        const std::vector<TXlsxColumn> columns = Columns(book.Book());

        // Every column gets the grid's width in pixels, but at least 40.
        for (int c = 0; c < int(columns.size()); ++c)
            Check(worksheet_set_column_pixels(sheet, lxw_col_t(c), lxw_col_t(c),
                                              uint32_t(std::max(FRows.Width(columns[c].Model), 40)), nullptr),
                  AFileName);
        // Freezes row 0, so the headings stay visible while scrolling.
        worksheet_freeze_panes(sheet, 1, 0);
        for (int c = 0; c < int(columns.size()); ++c)
            Check(worksheet_write_string(sheet, 0, lxw_col_t(c), FRows.Heading(columns[c].Model).toUtf8().constData(), bold),
                  AFileName);

        TRow row;
        int done = 0;
        while (FRows.Next(row)) {
            for (int c = 0; c < int(columns.size()); ++c)
                WriteCell(sheet, lxw_row_t(done + 1), lxw_col_t(c), columns[c], row, AFileName);
            // On a stop, returning false leaves book's destructor to close the workbook, and part
            // removes the temporary file.
            if (++done % ExportProgressBatch == 0 && stopped(done))
                return false;
        }
        if (stopped(done))
            return false;
        book.Close();
        return true;
    }

    std::vector<TXlsxColumn> Columns(lxw_workbook* book) const
    {
        std::vector<TXlsxColumn> columns;
        for (int c : FRows.Columns()) {
            TXlsxColumn column;
            column.Model = c;
            column.Type = FRows.FldType(c);
            // Dates, keys, integers and columns with a known decimal count get a number format.
            // Example: an ftInteger column with Decimals -1 gets "0". Other columns keep the
            // default format, with Format left null.
            if (column.Type == ftDate || column.Type == ftPK || column.Type == ftInteger || FRows.Decimals(c) >= 0) {
                column.Format = workbook_add_format(book);
                format_set_num_format(column.Format,
                                      column.Type == ftDate ? DateFormat().constData()
                                                            : NumberFormat(FRows.Decimals(c)).constData());
            }
            columns.push_back(column);
        }
        return columns;
    }

    // Numbers and dates as typed cells, everything else as the grid's text;
    // an empty cell stays empty.
    void WriteCell(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, const TXlsxColumn& column, const TRow& row,
                   const QString& AFileName) const
    {
        const Variant value = row.Value(column.Model);
        switch (value.Type()) {
        case TVarType::Unassigned:
        case TVarType::Null:
            return;
        case TVarType::Integer:
        case TVarType::Float:
        case TVarType::Currency:
            Check(worksheet_write_number(sheet, r, c, value.AsFloat(), column.Format), AFileName);
            return;
        case TVarType::Date: {
            const QDate date = value.AsDate();
            // Only the date is written, with the time set to midnight.
            lxw_datetime when = {date.year(), date.month(), date.day(), 0, 0, 0};
            Check(worksheet_write_datetime(sheet, r, c, &when, column.Format), AFileName);
            return;
        }
        default: {
            // Other variant types are written as the grid's display text. Empty text leaves the
            // cell empty.
            const QString text = FRows.Text(row, column.Model);
            if (!text.isEmpty())
                Check(worksheet_write_string(sheet, r, c, text.toUtf8().constData(), nullptr), AFileName);
            return;
        }
        }
    }

    TGridRows FRows;
    TWinTbl& FWinTbl;
};

}  // namespace

bool ExportXlsx(TWinTbl& AWinTbl, const QString& AFileName, const TExportProgress& AProgress)
{
    return TXlsxExport(AWinTbl).Run(AFileName, AProgress);
}

void ExportXlsxClick(TWinTbl& AWinTbl)
{
    const QString fileName = AskExportFile(AWinTbl, "Экспорт в Excel", "Excel (*.xlsx)", "xlsx");
    // An empty name means the file dialog was cancelled, so nothing is exported.
    if (!fileName.isEmpty())
        RunExport(AWinTbl, fileName, [&](const TExportProgress& AProgress) { return ExportXlsx(AWinTbl, fileName, AProgress); });
}
