/*
 * Opens an import file, decides from its first 64 KiB whether it is a zip workbook or CSV text,
 * and puts either a TXlsxReader or a TCsvReader behind one row interface. The constructor sniffs
 * the bytes, guesses the CSV dialect (the user's separator and encoding override it), calls Start
 * and takes the first row as the headings. ReadRow pads each row to at least the heading count.
 * Rewind restarts through Start and skips the heading row again. For a workbook the QFile is
 * closed and only FXlsx is used, so Position, Size and the sheet queries all branch on FXlsx.
 */
#include "ImportFile.h"

#include "Error.h"
#include "Format.h"
#include "Locale.h"
#include "XlsxReader.h"

#include <QFileInfo>

namespace {

// Peek length: the sniffing and the dialect guess only ever see this much of the file.
constexpr qsizetype SniffSize = 64 * 1024;

QString Name(const QString& path) { return QFileInfo(path).fileName(); }

// The suffix is compared in lower case, so "Data.XLSM" counts as a workbook name.
bool NamedWorkbook(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == "xlsx" || suffix == "xlsm";
}

// What the first bytes say the file is; a name that says otherwise is an
// error. True for a workbook.
bool SniffWorkbook(const QString& path, const QByteArray& head)
{
    const bool zip = head.startsWith("PK\x03\x04");
    // These bytes are refused whatever the name, before the name checks run.
    if (head.startsWith("\xD0\xCF\x11\xE0"))
        throw Error(QString("Файл «%1» - книга Excel старого формата (.xls) или другой документ Office: сохраните "
                            "его как .xlsx или CSV.").arg(Name(path)));
    if (NamedWorkbook(path) && !zip)
        throw Error(QString("Файл «%1» не является книгой Excel (.xlsx): у него другое содержимое.").arg(Name(path)));
    // A zip under another suffix is refused only when the name claims csv, txt or tsv; any other
    // suffix falls through and the file is opened as a workbook.
    if (zip && !NamedWorkbook(path)) {
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == "csv" || suffix == "txt" || suffix == "tsv")
            throw Error(QString("Файл «%1» - архив (возможно, книга Excel), а не текст CSV.").arg(Name(path)));
    }
    // Checked only for non-zip content, since a zip archive normally holds zero bytes.
    if (!zip && head.contains('\0'))
        throw Error(QString("Файл «%1» не текстовый (в нём есть нулевые байты): это не CSV.").arg(Name(path)));
    return zip;
}

}  // namespace

// Float uses 15 significant digits and the user's decimal separator: 1234.5 with a comma separator
// gives "1234,5", and 1e20 stays "1e+20".
QString CellText(const Variant& value)
{
    switch (value.Type()) {
    case TVarType::Unassigned:
    case TVarType::Null: return {};
    case TVarType::Date: return value.AsDate().toString(FormatSettings.ShortDateFormat);
    case TVarType::Float: {
        QString text = QString::number(value.AsFloat(), 'g', 15);
        if (FormatSettings.DecimalSeparator != '.')
            text.replace('.', FormatSettings.DecimalSeparator);
        return text;
    }
    // These two words are also in the flag lists of ImportValue, so a workbook boolean read as
    // text converts back to the same flag.
    case TVarType::Boolean: return value.AsBoolean() ? "ИСТИНА" : "ЛОЖЬ";
    default: return value.AsString();
    }
}

TImportFile::TImportFile(const QString& fileName, const TImportFileOptions& options)
    : FFileName(fileName), FOptions(options), FFile(fileName)
{
    if (!FFile.open(QIODevice::ReadOnly))
        throw Error(QString("Не удалось открыть файл «%1»: %2").arg(Name(fileName), FFile.errorString()));
    // peek does not move the read position; Start seeks to 0 in any case before the CSV reader is
    // built.
    const QByteArray head = FFile.peek(SniffSize);
    // A file holding nothing but those three bytes has no content and counts as empty too.
    if (head.isEmpty() || head == "\xEF\xBB\xBF")
        throw Error(QString("Файл «%1» пуст.").arg(Name(fileName)));
    if (SniffWorkbook(fileName, head)) {
        // The workbook reader opens the archive itself by path, so this handle is not needed.
        FFile.close();
        FXlsx = std::make_unique<TXlsxReader>(fileName);
    } else {
        FDialect = GuessCsvDialect(head);
        if (options.Separator)
            FDialect.Separator = *options.Separator;
        if (options.Encoding)
            FDialect.Encoding = *options.Encoding;
    }
    // Start must come after FXlsx or FDialect is set, because it builds the reader from them.
    Start();
    TImportRow first;
    bool any = false;
    if (FXlsx) {
        any = FXlsx->ReadRow(first.Cells);
    } else {
        any = FCsv->ReadRow(FCsvCells);
        for (const QString& cell : FCsvCells)
            first.Cells.emplace_back(cell);
    }
    // Without a first row there are no headings, so the file is refused here and ReadRow can rely
    // on FHeaders being set.
    if (!any)
        throw Error(FXlsx ? QString("Лист «%1» книги «%2» пуст.").arg(FXlsx->Sheet(), Name(fileName))
                          : QString("Файл «%1» пуст.").arg(Name(fileName)));
    for (const Variant& v : first.Cells)
        FHeaders << CellText(v).trimmed();
}

TImportFile::~TImportFile() = default;

// Builds a fresh CSV reader each time, so any state of the previous one is dropped and reading
// starts again at byte 0.
void TImportFile::Start()
{
    if (FXlsx) {
        FXlsx->OpenSheet(FOptions.Sheet);
    } else {
        FFile.seek(0);
        FCsv = std::make_unique<TCsvReader>(FFile, FDialect);
    }
}

// Discards the heading row; its result is not checked because the constructor already proved a
// first row exists.
void TImportFile::Rewind()
{
    Start();
    std::vector<Variant> skipped;
    if (FXlsx)
        FXlsx->ReadRow(skipped);
    else
        FCsv->ReadRow(FCsvCells);
}

QStringList TImportFile::SheetNames() const { return FXlsx ? FXlsx->SheetNames() : QStringList(); }
QString TImportFile::Sheet() const { return FXlsx ? FXlsx->Sheet() : QString(); }
QStringList TImportFile::MergedCells() const { return FXlsx ? FXlsx->MergedCells() : QStringList(); }

// For a workbook, CellCount and Cells are both at least the heading count: with 5 headings, a row
// of 3 cells gives CellCount 5 and 5 cells (the last 2 unassigned); a row of 7 gives 7.
bool TImportFile::ReadRow(TImportRow& row)
{
    if (FXlsx) {
        if (!FXlsx->ReadRow(row.Cells))
            return false;
        row.Line = FXlsx->RowLine();
        // A workbook leaves empty cells at a row's end out: only cells past
        // the headings count.
        row.CellCount = int(row.Cells.size());
        if (row.CellCount < FHeaders.size())
            row.CellCount = int(FHeaders.size());
        row.Cells.resize(std::max<size_t>(row.Cells.size(), FHeaders.size()));
        return true;
    }
    // For a CSV, CellCount keeps the real count, so a short row shows: with 4 headings, "a;b"
    // gives CellCount 2 and Cells "a", "b" and 2 unassigned values.
    if (!FCsv->ReadRow(FCsvCells))
        return false;
    row.Line = FCsv->RowLine();
    row.CellCount = int(FCsvCells.size());
    row.Cells.resize(std::max<qsizetype>(FCsvCells.size(), FHeaders.size()));
    for (qsizetype i = 0; i < qsizetype(row.Cells.size()); ++i)
        row.Cells[i] = i < FCsvCells.size() ? Variant(FCsvCells[i]) : Variant();
    return true;
}

// Both units are bytes: the decompressed sheet XML for a workbook, the raw file for a CSV.
qint64 TImportFile::Position() const { return FXlsx ? FXlsx->Position() : FCsv->BytesRead(); }
qint64 TImportFile::Size() const { return FXlsx ? FXlsx->Size() : FFile.size(); }
