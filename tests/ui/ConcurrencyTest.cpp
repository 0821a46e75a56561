// Two users on one record: a second attachment changes a document while a
// card has it open. A field the card writes that the other user changed is
// never written over unseen; fields the other left alone keep both changes.

#include "CardFixture.h"

#include "IBDatabase.h"
#include "WinCard.h"
#include "WinTbl.h"

#include <QMessageBox>
#include <QTreeView>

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
};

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
        if (c.CardStaysOpen)
            EXPECT_EQ(nameAfter, c.NameInCard);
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

// The other user deletes the record: saving says so and writes nothing.
TEST_F(ConcurrencyTest, SavingARecordAnotherUserDeletedIsRefused)
{
    const int doc = AddDoc("Исходный", 1);
    auto grid = OpenGrid(Obj("DOC"));
    FocusRow(grid->vt, 0);
    QString error;
    bool open = false;
    WhenCard([&](QDialog* form) {
        Retype(EditorOf(form, "Название"), "Мой");
        OtherChanges(QString("delete from DOC where DOC_ID = %1").arg(doc));
        AnswerMessageBox(QMessageBox::Ok, &error);
        Click(ButtonOf(form, "ОК"));
        open = form->isVisible();
        AnswerMessageBox(QMessageBox::Yes);
        Click(ButtonOf(form, "Отмена"));
    });
    Press(grid->vt, Qt::Key_F2);
    EXPECT_TRUE(error.contains("не найдена")) << error.toStdString();
    EXPECT_TRUE(open);
    EXPECT_EQ(Count("DOC"), 0);
}

}  // namespace
