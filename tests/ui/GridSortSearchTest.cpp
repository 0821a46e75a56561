// Sorting a grid by a click on a heading and narrowing it with the search
// line, on real widgets and a real database: the rows in order through lazy
// fetches, refresh and delete of the right row, the search typed, shown,
// applied once after the typing and ended by Escape.

#include "UiFixture.h"

#include "ExportFixture.h"
#include "GridRows.h"

#include "IBSQL.h"
#include "Sql.h"
#include "Tbl.h"
#include "TblModel.h"
#include "WinTbl.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>

namespace {

class GridSortSearchTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SaveCustomerGrid("CUST_SORTED");
    }
    void TearDown() override
    {
        SqlMonitor = nullptr;
        UiTest::TearDown();
    }

    // The names of the fetched rows, in the grid's order.
    static QStringList Names(const TWinTbl& grid)
    {
        QStringList names;
        for (int r = 0; r < grid.Model()->rowCount(); ++r)
            names << grid.Model()->data(grid.Model()->index(r, 1), Qt::DisplayRole).toString();
        return names;
    }
    // Clicks the heading of the column as the user does.
    static void ClickHeading(TWinTbl& grid, int column)
    {
        QHeaderView* header = grid.vt->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        ProcessEvents();
    }
    // The heading's indicator: "none", or the column and "asc"/"desc".
    static QString Indicator(const TWinTbl& grid)
    {
        const QHeaderView* header = grid.vt->header();
        if (!header->isSortIndicatorShown())
            return "none";
        return QString("%1 %2").arg(header->sortIndicatorSection())
            .arg(header->sortIndicatorOrder() == Qt::AscendingOrder ? "asc" : "desc");
    }
    static void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(w, key, modifiers);
        ProcessEvents();
    }
};

// Ascending, descending, then the definition's order; a column through a
// link; refresh and delete find their row by key in a sorted grid.
TEST_F(GridSortSearchTest, HeadingClicksSortAndASortedGridKeepsItsRows)
{
    const int kazan = AddCity("Казань"), omsk = AddCity("Омск"), tula = AddCity("Тула");
    const int vera = AddCustomerIn("Вера", kazan);
    AddCustomerIn("Бобров", tula);
    const int anna = AddCustomerIn("Анна", kazan);
    AddCustomerIn("Галина", omsk);
    AddCustomerIn("Дмитрий", 0);
    auto grid = OpenGrid(Obj("CUST"));
    const QStringList plain = grid->IBSQLSelect->SQL;
    EXPECT_EQ(Indicator(*grid), "none");
    // The cursor while each select runs.
    QStringList cursors;
    SqlMonitor = [&](const QString& sql) {
        if (sql.startsWith("select") && !sql.contains("T0.CUST_ID = :")) {
            const QCursor* c = QApplication::overrideCursor();
            cursors << (c && c->shape() == Qt::WaitCursor ? "wait" : "plain");
        }
    };

    const struct {
        int Column;
        const char* Indicator;
        QStringList Names;  // empty: the definition's order, any
    } clicks[] = {
        {2, "2 asc", {"Дмитрий", "Вера", "Анна", "Галина", "Бобров"}},  // no city first; Казань's by key
        {2, "2 desc", {"Бобров", "Галина", "Анна", "Вера", "Дмитрий"}},  // Казань's by key, descending
        {2, "none", {}},
        {1, "1 asc", {"Анна", "Бобров", "Вера", "Галина", "Дмитрий"}},
        {2, "2 asc", {"Дмитрий", "Вера", "Анна", "Галина", "Бобров"}},  // another column starts ascending
        {2, "2 desc", {"Бобров", "Галина", "Анна", "Вера", "Дмитрий"}},  // Казань's by key, descending
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.Indicator);
        ClickHeading(*grid, click.Column);
        EXPECT_EQ(Indicator(*grid), click.Indicator);
        if (click.Names.isEmpty()) {
            EXPECT_EQ(grid->IBSQLSelect->SQL, plain);
            QStringList names = Names(*grid);
            names.sort();
            EXPECT_EQ(names, QStringList({"Анна", "Бобров", "Вера", "Галина", "Дмитрий"}));
        } else {
            EXPECT_EQ(Names(*grid), click.Names);
            EXPECT_EQ(grid->IBSQLSelect->SQL.mid(0, plain.size()), plain);
        }
    }
    EXPECT_EQ(grid->IBSQLSelect->SQL.last(), "order by T1.CITY_NAME desc, T0.CUST_ID desc");
    EXPECT_EQ(cursors, QStringList(std::size(clicks), "wait"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    SqlMonitor = nullptr;

    // Refresh by key puts the record's new values into its own row.
    Exec(QString("update CUST set CUST_NAME = 'Вероника' where CUST_ID = %1").arg(vera));
    DBCommit();
    ASSERT_TRUE(grid->RefreshRow(3, vera));
    EXPECT_EQ(Names(*grid), QStringList({"Бобров", "Галина", "Анна", "Вероника", "Дмитрий"}));

    // Delete removes the focused record, in the database and in the grid.
    grid->vt->setFocus();
    grid->vt->setCurrentIndex(grid->Model()->index(2, 1));
    AnswerMessageBox(QMessageBox::Yes);
    Key(grid->vt, Qt::Key_Delete);
    EXPECT_EQ(Count(QString("CUST where CUST_ID = %1").arg(anna)), 0);
    EXPECT_EQ(Count("CUST"), 4);
    EXPECT_EQ(Names(*grid), QStringList({"Бобров", "Галина", "Вероника", "Дмитрий"}));
    EXPECT_EQ(grid->FocusedRecId(), Variant(vera));

    // F5 reads the rows again in the same order.
    Key(grid->vt, Qt::Key_F5);
    EXPECT_EQ(Names(*grid), QStringList({"Бобров", "Галина", "Вероника", "Дмитрий"}));
    EXPECT_EQ(Indicator(*grid), "2 desc");
}

// Rows fetched a page at a time follow the sort to the end, each once.
TEST_F(GridSortSearchTest, ASortedGridFetchesLazilyInOrder)
{
    FillNames("CUST", "CUST_NAME", 400, "Клиент");
    auto grid = OpenGrid(Obj("CUST"));
    ClickHeading(*grid, 1);
    ClickHeading(*grid, 1);
    EXPECT_LT(grid->Rows.Count(), 100);
    ASSERT_GT(grid->Rows.Count(), 0);
    EXPECT_EQ(Names(*grid).first(), "Клиент 00400");
    grid->vt->setFocus();
    Key(grid->vt, Qt::Key_End, Qt::ControlModifier);
    const QStringList names = Names(*grid);
    ASSERT_EQ(names.size(), 400);
    for (int i = 0; i < names.size(); ++i)
        ASSERT_EQ(names[i], QString("Клиент %1").arg(400 - i, 5, 10, QChar('0')));
}

// Ctrl+F, typing (one select after the typing), the note of the search, the
// arrow keys moving the grid, a text with quotes and percent signs, sort and
// search together, the select given to another statement, Escape.
TEST_F(GridSortSearchTest, TheSearchLineNarrowsTheGridAndEscapeEndsIt)
{
    FillNames("CUST", "CUST_NAME", 300, "Клиент");
    const int quoted = AddCustomer("Book 'A' 50% \"x\"");
    AddCustomer("Book A 50");
    auto grid = OpenGrid(Obj("CUST"));
    const QStringList plain = grid->IBSQLSelect->SQL;
    const int firstPage = grid->Rows.Count();
    ASSERT_LT(firstPage, 100);
    int selects = 0;
    SqlMonitor = [&](const QString& sql) {
        // The grid's select, not its refresh by key.
        if (sql.startsWith("select") && sql.contains("  CUST T0") && !sql.contains("T0.CUST_ID = :"))
            ++selects;
    };

    EXPECT_FALSE(grid->SearchBar->isVisible());
    grid->vt->setFocus();
    Key(grid->vt, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(grid->SearchBar->isVisible());
    QWidget* line = grid->vt->window()->focusWidget();
    ASSERT_EQ(line, grid->edSearch.data());
    EXPECT_EQ(grid->edSearch->placeholderText(), "Поиск");
    EXPECT_EQ(grid->edSearch->accessibleName(), "Поиск");

    // Typing waits for a pause, then runs one select.
    TypeKeys(line, "ент 0012");
    EXPECT_EQ(selects, 0);
    EXPECT_TRUE(grid->SearchTimer->isActive());
    EXPECT_TRUE(grid->SearchTimer->isSingleShot());
    EXPECT_EQ(grid->Rows.Count(), firstPage);
    EXPECT_TRUE(grid->SearchText().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->SearchTimer->isActive(); }));
    ProcessEvents();
    EXPECT_EQ(selects, 1);
    QStringList found;
    for (int i = 120; i < 130; ++i)
        found << QString("Клиент %1").arg(i, 5, 10, QChar('0'));
    EXPECT_EQ(Names(*grid), found);
    EXPECT_EQ(grid->SearchText(), "ент 0012");
    EXPECT_TRUE(grid->lbSearch->isVisible());
    EXPECT_EQ(grid->lbSearch->text(), "Поиск: «ент 0012»");
    EXPECT_FALSE(grid->IBSQLSelect->Text().contains("0012"));
    EXPECT_TRUE(grid->IBSQLSelect->Text().contains(":SEARCH"));

    // The arrow keys move the grid; the focus stays in the line.
    Key(line, Qt::Key_Down);
    Key(line, Qt::Key_Down);
    Key(line, Qt::Key_Down);
    Key(line, Qt::Key_Up);
    EXPECT_EQ(grid->vt->currentIndex().row(), 1);
    EXPECT_EQ(grid->vt->window()->focusWidget(), line);

    // Sorted while searching: both in the select, and another statement runs it.
    ClickHeading(*grid, 1);
    ClickHeading(*grid, 1);
    std::reverse(found.begin(), found.end());
    EXPECT_EQ(Names(*grid), found);
    auto copy = NewIBSQL();
    grid->BindSelect(*copy);
    EXPECT_EQ(copy->SQL, grid->IBSQLSelect->SQL);
    copy->ExecQuery();
    QStringList copied;
    for (; !copy->Eof(); copy->Next())
        copied << copy->FieldByName("T0CUST_NAME").AsString();
    copy->Close();
    EXPECT_EQ(copied, found);

    // Escape ends the search: all rows, the definition's select but for the sort.
    line->setFocus();
    Key(line, Qt::Key_Escape);
    EXPECT_TRUE(grid->edSearch->text().isEmpty());
    EXPECT_FALSE(grid->SearchBar->isVisible());
    EXPECT_FALSE(grid->lbSearch->isVisible());
    EXPECT_TRUE(grid->SearchText().isEmpty());
    EXPECT_EQ(grid->vt->window()->focusWidget(), grid->vt.data());
    ClickHeading(*grid, 1);
    EXPECT_EQ(grid->IBSQLSelect->SQL, plain);
    EXPECT_EQ(grid->Rows.Count(), firstPage);
    EXPECT_FALSE(grid->SearchTimer->isActive());

    // Quotes and a percent sign are found as typed; Enter runs the search at once.
    Key(grid->vt, Qt::Key_F, Qt::ControlModifier);
    TypeKeys(grid->edSearch, "'A' 50%");
    Key(grid->edSearch, Qt::Key_Return);
    EXPECT_FALSE(grid->SearchTimer->isActive());
    EXPECT_EQ(Names(*grid), QStringList({"Book 'A' 50% \"x\""}));
    EXPECT_EQ(grid->Rows.Value(0, 0), Variant(quoted));
    EXPECT_EQ(grid->lbSearch->text(), "Поиск: «'A' 50%»");

    const QString shot = "/tmp/grid-sort-search.png";
    Key(grid->edSearch, Qt::Key_Escape);
    ClickHeading(*grid, 1);
    Key(grid->vt, Qt::Key_F, Qt::ControlModifier);
    TypeKeys(grid->edSearch, "ент 002");
    Key(grid->edSearch, Qt::Key_Return);
    Key(grid->edSearch, Qt::Key_Down);
    EXPECT_TRUE(Window->grab().save(shot));
}

}  // namespace

// "Только «…»" and "Кроме «…»" from a cell's context menu: a link column
// by what it shows, joined to each other and to the search by "and", the
// values bound as parameters; "Кроме" keeps the empty cells; each filter's
// button above the rows takes it away.
TEST_F(GridSortSearchTest, FiltersByACellsValueStandAboveTheRowsAndGoOneByOne)
{
    const int kazan = AddCity("Казань"), omsk = AddCity("Омск");
    AddCustomerIn("Анна", kazan);
    AddCustomerIn("Борис", omsk);
    AddCustomerIn("Вера", kazan);
    AddCustomerIn("Дмитрий", 0);
    auto grid = OpenGrid(Obj("CUST"));
    grid->SortBy(1, false);
    const auto all = [&] {
        grid->GotoEnd();
        return Names(*grid);
    };
    ASSERT_EQ(all(), (QStringList{"Анна", "Борис", "Вера", "Дмитрий"}));
    EXPECT_FALSE(grid->FilterBar->isVisible());

    // A right click on a cell, then the menu's item, as the user does.
    const auto filterBy = [&](int row, int column, const QString& item) {
        const QRect cell = grid->vt->visualRect(grid->Model()->index(row, column));
        QTest::mouseClick(grid->vt->viewport(), Qt::RightButton, {}, cell.center());
        const QStringList items = ChooseFromContextMenu(grid->vt, cell.center(), item);
        EXPECT_TRUE(items.contains(item)) << items.join(" | ").toStdString();
        ProcessEvents();
    };
    const auto buttons = [&] {
        QStringList texts;
        for (QToolButton* b : grid->FilterBar->findChildren<QToolButton*>())
            texts << b->accessibleName();
        return texts;
    };
    const QString city = grid->Model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString();
    const QString name = grid->Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString();

    filterBy(0, 2, "Кроме «Казань»");
    EXPECT_EQ(all(), (QStringList{"Борис", "Дмитрий"}));  // the empty city stays
    EXPECT_TRUE(grid->FilterBar->isVisible());
    EXPECT_EQ(buttons(), QStringList{"Убрать фильтр " + city + ": кроме «Казань»"});
    EXPECT_TRUE(grid->IBSQLSelect->SQL.join('\n').contains(":VALUE0"));
    EXPECT_FALSE(grid->IBSQLSelect->SQL.join('\n').contains("Казань"));
    EXPECT_TRUE(grid->vt->window()->grab().save("/tmp/grid-filters.png"));

    // The first filter taken away by its button; one on the link's value.
    QTest::mouseClick(grid->FilterBar->findChild<QToolButton*>(), Qt::LeftButton);
    ProcessEvents();
    EXPECT_EQ(all(), (QStringList{"Анна", "Борис", "Вера", "Дмитрий"}));
    EXPECT_FALSE(grid->FilterBar->isVisible());
    filterBy(0, 2, "Только «Казань»");
    EXPECT_EQ(all(), (QStringList{"Анна", "Вера"}));

    // A second filter and a search: all three hold.
    filterBy(1, 1, "Кроме «Вера»");
    EXPECT_EQ(all(), QStringList{"Анна"});
    EXPECT_EQ(buttons(), (QStringList{"Убрать фильтр " + city + ": только «Казань»",
                                      "Убрать фильтр " + name + ": кроме «Вера»"}));
    // What export and print name as the filters in force.
    EXPECT_EQ(GridConditions(*grid), (QStringList{"Фильтр: " + city + ": только «Казань»",
                                                  "Фильтр: " + name + ": кроме «Вера»"}));
    grid->Search("Б");
    EXPECT_EQ(all(), QStringList{});
    grid->Search(QString());

    // The first of the two goes; the other stays.
    QTest::mouseClick(grid->FilterBar->findChildren<QToolButton*>().front(), Qt::LeftButton);
    ProcessEvents();
    EXPECT_EQ(all(), (QStringList{"Анна", "Борис", "Дмитрий"}));
    EXPECT_EQ(buttons(), QStringList{"Убрать фильтр " + name + ": кроме «Вера»"});
}
