#include "CsvExport.h"

#include "Error.h"
#include "IBSQL.h"
#include "Locale.h"
#include "Session.h"
#include "Tbl.h"
#include "TblModel.h"
#include "Toolkit.h"
#include "WinTbl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressDialog>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>
#include <QTreeView>
#include <vector>

namespace {

// Rows written between two reports to the progress.
constexpr int ProgressBatch = 200;

// The key that exports, beside the context menu's item.
const QKeySequence ExportKey(Qt::CTRL | Qt::SHIFT | Qt::Key_E);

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

// A file name made of the caption: characters no file system takes become '_'.
QString FileNameOf(const QString& caption)
{
    QString name = caption.trimmed();
    for (QChar& c : name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c) || c < ' ')
            c = '_';
    return (name.isEmpty() ? QStringLiteral("export") : name) + ".csv";
}

// The user's documents folder; the home folder where there is none.
QString DocumentsDir()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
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
        while (!query->Eof()) {
            const TRow row = FWinTbl.ReadRow(*query);
            fields.clear();
            for (int c : columns)
                fields << CsvField(FWinTbl.Model()->CellText(row.Value(c), c), separator);
            out << fields.join(separator) << "\r\n";
            query->Next();
            if (++done % ProgressBatch == 0 && stopped(done))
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
    QWidget* window = AWinTbl.vt->window();
    const QString caption = AWinTbl.Tbl->Obj ? AWinTbl.Tbl->Obj->Capt : AWinTbl.Tbl->Capt;
    const QString proposed = QDir(DocumentsDir()).filePath(FileNameOf(caption));
    const QString fileName = QFileDialog::getSaveFileName(window, "Экспорт в CSV", proposed, "CSV (*.csv)");
    if (fileName.isEmpty())
        return;

    QProgressDialog progress(window);
    progress.setWindowTitle("Экспорт");
    progress.setLabelText("Экспорт в файл " + QDir::toNativeSeparators(fileName));
    progress.setCancelButtonText("Отмена");
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setRange(0, 0);  // the number of rows is not known ahead
    progress.setMinimumDuration(0);
    progress.show();
    const bool written = ExportCsv(AWinTbl, fileName, [&](int ADone) {
        progress.setLabelText(QString("Экспорт в файл %1\nЗаписано строк: %2").arg(QDir::toNativeSeparators(fileName)).arg(ADone));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.close();
    if (!written)
        MessageDlgAt("Экспорт отменён, файл не записан.", mtInformation, mbOK, AWinTbl.vt);
}

void InstallCsvExport(TWinTbl& AWinTbl)
{
    TWinTbl* grid = &AWinTbl;
    AWinTbl.AddMenuPart([grid](QMenu& menu) {
        QAction* item = AddMenuItem(menu, "Экспорт в CSV…", [grid] { ExportCsvClick(*grid); });
        item->setShortcut(ExportKey);  // shown beside the item; the grid's key handler runs it
        item->setEnabled(grid->IBSQLSelect->Open());
    });
    OnKeyDown(AWinTbl.vt, [grid](QKeyEvent* e) {
        if (QKeySequence(e->keyCombination()) == ExportKey && grid->IBSQLSelect->Open())
            ExportCsvClick(*grid);
    });
}
