// Export of a grid to CSV on real widgets and a real database: the file's
// bytes in both separator conventions, texts that look like formulas, the
// ways in (context menu, key), cancelling, and a table far larger than the
// grid's first screen.

#include "ExportFixture.h"

#include "CsvExport.h"
#include "Locale.h"
#include "Tbl.h"
#include "TblModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

const QByteArray Bom("\xEF\xBB\xBF");

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The lines of a CSV file after its byte order mark, split at CRLF (the
// last, empty piece after the final line end dropped).
QStringList CsvLines(const QByteArray& bytes)
{
    QStringList lines = QString::fromUtf8(bytes.mid(Bom.size())).split("\r\n");
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Watches the progress dialog at every turn of the event loop (a timer of
// zero fires at each processEvents): keeps its title and last text, and
// clicks its "Отмена" once the text says rows were written, when asked to;
// answers a message box after it with OK.
class TProgressWatch {
public:
    explicit TProgressWatch(bool cancel) : FCancel(cancel)
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
                Told = box->text();
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
                return;
            }
            auto* progress = qobject_cast<QProgressDialog*>(modal);
            if (!progress || !progress->isVisible())
                return;
            Title = progress->windowTitle();
            const QLabel* label = progress->findChild<QLabel*>();
            Text = label ? label->text() : QString();
            if (!FCancel || Cancelled || !Text.contains("Записано строк: ") || Text.endsWith(": 0"))
                return;
            for (QPushButton* b : progress->findChildren<QPushButton*>())
                if (b->text() == "Отмена") {
                    Cancelled = true;
                    QTest::mouseClick(b, Qt::LeftButton);
                }
        });
        FTimer.start(0);
    }

    QString Title;
    QString Text;
    bool Cancelled = false;
    QString Told;  // the message box that followed, answered with OK

private:
    bool FCancel;
    QTimer FTimer;
};

using CsvExportTest = ExportTest;

// The whole file, byte for byte, under both conventions: the separator
// follows the decimal separator; numbers have no group separators, dates
// the short format, booleans the grid's text; the hidden key is left out
// and the link shows the customer's name; fields with the separator, a
// quote, a line break or a leading blank are quoted, quotes doubled.
TEST_F(CsvExportTest, WritesTheGridAsShownInTheLocaleConventions)
{
    MakeItemGrid();
    const int cust = AddCustomer("ООО \"Ромашка\"");
    Exec(QString("insert into ITEM (ITEM_ID, ITEM_NAME, ITEM_QTY, ITEM_P134, ITEM_P143, ITEM_PRICE, ITEM_DATE, "
                 "ITEM_OK, CUST_ID) values (gen_id(ITEM_ID, 1), 'a;\"b\"' || ascii_char(13) || ascii_char(10) || 'c', "
                 "1200000, 1.5, 2.25, 1234567.5, '2026-03-05', 1, %1)")
             .arg(cust));
    Exec("insert into ITEM (ITEM_ID, ITEM_NAME, ITEM_OK) values (gen_id(ITEM_ID, 1), ' x,y', 0)");
    DBCommit();
    const QString custHead = "Покупатель - " + Fld("CUST", "CUST_NAME")->Capt;

    const struct {
        const char* Name;
        TFormatSettings Settings;
        QStringList Lines;
    } cases[] = {
        {"comma decimal (Russian)",
         {',', "dd.MM.yyyy"},
         {"Название;Количество;Курс;Вес;Цена;Дата поставки;Проверено;" + custHead,
          "\"a;\"\"b\"\"\r\nc\";1200000;1,5000;2,250;1234567,50;05.03.2026;да;\"ООО \"\"Ромашка\"\"\"",
          "\" x,y\";;0,0000;0,000;0,00;;;"}},
        {"point decimal",
         {'.', "MM/dd/yyyy"},
         {"Название,Количество,Курс,Вес,Цена,Дата поставки,Проверено," + custHead,
          "\"a;\"\"b\"\"\r\nc\",1200000,1.5000,2.250,1234567.50,03/05/2026,да,\"ООО \"\"Ромашка\"\"\"",
          "\" x,y\",,0.0000,0.000,0.00,,,"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FormatSettings = c.Settings;
        auto grid = OpenGrid(Obj("ITEM"));
        ASSERT_EQ(grid->Rows.Count(), 2);
        ASSERT_TRUE(grid->vt->isColumnHidden(0));
        const QString path = Dir.filePath(QString("items %1.csv").arg(c.Settings.DecimalSeparator));
        EXPECT_TRUE(ExportCsv(*grid, path));
        const QByteArray written = ReadFile(path);
        EXPECT_EQ(written, Bom + (c.Lines.join("\r\n") + "\r\n").toUtf8()) << written.toStdString();
    }
}

// A text that a spreadsheet would run as a formula (starting with =, +, -
// or @) gets a single quote in front, quoted as any field when it needs it;
// a sign inside a text, negative numbers and the other bytes stay as they
// are.
TEST_F(CsvExportTest, FormulaLikeTextsAreWrittenAsPlainText)
{
    MakeItemGrid();
    const int cust = AddCustomer("=HYPERLINK(\"x\")");
    const struct {
        const char* Name;
        int Qty;
    } rows[] = {{"=1+2", -5}, {"+7", 7}, {"-x", -1}, {"@A1", 0}, {"=a;b", 1}, {"a=b-c", 2}};
    for (const auto& r : rows)
        Exec(QString("insert into ITEM (ITEM_ID, ITEM_NAME, ITEM_QTY, ITEM_P134, CUST_ID) "
                     "values (gen_id(ITEM_ID, 1), '%1', %2, -1.5, %3)")
                 .arg(r.Name)
                 .arg(r.Qty)
                 .arg(cust));
    DBCommit();
    FormatSettings = TFormatSettings{',', "dd.MM.yyyy"};
    auto grid = OpenGrid(Obj("ITEM"));
    const QString path = Dir.filePath("items.csv");
    ASSERT_TRUE(ExportCsv(*grid, path));
    const QString tail = ";-1,5000;0,000;0,00;;;\"'=HYPERLINK(\"\"x\"\")\"";
    EXPECT_EQ(CsvLines(ReadFile(path)).mid(1), QStringList({"'=1+2;-5" + tail, "'+7;7" + tail, "'-x;-1" + tail,
                                                            "'@A1;0" + tail, "\"'=a;b\";1" + tail, "a=b-c;2" + tail}));
}

// Right click on the grid offers the exports and print; "Экспорт в CSV…":
// the save dialog proposes the object's caption in the documents folder
// (the home folder where there is none); the file is written with a
// progress dialog titled "Экспорт" that names it.
TEST_F(CsvExportTest, TheContextMenuAsksForTheFileAndWritesIt)
{
    auto grid = OpenCities(500);
    const QString path = Dir.filePath("города.csv");
    TSaveDialogSeen seen;
    AnswerSaveDialog(path, &seen);
    TProgressWatch progress(false);

    bool itemEnabled = false;
    const QPoint at = grid->vt->visualRect(grid->Model()->index(2, 1)).center();
    const QStringList items = ChooseFromContextMenu(grid->vt, at, "Экспорт в CSV…", &itemEnabled);

    EXPECT_EQ(items, QStringList({"Экспорт в CSV…", "Экспорт в Excel…", "", "Печать…", "Сохранить в PDF…", "", "Импорт…",
                                  "", "Итоги"}));
    EXPECT_TRUE(itemEnabled);
    EXPECT_EQ(seen.Title, "Экспорт в CSV");
    EXPECT_EQ(seen.Filters, QStringList({"CSV (*.csv)"}));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(seen.Proposed, QDir(QDir(documents).exists() ? documents : QDir::homePath()).filePath("Города.csv"));
    EXPECT_EQ(progress.Title, "Экспорт");
    EXPECT_TRUE(progress.Text.contains(QDir::toNativeSeparators(path))) << progress.Text.toStdString();
    const QStringList lines = CsvLines(ReadFile(path));
    ASSERT_EQ(lines.size(), Count("CITY") + 1);
    EXPECT_EQ(lines.front(), "Город");
    EXPECT_EQ(lines.mid(1), Column("select CITY_NAME from CITY"));
}

// Ctrl+Shift+E on the grid, then "Отмена" in the progress dialog once rows
// were written: no file, no partial file left beside it, and the user is
// told nothing was written.
TEST_F(CsvExportTest, CancelLeavesNoFile)
{
    auto grid = OpenCities(2000);
    const QString path = Dir.filePath("города.csv");
    AnswerSaveDialog(path);
    TProgressWatch progress(true);
    grid->vt->setFocus();
    QTest::keyClick(grid->vt, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    ProcessEvents();

    EXPECT_TRUE(progress.Cancelled);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(progress.Told, "Экспорт отменён, файл не записан.");
}

// 20,000 rows are all written from the export's own cursor while the grid
// holds only its first screen, and the grid's cursor goes on where it was.
TEST_F(CsvExportTest, ABigTableIsWrittenWhileTheGridKeepsItsFirstScreen)
{
    constexpr int Total = 20000;
    auto grid = OpenCities(Total);
    const int held = grid->Rows.Count();
    ASSERT_LT(held, 200);
    std::vector<int> reports;
    const QString path = Dir.filePath("города.csv");
    EXPECT_TRUE(ExportCsv(*grid, path, [&](int done) {
        reports.push_back(done);
        return true;
    }));
    EXPECT_EQ(grid->Rows.Count(), held);
    EXPECT_EQ(grid->Model()->rowCount(), held);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), 0);
    EXPECT_EQ(reports.back(), Total);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_GT(reports.size(), 10u);  // reported in batches, not only at the ends

    const QStringList lines = CsvLines(ReadFile(path));
    ASSERT_EQ(lines.size(), Total + 1);
    EXPECT_EQ(lines.mid(1), Column("select CITY_NAME from CITY"));
    for (int i = 0; i < held; ++i)
        EXPECT_EQ(lines[i + 1], grid->Model()->data(grid->Model()->index(i, 1), Qt::DisplayRole).toString());

    // The grid's own cursor was not disturbed: it reads on to the end.
    grid->GotoEnd();
    EXPECT_EQ(grid->Rows.Count(), Total);
}

}  // namespace
