// Export of a grid to CSV on real widgets and a real database: the file's
// bytes in both separator conventions, the ways in (context menu, key),
// cancelling, and a table far larger than the grid's first screen.

#include "UiFixture.h"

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

// Answers the save dialog as a user does: puts the name in and presses Enter;
// keeps the dialog's title, filters and proposed file.
struct TSaveDialogSeen {
    QString Title;
    QStringList Filters;
    QString Proposed;
};
void AnswerSaveDialog(const QString& path, TSaveDialogSeen* seen = nullptr)
{
    WhenModal([path, seen](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) {
            ADD_FAILURE() << "expected the save dialog, got " << w->metaObject()->className();
            w->close();
            return;
        }
        if (seen) {
            seen->Title = dialog->windowTitle();
            seen->Filters = dialog->nameFilters();
            seen->Proposed = dialog->selectedFiles().value(0);
        }
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!edit) {
            ADD_FAILURE() << "the save dialog has no file name editor";
            dialog->reject();
            return;
        }
        // Set at once: typed key by key, the path's completer would take the Enter.
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
    });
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

class CsvExportTest : public UiTest {
protected:
    void TearDown() override
    {
        FormatSettings = TFormatSettings{'.', "dd.MM.yyyy"};
        UiTest::TearDown();
    }

    // ITEM's default grid: the key (hidden), its fields of every kind, and
    // the customer's name through the link.
    TObj* MakeItemGrid()
    {
        TObj* item = AddItemObject();
        TTbl tbl;
        tbl.Id = GenId("TBL_ID");
        tbl.Obj = item;
        tbl.Capt = item->Capt;
        tbl.Name = "ITEM_CSV";
        tbl.Default = true;
        tbl.CreateTbl();
        auto add = [](TTblFld* parent, TFld* fld) {
            auto node = std::make_unique<TTblFld>();
            node->Fld = fld;
            return parent->Add(std::move(node));
        };
        for (const char* f : {"ITEM_NAME", "ITEM_QTY", "ITEM_P134", "ITEM_P143", "ITEM_PRICE", "ITEM_DATE", "ITEM_OK"})
            add(tbl.TblFld.get(), Fld("ITEM", f));
        add(add(tbl.TblFld.get(), Fld("ITEM", "CUST_ID")), Fld("CUST", "CUST_NAME"));
        tbl.SaveTree();
        DBCommit();
        return item;
    }

    // count cities "Город 00001"... inserted by the server in one statement:
    // the numbers from a cross join of five runs of digits.
    void InsertCities(int count)
    {
        const QString number = "a.N * 10000 + b.N * 1000 + c.N * 100 + d.N * 10 + e.N";
        Exec(QString("insert into CITY (CITY_ID, CITY_NAME) "
                     "with recursive DIGIT (N) as (select 0 from RDB$DATABASE union all select N + 1 from DIGIT where N < 9) "
                     "select gen_id(CITY_ID, 1), 'Город ' || lpad(%1 + 1, 5, '0') "
                     "from DIGIT a, DIGIT b, DIGIT c, DIGIT d, DIGIT e "
                     "where %1 < %2")
                 .arg(number)
                 .arg(count));
        DBCommit();
    }

    std::unique_ptr<TWinTbl> OpenCities(int count)
    {
        MakeGrid(Obj("CITY"), {Fld("CITY", "CITY_NAME")});
        InsertCities(count);
        return OpenGrid(Obj("CITY"));
    }

    QTemporaryDir Dir;
};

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

// Right click on the grid, "Экспорт в CSV…", the save dialog proposes the
// object's caption in the documents folder (the home folder where there is
// none); the file is written with a
// progress dialog titled "Экспорт" that names it.
TEST_F(CsvExportTest, TheContextMenuAsksForTheFileAndWritesIt)
{
    auto grid = OpenCities(500);
    const QString path = Dir.filePath("города.csv");
    TSaveDialogSeen seen;
    AnswerSaveDialog(path, &seen);
    TProgressWatch progress(false);

    QStringList items;
    bool itemEnabled = false;
    QTimer menuTimer;
    QObject::connect(&menuTimer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        menuTimer.stop();
        for (QAction* a : menu->actions())
            items << a->text();
        if (menu->actions().isEmpty()) {
            menu->close();
            return;
        }
        QAction* item = menu->actions().front();
        itemEnabled = item->isEnabled();
        menu->setActiveAction(item);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    menuTimer.start(10);
    const QPoint at = grid->vt->visualRect(grid->Model()->index(2, 1)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, grid->vt->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->vt->viewport(), &click);
    ProcessEvents();

    EXPECT_EQ(items, QStringList({"Экспорт в CSV…"}));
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
