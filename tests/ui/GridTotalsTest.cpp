// "Итоги" under a grid: turned on from the context menu, the server's count
// and sums of the numeric columns over all rows of the current search, read
// again as the rows change; off, nothing of it is run. The search finds a
// sum typed as the grid shows it.

#include "CardFixture.h"
#include "ExportFixture.h"
#include "Locale.h"
#include "Session.h"
#include "TblModel.h"
#include "WinTbl.h"

#include <QTest>
#include <QTreeView>

namespace {

class GridTotalsTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        const int first = AddDoc("Первый", 3), second = AddDoc("Второй", 4);
        AddLine(first, "болт", "1.25");
        AddLine(first, "гайка", "2.50");
        AddLine(second, "болт длинный", "10.00");
        SaveGrid(Line, nullptr, "LINE",
                 {Line->FldList->GetFldByFldName("LINE_NAME"), Line->FldList->GetFldByFldName("LINE_SUM")});
        DBCommit();
    }

    // What the footer says, and the same from the database.
    static QString Shown(TWinTbl& grid) { return grid.Footer ? grid.Footer->accessibleDescription() : QString(); }
    QString Expected(const QString& where)
    {
        QString sum = Scalar("select cast(sum(LINE_SUM) as varchar(30)) from LINE where " + where);
        sum.replace('.', FormatSettings.DecimalSeparator);
        return QString("Строк: %1; «Сумма строки»: %2").arg(Scalar("select count(*) from LINE where " + where), sum);
    }
};

TEST_F(GridTotalsTest, TheFooterShowsTheServersSumsOfTheSearchAndFollowsTheRows)
{
    auto grid = OpenGrid(Line);
    EXPECT_EQ(grid->Footer, nullptr);  // off until asked for

    bool enabled = false;
    ChooseFromContextMenu(grid->vt, QPoint(5, 5), "Итоги", &enabled);
    EXPECT_TRUE(enabled);
    ASSERT_NE(grid->Footer, nullptr);
    EXPECT_TRUE(grid->Footer->isVisible());
    EXPECT_EQ(grid->Footer->accessibleName(), "Итоги");
    EXPECT_EQ(Shown(*grid), Expected("1 = 1"));
    EXPECT_TRUE(grid->vt->window()->grab().save("/tmp/grid-totals.png"));

    // A search: the sums are of the rows it finds, not of those fetched.
    grid->vt->setFocus();
    QTest::keyClick(grid->vt, Qt::Key_F, Qt::ControlModifier);
    TypeKeys(grid->edSearch, "болт");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->SearchTimer->isActive(); }));
    ProcessEvents();
    EXPECT_EQ(Shown(*grid), Expected("LINE_NAME containing 'болт'"));

    // A row deleted: read again.
    FocusRow(grid->vt, 0);
    AnswerMessageBox(QMessageBox::Yes);
    Press(grid->vt, Qt::Key_Delete);
    EXPECT_EQ(Shown(*grid), Expected("LINE_NAME containing 'болт'"));

    ChooseFromContextMenu(grid->vt, QPoint(5, 5), "Итоги");
    EXPECT_EQ(grid->Footer, nullptr);
}

// "1 234,5" finds 1234.50 and "10,00" finds 10.00, as the grid shows them
// with a decimal comma; the server's own text still works too.
TEST_F(GridTotalsTest, TheSearchFindsASumTypedAsTheGridShowsIt)
{
    FormatSettings = TFormatSettings{',', "dd.MM.yyyy"};
    AddLine(AddDoc("Третий"), "шайба", "1234.50");
    DBCommit();
    auto grid = OpenGrid(Line);
    const struct {
        const char* Search;
        QStringList Names;
    } cases[] = {
        {"1 234,5", {"шайба"}},
        {"10,00", {"болт длинный"}},
        {"1234.5", {"шайба"}},
        {"2,5", {"гайка"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Search);
        grid->Search(c.Search);
        grid->GotoEnd();
        QStringList names;
        for (int r = 0; r < grid->Model()->rowCount(); ++r)
            names << grid->Model()->data(grid->Model()->index(r, 1), Qt::DisplayRole).toString();
        EXPECT_EQ(names, c.Names);
    }
    FormatSettings = TFormatSettings{'.', "dd.MM.yyyy"};
}

}  // namespace
