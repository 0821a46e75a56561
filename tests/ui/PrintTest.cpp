// Print and PDF of grids and cards on real widgets and a real database, the
// PDF files read back with poppler's pdfinfo and pdftotext: every row on as
// many pages as needed, headings again on each page, the page's header and
// footer, landscape for a wide grid, a card's editors and detail grids; the
// ways in through the context menus and the print preview.

#include "CardFixture.h"
#include "ExportFixture.h"

#include "CardPrint.h"
#include "GridPrint.h"
#include "TblModel.h"
#include "WinCard.h"

#include <QDir>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRegularExpression>

namespace {

struct TPdfInfo {
    int Pages = 0;
    bool Landscape = false;
};

TPdfInfo PdfInfo(const QString& path)
{
    TPdfInfo info;
    const QString text = QString::fromUtf8(RunTool("pdfinfo", {path}));
    const QRegularExpressionMatch pages = QRegularExpression("^Pages:\\s+(\\d+)$", QRegularExpression::MultilineOption).match(text);
    const QRegularExpressionMatch size =
        QRegularExpression("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts", QRegularExpression::MultilineOption).match(text);
    EXPECT_TRUE(pages.hasMatch() && size.hasMatch()) << text.toStdString();
    info.Pages = pages.captured(1).toInt();
    info.Landscape = size.captured(1).toDouble() > size.captured(2).toDouble();
    return info;
}

// The text of one page, laid out as printed.
QString PdfPageText(const QString& path, int page)
{
    return QString::fromUtf8(
        RunTool("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), path, "-"}));
}

// The texts matching the pattern, in the order they are printed.
QStringList Matches(const QString& text, const QString& pattern)
{
    QStringList found;
    for (const QRegularExpressionMatch& m : QRegularExpression(pattern).globalMatch(text))
        found << m.captured(0);
    return found;
}

// What the footer says of every page: the date, the login and "стр. N из M".
void ExpectFooter(const QString& page, int number, int count)
{
    EXPECT_TRUE(page.contains(QString("стр. %1 из %2").arg(number).arg(count))) << page.toStdString();
    EXPECT_TRUE(page.contains("кассир")) << page.toStdString();
    EXPECT_TRUE(page.contains(QDate::currentDate().toString(FormatSettings.ShortDateFormat))) << page.toStdString();
}

// The login the footers name, as a login sets it.
class TLoginName {
public:
    explicit TLoginName(const QString& name) : FSaved(UserName) { UserName = name; }
    ~TLoginName() { UserName = FSaved; }

private:
    QString FSaved;
};

class GridPrintTest : public ExportTest {
protected:
    TLoginName Login{"кассир"};
};

// 150 cities, searched and sorted descending, on several portrait pages:
// each page has the caption, the search in force, the heading, the footer;
// the rows come once each in the grid's order though the grid holds only
// its first screen.
TEST_F(GridPrintTest, EveryRowOnAsManyPagesAsNeededWithHeaderAndFooter)
{
    auto grid = OpenCities(150);
    grid->SortBy(1, true);
    grid->Search("город 00");
    ASSERT_LT(grid->Rows.Count(), 150);
    const QString path = Dir.filePath("города.pdf");
    const int pages = SaveReportPdf(GridReport(*grid), path);

    const TPdfInfo info = PdfInfo(path);
    EXPECT_EQ(info.Pages, pages);
    EXPECT_GE(pages, 3);
    EXPECT_FALSE(info.Landscape);
    QStringList rows;
    for (int n = 1; n <= info.Pages; ++n) {
        SCOPED_TRACE(n);
        const QString page = PdfPageText(path, n);
        EXPECT_TRUE(page.trimmed().startsWith("Города")) << page.toStdString();
        EXPECT_TRUE(page.contains("Поиск: «город 00»")) << page.toStdString();
        EXPECT_EQ(Matches(page, "(?m)^\\s*Город\\s*$").size(), 1) << page.toStdString();  // the heading
        ExpectFooter(page, n, info.Pages);
        rows << Matches(page, "Город \\d{5}");
    }
    QStringList expected;
    for (int n = 150; n >= 1; --n)
        expected << QString("Город %1").arg(n, 5, 10, QChar('0'));
    EXPECT_EQ(rows, expected);
}

// A grid wider than a portrait page prints landscape with every column and
// its heading (two lines where a heading needs them), numbers and dates in
// the grid's formats.
TEST_F(GridPrintTest, AWideGridPrintsLandscapeWithEveryColumn)
{
    MakeItemGrid();
    const int cust = AddCustomer("ООО Ромашка");
    Exec(QString("insert into ITEM (ITEM_ID, ITEM_NAME, ITEM_QTY, ITEM_P134, ITEM_P143, ITEM_PRICE, ITEM_DATE, "
                 "ITEM_OK, CUST_ID) values (gen_id(ITEM_ID, 1), 'Винт', 1200000, 1.5, 2.25, 1234567.5, '2026-03-05', 1, %1)")
             .arg(cust));
    DBCommit();
    FormatSettings = TFormatSettings{',', "dd.MM.yyyy"};
    auto grid = OpenGrid(Obj("ITEM"));
    const TPrintReport report = GridReport(*grid);
    EXPECT_TRUE(report.Wide());
    const QString path = Dir.filePath("items.pdf");
    EXPECT_EQ(SaveReportPdf(report, path), 1);

    EXPECT_TRUE(PdfInfo(path).Landscape);
    const QString page = PdfPageText(path, 1);
    const QString flat = QString(page).replace(QRegularExpression("\\s+"), " ");
    for (const char* word : {"Название", "Количество", "Курс", "Вес", "Цена", "Дата", "поставки", "Проверено", "Покупатель"})
        EXPECT_TRUE(page.contains(word)) << word << "\n" << page.toStdString();
    EXPECT_TRUE(flat.contains("Винт 1200000 1,5000 2,250 1234567,50 05.03.2026 да ООО Ромашка")) << page.toStdString();
    ExpectFooter(page, 1, 1);

    // One column fits a portrait page.
    EXPECT_FALSE(GridReport(*OpenCities(1)).Wide());
}

// "Сохранить в PDF…" from the grid's context menu asks for the file
// (proposed: the caption with .pdf) and writes it; "Печать…" shows the
// print preview "Предварительный просмотр" with the grid's pages.
TEST_F(GridPrintTest, TheContextMenuSavesAPdfAndShowsThePreview)
{
    auto grid = OpenCities(20);
    const QPoint at = grid->vt->visualRect(grid->Model()->index(0, 1)).center();
    const QString path = Dir.filePath("города.pdf");
    TSaveDialogSeen seen;
    AnswerSaveDialog(path, &seen);
    ChooseFromContextMenu(grid->vt, at, "Сохранить в PDF…");
    EXPECT_EQ(seen.Title, "Сохранить в PDF");
    EXPECT_EQ(seen.Filters, QStringList({"PDF (*.pdf)"}));
    EXPECT_EQ(QFileInfo(seen.Proposed).fileName(), "Города.pdf");
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(Matches(PdfPageText(path, 1), "Город \\d{5}").size(), 20);

    QString title;
    int previewPages = 0;
    WhenModal([&](QWidget* w) {
        title = w->windowTitle();
        if (auto* preview = w->findChild<QPrintPreviewWidget*>())
            previewPages = preview->pageCount();
        w->close();
    });
    ChooseFromContextMenu(grid->vt, at, "Печать…");
    EXPECT_EQ(title, "Предварительный просмотр");
    EXPECT_EQ(previewPages, 1);
}

class CardPrintTest : public CardTest {
protected:
    TLoginName Login{"кассир"};
};

// A document's card: its editors as label and value, its detail grids with
// all their rows under the tabs' captions; reached through the card's
// context menu, and its print preview by Ctrl+P. A grid's always-on filter is named in its page header.
TEST_F(CardPrintTest, TheCardPrintsItsEditorsAndDetailGrids)
{
    const int doc = AddDoc("Заказ сорок два", 42, "К-42");
    AddLine(doc, "Бумага", "10.5");
    AddLine(doc, "Ручки", "5");
    Exec(QString("insert into TASK (TASK_ID, DOC_ID, TASK_TEXT, TASK_OPEN) values (gen_id(TASK_ID, 1), %1, 'Позвонить', 1)")
             .arg(doc));
    DBCommit();
    auto card = MakeCard(Doc);
    card->SetRecId(doc);
    card->Form->show();
    ProcessEvents();

    QTemporaryDir dir;
    const QString path = dir.filePath("заказ.pdf");
    AnswerSaveDialog(path);
    const QStringList items = ChooseFromContextMenu(card->Form, card->AtrPanel->geometry().bottomRight() - QPoint(8, 8),
                                                    "Сохранить в PDF…");
    EXPECT_EQ(items, QStringList({"Печать…", "Сохранить в PDF…"}));

    // Ctrl+P: the print preview of the card.
    QString title;
    int previewPages = 0;
    WhenModal([&](QWidget* w) {
        title = w->windowTitle();
        if (auto* preview = w->findChild<QPrintPreviewWidget*>())
            previewPages = preview->pageCount();
        w->close();
    });
    card->Form->activateWindow();
    Press(EditorOf(card->Form, "Код"), Qt::Key_P, Qt::ControlModifier);
    ProcessEvents();
    EXPECT_EQ(title, "Предварительный просмотр");
    EXPECT_EQ(previewPages, 1);
    card->Form->hide();
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(PdfInfo(path).Pages, 1);
    const QString page = PdfPageText(path, 1);
    const QString flat = QString(page).replace(QRegularExpression("\\s+"), " ");
    EXPECT_TRUE(page.trimmed().startsWith("Документы")) << page.toStdString();
    for (const char* caption : {"Название", "Количество", "Итого", "Вдвойне", "Код"})
        EXPECT_TRUE(flat.contains(caption + QString(" ") + TextOf(card->Form, caption))) << caption << "\n"
                                                                                      << page.toStdString();
    for (const char* shown : {"Количество 42", "Готов нет", "Код К-42",
                              "Задачи Задача Открыта Позвонить да", "Строки Строка Сумма строки Бумага 10.50 Ручки 5.00",
                              "Заметки Заметка"})
        EXPECT_TRUE(flat.contains(shown)) << shown << "\n" << page.toStdString();
    ExpectFooter(page, 1, 1);

    auto tasks = OpenGrid(Task);
    EXPECT_EQ(GridReport(*tasks).Conditions, QStringList({"Отбор: Открытые"}));
}

}  // namespace
