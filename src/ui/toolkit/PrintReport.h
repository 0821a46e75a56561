#pragma once

// A printed report of a grid or a card: pages with a header (the object's
// caption, the search and filters in force) and a footer (date, user,
// "стр. N из M"), holding label/value pairs and tables whose headings come
// again on every page they run onto. Drawn with QPainter on any paged
// device: a printer, its preview or a PDF file.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class QPageLayout;
class QPagedPaintDevice;
class QPainter;
class QWidget;

struct TPrintColumn {
    QString Capt;
    int Width = 100;  // on screen, in pixels: the columns share the page in these proportions
    bool AlignRight = false;
};

struct TPrintTable {
    QString Title;  // above the table; none when empty
    std::vector<TPrintColumn> Columns;
    std::vector<QStringList> Rows;  // the cells' texts, one per column
};

struct TPrintReport {
    QString Caption;
    QStringList Conditions;  // the search and filters in force, one each
    QString User;
    QDateTime When;
    std::vector<std::pair<QString, QString>> Fields;  // label, value
    std::vector<TPrintTable> Tables;

    // Whether a table is wider than a portrait page holds at its screen widths.
    bool Wide() const;
};

// Lays the report out for the device's pages and draws every page with a
// painter of its own; returns the number of pages.
int RenderReport(QPagedPaintDevice& ADevice, const TPrintReport& AReport);

// Portrait A4 with margins of 12 mm; landscape for a wide report.
QPageLayout ReportPageLayout(const TPrintReport& AReport);

// Writes the report as a PDF file, no printer needed; the file appears only
// when complete. Returns the number of pages.
int SaveReportPdf(const TPrintReport& AReport, const QString& AFileName);

// The print preview "Предварительный просмотр" over the parent, whose print
// button prints on a printer the user chooses.
void PreviewReport(const TPrintReport& AReport, QWidget* AParent);

// Asks for a PDF file name (proposed: the caption in the documents folder)
// and writes the report there.
void SaveReportPdfClick(const TPrintReport& AReport, QWidget* AParent);

// A file name made of the caption with the extension: characters no file
// system takes become '_'; in the user's documents folder (the home folder
// where there is none).
QString ProposedFilePath(const QString& ACaption, const QString& AExtension);
