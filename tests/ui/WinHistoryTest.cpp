// "История" of a record, opened from its card (the button, Ctrl+H) and from
// a grid row (Ctrl+H); the grid's undo (Ctrl+Z) and its "Корзина"; on real
// widgets.

#include "CardFixture.h"
#include "ExportFixture.h"
#include "History.h"
#include "Session.h"
#include "WinCard.h"
#include "WinTbl.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Each test runs with history on for the Note object and with one note that has been added and
// then changed. That note's history therefore holds three additions (code, document, text) and one
// change.
class WinHistoryTest : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        // The history flag and trigger are committed before the inserts, so the trigger records
        // them. Note->Hist mirrors the flag for the loaded object.
        Exec(QString("update OBJ set OBJ_HIST = 1 where OBJ_ID = %1").arg(Note->Id));
        ApplyHistTrigger(*Note, true);
        DBCommit();
        Note->Hist = true;
        // This name is what the windows show in the "who" column.
        SetHistUser("demouser");
        const int doc = AddDoc("Первый");
        NoteId = Note->GetNewId();
        // The insert and the update are separate statements, so the history holds an addition of
        // "раз" and then its change to "два".
        Exec(QString("insert into NOTE (NOTE_ID, DOC_ID, NOTE_TEXT) values (%1, %2, 'раз')").arg(NoteId).arg(doc));
        Exec(QString("update NOTE set NOTE_TEXT = 'два' where NOTE_ID = %1").arg(NoteId));
        DBCommit();
    }

    // The rows of the next history window as "who|action|field|old|new",
    // after which it is closed.
    void ReadNextHistory(QStringList& rows, const QString& shot = QString())
    {
        // This handles only the next dialog, so it must be registered before the key or click that
        // opens the history. Column 0 is only checked for being non-empty. Columns 1 to 5 are
        // joined into the compared row.
        WhenCard([&rows, shot](QDialog* window) {
            auto* tree = window->findChild<QTreeWidget*>();
            ASSERT_NE(tree, nullptr);
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* item = tree->topLevelItem(i);
                EXPECT_FALSE(item->text(0).isEmpty());
                rows << QStringList{item->text(1), item->text(2), item->text(3), item->text(4), item->text(5)}.join('|');
            }
            if (!shot.isEmpty()) {
                EXPECT_TRUE(window->grab().save(shot));
            }
            // Closing the window ends its modal loop, so the card's own handler can carry on.
            Click(ButtonOf(window, "Закрыть"));
        });
    }

    int NoteId = 0;
};

TEST_F(WinHistoryTest, CtrlHOnACardShowsTheRecordsChangesNewestFirst)
{
    auto card = MakeCard(Note);
    card->SetRecId(NoteId);
    QStringList byKey, byButton;
    TNoMessageBox none;
    // Opening the history twice, by Ctrl+H and by the button, must give the same rows. Each
    // opening is preceded by its own handler.
    RunModal(*card, [&](QDialog* form) {
        ASSERT_NE(card->btHistory, nullptr);
        EXPECT_TRUE(card->btHistory->isEnabled());
        ReadNextHistory(byKey, "/tmp/history-window.png");
        Press(form, Qt::Key_H, Qt::ControlModifier);
        ReadNextHistory(byButton);
        Click(card->btHistory);
        Click(ButtonOf(form, "Отмена"));
    });
    // The change comes first, then the additions of text, document and code.
    const QStringList expected{"demouser|изменена|Заметка|раз|два", "demouser|добавлена|Заметка||раз",
                               "demouser|добавлена|Документ||Первый",
                               QString("demouser|добавлена|Код||%1").arg(NoteId)};
    EXPECT_EQ(byKey, expected);
    EXPECT_EQ(byButton, expected);
}

TEST_F(WinHistoryTest, CtrlHOnAGridRowShowsThatRecordsHistory)
{
    SaveGrid(Note, nullptr, "NOTE", {Note->FldList->GetFldByFldName("NOTE_TEXT")});
    DBCommit();
    auto grid = OpenGrid(Note);
    // Row 0 is the only note, the one set up with history.
    FocusRow(grid->vt, 0);
    QStringList rows;
    ReadNextHistory(rows);
    Press(grid->vt, Qt::Key_H, Qt::ControlModifier);
    // The grid shows the same four rows as the card does.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], "demouser|изменена|Заметка|раз|два");
}

TEST_F(WinHistoryTest, AnObjectWithoutHistoryHasNoHistoryButton)
{
    auto card = MakeCard(Doc);
    card->SetRecId(AddDoc("Второй"));
    TNoMessageBox none;
    RunModal(*card, [&](QDialog* form) {
        EXPECT_EQ(card->btHistory, nullptr);
        for (QPushButton* b : form->findChildren<QPushButton*>())
            EXPECT_NE(b->text(), "История");
        Click(ButtonOf(form, "Отмена"));
    });
    // A new note's object does have history, so the button exists but is disabled.
    auto newNote = NewRecordCard(Note);
    RunModal(*newNote, [&](QDialog* form) {
        ASSERT_NE(newNote->btHistory, nullptr);
        EXPECT_FALSE(newNote->btHistory->isEnabled());  // nothing to show before the record exists
        Click(ButtonOf(form, "Отмена"));
    });
}

// The first Ctrl+Z puts "два" back to "раз" after a Yes, and the row stays current. The next step
// back would be the record's addition, so it would delete the record.
TEST_F(WinHistoryTest, CtrlZInAGridUndoesTheUsersLastChangeAfterSayingWhat)
{
    SaveGrid(Note, nullptr, "NOTE", {Note->FldList->GetFldByFldName("NOTE_TEXT")});
    DBCommit();
    auto grid = OpenGrid(Note);
    FocusRow(grid->vt, 0);
    QString question;
    AnswerMessageBox(QMessageBox::Yes, &question);
    Press(grid->vt, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(question.startsWith("Отменить последнее изменение?")) << question.toStdString();
    EXPECT_TRUE(question.contains("«Заметка»")) << question.toStdString();
    EXPECT_EQ(Scalar(QString("select NOTE_TEXT from NOTE where NOTE_ID = %1").arg(NoteId)), "раз");
    ASSERT_EQ(grid->vt->model()->rowCount(), 1);
    EXPECT_EQ(RowText(grid->vt, 0), "раз");
    EXPECT_TRUE(grid->vt->currentIndex().isValid());

    // The next one would delete the record it added: answered "Нет", nothing changes.
    AnswerMessageBox(QMessageBox::No, &question);
    Press(grid->vt, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(question.contains(QString("Запись %1, добавленная").arg(NoteId))) << question.toStdString();
    EXPECT_EQ(Count("NOTE"), 1);
}

TEST_F(WinHistoryTest, TheRecycleBinFromTheGridsMenuPutsADeletedRecordBack)
{
    SaveGrid(Note, nullptr, "NOTE", {Note->FldList->GetFldByFldName("NOTE_TEXT")});
    DBCommit();
    auto grid = OpenGrid(Note);
    FocusRow(grid->vt, 0);
    AnswerMessageBox(QMessageBox::Yes);  // "Удалить запись?"
    Press(grid->vt, Qt::Key_Delete);
    ASSERT_EQ(Count("NOTE"), 0);
    // A note without text, named by the document it links to, which exists.
    const int bare = Note->GetNewId();
    // With no text, the bin names this note by its document, "Второй", followed by its id.
    Exec(QString("insert into NOTE (NOTE_ID, DOC_ID) values (%1, %2)").arg(bare).arg(AddDoc("Второй")));
    Exec(QString("delete from NOTE where NOTE_ID = %1").arg(bare));
    DBCommit();

    QStringList shown;
    QString question;
    WhenCard([&](QDialog* bin) {
        // The bare note, deleted last, is listed first, so item 1 is the note deleted by the key.
        EXPECT_EQ(bin->windowTitle(), "Корзина: " + Note->Capt);
        auto* tree = bin->findChild<QTreeWidget*>();
        ASSERT_NE(tree, nullptr);
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            shown << tree->topLevelItem(i)->text(1) + "|" + tree->topLevelItem(i)->text(2);
        EXPECT_TRUE(bin->grab().save("/tmp/recycle-bin.png"));
        tree->setCurrentItem(tree->topLevelItem(1));
        AnswerMessageBox(QMessageBox::Yes, &question);
        Click(ButtonOf(bin, "Восстановить"));
        // A restored entry leaves the bin's list at once.
        EXPECT_EQ(tree->topLevelItemCount(), 1);
        Click(ButtonOf(bin, "Закрыть"));
    });
    bool enabled = false;
    // The menu is opened at a point inside the grid's view, and the flag records whether "Корзина"
    // was enabled.
    ChooseFromContextMenu(grid->vt, QPoint(5, 5), "Корзина", &enabled);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(shown, (QStringList{QString("demouser|Второй (%1)").arg(bare), QString("demouser|два (%1)").arg(NoteId)}));
    EXPECT_EQ(question, QString("Восстановить два (%1)?").arg(NoteId));
    EXPECT_EQ(Count("NOTE"), 1);
    ASSERT_EQ(grid->vt->model()->rowCount(), 1);
    EXPECT_EQ(RowText(grid->vt, 0), "два");
    // After the bin closes, the grid holds the restored note again.
    EXPECT_EQ(grid->vt->currentIndex().row(), 0);  // the record put back is the current row
}

}  // namespace
