// Saved views through "Вид" on the grid's toolbar, on real widgets and a
// real database: a view saved and made default opens with the window in
// one select; another user sees everyone's views but not a private one and
// his own default wins; a view naming a column the definition no longer
// has opens without it and says so; a grid without views runs the select
// it always ran.

#include "UiFixture.h"

#include "ExportFixture.h"
#include "IBSQL.h"
#include "SavedView.h"
#include "Sql.h"
#include "Tbl.h"
#include "TblModel.h"
#include "WinTbl.h"
#include "WinTblView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

class GridViewTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        UserId = 1;
        Exec("insert into USR (USR_ID, USR_LOGIN) values (2, 'smirnova')");
        GridId = SaveCustomerGrid("CUST_VIEWS");
        const int kazan = AddCity("Казань"), omsk = AddCity("Омск");
        AddCustomerIn("Анна", kazan);
        AddCustomerIn("Борис", omsk);
        AddCustomerIn("Вера", kazan);
        AddCustomerIn("Галина", kazan);
        AddCustomerIn("Дмитрий", 0);
    }
    void TearDown() override
    {
        SqlMonitor = nullptr;
        UiTest::TearDown();
    }

    // Every row's name, read to the end, in the grid's order.
    static QStringList Names(TWinTbl& grid)
    {
        grid.GotoEnd();
        QStringList names;
        for (int r = 0; r < grid.Model()->rowCount(); ++r)
            names << grid.Model()->data(grid.Model()->index(r, 1), Qt::DisplayRole).toString();
        return names;
    }
    static QString Heading(const TWinTbl& grid, int column)
    {
        return grid.Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    static int ColumnOf(const TWinTbl& grid, const QString& key) { return grid.ColumnKeys().indexOf(key); }

    // A click on "Вид", then the items along the path (a submenu's caption
    // first), as the user chooses them; the captions of the last menu shown.
    // A missing or disabled item closes the menus; enabled says which.
    static QStringList ChooseView(TWinTbl& grid, const QStringList& path, bool* enabled = nullptr,
                                  const QString& shot = QString())
    {
        QStringList items;
        int level = 0;
        QMenu* last = nullptr;
        QTimer timer;
        const auto closeAll = [] {
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        };
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible() || menu == last)
                return;
            last = menu;
            items.clear();
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator())
                    continue;
                items << a->text();
                if (a->text() == path[level])
                    chosen = a;
            }
            if (level == 0 && !shot.isEmpty()) {
                EXPECT_TRUE(grid.vt->window()->grab().save(shot + "-window.png") && menu->grab().save(shot));
            }
            if (enabled)
                *enabled = chosen && chosen->isEnabled();
            if (!chosen || !chosen->isEnabled()) {
                timer.stop();
                closeAll();
                return;
            }
            menu->setActiveAction(chosen);
            if (chosen->menu() && ++level < path.size()) {
                QTest::keyClick(menu, Qt::Key_Right);
                return;
            }
            timer.stop();
            QTest::keyClick(menu, Qt::Key_Return);
        });
        timer.start(10);
        QTest::mouseClick(grid.Views->Button, Qt::LeftButton);
        ProcessEvents();
        return items;
    }
    // "Сохранить вид…" answered: the name typed, "для всех" as asked, "ОК".
    static void SaveViewAs(TWinTbl& grid, const QString& name, bool forEveryone, const QString& shot = QString())
    {
        WhenModal([=](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>();
            auto* everyone = w->findChild<QCheckBox*>();
            ASSERT_TRUE(edit && everyone) << w->metaObject()->className();
            EXPECT_EQ(everyone->text(), "для всех");
            edit->clear();
            TypeKeys(edit, name);
            if (everyone->isChecked() != forEveryone)
                QTest::mouseClick(everyone, Qt::LeftButton, {}, QPoint(4, everyone->height() / 2));
            if (!shot.isEmpty()) {
                EXPECT_TRUE(w->grab().save(shot));
            }
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == "ОК")
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        ChooseView(grid, {"Сохранить вид…"});
    }
    // The grid's selects of customers (not the re-reading of one row) run
    // while f runs.
    static QStringList GridSelects(const std::function<void()>& f)
    {
        QStringList selects;
        SqlMonitor = [&](const QString& sql) {
            if (sql.startsWith("select") && sql.contains("CUST T0\n") && !sql.contains("T0.CUST_ID = :"))
                selects << sql;
        };
        f();
        SqlMonitor = nullptr;
        return selects;
    }

    int GridId = 0;
};

// Search, a filter on a value, a sort, a hidden column and a width saved as
// the user's default view; the window opened again shows it with one select,
// and "Исходный вид" goes back to the definition's own.
TEST_F(GridViewTest, ADefaultViewOpensWithTheWindowInOneSelect)
{
    auto grid = OpenGrid(Obj("CUST"));
    const int name = ColumnOf(*grid, "T0.CUST_NAME"), city = ColumnOf(*grid, "T1.CITY_NAME");
    ASSERT_GE(name, 0);
    ASSERT_GE(city, 0);
    const QStringList all = {"Анна", "Борис", "Вера", "Галина", "Дмитрий"};
    ASSERT_EQ(Names(*grid), all);

    // As the user does it: a search typed, "Кроме «Вера»" on a cell, the
    // heading clicked twice, the city hidden, the name's column widened.
    QTest::keyClick(grid->vt, Qt::Key_F, Qt::ControlModifier);
    TypeKeys(grid->edSearch, "а");
    QTest::keyClick(grid->edSearch, Qt::Key_Return);
    ProcessEvents();
    ASSERT_EQ(Names(*grid), (QStringList{"Анна", "Вера", "Галина"}));  // by the name or by Казань
    const QRect vera = grid->vt->visualRect(grid->Model()->index(1, name));
    QTest::mouseClick(grid->vt->viewport(), Qt::LeftButton, {}, vera.center());
    ChooseFromContextMenu(grid->vt, vera.center(), "Кроме «Вера»");
    QHeaderView* header = grid->vt->header();
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(name) + 5, header->height() / 2));
        ProcessEvents();
    }
    ChooseView(*grid, {"Столбцы", Heading(*grid, city)});
    EXPECT_TRUE(grid->vt->isColumnHidden(city));
    header->resizeSection(name, 213);
    ASSERT_EQ(Names(*grid), (QStringList{"Галина", "Анна"}));

    SaveViewAs(*grid, "Мои клиенты", false, "/tmp/grid-view-save.png");
    bool enabled = false;
    ChooseView(*grid, {"По умолчанию"}, &enabled, "/tmp/grid-view-menu.png");
    EXPECT_TRUE(enabled);
    EXPECT_EQ(Column("select USR_ID || ':' || GRIDVIEW_NAME || ':' || GRIDVIEW_DEF from GRIDVIEW"),
              QStringList{"1:Мои клиенты:1"});
    grid.reset();

    const QStringList selects = GridSelects([&] { grid = OpenGrid(Obj("CUST")); });
    EXPECT_EQ(selects.size(), 1) << selects.join("\n----\n").toStdString();
    EXPECT_EQ(Names(*grid), (QStringList{"Галина", "Анна"}));
    EXPECT_EQ(grid->SearchText(), "а");
    EXPECT_EQ(grid->edSearch->text(), "а");
    EXPECT_TRUE(grid->SearchBar->isVisible());
    EXPECT_EQ(grid->ValueFilterCaptions(), QStringList{Heading(*grid, name) + ": кроме «Вера»"});
    EXPECT_EQ(grid->SortColumn(), name);
    EXPECT_TRUE(grid->SortDescending());
    EXPECT_TRUE(grid->vt->isColumnHidden(city));
    EXPECT_EQ(grid->vt->columnWidth(name), 213);
    EXPECT_FALSE(grid->Views->Note->isVisible());
    const QStringList items = ChooseView(*grid, {"Исходный вид"});
    EXPECT_TRUE(items.contains("Мои клиенты  — по умолчанию")) << items.join(" | ").toStdString();

    EXPECT_EQ(Names(*grid), all);
    EXPECT_EQ(grid->SearchText(), "");
    EXPECT_TRUE(grid->ValueFilterCaptions().isEmpty());
    EXPECT_EQ(grid->SortColumn(), -1);
    EXPECT_FALSE(grid->vt->isColumnHidden(city));
    EXPECT_FALSE(grid->Views->Current());
    // Chosen from the list again, the view reads the rows once.
    const QStringList chosen = GridSelects([&] { ChooseView(*grid, {"Мои клиенты  — по умолчанию"}); });
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_EQ(Names(*grid), (QStringList{"Галина", "Анна"}));
    EXPECT_TRUE(grid->vt->isColumnHidden(city));
}

// Everyone's view is in another user's list, a private one is not; his
// own default wins over everyone's; deleting asks, naming the view.
TEST_F(GridViewTest, AnotherUserSeesEveryonesViewsButNotPrivateOnes)
{
    auto grid = OpenGrid(Obj("CUST"));
    grid->Search("Ан");
    SaveViewAs(*grid, "Личный", false);
    grid->Search("Бор");
    SaveViewAs(*grid, "Общий", true);
    ChooseView(*grid, {"По умолчанию"});
    EXPECT_EQ(ChooseView(*grid, {"Исходный вид"}),
              (QStringList{"Личный", "Общий  (для всех)  — по умолчанию", "Сохранить вид…", "По умолчанию",
                           "Удалить вид…", "Исходный вид", "Столбцы"}));
    grid.reset();

    UserId = 2;
    grid = OpenGrid(Obj("CUST"));
    EXPECT_EQ(Names(*grid), QStringList{"Борис"});  // everyone's default
    EXPECT_EQ(grid->Views->Current()->Name, "Общий");
    const QStringList items = ChooseView(*grid, {"Исходный вид"});
    EXPECT_TRUE(items.contains("Общий  (для всех)  — по умолчанию"));
    EXPECT_FALSE(items.contains("Личный"));
    grid->Search("Гал");
    SaveViewAs(*grid, "Свой", false);
    ChooseView(*grid, {"По умолчанию"});
    grid.reset();
    grid = OpenGrid(Obj("CUST"));
    EXPECT_EQ(Names(*grid), QStringList{"Галина"});  // his own default first

    QString asked;
    AnswerMessageBox(QMessageBox::Yes, &asked);
    ChooseView(*grid, {"Удалить вид…"});
    EXPECT_EQ(asked, "Удалить вид «Свой»?");
    EXPECT_EQ(Column("select GRIDVIEW_NAME from GRIDVIEW order by GRIDVIEW_NAME"), (QStringList{"Личный", "Общий"}));
    ChooseView(*grid, {"Общий  (для всех)  — по умолчанию"});
    AnswerMessageBox(QMessageBox::No, &asked);
    ChooseView(*grid, {"Удалить вид…"});
    EXPECT_EQ(asked, "Удалить вид «Общий»? Он удаляется у всех пользователей.");
    EXPECT_EQ(Scalar("select count(*) from GRIDVIEW"), "2");
}

// The configurator took the city out of the grid: the default view sorted
// and filtered by it opens without them and says so in its note line.
TEST_F(GridViewTest, AViewNamingARemovedColumnOpensWithoutItAndSaysSo)
{
    auto grid = OpenGrid(Obj("CUST"));
    const int city = ColumnOf(*grid, "T1.CITY_NAME");
    const QString cityHeading = Heading(*grid, city);
    grid->SortBy(city, true);
    grid->FilterByValue(0, city, false);  // Омск, first by city descending
    grid->Search("и");
    ASSERT_EQ(Names(*grid), QStringList{"Борис"});
    SaveViewAs(*grid, "По городу", false);
    ChooseView(*grid, {"По умолчанию"});
    grid.reset();

    TTbl tbl;
    tbl.LoadById(GridId);
    for (TTblFld* node : {(*tbl.TblFld)[0], (*tbl.TblFld)[1]})
        if (node->Fld == Fld("CUST", "CITY_ID"))
            tbl.TblFld->Take(node);
    tbl.SaveTree();
    DBCommit();

    const QStringList selects = GridSelects([&] { grid = OpenGrid(Obj("CUST")); });
    EXPECT_EQ(selects.size(), 1);
    EXPECT_EQ(grid->ColumnKeys(), (QStringList{"T0.CUST_ID", "T0.CUST_NAME"}));
    EXPECT_EQ(Names(*grid), (QStringList{"Борис", "Галина", "Дмитрий"}));  // the search stays
    EXPECT_EQ(grid->SortColumn(), -1);
    EXPECT_TRUE(grid->ValueFilterCaptions().isEmpty());
    EXPECT_TRUE(grid->Views->Note->isVisible());
    EXPECT_EQ(grid->Views->Note->text(), "Вид «По городу»: нет столбца «" + cityHeading + "», он пропущен");
    EXPECT_TRUE(Window->grab().save("/tmp/grid-view-note.png"));
    // Another view chosen takes the note away.
    ChooseView(*grid, {"Исходный вид"});
    EXPECT_FALSE(grid->Views->Note->isVisible());
}

// Without views the grid runs the statement the builder makes from the
// definition, as it always did; so also on a database without the table of
// views, where "Вид" says what brings it.
TEST_F(GridViewTest, AGridWithoutViewsRunsItsSelectAsBefore)
{
    TTbl tbl;
    tbl.LoadCurrent(Obj("CUST"), nullptr, UserId);
    TTblSql sql;
    sql.Build(&tbl);
    QStringList select, refresh, remove;
    sql.SetSQL(select, refresh, remove);
    const QString expected = select.join('\n');
    ASSERT_FALSE(expected.isEmpty());
    // Another user's private view, not a default of this one.
    TSavedView other;
    other.TblId = GridId;
    other.UserId = 2;
    other.Name = "Её";
    other.State.Search = "Анна";
    other.Default = true;
    SetDefaultView(SaveView(other), true);

    std::unique_ptr<TWinTbl> grid;
    EXPECT_EQ(GridSelects([&] { grid = OpenGrid(Obj("CUST")); }), QStringList{expected});
    EXPECT_EQ(Names(*grid).size(), 5);
    EXPECT_FALSE(grid->Views->Note->isVisible());
    grid.reset();

    Exec("drop table GRIDVIEW");
    DBCommit();
    EXPECT_EQ(GridSelects([&] { grid = OpenGrid(Obj("CUST")); }), QStringList{expected});
    bool enabled = true;
    const QStringList items =
        ChooseView(*grid, {"В базе нет таблицы видов: её добавит milentra-db upgrade"}, &enabled);
    EXPECT_EQ(items, QStringList{"В базе нет таблицы видов: её добавит milentra-db upgrade"});
    EXPECT_FALSE(enabled);
}

}  // namespace
