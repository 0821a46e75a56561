#include "CsvExport.h"

#include "Error.h"
#include "IBSQL.h"
#include "Locale.h"
#include "Session.h"
#include "Tbl.h"
#include "TblModel.h"
#include "WinTbl.h"

#include <QDir>
#include <QHeaderView>
#include <QSaveFile>
#include <QTextStream>
#include <QTreeView>
#include <vector>

namespace {

// A field as RFC 4180 wants it: quoted when it holds the separator, a quote,
// a line break or blanks at its ends (a spreadsheet would drop them), with
// the quotes inside doubled.
QString CsvField(const QString& text, QChar separator)
{
    const bool quote = text.contains(separator) || text.contains('"') || text.contains('\n') ||
                       text.contains('\r') || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quote)
        return text;
    QString out = text;
    out.replace('"', "\"\"");
    return '"' + out + '"';
}

// A text a spreadsheet would run as a formula, made plain text: a single
// quote in front. Numbers and dates are the grid's own texts and stay.
QString FormulaSafe(const Variant& value, const QString& text)
{
    if (value.Type() == TVarType::String && !text.isEmpty() && QStringLiteral("=+-@").contains(text.front()))
        return '\'' + text;
    return text;
}

}  // namespace

// Reads the grid's select anew and writes what the grid would show. A friend
// of the grid: a row is read and made text exactly as the grid does it.
class TCsvExport {
public:
    explicit TCsvExport(TWinTbl& AWinTbl) : FWinTbl(AWinTbl) {}

    bool Run(const QString& AFileName, const TCsvProgress& AProgress)
    {
        const std::vector<int> columns = VisibleColumns();
        const QChar separator = FormatSettings.DecimalSeparator == ',' ? ';' : ',';

        QSaveFile file(AFileName);
        if (!file.open(QIODevice::WriteOnly))
            throw Error(QString("Не удалось создать файл %1: %2").arg(QDir::toNativeSeparators(AFileName), file.errorString()));
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Utf8);
        out.setGenerateByteOrderMark(true);

        std::unique_ptr<TIBSQL> query = NewIBSQL();
        TQueryCloser closer(*query, true);
        FWinTbl.BindSelect(*query);  // the grid's order and search as they are now

        auto stopped = [&](int done) {
            if (!AProgress || AProgress(done))
                return false;
            file.cancelWriting();
            return true;
        };
        if (stopped(0))
            return false;
        query->ExecQuery();

        QStringList fields;
        for (int c : columns)
            fields << CsvField(FWinTbl.Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), separator);
        out << fields.join(separator) << "\r\n";
        int done = 0;
        const std::vector<char> flags = FWinTbl.FlagColumns();
        while (!query->Eof()) {
            const TRow row = FWinTbl.ReadRow(*query, flags);
            fields.clear();
            for (int c : columns) {
                const Variant value = row.Value(c);
                fields << CsvField(FormulaSafe(value, FWinTbl.Model()->CellText(value, c)), separator);
            }
            out << fields.join(separator) << "\r\n";
            query->Next();
            if (++done % ExportProgressBatch == 0 && stopped(done))
                return false;
        }
        if (stopped(done))
            return false;

        out.flush();
        if (out.status() != QTextStream::Ok || !file.commit())
            throw Error(QString("Не удалось записать файл %1: %2").arg(QDir::toNativeSeparators(AFileName), file.errorString()));
        return true;
    }

private:
    // The model's columns the view shows, in the view's order.
    std::vector<int> VisibleColumns() const
    {
        const QHeaderView* header = FWinTbl.vt->header();
        std::vector<int> columns;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical))
                columns.push_back(logical);
        }
        return columns;
    }

    TWinTbl& FWinTbl;
};

bool ExportCsv(TWinTbl& AWinTbl, const QString& AFileName, const TCsvProgress& AProgress)
{
    return TCsvExport(AWinTbl).Run(AFileName, AProgress);
}

void ExportCsvClick(TWinTbl& AWinTbl)
{
    const QString fileName = AskExportFile(AWinTbl, "Экспорт в CSV", "CSV (*.csv)", "csv");
    if (!fileName.isEmpty())
        RunExport(AWinTbl, fileName, [&](const TExportProgress& AProgress) { return ExportCsv(AWinTbl, fileName, AProgress); });
}
