/*
 * Lays out and draws a report, made of label and value fields followed by tables, on any paged
 * device. TReportPainter measures with fonts on that device, Paginate splits the body into pages,
 * and PaintPage draws each page with the same header and a footer. PDF output and the print
 * preview both go through RenderReport on an A4 page. The page turns to landscape when a table's
 * screen column widths exceed the portrait width.
 */
#include "PrintReport.h"

#include "Error.h"
#include "Locale.h"
#include "Toolkit.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr double MarginMm = 12;
constexpr int BodyPoints = 9;
constexpr int CaptionPoints = 12;

QFont ReportFont(int points, bool bold = false)
{
    // The style hint lets Qt fall back to another sans-serif face when this family is missing.
    QFont font("DejaVu Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// The screen's pixels per inch the column widths are measured in.
constexpr double ScreenDpi = 96;

// One line of the body: a field, a table's title, its headings or a row.
struct TLine {
    // Kind picks the line's height and drawing. Gap is an empty line between blocks that is
    // dropped at a page break. Table and Index point into R.Tables and into Fields or that table's
    // Rows.
    enum TKind { Field, Title, Heading, Row, Gap } Kind;
    int Table = -1;
    int Index = -1;  // the field's or the row's
};

// Lays out and draws the report on one device.
class TReportPainter {
public:
    TReportPainter(QPainter& painter, QSize page, int resolution, const TPrintReport& report)
        : P(painter), Page(page), Dpi(resolution), R(report)
    {
        // All sizes are device pixels. At the PDF writer's 300 dpi, Pad is 300 / 50 = 6 pixels,
        // about 0.5 mm. The header holds the caption, one line per condition and 2 * Pad for its
        // rule. Body is the band between header and footer.
        Pad = std::max(1, Dpi / 50);  // about half a millimetre
        P.setFont(ReportFont(BodyPoints));
        LineH = int(P.fontMetrics().height()) + 2 * Pad;
        P.setFont(ReportFont(CaptionPoints, true));
        CaptionH = int(P.fontMetrics().height()) + 2 * Pad;
        HeaderH = CaptionH + LineH * int(R.Conditions.size()) + Pad * 2;
        FooterH = LineH + Pad * 2;
        Body = QRect(0, HeaderH, Page.width(), Page.height() - HeaderH - FooterH);
        LabelW = LabelWidth();
    }

    // Splits the body's lines into pages: a table cut by a page starts the
    // next one with its headings, and a title never ends a page alone.
    std::vector<std::vector<TLine>> Paginate() const
    {
        // Fields come first. Each table then adds a gap (unless nothing precedes it), an optional
        // title, its headings and its rows.
        std::vector<TLine> lines;
        for (int i = 0; i < int(R.Fields.size()); ++i)
            lines.push_back({TLine::Field, -1, i});
        for (int t = 0; t < int(R.Tables.size()); ++t) {
            if (!lines.empty())
                lines.push_back({TLine::Gap, t});
            if (!R.Tables[t].Title.isEmpty())
                lines.push_back({TLine::Title, t});
            lines.push_back({TLine::Heading, t});
            for (int i = 0; i < int(R.Tables[t].Rows.size()); ++i)
                lines.push_back({TLine::Row, t, i});
        }
        std::vector<std::vector<TLine>> pages(1);
        int used = 0;
        // need is what must share the page: a title needs its line, the headings and one row, so a
        // title or headings with no room for a row move to the next page.
        for (const TLine& line : lines) {
            // A title or headings keep the next row on their page.
            const int need = line.Kind == TLine::Title     ? LineH + HeadingH(line.Table) + LineH
                             : line.Kind == TLine::Heading ? HeadingH(line.Table) + LineH
                                                           : Height(line);
            // used > 0 lets a line taller than the body stand alone on an empty page instead of
            // breaking again and again. A gap at a break is dropped, and a row that opens a page
            // gets its table's headings first.
            if (used > 0 && used + need > Body.height()) {
                pages.emplace_back();
                used = 0;
                if (line.Kind == TLine::Gap)
                    continue;
                if (line.Kind == TLine::Row) {
                    pages.back().push_back({TLine::Heading, line.Table});
                    used += HeadingH(line.Table);
                }
            }
            if (line.Kind == TLine::Gap && used == 0)
                continue;
            pages.back().push_back(line);
            // Only the line's own height is counted; the row space reserved in need is taken when
            // that row comes.
            used += Height(line);
        }
        return pages;
    }

    // Advances by the same heights Paginate counted, so each page's lines fit its Body.
    void PaintPage(const std::vector<TLine>& lines, int number, int count)
    {
        PaintHeader();
        PaintFooter(number, count);
        int y = Body.top();
        for (const TLine& line : lines) {
            switch (line.Kind) {
            case TLine::Field:
                PaintField(R.Fields[line.Index], y);
                break;
            case TLine::Title:
                P.setFont(ReportFont(BodyPoints, true));
                P.drawText(QRect(0, y, Page.width(), LineH), Qt::AlignLeft | Qt::AlignVCenter,
                           Elided(R.Tables[line.Table].Title, Page.width()));
                break;
            case TLine::Heading:
                PaintRow(R.Tables[line.Table], nullptr, y);
                break;
            case TLine::Row:
                PaintRow(R.Tables[line.Table], &R.Tables[line.Table].Rows[line.Index], y);
                break;
            case TLine::Gap:
                break;
            }
            y += Height(line);
        }
    }

private:
    int Height(const TLine& line) const { return line.Kind == TLine::Heading ? HeadingH(line.Table) : LineH; }

    // The right edges of the table's columns. They share the page's width
    // as they share the screen's, but each is at least as wide as the
    // longest word of its heading (while the page has room for that).
    std::vector<int> ColumnEdges(const TPrintTable& table) const
    {
        const int count = int(table.Columns.size());
        const QFontMetrics metrics(ReportFont(BodyPoints, true), P.device());
        std::vector<int> least(count);
        for (int c = 0; c < count; ++c) {
            int word = 0;
            for (const QString& w : table.Columns[c].Capt.split(' ', Qt::SkipEmptyParts))
                word = std::max(word, metrics.horizontalAdvance(w));
            // The widest word of the bold heading, plus the inner margins and one pixel for the
            // border. It is capped at an equal share of the page, so all least widths together
            // never exceed it.
            least[c] = std::min(word + 4 * Pad + 1, Page.width() / std::max(1, count));
        }
        // Columns below their least width get it; the others share the rest.
        std::vector<bool> pinned(count, false);
        std::vector<double> widths(count);
        // Repeats until no further column is pinned, at most once per column. Example: page 1000,
        // screen widths 100, 100, 10, least 150 each. The first pass gives 476, 476, 47.6 and pins
        // the third; the second gives 425, 425, 150, so the edges are 425, 850, 1000.
        for (bool changed = true; changed;) {
            changed = false;
            int room = Page.width();
            qint64 shared = 0;
            for (int c = 0; c < count; ++c)
                pinned[c] ? room -= least[c] : shared += std::max(1, table.Columns[c].Width);
            for (int c = 0; c < count; ++c) {
                widths[c] = pinned[c] ? least[c] : double(room) * std::max(1, table.Columns[c].Width) / std::max<qint64>(1, shared);
                if (!pinned[c] && widths[c] < least[c])
                    pinned[c] = changed = true;
            }
        }
        std::vector<int> edges;
        double used = 0;
        for (double w : widths) {
            used += w;
            // Rounding the running total keeps rounding errors from adding up; the last edge takes
            // whatever remains of the page.
            edges.push_back(int(used + 0.5));
        }
        if (!edges.empty())
            edges.back() = Page.width();
        return edges;
    }

    // The headings take two lines when one of them is wider than its column.
    int HeadingH(int table) const
    {
        const TPrintTable& t = R.Tables[table];
        const QFontMetrics metrics(ReportFont(BodyPoints, true), P.device());
        const std::vector<int> edges = ColumnEdges(t);
        // Compares each whole heading with its column less the inner margins; the answer is at
        // most two lines, however long a heading is.
        for (int c = 0, left = 0; c < int(t.Columns.size()); left = edges[c], ++c)
            if (metrics.horizontalAdvance(t.Columns[c].Capt) > edges[c] - left - 4 * Pad)
                return 2 * LineH;
        return LineH;
    }

    QString Elided(const QString& text, int width) const
    {
        QString oneLine = text;
        // Line breaks become spaces for the one-line box; the width is measured with the painter's
        // current font, so every caller sets the font first.
        oneLine.replace("\r\n", " ").replace('\n', ' ').replace('\r', ' ');
        return P.fontMetrics().elidedText(oneLine, Qt::ElideRight, std::max(0, width));
    }

    int LabelWidth()
    {
        P.setFont(ReportFont(BodyPoints, true));
        int width = 0;
        for (const auto& field : R.Fields)
            width = std::max(width, P.fontMetrics().horizontalAdvance(field.first));
        // Never more than two fifths of the page, leaving the rest to values; longer labels are
        // elided.
        return std::min(width + 4 * Pad, Page.width() * 2 / 5);
    }

    void PaintHeader()
    {
        P.setFont(ReportFont(CaptionPoints, true));
        P.drawText(QRect(0, 0, Page.width(), CaptionH), Qt::AlignLeft | Qt::AlignVCenter,
                   Elided(R.Caption, Page.width()));
        P.setFont(ReportFont(BodyPoints));
        int y = CaptionH;
        for (const QString& condition : R.Conditions) {
            P.drawText(QRect(0, y, Page.width(), LineH), Qt::AlignLeft | Qt::AlignVCenter, Elided(condition, Page.width()));
            y += LineH;
        }
        // About a quarter of a millimetre, 3 pixels at 300 dpi, and never under 1.
        P.setPen(QPen(Qt::black, std::max(1, Dpi / 100)));
        P.drawLine(0, HeaderH - Pad, Page.width(), HeaderH - Pad);
    }

    void PaintFooter(int number, int count)
    {
        const int top = Page.height() - FooterH;
        P.setPen(QPen(Qt::black, std::max(1, Dpi / 100)));
        P.drawLine(0, top + Pad, Page.width(), top + Pad);
        P.setFont(ReportFont(BodyPoints));
        const QRect line(0, top + 2 * Pad, Page.width(), LineH);
        // Three texts share one box: date and time at the left, the user centred, the page count
        // at the right.
        P.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, R.When.toString(FormatSettings.ShortDateFormat + " HH:mm"));
        P.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, R.User);
        P.drawText(line, Qt::AlignRight | Qt::AlignVCenter, QString("стр. %1 из %2").arg(number).arg(count));
    }

    void PaintField(const std::pair<QString, QString>& field, int y)
    {
        P.setFont(ReportFont(BodyPoints, true));
        // Elided 2 * Pad short of its column, leaving a gap before the value.
        P.drawText(QRect(0, y, LabelW, LineH), Qt::AlignLeft | Qt::AlignVCenter, Elided(field.first, LabelW - 2 * Pad));
        P.setFont(ReportFont(BodyPoints));
        const int width = Page.width() - LabelW;
        P.drawText(QRect(LabelW, y, width, LineH), Qt::AlignLeft | Qt::AlignVCenter, Elided(field.second, width));
    }

    // The table's headings (row null, wrapped) or one of its rows, each cell
    // in its box.
    void PaintRow(const TPrintTable& table, const QStringList* row, int y)
    {
        const std::vector<int> edges = ColumnEdges(table);
        // The table's index comes from its address, so table must be an element of R.Tables.
        const int height = row ? LineH : HeadingH(int(&table - R.Tables.data()));
        P.setFont(ReportFont(BodyPoints, row == nullptr));
        P.setPen(QPen(Qt::black, std::max(1, Dpi / 150)));
        int x = 0;
        for (int c = 0; c < int(table.Columns.size()); ++c) {
            const QRect box(x, y, edges[c] - x, height);
            const QRect text = box.adjusted(2 * Pad, 0, -2 * Pad, 0);
            if (row) {
                const Qt::Alignment align = table.Columns[c].AlignRight ? Qt::AlignRight : Qt::AlignLeft;
                // QStringList::value gives an empty cell when a row has fewer values than there
                // are columns.
                P.drawText(text, align | Qt::AlignVCenter, Elided(row->value(c), text.width()));
            } else {
                // Headings are shaded and wrapped in their box; the border is drawn after fill and
                // text so it stays visible.
                P.fillRect(box, QColor(0xe8, 0xe8, 0xe8));
                P.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, table.Columns[c].Capt);
            }
            P.drawRect(box);
            x = edges[c];
        }
    }

    QPainter& P;
    QSize Page;
    int Dpi;
    const TPrintReport& R;
    int Pad = 1;
    int LineH = 0;
    int CaptionH = 0;
    int HeaderH = 0;
    int FooterH = 0;
    int LabelW = 0;
    QRect Body;
};

QString DocumentsDir()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when there is no documents location or it does not exist.
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

}  // namespace

bool TPrintReport::Wide() const
{
    // A4 less the 12 mm margins leaves 186 mm, about 7.32 inches. At 96 pixels per inch, a table
    // whose widths sum past about 703 pixels makes the report landscape.
    const QPageLayout portrait(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                               QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);
    const double pageInches = portrait.paintRect(QPageLayout::Inch).width();
    for (const TPrintTable& table : Tables) {
        int width = 0;
        for (const TPrintColumn& c : table.Columns)
            width += c.Width;
        if (width / ScreenDpi > pageInches)
            return true;
    }
    return false;
}

int RenderReport(QPagedPaintDevice& ADevice, const TPrintReport& AReport)
{
    QPainter painter;
    if (!painter.begin(&ADevice))
        throw Error("Не удалось начать печать");
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Page size and dpi come from the device, so one layout serves the PDF and the printer alike.
    TReportPainter report(painter, QSize(ADevice.width(), ADevice.height()), ADevice.logicalDpiY(), AReport);
    const auto pages = report.Paginate();
    for (int i = 0; i < int(pages.size()); ++i) {
        if (i > 0)
            ADevice.newPage();
        report.PaintPage(pages[i], i + 1, int(pages.size()));
    }
    painter.end();
    return int(pages.size());
}

QPageLayout ReportPageLayout(const TPrintReport& AReport)
{
    return QPageLayout(QPageSize(QPageSize::A4), AReport.Wide() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);
}

int SaveReportPdf(const TPrintReport& AReport, const QString& AFileName)
{
    // QSaveFile replaces the target only at commit, so a failed render leaves any existing file
    // untouched.
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QString("Не удалось создать файл %1: %2").arg(QDir::toNativeSeparators(AFileName), file.errorString()));
    int pages = 0;
    {
        // Scoped to this block so the writer is gone before commit.
        QPdfWriter writer(&file);
        writer.setTitle(AReport.Caption);
        writer.setCreator("Milentra");
        writer.setResolution(300);
        writer.setPageLayout(ReportPageLayout(AReport));
        pages = RenderReport(writer, AReport);
    }
    if (!file.commit())
        throw Error(QString("Не удалось записать файл %1: %2").arg(QDir::toNativeSeparators(AFileName), file.errorString()));
    return pages;
}

void PreviewReport(const TPrintReport& AReport, QWidget* AParent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(AReport.Caption);
    printer.setPageLayout(ReportPageLayout(AReport));
    QPrintPreviewDialog preview(&printer, AParent);
    preview.setWindowTitle("Предварительный просмотр");
    // Each request renders anew into the printer the preview passes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&AReport](QPrinter* target) { Guard([&] { RenderReport(*target, AReport); }); });
    preview.exec();
}

void SaveReportPdfClick(const TPrintReport& AReport, QWidget* AParent)
{
    const QString fileName = QFileDialog::getSaveFileName(AParent, "Сохранить в PDF", ProposedFilePath(AReport.Caption, "pdf"),
                                                          "PDF (*.pdf)");
    // An empty name means the dialog was cancelled; errors from saving reach the caller.
    if (!fileName.isEmpty())
        SaveReportPdf(AReport, fileName);
}

QString ProposedFilePath(const QString& ACaption, const QString& AExtension)
{
    QString name = ACaption.trimmed();
    // Characters that file systems reject, and control characters, become '_'. For example,
    // "Sales: 1/2" gives "Sales_ 1_2.pdf", and an empty caption gives "export".
    for (QChar& c : name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c) || c < ' ')
            c = '_';
    return QDir(DocumentsDir()).filePath((name.isEmpty() ? QStringLiteral("export") : name) + '.' + AExtension);
}
