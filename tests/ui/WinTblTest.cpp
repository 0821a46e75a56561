// The grid on real widgets and a real database: lazy fetching, buttons,
// keys, delete, cell texts, posts.

#include "UiFixture.h"

#include "Sql.h"
#include "Tbl.h"
#include "TblModel.h"
#include "WinTbl.h"

#include "Locale.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <iterator>

namespace {

enum { btAdd, btEdit, btDelete, btRefresh, btClose };

// While it lives, closes every modal dialog that comes and keeps its text
// (or its class), so that a dialog nobody expects fails the test instead of
// waiting forever for an answer.
class TDialogCatcher {
public:
    TDialogCatcher()
    {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            auto* box = qobject_cast<QMessageBox*>(modal);
            Seen << (box ? box->text() : QString(modal->metaObject()->className()));
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        FTimer.start(10);
    }

    QStringList Seen;

private:
    QTimer FTimer;
};

class WinTblTest : public UiTest {
protected:
    // Enabled state of the buttons, "1" or "0" each, in toolbar order.
    static QString Buttons(const TWinTbl& grid)
    {
        QString s;
        for (int i = 0; i < grid.WinToolBar->Count(); ++i)
            s += (*grid.WinToolBar)[i]->Enabled() ? '1' : '0';
        return s;
    }

    static QString Cell(const TWinTbl& grid, int row, int column)
    {
        return grid.Model()->data(grid.Model()->index(row, column), Qt::DisplayRole).toString();
    }

    static void Focus(TWinTbl& grid, int row)
    {
        grid.vt->setFocus();
        grid.vt->setCurrentIndex(grid.Model()->index(row, 1));
    }

    static void Key(TWinTbl& grid, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(grid.vt, key, modifiers);
        ProcessEvents();
    }

    // The example's always-on filter of ORD needs values a plain window has not.
    void DropExampleFilter()
    {
        Exec(QString("delete from FLTR where FLTR_ID = %1").arg(Ex.Filter));
        DBCommit();
    }

    void AddCities(const QStringList& names)
    {
        for (const QString& n : names)
            Exec(QString("insert into CITY (CITY_ID, CITY_NAME) values (gen_id(CITY_ID, 1), '%1')").arg(n));
        DBCommit();
    }
};

TEST_F(WinTblTest, EmptyResultEnablesOnlyAddAndRefresh)
{
    MakeGrid(Obj("CITY"), {Fld("CITY", "CITY_NAME")});
    auto grid = OpenGrid(Obj("CITY"));
    EXPECT_EQ(grid->Rows.Count(), 0);
    EXPECT_TRUE(grid->IBSQLSelect->Open());
    EXPECT_EQ(Buttons(*grid), "1001");
    EXPECT_TRUE(grid->FocusedRecId().IsNull());
}

TEST_F(WinTblTest, ColumnsFollowFieldTypesAndHideTheKey)
{
    TObj* item = AddItemObject();
    const struct {
        const char* Field;
        const char* Capt;
        int Width;
    } columns[] = {
        {"ITEM_NAME", "Название", 150}, {"ITEM_QTY", "Количество", 50}, {"ITEM_P134", "Курс", 100},
        {"ITEM_P143", "Вес", 100},      {"ITEM_PRICE", "Цена", 100},     {"ITEM_DATE", "Дата поставки", 70},
        {"ITEM_OK", "Проверено", 50},
    };
    std::vector<TFld*> fields;
    for (const auto& c : columns)
        fields.push_back(Fld("ITEM", c.Field));
    const int saved = MakeGrid(item, fields);
    auto grid = OpenGrid(item);
    ASSERT_EQ(grid->Tbl->Id, saved);  // the definition just stored, not another one
    ASSERT_EQ(grid->Model()->columnCount(), 1 + int(std::size(columns)));
    EXPECT_TRUE(grid->vt->isColumnHidden(0));
    for (int i = 1; i < grid->Model()->columnCount(); ++i) {
        const auto& c = columns[i - 1];
        SCOPED_TRACE(c.Field);
        EXPECT_EQ(grid->vt->columnWidth(i), c.Width);
        EXPECT_FALSE(grid->vt->isColumnHidden(i));
        EXPECT_EQ(grid->Model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), c.Capt);
    }
}

// A window made larger (or maximised) shows rows down to its new bottom:
// the rows fetched for the small window would leave the rest of it empty,
// without a scroll bar to ask for more.
TEST_F(WinTblTest, AGrowingWindowFetchesRowsToItsBottom)
{
    MakeGrid(Obj("CITY"), {Fld("CITY", "CITY_NAME")});
    FillNames("CITY", "CITY_NAME", 2000, "Город");
    Window->resize(400, 120);
    ProcessEvents();
    auto grid = OpenGrid(Obj("CITY"));
    const int small = grid->Rows.Count();
    Window->resize(400, 900);
    ProcessEvents();
    const int rowHeight = grid->vt->sizeHintForRow(0);
    ASSERT_GT(rowHeight, 0);
    EXPECT_GT(grid->Rows.Count(), small);
    EXPECT_GE(grid->Rows.Count() * rowHeight, grid->vt->viewport()->height());
    EXPECT_LT(grid->Rows.Count(), 2000);  // a screenful, not everything
}

TEST_F(WinTblTest, FetchesAboutAScreenfulAndCtrlEndReadsTheRest)
{
    MakeGrid(Obj("CITY"), {Fld("CITY", "CITY_NAME")});
    FillNames("CITY", "CITY_NAME", 10000, "Город");
    auto grid = OpenGrid(Obj("CITY"));
    const int visible = grid->vt->viewport()->height() / grid->vt->sizeHintForRow(0);
    EXPECT_GE(grid->Rows.Count(), visible);
    EXPECT_LE(grid->Rows.Count(), 3 * visible + 2);
    EXPECT_TRUE(grid->IBSQLSelect->Open());

    // Scrolling to the bottom fetches more, but not everything.
    const int before = grid->Rows.Count();
    grid->vt->verticalScrollBar()->setValue(grid->vt->verticalScrollBar()->maximum());
    ProcessEvents();
    EXPECT_GT(grid->Rows.Count(), before);
    EXPECT_LT(grid->Rows.Count(), 10000);

    Focus(*grid, 0);
    Key(*grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->Rows.Count(), 10000);
    EXPECT_EQ(Cell(*grid, 9999, 1), "Город 10000");
    EXPECT_EQ(grid->vt->currentIndex().row(), 9999);  // the view went on to the last row

    grid->Close();
    EXPECT_EQ(grid->Rows.Count(), 0);
    EXPECT_EQ(grid->Model()->rowCount(), 0);
    Key(*grid, Qt::Key_End, Qt::ControlModifier);  // a closed grid reads nothing
    EXPECT_EQ(grid->Rows.Count(), 0);
    EXPECT_EQ(Buttons(*grid), "0000");
}

TEST_F(WinTblTest, FocusEnablesEditAndDelete)
{
    MakeGrid(Obj("CITY"), {Fld("CITY", "CITY_NAME")});
    AddCities({"Тверь", "Псков"});
    auto grid = OpenGrid(Obj("CITY"));
    ASSERT_EQ(grid->Rows.Count(), 2);
    int changes = 0;
    grid->OnChange = [&] { ++changes; };
    Focus(*grid, 1);
    EXPECT_TRUE(grid->FocusedRow);
    EXPECT_EQ(grid->FocusedRecId().AsInteger(), grid->Rows.Value(1, 0).AsInteger());
    EXPECT_EQ(Buttons(*grid), "1111");
    EXPECT_GE(changes, 1);
}

TEST_F(WinTblTest, DeleteAsksAndRemovesOnlyOnYes)
{
    MakeGrid(Obj("CITY"), {Fld("CITY", "CITY_NAME")});
    AddCities({"Тверь", "Псков", "Омск"});
    auto grid = OpenGrid(Obj("CITY"));
    int afterChange = 0;
    grid->OnAfterChange = [&](TWinTbl* g) { afterChange += g == grid.get(); };

    Focus(*grid, 1);
    QString question;
    AnswerMessageBox(QMessageBox::No, &question);
    Key(*grid, Qt::Key_Delete);
    EXPECT_EQ(question, "Удалить запись?");
    EXPECT_EQ(grid->Rows.Count(), 3);
    EXPECT_EQ(Count("CITY"), 3);
    EXPECT_EQ(afterChange, 0);

    AnswerMessageBox(QMessageBox::Yes);
    Key(*grid, Qt::Key_Delete);
    EXPECT_EQ(Count("CITY"), 2);
    ASSERT_EQ(grid->Rows.Count(), 2);
    EXPECT_EQ(Cell(*grid, 1, 1), "Омск");  // the next row took the place and the focus
    EXPECT_EQ(grid->vt->currentIndex().row(), 1);
    EXPECT_EQ(grid->FocusedRecId().AsInteger(), grid->Rows.Value(1, 0).AsInteger());
    EXPECT_EQ(afterChange, 1);

    // Deleting the last row focuses the previous one.
    AnswerMessageBox(QMessageBox::Yes);
    Key(*grid, Qt::Key_Delete);
    EXPECT_EQ(grid->vt->currentIndex().row(), 0);
    EXPECT_EQ(Cell(*grid, 0, 1), "Тверь");

    // Deleting the only row leaves nothing focused.
    AnswerMessageBox(QMessageBox::Yes);
    Key(*grid, Qt::Key_Delete);
    EXPECT_EQ(grid->Rows.Count(), 0);
    EXPECT_FALSE(grid->FocusedRow);
    EXPECT_EQ(Buttons(*grid), "1001");
    EXPECT_EQ(Count("CITY"), 0);
}

TEST_F(WinTblTest, DeleteRefusedByTheDatabaseShowsItsMessageAndKeepsTheRow)
{
    MakeGrid(Obj("CITY"), {Fld("CITY", "CITY_NAME")});
    AddCities({"Тверь"});
    Exec("insert into CUST (CUST_ID, CUST_NAME, CITY_ID) select gen_id(CUST_ID, 1), 'Клиент', CITY_ID from CITY");
    DBCommit();
    auto grid = OpenGrid(Obj("CITY"));
    Focus(*grid, 0);
    QString error;
    AnswerMessageBoxes({{QMessageBox::Yes}, {QMessageBox::Ok, &error}});
    // The error escapes the key handler and reaches the application's error box.
    Key(*grid, Qt::Key_Delete);
    EXPECT_TRUE(error.contains("FOREIGN KEY", Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_EQ(grid->Rows.Count(), 1);
    EXPECT_EQ(Count("CITY"), 1);
    EXPECT_EQ(Buttons(*grid), "1111");
}

TEST_F(WinTblTest, BooleanColumnShowsDaForOneOnly)
{
    MakeGrid(Obj("EMP"), {Fld("EMP", "EMP_ACTIVE")});
    for (const char* v : {"1", "0", "null"})
        Exec(QString("insert into EMP (EMP_ID, EMP_ACTIVE) values (gen_id(EMP_ID, 1), %1)").arg(v));
    DBCommit();
    auto grid = OpenGrid(Obj("EMP"));
    ASSERT_EQ(grid->Rows.Count(), 3);
    QStringList texts;
    for (int r = 0; r < 3; ++r)
        texts << Cell(*grid, r, 1);
    texts.sort();
    EXPECT_EQ(texts, QStringList({"", "", "да"}));
}

TEST_F(WinTblTest, CellTextsUseTheLocaleFormats)
{
    TFld* amount = AddField(Obj("ORD"), "ORD_SUM", ftNum152, 0, false, "Сумма");
    TFld* count = AddField(Obj("ORD"), "ORD_CNT", ftInteger, 0, false, "Кол-во");
    FreeMeta();
    LoadMeta();
    MakeGrid(Obj("ORD"), {Fld("ORD", "ORD_NUM"), Fld("ORD", "ORD_DATE"), Fld("ORD", "ORD_SUM"), Fld("ORD", "ORD_CNT")});
    // The example's definition of ORD is also default: drop it so ours loads.
    Exec(QString("delete from TBL where TBL_ID = %1").arg(Ex.OrdTbl));
    Exec(QString("delete from TBL where TBL_ID = %1").arg(Ex.OrdDetailTbl));
    DropExampleFilter();
    Exec("insert into ORD (ORD_ID, ORD_NUM, ORD_DATE, ORD_SUM, ORD_CNT) values (1, 'A-1', '2026-03-05', 1234.5, 7)");
    DBCommit();
    (void)amount, (void)count;
    FormatSettings = TFormatSettings{',', "dd.MM.yyyy"};
    auto grid = OpenGrid(Obj("ORD"));
    ASSERT_EQ(grid->Rows.Count(), 1);
    EXPECT_EQ(Cell(*grid, 0, 1), "A-1");
    EXPECT_EQ(Cell(*grid, 0, 2), "05.03.2026");
    EXPECT_EQ(Cell(*grid, 0, 3), "1234,50");
    EXPECT_EQ(Cell(*grid, 0, 4), "7");
    const auto align = [&](int c) {
        return grid->Model()->data(grid->Model()->index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>();
    };
    EXPECT_TRUE(align(3) & Qt::AlignRight);
    EXPECT_TRUE(align(4) & Qt::AlignRight);
    EXPECT_TRUE(align(1) & Qt::AlignLeft);
    FormatSettings = TFormatSettings{'.', "dd.MM.yyyy"};
}

TEST_F(WinTblTest, DisableButtonsKeepsEveryButtonAndKeyDead)
{
    MakeGrid(Obj("CITY"), {Fld("CITY", "CITY_NAME")});
    AddCities({"Тверь"});
    auto grid = OpenGrid(Obj("CITY"));
    grid->WinToolBar->DisableButtons = true;
    Focus(*grid, 0);
    EXPECT_EQ(Buttons(*grid), "0000");
    grid->EnableAddBtn();
    EXPECT_EQ(Buttons(*grid), "0000");
    TDialogCatcher dialogs;
    Key(*grid, Qt::Key_Delete);  // would ask first; no dialog may come
    Key(*grid, Qt::Key_F5);
    EXPECT_EQ(dialogs.Seen, QStringList());
    EXPECT_EQ(Count("CITY"), 1);
    EXPECT_EQ(grid->Rows.Count(), 1);
}

TEST_F(WinTblTest, F5RefreshesAndDeveloperModeAddsClose)
{
    MakeGrid(Obj("CITY"), {Fld("CITY", "CITY_NAME")});
    AddCities({"Тверь"});
    auto plain = OpenGrid(Obj("CITY"));
    EXPECT_EQ(plain->WinToolBar->Count(), 4);

    DevMode = true;
    auto grid = OpenGrid(Obj("CITY"));
    ASSERT_EQ(grid->WinToolBar->Count(), 5);
    EXPECT_EQ((*grid->WinToolBar)[btClose]->Capt(), "Закрыть");
    EXPECT_EQ(Buttons(*grid), "10011");

    AddCities({"Псков"});
    Focus(*grid, 0);
    Key(*grid, Qt::Key_F5);
    EXPECT_EQ(grid->Rows.Count(), 2);
    EXPECT_FALSE(grid->FocusedRow);

    (*grid->WinToolBar)[btClose]->Btn->click();
    EXPECT_EQ(grid->Rows.Count(), 0);
    EXPECT_FALSE(grid->IBSQLSelect->Open());
    EXPECT_EQ(Buttons(*grid), "00000");
}

// Underscores and descenders sit at the bottom of the text: the row is tall
// enough that they show above the grid line under it.
TEST_F(WinTblTest, UnderscoresShowAboveTheRowLine)
{
    MakeGrid(Obj("CITY"), {Fld("CITY", "CITY_NAME")});
    AddCities({"________"});
    auto grid = OpenGrid(Obj("CITY"));
    ASSERT_EQ(grid->Rows.Count(), 1);
    grid->vt->setCurrentIndex(QModelIndex());
    ProcessEvents();
    const QImage shot = grid->vt->viewport()->grab().toImage();
    // The underscores of the first row: a dark line at least half their
    // width, on a pixel row above the row's grid line.
    const QRect cell = grid->vt->visualRect(grid->Model()->index(0, 1));
    const int lineWidth = grid->vt->fontMetrics().horizontalAdvance("________");
    int longest = 0;
    for (int y = cell.top(); y < cell.bottom(); ++y) {
        int dark = 0;
        for (int x = cell.left(); x < cell.right(); ++x)
            dark += qGray(shot.pixel(x, y)) < 128;
        longest = std::max(longest, dark);
    }
    EXPECT_GE(longest, lineWidth / 2) << "row height " << cell.height();
}

TEST_F(WinTblTest, PostedRowsAreReadByKey)
{
    MakeGrid(Obj("CITY"), {Fld("CITY", "CITY_NAME")});
    AddCities({"Тверь", "Псков"});
    auto grid = OpenGrid(Obj("CITY"));

    // A new record with nothing focused goes to the top.
    Exec("insert into CITY (CITY_ID, CITY_NAME) values (100, 'Омск')");
    grid->DoPost(nullptr, true, 100);
    ASSERT_EQ(grid->Rows.Count(), 3);
    EXPECT_EQ(Cell(*grid, 0, 1), "Омск");
    EXPECT_EQ(grid->FocusedRecId().AsInteger(), 100);

    // A new record with a focused row goes before it.
    Focus(*grid, 2);
    Exec("insert into CITY (CITY_ID, CITY_NAME) values (101, 'Сочи')");
    grid->DoPost(nullptr, true, 101);
    EXPECT_EQ(Cell(*grid, 2, 1), "Сочи");
    EXPECT_EQ(grid->vt->currentIndex().row(), 2);

    // A changed record is re-read in place.
    Exec("update CITY set CITY_NAME = 'Сочи-2' where CITY_ID = 101");
    grid->DoPost(nullptr, false, 101);
    EXPECT_EQ(Cell(*grid, 2, 1), "Сочи-2");
    EXPECT_EQ(grid->Rows.Count(), 4);

    grid->vt->setCurrentIndex(QModelIndex());
    EXPECT_EQ(Raised([&] { grid->DoPost(nullptr, false, 101); }), "TWinTbl.DoPost: no row selected");
}

}  // namespace
