// "Итоги" under a grid: turned on from the context menu, the server's count
// and sums of the numeric columns over all rows of the current search, read
// again as the rows change; off, nothing of it is run.

#include "CardFixture.h"
#include "ExportFixture.h"
#include "Locale.h"
#include "Session.h"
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

}  // namespace
