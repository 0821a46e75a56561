// Two users on one record: a second attachment changes a document while a
// card has it open. A field the card writes that the other user changed is
// never written over unseen; fields the other left alone keep both changes.
// A record the other is changing right now (not yet committed) is refused
// at once with a message that says so; a record the other deleted is never
// shown or saved as if it were there.

#include "CardFixture.h"

#include "IBDatabase.h"
#include "WinCard.h"
#include "WinTbl.h"

#include <QMessageBox>
#include <QTreeView>
#include <functional>

namespace {

class ConcurrencyTest : public CardTest {
protected:
    // The other user's change, committed.
    void OtherChanges(const QString& sql)
    {
        TOtherConnection other(DbPath);
        other.Exec(sql);
        other.Tr->Commit();
    }
    QString Doc(int id) { return Scalar(QString("select DOC_NAME || '/' || DOC_QTY from DOC where DOC_ID = %1").arg(id)); }
    // The other user changes the document and has not committed yet: the
    // row stays locked while the connection lives.
    std::unique_ptr<TOtherConnection> OtherIsChanging(int doc)
    {
        auto other = std::make_unique<TOtherConnection>(DbPath);
        other->Exec(QString("update DOC set DOC_QTY = 9 where DOC_ID = %1").arg(doc));
        return other;
    }
    // The grid's row that shows the document's name.
    static int RowOf(TWinTbl& grid, const QString& name)
    {
        for (int i = 0; i < grid.Rows.Count(); ++i)
            if (RowText(grid.vt, i).startsWith(name + " |"))
                return i;
        return -1;
    }
};

const QString LockedMessage = "Эту запись сейчас изменяет другой пользователь";

// The other user renames the document while the card changes its name too:
// the card asks, and each answer does what it says.
TEST_F(ConcurrencyTest, ALostUpdateIsAskedAbout)
{
    const struct {
        const char* Name;
        QMessageBox::StandardButton Answer;
        bool CardStaysOpen;
        QString NameInCard;  // after the answer
        QString Stored;      // once the card is closed
    } cases[] = {
        {"Cancel goes back to the card", QMessageBox::Cancel, true, "Мой", "Чужой/1"},
        {"Yes saves over", QMessageBox::Yes, false, "", "Мой/1"},
        {"No reads the record again", QMessageBox::No, true, "Чужой", "Чужой/1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Exec("delete from DOC");
        DBCommit();
        const int doc = AddDoc("Исходный", 1);
        auto grid = OpenGrid(Obj("DOC"));
        FocusRow(grid->vt, 0);
        QString asked, nameAfter;
        bool openAfter = false;
        WhenCard([&](QDialog* form) {
            Retype(EditorOf(form, "Название"), "Мой");
            OtherChanges(QString("update DOC set DOC_NAME = 'Чужой' where DOC_ID = %1").arg(doc));
            AnswerMessageBox(c.Answer, &asked);
            Click(ButtonOf(form, "ОК"));
            openAfter = form->isVisible();
            nameAfter = TextOf(form, "Название");
            if (form->isVisible()) {
                // Leaving without saving: a card the user changed asks first.
                if (nameAfter != "Чужой")
                    AnswerMessageBox(QMessageBox::Yes);
                Click(ButtonOf(form, "Отмена"));
            }
        });
        Press(grid->vt, Qt::Key_F2);
        EXPECT_TRUE(asked.contains("«Название»")) << asked.toStdString();
        EXPECT_EQ(openAfter, c.CardStaysOpen);
        if (c.CardStaysOpen) {
            EXPECT_EQ(nameAfter, c.NameInCard);
        }
        EXPECT_EQ(Doc(doc), c.Stored);
        DropPendingAnswers();
    }
}

// Different fields changed by the two users: both changes stay, unasked.
TEST_F(ConcurrencyTest, ChangesOfDifferentFieldsBothStay)
{
    const int doc = AddDoc("Исходный", 1);
    auto grid = OpenGrid(Obj("DOC"));
    FocusRow(grid->vt, 0);
    WhenCard([&](QDialog* form) {
        TNoMessageBox none;
        Retype(EditorOf(form, "Название"), "Мой");
        OtherChanges(QString("update DOC set DOC_QTY = 7 where DOC_ID = %1").arg(doc));
        Click(ButtonOf(form, "ОК"));
    });
    Press(grid->vt, Qt::Key_F2);
    EXPECT_EQ(Doc(doc), "Мой/7");
    EXPECT_TRUE(RowText(grid->vt, 0).startsWith("Мой | 7")) << RowText(grid->vt, 0).toStdString();

    // Saved again from a new card: the card starts from what is stored now.
    WhenCard([&](QDialog* form) {
        TNoMessageBox none;
        Retype(EditorOf(form, "Количество"), "8");
        Click(ButtonOf(form, "ОК"));
    });
    Press(grid->vt, Qt::Key_F2);
    EXPECT_EQ(Doc(doc), "Мой/8");
}

// The same user saving twice from one card is no conflict with himself.
TEST_F(ConcurrencyTest, TwoSavesFromOneCardAreNoConflict)
{
    const int doc = AddDoc("Исходный", 1);
    auto card = MakeCard(Obj("DOC"));
    card->SetRecId(doc);
    TNoMessageBox none;
    Retype(EditorOf(card->Form, "Название"), "Первый");
    card->WinAtr->Post();
    Retype(EditorOf(card->Form, "Название"), "Второй");
    card->WinAtr->Post();
    EXPECT_EQ(Doc(doc), "Второй/1");
}

// The other user deleted the record (committed): opening it, refreshing the
// grid and saving from a card opened before all say so or show it gone;
// never stale values, never a card of nothing. The grid drops the row on
// refresh.
TEST_F(ConcurrencyTest, ARecordAnotherUserDeletedIsNeitherShownNorSaved)
{
    std::unique_ptr<TWinTbl> grid;
    QString error;
    int doc = 0;
    const auto otherDeletes = [&] { OtherChanges(QString("delete from DOC where DOC_ID = %1").arg(doc)); };
    const struct {
        const char* Name;
        bool Said;  // a message box tells the record is gone
        std::function<void()> Act;
    } cases[] = {
        {"opened from the grid", true,
         [&] {
             otherDeletes();
             // A card coming up instead fails as "expected a message box".
             AnswerMessageBox(QMessageBox::Ok, &error);
             Press(grid->vt, Qt::Key_F2);
         }},
        {"refreshed in the grid", false, otherDeletes},
        {"saved from a card opened before", true,
         [&] {
             const TRefusedOk refused = OkRefusedAfter(*grid, otherDeletes);
             error = refused.Error;
             EXPECT_TRUE(refused.StayedOpen);
             EXPECT_EQ(refused.Typed, "Мой/5");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Exec("delete from DOC");
        DBCommit();
        AddDoc("Остаётся", 1);
        doc = AddDoc("Удаляемый", 2);
        grid = OpenGrid(Obj("DOC"));
        FocusRow(grid->vt, RowOf(*grid, "Удаляемый"));
        error.clear();
        c.Act();
        ProcessEvents();
        EXPECT_EQ(error.contains("удалена"), c.Said) << error.toStdString();
        DropPendingAnswers();
        {
            TNoMessageBox none;
            Press(grid->vt, Qt::Key_F5);
        }
        EXPECT_EQ(grid->Rows.Count(), 1);
        EXPECT_EQ(RowOf(*grid, "Удаляемый"), -1);
        EXPECT_EQ(RowOf(*grid, "Остаётся"), 0);
        EXPECT_EQ(Count("DOC"), 1);
    }
}

// The other user is changing the record and has not committed: saving the
// card fails at once with a message naming that, and the card keeps every
// typed value; once the other is done, the same card saves.
TEST_F(ConcurrencyTest, ACardOfARecordAnotherUserIsChangingIsRefusedAtOnceAndKeepsItsValues)
{
    const int doc = AddDoc("Исходный", 1);
    auto grid = OpenGrid(Obj("DOC"));
    FocusRow(grid->vt, 0);
    QString error, typed;
    bool openAfterOk = false, openAtLast = true;
    WhenCard([&](QDialog* form) {
        Retype(EditorOf(form, "Название"), "Мой");
        Retype(EditorOf(form, "Количество"), "5");
        Retype(EditorOf(form, "Код"), "К-1");
        auto other = OtherIsChanging(doc);
        AnswerMessageBox(QMessageBox::Ok, &error);
        Click(ButtonOf(form, "ОК"));
        openAfterOk = form->isVisible();
        typed = TextOf(form, "Название") + "/" + TextOf(form, "Количество") + "/" + TextOf(form, "Код");
        other.reset();  // the other user gives up his change
        TNoMessageBox none;
        Click(ButtonOf(form, "ОК"));
        openAtLast = form->isVisible();
    });
    Press(grid->vt, Qt::Key_F2);
    EXPECT_TRUE(error.startsWith(LockedMessage)) << error.toStdString();
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(typed, "Мой/5/К-1");
    EXPECT_FALSE(openAtLast);
    EXPECT_EQ(Doc(doc), "Мой/5");
    EXPECT_TRUE(RowText(grid->vt, 0).startsWith("Мой | 5")) << RowText(grid->vt, 0).toStdString();
}

// Deleting a row another user is changing: the same message, and the row
// stays in the grid and in the database.
TEST_F(ConcurrencyTest, DeletingARowAnotherUserIsChangingIsRefusedAtOnce)
{
    const int doc = AddDoc("Исходный", 1);
    auto grid = OpenGrid(Obj("DOC"));
    FocusRow(grid->vt, 0);
    auto other = OtherIsChanging(doc);
    QString confirm, error;
    AnswerMessageBoxes({{QMessageBox::Yes, &confirm}, {QMessageBox::Ok, &error}});
    Press(grid->vt, Qt::Key_Delete);
    ProcessEvents();
    EXPECT_EQ(confirm, "Удалить запись?");
    EXPECT_TRUE(error.startsWith(LockedMessage)) << error.toStdString();
    EXPECT_EQ(grid->Rows.Count(), 1);
    EXPECT_TRUE(RowText(grid->vt, 0).startsWith("Исходный | 1")) << RowText(grid->vt, 0).toStdString();
    other.reset();
    EXPECT_EQ(Count("DOC"), 1);
}

}  // namespace
