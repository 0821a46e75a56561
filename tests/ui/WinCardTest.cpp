// The card window on real widgets and a real database: closing and posting,
// its layout and sizing rules, cards opened from grids, detail grids under
// a card, and posts the database refuses. One file past the usual size:
// the cases share one fixture and read as one story of the card's life.

#include "CardFixture.h"

#include "IBDatabase.h"
#include "IBSQL.h"
#include "Tbl.h"
#include "TblModel.h"
#include "WinCard.h"
#include "WinDet.h"
#include "WinTbl.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QWindow>

namespace {

using CardWindowTest = CardTest;

// ---------------------------------------------------------------------------
// Closing and posting.

TEST_F(CardWindowTest, CancelAfterAChangeAsksAndOnlyYesClosesWithoutWriting)
{
    const int old = AddDoc("Старый", 1);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "an existing record" : "a new record");
        auto card = existing ? MakeCard(Doc) : NewRecordCard(Doc);
        if (existing)
            card->SetRecId(old);
        QString question, again;
        QStringList buttons;
        const int result = RunModal(*card, [&](QDialog* form) {
            Retype(EditorOf(form, "Название"), "Черновик");
            Retype(EditorOf(form, "Количество"), "3");
            WhenModal([&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr);
                question = box->text();
                for (QAbstractButton* b : box->buttons())
                    buttons << b->text().remove('&');
                box->button(QMessageBox::No)->click();
            });
            Click(ButtonOf(form, "Отмена"));
            // No keeps the card with everything typed.
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(TextOf(form, "Название"), "Черновик");
            EXPECT_EQ(TextOf(form, "Количество"), "3");
            // Escape is Cancel too; Yes closes.
            AnswerMessageBox(QMessageBox::Yes, &again);
            Press(EditorOf(form, "Количество"), Qt::Key_Escape);
        });
        EXPECT_EQ(question, "Отменить?");
        buttons.sort();
        EXPECT_EQ(buttons, QStringList({"Да", "Нет"}));
        EXPECT_EQ(again, "Отменить?");
        EXPECT_NE(result, mrOk);
        EXPECT_EQ(Count("DOC"), 1);
        EXPECT_EQ(Scalar(QString("select DOC_NAME || '/' || DOC_QTY from DOC where DOC_ID = %1").arg(old)), "Старый/1");
    }
}

TEST_F(CardWindowTest, CancelWithoutChangesClosesWithoutAsking)
{
    const int old = AddDoc("Старый", 1);
    enum TWay { Cancel, Escape, CloseButton };
    const struct {
        const char* Name;
        bool Existing;
        TWay Way;
    } cases[] = {{"new record, Cancel", false, Cancel},
                 {"new record, Escape", false, Escape},
                 {"new record, the window's close button", false, CloseButton},
                 {"existing record, Cancel", true, Cancel},
                 {"existing record, Escape", true, Escape},
                 {"existing record, the window's close button", true, CloseButton}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto card = c.Existing ? MakeCard(Doc) : NewRecordCard(Doc);
        if (c.Existing)
            card->SetRecId(old);
        // The new record's formula got its value from the defaults, which
        // is no change of the user's.
        EXPECT_FALSE(card->WinAtr->Modified());
        TNoMessageBox noQuestion;
        const int result = RunModal(*card, [&](QDialog* form) {
            if (c.Way == Escape)
                Press(EditorOf(form, "Название"), Qt::Key_Escape);
            else if (c.Way == Cancel)
                Click(ButtonOf(form, "Отмена"));
            else
                form->close();
        });
        EXPECT_EQ(result, mrCancel);
    }
    EXPECT_EQ(Count("DOC"), 1);
}

TEST_F(CardWindowTest, EnterAnywhereInTheCardPostsAndCloses)
{
    const struct {
        const char* Editor;
        Qt::Key Key;
    } cases[] = {{"Название", Qt::Key_Return}, {"Количество", Qt::Key_Enter}, {"Готов", Qt::Key_Return}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Editor);
        const QString name = QString("Документ %1").arg(++n);
        auto card = NewRecordCard(Doc);
        const int result = RunModal(*card, [&](QDialog* form) {
            Retype(EditorOf(form, "Название"), name);
            Retype(EditorOf(form, "Количество"), QString::number(n * 10));
            Press(EditorOf(form, "Готов"), Qt::Key_Space);
            EditorOf(form, c.Editor)->setFocus();
            Press(EditorOf(form, c.Editor), c.Key);
        });
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(Scalar(QString("select DOC_QTY || '/' || DOC_DONE || '/' || DOC_DOUBLE from DOC where DOC_ID = %1")
                             .arg(card->WinAtr->RecId())),
                  QString("%1/1/0.00").arg(n * 10));
        EXPECT_EQ(Scalar(QString("select DOC_NAME from DOC where DOC_ID = %1").arg(card->WinAtr->RecId())), name);
    }

    // Enter in a detail grid of the card posts the record too (and opens no
    // card of the line).
    const int doc = AddDoc("С строками", 1);
    AddLine(doc, "Бумага", "10");
    auto card = MakeCard(Doc);
    card->SetRecId(doc);
    TNoMessageBox noQuestion;
    const int result = RunModal(*card, [&](QDialog* form) {
        Retype(EditorOf(form, "Количество"), "42");
        ChooseTab(form, "Строки");
        QTreeView* lines = DetailGrid(form);
        ASSERT_EQ(lines->model()->rowCount(), 1);
        FocusRow(lines, 0);
        Press(lines, Qt::Key_Return);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(Scalar(QString("select DOC_QTY from DOC where DOC_ID = %1").arg(doc)), "42");
}

// ---------------------------------------------------------------------------
// Layout and sizing.

TEST_F(CardWindowTest, WithoutADetailBookTheEditorsFillTheFormAboveTheButtons)
{
    auto card = MakeCard(Line);
    EXPECT_EQ(card->WinDetBook, nullptr);
    EXPECT_EQ(card->DetPanel, nullptr);
    EXPECT_EQ(card->Splitter, nullptr);
    card->Form->show();
    ProcessEvents();
    EXPECT_EQ(card->Form->windowTitle(), "Строки");
    EXPECT_EQ(card->Width(), 360);
    EXPECT_EQ(card->Height(), 120 + 40);
    for (const QSize size : {QSize(360, 160), QSize(480, 256)}) {
        card->Form->resize(size);
        ProcessEvents();
        const int w = size.width(), h = size.height();
        EXPECT_EQ(card->AtrPanel->geometry(), QRect(0, 0, w, h - 40));
        EXPECT_EQ(card->BtnPanel->geometry(), QRect(0, h - 40, w, 40));
        // OK and Cancel keep to the strip's right edge.
        EXPECT_EQ(card->btOk->pos(), QPoint(w - 166, 40 - 33));
        EXPECT_EQ(card->btCancel->pos(), QPoint(w - 83, 40 - 33));
    }
    card->Form->hide();
}

TEST_F(CardWindowTest, ADetailBookGivesASplitterAndOneTabPerLinkInTheBooksOrder)
{
    const int doc = AddDoc("С строками");
    const int other = AddDoc("Другой");
    AddLine(doc, "Бумага", "10");
    AddLine(doc, "Ручки", "5");
    AddLine(other, "Чужая", "1");
    auto card = MakeCard(Doc);
    card->Form->show();
    ProcessEvents();
    ASSERT_NE(card->WinDetBook, nullptr);
    ASSERT_NE(card->Splitter, nullptr);
    const int split = card->Splitter->height();
    EXPECT_EQ(card->Width(), DocWidth);
    EXPECT_EQ(card->HeightAtr(), DocHeightAtr);
    EXPECT_EQ(card->HeightDet(), DocHeightDet);
    EXPECT_EQ(card->Height(), DocHeightAtr + split + DocHeightDet + 40);
    EXPECT_EQ(card->AtrPanel->geometry(), QRect(0, 0, DocWidth, DocHeightAtr));
    EXPECT_EQ(card->Splitter->geometry(), QRect(0, DocHeightAtr, DocWidth, split));
    EXPECT_EQ(card->DetPanel->geometry(), QRect(0, DocHeightAtr + split, DocWidth, DocHeightDet));
    EXPECT_EQ(card->BtnPanel->geometry(), QRect(0, card->Height() - 40, DocWidth, 40));

    QTabWidget* pc = card->WinDetBook->pc;
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->geometry(), QRect(8, 8, DocWidth - 16, DocHeightDet - 16));
    QStringList tabs;
    for (int i = 0; i < pc->count(); ++i)
        tabs << pc->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Задачи", "Строки", "Заметки"}));
    const TObjLink* order[] = {TaskLink, LineLink, NoteLink};
    ASSERT_EQ(card->WinDetBook->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        auto* page = dynamic_cast<TWinDetTbl*>((*card->WinDetBook)[i]);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ObjLink, order[i]);
        EXPECT_EQ(page->WinTbl->Tbl->ObjLink, order[i]);
        // No record yet: the grids are closed, but rows can be added.
        EXPECT_FALSE(page->WinTbl->IBSQLSelect->Open());
        EXPECT_TRUE((*page->WinTbl->WinToolBar)[0]->Enabled());
        EXPECT_FALSE((*page->WinTbl->WinToolBar)[1]->Enabled());
    }

    // A record's detail grids show its own child rows.
    card->SetRecId(doc);
    ChooseTab(card->Form, "Строки");
    ProcessEvents();
    auto* lines = dynamic_cast<TWinDetTbl*>((*card->WinDetBook)[1]);
    EXPECT_EQ(lines->WinTbl->Rows.Count(), 2);
    EXPECT_EQ(dynamic_cast<TWinDetTbl*>((*card->WinDetBook)[0])->WinTbl->Rows.Count(), 0);

    // The lower part takes what the form gains; the upper part keeps its height.
    card->Form->resize(DocWidth + 80, card->Height() + 96);
    ProcessEvents();
    EXPECT_EQ(card->HeightAtr(), DocHeightAtr);
    EXPECT_EQ(card->HeightDet(), DocHeightDet + 96);
    EXPECT_EQ(pc->geometry(), QRect(8, 8, DocWidth + 80 - 16, DocHeightDet + 96 - 16));
    card->Form->hide();
}

TEST_F(CardWindowTest, SizesSetFromCodeMoveThePartsTheyName)
{
    auto card = MakeCard(Doc);
    card->Form->show();
    ProcessEvents();
    const int split = card->Splitter->height();
    card->SetWidth(DocWidth + 8);
    card->SetHeightAtr(DocHeightAtr + 8);
    ProcessEvents();
    EXPECT_EQ(card->Width(), DocWidth + 8);
    EXPECT_EQ(card->HeightAtr(), DocHeightAtr + 8);
    EXPECT_EQ(card->HeightDet(), DocHeightDet);
    card->SetHeightDet(DocHeightDet + 16);
    ProcessEvents();
    EXPECT_EQ(card->HeightAtr(), DocHeightAtr + 8);
    EXPECT_EQ(card->HeightDet(), DocHeightDet + 16);
    EXPECT_EQ(card->Height(), DocHeightAtr + 8 + split + DocHeightDet + 16 + 40);
    card->SetHeight(card->Height() + 8);
    ProcessEvents();
    EXPECT_EQ(card->HeightDet(), DocHeightDet + 24);
    card->Form->hide();
}

TEST_F(CardWindowTest, AnEmbeddedCardLeavesTheKeysOfTheWindowAroundIt)
{
    // The host window, which has a use of its own for Escape, with an
    // editor of its own beside the card.
    struct THost : QWidget {
        int Escapes = 0;
        void keyPressEvent(QKeyEvent* e) override { Escapes += e->key() == Qt::Key_Escape; }
    } host;
    host.resize(800, 600);
    auto* own = new QLineEdit(&host);
    own->move(700, 10);
    int returns = 0;
    QObject::connect(own, &QLineEdit::returnPressed, [&] { ++returns; });
    auto card = std::make_unique<TWinCard>(&host, &host, &host);
    card->InitByUser(Line, UserId);
    host.show();
    ProcessEvents();
    EXPECT_TRUE(card->Form->isVisible());
    EXPECT_FALSE(card->Form->isWindow());
    TNoMessageBox noBox;
    own->setFocus();
    QTest::keyClick(own, Qt::Key_Escape);
    QTest::keyClick(own, Qt::Key_Return);
    ProcessEvents();
    EXPECT_EQ(host.Escapes, 1);
    EXPECT_EQ(returns, 1);
    EXPECT_TRUE(card->Form->isVisible());
    // Its own Cancel and OK never close it either.
    Retype(EditorOf(card->Form, "Строка"), "Изменено");
    Click(ButtonOf(card->Form, "Отмена"));
    Click(ButtonOf(card->Form, "ОК"));
    ProcessEvents();
    EXPECT_TRUE(card->Form->isVisible());
    EXPECT_EQ(Count("LINE"), 0);
}

TEST_F(CardWindowTest, TheFormKeepsItsClientSizeOnMultiplesOfEight)
{
    auto card = MakeCard(Doc);
    card->Form->show();
    ProcessEvents();
    const QSize outer = card->Form->frameGeometry().size();
    const QSize frame = outer - card->Form->size();
    const int fw = frame.width(), fh = frame.height();
    const int clientH = card->Height();  // 208 + splitter + 240 + 40
    const int truncH = clientH / 8 * 8;

    // A drag to a client width of 810 gives 808.
    int w = 810 + fw, h = outer.height();
    EXPECT_TRUE(card->FormCanResize(w, h));
    EXPECT_EQ(w, 808 + fw);
    EXPECT_EQ(h, truncH + fh);

    // Within the same multiple of 8 of the outer size nothing changes.
    const int sameW = outer.width() / 8 * 8 + 7, sameH = outer.height() / 8 * 8;
    w = sameW, h = sameH;
    EXPECT_FALSE(card->FormCanResize(w, h));
    w = outer.width() / 8 * 8 + 8, h = sameH;
    EXPECT_TRUE(card->FormCanResize(w, h));
    w = outer.width(), h = outer.height() / 8 * 8 + 8 + 5;
    EXPECT_TRUE(card->FormCanResize(w, h));
    EXPECT_EQ((h - fh) % 8, 0);
    EXPECT_EQ((w - fw) % 8, 0);

    // The same rule when the window system resizes the frame.
    card->Form->windowHandle()->resize(QSize(810, clientH + 21));
    ProcessEvents();
    EXPECT_EQ(card->Form->width(), 808);
    EXPECT_EQ(card->Form->height(), (clientH + 21) / 8 * 8);
    card->Form->hide();
}

TEST_F(CardWindowTest, TheSplitterGivesTheUpperPartMultiplesOfEight)
{
    auto card = MakeCard(Doc);
    ASSERT_EQ(card->HeightAtr(), DocHeightAtr);  // 208, a multiple of 8
    const struct {
        int Proposed, Adjusted;
        bool Accepted;
    } cases[] = {{205, 200, true}, {207, 200, true}, {208, 208, false}, {215, 208, false},
                 {216, 216, true}, {100, 96, true},  {7, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Proposed);
        int size = c.Proposed;
        EXPECT_EQ(card->SplitterCanResize(size), c.Accepted);
        EXPECT_EQ(size, c.Adjusted);
    }
}

// ---------------------------------------------------------------------------
// Cards opened from a grid.

using GridCardTest = CardTest;

TEST_F(GridCardTest, AddOpensTheCardAndPutsTheNewRowAtTheFocusedPlace)
{
    AddDoc("Первый", 1);
    AddDoc("Второй", 2);
    auto grid = OpenGrid(Doc);
    int afterChange = 0;
    grid->OnAfterChange = [&](TWinTbl* g) { afterChange += g == grid.get(); };
    const struct {
        const char* Name;
        int Focus;  // -1: nothing focused
        bool Key;
        int Expected;
    } cases[] = {{"nothing focused, button", -1, false, 0},
                 {"second row focused, button", 1, false, 1},
                 {"third row focused, Insert", 2, true, 2}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Focus >= 0)
            FocusRow(grid->vt, c.Focus);
        const int rows = grid->Rows.Count();
        const QString name = QString("Новый %1").arg(++n);
        QString caption;
        WhenCard([&](QDialog* form) {
            caption = form->windowTitle();
            Retype(EditorOf(form, "Название"), name);
            Retype(EditorOf(form, "Количество"), "5");
            Click(ButtonOf(form, "ОК"));
        });
        if (c.Key)
            Press(grid->vt, Qt::Key_Insert);
        else
            Click(ButtonOf(grid->Panel, "Добавить"));
        ProcessEvents();
        EXPECT_EQ(caption, "Документы");
        const int id = Scalar("select DOC_ID from DOC where DOC_NAME = '" + name + "'").toInt();
        ASSERT_NE(id, 0);
        ASSERT_EQ(grid->Rows.Count(), rows + 1);
        EXPECT_EQ(grid->vt->currentIndex().row(), c.Expected);
        EXPECT_EQ(grid->FocusedRecId().AsInteger(), id);
        EXPECT_EQ(RowText(grid->vt, c.Expected), name + " | 5 |  | 0.00 | 0.00 | ");
        EXPECT_EQ(afterChange, n);
    }
    EXPECT_EQ(Count("DOC"), 5);
}

TEST_F(GridCardTest, EditOpensTheRecordAndOkRefreshesItsRowByKey)
{
    AddDoc("Альфа", 1);
    AddDoc("Бета", 2);
    auto grid = OpenGrid(Doc);
    int afterChange = 0;
    grid->OnAfterChange = [&](TWinTbl* g) { afterChange += g == grid.get(); };
    enum TWay { F2, DoubleClick };
    const struct {
        const char* Name;
        TWay Way;
        int Row;
        QString Qty;  // empty: Cancel without a change
    } cases[] = {{"F2", F2, 0, "11"}, {"double click", DoubleClick, 1, "22"}, {"F2, Cancel", F2, 1, ""}};
    int closes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FocusRow(grid->vt, c.Row);
        const int id = grid->FocusedRecId().AsInteger();
        const QString name = Scalar(QString("select DOC_NAME from DOC where DOC_ID = %1").arg(id));
        const QString qty = Scalar(QString("select DOC_QTY from DOC where DOC_ID = %1").arg(id));
        QString shownName, shownQty;
        WhenCard([&](QDialog* form) {
            shownName = TextOf(form, "Название");
            shownQty = TextOf(form, "Количество");
            if (c.Qty.isEmpty()) {
                Click(ButtonOf(form, "Отмена"));
                return;
            }
            Retype(EditorOf(form, "Количество"), c.Qty);
            Click(ButtonOf(form, "ОК"));
        });
        if (c.Way == F2)
            Press(grid->vt, Qt::Key_F2);
        else {
            const QRect cell = grid->vt->visualRect(grid->Model()->index(c.Row, 1));
            QTest::mouseDClick(grid->vt->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        }
        ProcessEvents();
        EXPECT_EQ(shownName, name);
        EXPECT_EQ(shownQty, qty);
        EXPECT_EQ(afterChange, ++closes);
        EXPECT_EQ(grid->Rows.Count(), 2);
        EXPECT_EQ(grid->vt->currentIndex().row(), c.Row);
        const QString expected = c.Qty.isEmpty() ? qty : c.Qty;
        EXPECT_EQ(Scalar(QString("select DOC_QTY from DOC where DOC_ID = %1").arg(id)), expected);
        EXPECT_EQ(RowText(grid->vt, c.Row), name + " | " + expected + " |  | 0.00 | 0.00 | ");
    }
}

TEST_F(GridCardTest, APostedRowTheFiltersExcludeStaysUntilTheGridIsReadAgain)
{
    // The grid of tasks shows open tasks only; a posted row is read by its
    // key alone.
    Exec("insert into TASK (TASK_ID, TASK_TEXT, TASK_OPEN) values (gen_id(TASK_ID, 1), 'Позвонить', 1)");
    Exec("insert into TASK (TASK_ID, TASK_TEXT, TASK_OPEN) values (gen_id(TASK_ID, 1), 'Написать', 1)");
    Exec("insert into TASK (TASK_ID, TASK_TEXT, TASK_OPEN) values (gen_id(TASK_ID, 1), 'Закрытая', 0)");
    DBCommit();
    auto grid = OpenGrid(Task);
    ASSERT_EQ(grid->Rows.Count(), 2);

    // A changed task that is closed now.
    FocusRow(grid->vt, 0);
    const int id = grid->FocusedRecId().AsInteger();
    const QString before = RowText(grid->vt, 0);
    WhenCard([&](QDialog* form) {
        EXPECT_TRUE(qobject_cast<QCheckBox*>(EditorOf(form, "Открыта"))->isChecked());
        Retype(EditorOf(form, "Задача"), "Сделано");
        Press(EditorOf(form, "Открыта"), Qt::Key_Space);
        Click(ButtonOf(form, "ОК"));
    });
    Press(grid->vt, Qt::Key_F2);
    EXPECT_EQ(Scalar(QString("select TASK_TEXT || '/' || TASK_OPEN from TASK where TASK_ID = %1").arg(id)),
              "Сделано/0");
    ASSERT_EQ(grid->Rows.Count(), 2);
    EXPECT_NE(before, "Сделано | ");
    EXPECT_EQ(RowText(grid->vt, 0), "Сделано | ");
    EXPECT_EQ(grid->Rows.Value(0, 0).AsInteger(), id);
    EXPECT_EQ(grid->FocusedRecId().AsInteger(), id);

    // A new task that is not open.
    FocusRow(grid->vt, 1);
    WhenCard([&](QDialog* form) {
        Retype(EditorOf(form, "Задача"), "Отложено");
        Click(ButtonOf(form, "ОК"));
    });
    Press(grid->vt, Qt::Key_Insert);
    const int newId = Scalar("select TASK_ID from TASK where TASK_TEXT = 'Отложено'").toInt();
    ASSERT_NE(newId, 0);
    ASSERT_EQ(grid->Rows.Count(), 3);
    EXPECT_EQ(RowText(grid->vt, 1), "Отложено | ");
    EXPECT_EQ(grid->Rows.Value(1, 0).AsInteger(), newId);
    EXPECT_EQ(grid->FocusedRecId().AsInteger(), newId);
    EXPECT_EQ(RowText(grid->vt, 2), "Написать | да");

    // Read again, the grid shows what its filters let through.
    Press(grid->vt, Qt::Key_F5);
    ASSERT_EQ(grid->Rows.Count(), 1);
    EXPECT_EQ(RowText(grid->vt, 0), "Написать | да");
}

// A grid whose hook skips the insert of a new record, as configurator grids
// may do.
class TSkippingGrid : public TWinTbl {
public:
    using TWinTbl::TWinTbl;
    void CardBeforePost(TWinCard*, bool ANewCard, bool& ASkipPost) override { ASkipPost = ANewCard; }
};

TEST_F(GridCardTest, ASkippedInsertShowsWhatWasPostedAndADeletedRecordRefusesTheChange)
{
    AddDoc("Первый", 1);
    const int gone = AddDoc("Удаляемый", 2);
    auto grid = std::make_unique<TSkippingGrid>(Window.get(), Window.get());
    grid->InitByUser(Doc, nullptr, UserId);
    grid->SetAlign(alClient);
    grid->CreateSQL();
    grid->Open();
    ProcessEvents();
    ASSERT_EQ(grid->Rows.Count(), 2);

    // A new record whose insert the hook skipped: no record to read back.
    FocusRow(grid->vt, 0);
    WhenCard([&](QDialog* form) {
        Retype(EditorOf(form, "Название"), "Пропущен");
        Retype(EditorOf(form, "Количество"), "4");
        Press(EditorOf(form, "Количество"), Qt::Key_Return);
    });
    Press(grid->vt, Qt::Key_Insert);
    ASSERT_EQ(grid->Rows.Count(), 3);
    EXPECT_EQ(Count("DOC"), 2);
    EXPECT_EQ(RowText(grid->vt, 0), "Пропущен | 4 |  | 0.00 | 0.00 | ");
    EXPECT_FALSE(grid->Rows.Value(0, 0).IsNull());
    EXPECT_GT(grid->Rows.Value(0, 0).AsInteger(), gone);
    EXPECT_EQ(grid->FocusedRecId().AsInteger(), grid->Rows.Value(0, 0).AsInteger());

    // A record another user deletes while its card is open: saving over it
    // is refused, the card keeps what was typed, the row what it showed.
    int row = -1;
    for (int r = 0; r < grid->Rows.Count(); ++r)
        if (grid->Rows.Value(r, 0).AsInteger() == gone)
            row = r;
    ASSERT_GE(row, 0);
    FocusRow(grid->vt, row);
    QString error, keptQty;
    bool open = false;
    WhenCard([&](QDialog* form) {
        Retype(EditorOf(form, "Количество"), "9");
        {
            TOtherConnection other(DbPath);
            other.Exec(QString("delete from DOC where DOC_ID = %1").arg(gone));
            other.Tr->Commit();
        }
        AnswerMessageBox(QMessageBox::Ok, &error);
        Click(ButtonOf(form, "ОК"));
        open = form->isVisible();
        keptQty = TextOf(form, "Количество");
        AnswerMessageBox(QMessageBox::Yes);
        Click(ButtonOf(form, "Отмена"));
    });
    const QString before = RowText(grid->vt, row);
    Press(grid->vt, Qt::Key_F2);
    EXPECT_TRUE(error.contains("не найдена")) << error.toStdString();
    EXPECT_TRUE(open);
    EXPECT_EQ(keptQty, "9");
    EXPECT_EQ(Count("DOC"), 1);
    ASSERT_EQ(grid->Rows.Count(), 3);
    EXPECT_EQ(RowText(grid->vt, row), before);
    EXPECT_EQ(grid->Rows.Value(row, 0).AsInteger(), gone);
}

// ---------------------------------------------------------------------------
// Detail grids under a card.

using DetailCardTest = CardTest;

TEST_F(DetailCardTest, AddingADetailToANewRecordInsertsTheMasterFirst)
{
    AddDoc("Старый");
    auto grid = OpenGrid(Doc);
    FocusRow(grid->vt, 0);
    int masterId = 0, gridRowsMeanwhile = 0, gridFocusMeanwhile = 0;
    QStringList inherited;
    const auto addLine = [&](QDialog* form, const QString& name, const QString& sum) {
        WhenCard([&, name, sum](QDialog* lineForm) {
            masterId = Scalar("select DOC_ID from DOC where DOC_NAME = 'Новый'").toInt();
            gridRowsMeanwhile = grid->Rows.Count();
            gridFocusMeanwhile = grid->FocusedRecId().IsNull() ? 0 : grid->FocusedRecId().AsInteger();
            inherited << TextOf(lineForm, "Документ");
            Retype(EditorOf(lineForm, "Строка"), name);
            Retype(EditorOf(lineForm, "Сумма строки"), sum);
            Click(ButtonOf(lineForm, "ОК"));
        });
        Click(ButtonOf(form, "Добавить"));
    };
    QString total1, double1, total2, double2;
    int linesShown = 0;
    WhenCard([&](QDialog* form) {
        Retype(EditorOf(form, "Название"), "Новый");
        ChooseTab(form, "Строки");
        QTreeView* lines = DetailGrid(form);
        EXPECT_EQ(lines->model()->rowCount(), 0);
        addLine(form, "Бумага", "12.50");
        total1 = TextOf(form, "Итого"), double1 = TextOf(form, "Вдвойне");
        addLine(form, "Ручки", "7.25");
        total2 = TextOf(form, "Итого"), double2 = TextOf(form, "Вдвойне");
        linesShown = DetailGrid(form)->model()->rowCount();
        Press(EditorOf(form, "Название"), Qt::Key_Return);
    });
    Press(grid->vt, Qt::Key_Insert);

    ASSERT_NE(masterId, 0);
    // The master was in the grid behind before the first line's card opened.
    EXPECT_EQ(gridRowsMeanwhile, 2);
    EXPECT_EQ(gridFocusMeanwhile, masterId);
    EXPECT_EQ(inherited, QStringList({"Новый", "Новый"}));
    EXPECT_EQ(total1, "12.5");
    EXPECT_EQ(double1, "25");
    EXPECT_EQ(total2, "19.75");
    EXPECT_EQ(double2, "39.5");
    EXPECT_EQ(linesShown, 2);
    EXPECT_EQ(Count("DOC"), 2);
    EXPECT_EQ(Scalar(QString("select count(*) from LINE where DOC_ID = %1").arg(masterId)), "2");
    EXPECT_EQ(Scalar(QString("select DOC_TOTAL || '/' || DOC_DOUBLE from DOC where DOC_ID = %1").arg(masterId)),
              "19.75/39.50");
    ASSERT_EQ(grid->Rows.Count(), 2);
    EXPECT_EQ(grid->FocusedRecId().AsInteger(), masterId);
    EXPECT_EQ(RowText(grid->vt, grid->vt->currentIndex().row()), "Новый |  |  | 19.75 | 39.50 | ");
}

TEST_F(DetailCardTest, TheTotalFollowsEveryChangeInTheDetailGrid)
{
    const int doc = AddDoc("С строками");
    AddLine(doc, "Бумага", "10");
    AddLine(doc, "Ручки", "5");
    auto grid = OpenGrid(Doc);
    FocusRow(grid->vt, 0);
    QStringList totals;  // "Итого/Вдвойне" after each step
    WhenCard([&](QDialog* form) {
        const auto note = [&] { totals << TextOf(form, "Итого") + "/" + TextOf(form, "Вдвойне"); };
        note();
        ChooseTab(form, "Строки");
        QTreeView* lines = DetailGrid(form);
        ASSERT_EQ(lines->model()->rowCount(), 2);
        // Change a line.
        FocusRow(lines, 0);
        const QString changed = RowText(lines, 0).section(" | ", 0, 0);
        WhenCard([&](QDialog* lineForm) {
            EXPECT_EQ(TextOf(lineForm, "Строка"), changed);
            Retype(EditorOf(lineForm, "Сумма строки"), changed == "Бумага" ? "8" : "3");
            Click(ButtonOf(lineForm, "ОК"));
        });
        Press(lines, Qt::Key_F2);
        note();
        // Delete the other one.
        FocusRow(lines, 1);
        AnswerMessageBox(QMessageBox::Yes);
        Press(lines, Qt::Key_Delete);
        EXPECT_EQ(lines->model()->rowCount(), 1);
        note();
        Click(ButtonOf(form, "ОК"));
    });
    Press(grid->vt, Qt::Key_F2);
    // 10 + 5; one line changed (10 to 8, or 5 to 3); the other deleted.
    ASSERT_EQ(totals.size(), 3);
    // A formula field shows what is stored until an argument changes.
    EXPECT_EQ(totals[0], "15/0");
    EXPECT_EQ(totals[1], "13/26");
    EXPECT_TRUE(totals[2] == "8/16" || totals[2] == "3/6") << totals[2].toStdString();
    const QString expected = totals[2] == "8/16" ? "8.00/16.00" : "3.00/6.00";
    EXPECT_EQ(Scalar(QString("select DOC_TOTAL || '/' || DOC_DOUBLE from DOC where DOC_ID = %1").arg(doc)), expected);
    EXPECT_EQ(Scalar(QString("select count(*) from LINE where DOC_ID = %1").arg(doc)), "1");
    EXPECT_EQ(RowText(grid->vt, 0), "С строками | 0 |  | " + expected.section('/', 0, 0) + " | " +
                                        expected.section('/', 1, 1) + " | ");
}

TEST_F(DetailCardTest, AfterACancelledCardTheGridShowsTheTotalTheDetailsLeft)
{
    const int doc = AddDoc("Отменяемый");
    AddLine(doc, "Бумага", "10");
    auto grid = OpenGrid(Doc);
    FocusRow(grid->vt, 0);
    const QString before = RowText(grid->vt, 0);
    QString question;
    WhenCard([&](QDialog* form) {
        ChooseTab(form, "Строки");
        QTreeView* lines = DetailGrid(form);
        FocusRow(lines, 0);
        WhenCard([&](QDialog* lineForm) {
            Retype(EditorOf(lineForm, "Сумма строки"), "4");
            Click(ButtonOf(lineForm, "ОК"));
        });
        Press(lines, Qt::Key_F2);
        // The doubled total was recomputed: the card counts as changed.
        AnswerMessageBox(QMessageBox::Yes, &question);
        Click(ButtonOf(form, "Отмена"));
    });
    Press(grid->vt, Qt::Key_F2);
    EXPECT_EQ(question, "Отменить?");
    // The line was written by its own card; the total the database keeps
    // for it reaches the grid although the order's card was cancelled.
    EXPECT_EQ(Scalar(QString("select DOC_TOTAL from DOC where DOC_ID = %1").arg(doc)), "4");
    EXPECT_NE(RowText(grid->vt, 0), before);
    EXPECT_EQ(RowText(grid->vt, 0).section(" | ", 3, 3), "4.00");
}

// ---------------------------------------------------------------------------
// Posts the database refuses.

using RefusedPostTest = CardTest;

TEST_F(RefusedPostTest, TheServersMessageShowsAndTheCardKeepsWhatWasTyped)
{
    AddDoc("Первый", 1, "X1");
    auto grid = OpenGrid(Doc);
    const struct {
        const char* Name;
        QString TypedName, Code;
        QString Starts;        // named by the caption, in Russian
        const char* InMessage;  // the server's text, when it had its say
    } cases[] = {{"a required field left empty", "", "Z9", "Поле \"Название\" должно быть заполнено.", ""},
                 {"a unique value taken", "Второй", "X1", "Поле \"Код\": база данных не приняла значение.\n",
                  "UN_DOC_CODE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QString error, question;
        bool open = false;
        QString keptName, keptQty, keptCode;
        WhenCard([&](QDialog* form) {
            if (!c.TypedName.isEmpty())
                Retype(EditorOf(form, "Название"), c.TypedName);
            Retype(EditorOf(form, "Количество"), "7");
            Retype(EditorOf(form, "Код"), c.Code);
            AnswerMessageBox(QMessageBox::Ok, &error);
            Click(ButtonOf(form, "ОК"));
            open = form->isVisible();
            keptName = TextOf(form, "Название");
            keptQty = TextOf(form, "Количество");
            keptCode = TextOf(form, "Код");
            // The user gives up.
            AnswerMessageBox(QMessageBox::Yes, &question);
            Click(ButtonOf(form, "Отмена"));
        });
        Press(grid->vt, Qt::Key_Insert);
        EXPECT_TRUE(error.startsWith(c.Starts)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.InMessage)) << error.toStdString();
        EXPECT_TRUE(open);
        EXPECT_EQ(keptName, c.TypedName);
        EXPECT_EQ(keptQty, "7");
        EXPECT_EQ(keptCode, c.Code);
        EXPECT_EQ(question, "Отменить?");
        EXPECT_EQ(Count("DOC"), 1);
        EXPECT_EQ(grid->Rows.Count(), 1);
    }
    // The refused statements left nothing behind that a later commit writes.
    DBCommit();
    EXPECT_EQ(Count("DOC"), 1);
}

TEST_F(RefusedPostTest, ARefusedPostCanBeCorrectedAndPostsOnce)
{
    auto grid = OpenGrid(Doc);
    QString error;
    WhenCard([&](QDialog* form) {
        Retype(EditorOf(form, "Количество"), "7");
        AnswerMessageBox(QMessageBox::Ok, &error);
        Press(EditorOf(form, "Количество"), Qt::Key_Return);
        EXPECT_TRUE(form->isVisible());
        Retype(EditorOf(form, "Название"), "Исправлено");
        Press(EditorOf(form, "Название"), Qt::Key_Return);
    });
    Press(grid->vt, Qt::Key_Insert);
    EXPECT_EQ(error, "Поле \"Название\" должно быть заполнено.");
    EXPECT_EQ(Count("DOC"), 1);
    EXPECT_EQ(Scalar("select DOC_NAME || '/' || DOC_QTY from DOC"), "Исправлено/7");
    ASSERT_EQ(grid->Rows.Count(), 1);
    EXPECT_EQ(RowText(grid->vt, 0), "Исправлено | 7 |  | 0.00 | 0.00 | ");
}

// A second attachment changes a document and holds the change uncommitted.
class LockedDocTest : public CardTest {
protected:
    void Lock(int doc)
    {
        Other = std::make_unique<TOtherConnection>(DbPath);
        Other->Exec(QString("update DOC set DOC_QTY = 99 where DOC_ID = %1").arg(doc));
    }
    // Rolls the held change back and detaches.
    void Release() { Other.reset(); }
    void TearDown() override
    {
        Release();
        CardTest::TearDown();
    }

    std::unique_ptr<TOtherConnection> Other;
};

TEST_F(LockedDocTest, ALockedRecordRefusesTheChangeAndNothingIsWritten)
{
    const int doc = AddDoc("Заблокирован", 1);
    AddLine(doc, "Бумага", "10");
    auto grid = OpenGrid(Doc);
    FocusRow(grid->vt, 0);
    const QString rowBefore = RowText(grid->vt, 0);
    Lock(doc);

    // The record's own change.
    QString error;
    QString keptName, keptQty;
    bool open = false;
    WhenCard([&](QDialog* form) {
        Retype(EditorOf(form, "Название"), "Изменён");
        Retype(EditorOf(form, "Количество"), "5");
        AnswerMessageBox(QMessageBox::Ok, &error);
        Click(ButtonOf(form, "ОК"));
        open = form->isVisible();
        keptName = TextOf(form, "Название");
        keptQty = TextOf(form, "Количество");
        AnswerMessageBox(QMessageBox::Yes);
        Click(ButtonOf(form, "Отмена"));
    });
    Press(grid->vt, Qt::Key_F2);
    EXPECT_TRUE(error.contains("update conflicts with concurrent update")) << error.toStdString();
    EXPECT_TRUE(open);
    EXPECT_EQ(keptName, "Изменён");
    EXPECT_EQ(keptQty, "5");
    EXPECT_EQ(RowText(grid->vt, 0), rowBefore);

    // A new line, whose total the locked record cannot take.
    QString lineError, lineKept;
    bool lineOpen = false;
    QString totalAfter;
    WhenCard([&](QDialog* form) {
        ChooseTab(form, "Строки");
        WhenCard([&](QDialog* lineForm) {
            Retype(EditorOf(lineForm, "Строка"), "Ручки");
            Retype(EditorOf(lineForm, "Сумма строки"), "4");
            AnswerMessageBox(QMessageBox::Ok, &lineError);
            Click(ButtonOf(lineForm, "ОК"));
            lineOpen = lineForm->isVisible();
            lineKept = TextOf(lineForm, "Строка") + "/" + TextOf(lineForm, "Сумма строки");
            AnswerMessageBox(QMessageBox::Yes);
            Press(EditorOf(lineForm, "Строка"), Qt::Key_Escape);
        });
        Click(ButtonOf(form, "Добавить"));
        totalAfter = TextOf(form, "Итого");
        EXPECT_EQ(DetailGrid(form)->model()->rowCount(), 1);
        Click(ButtonOf(form, "Отмена"));
    });
    Press(grid->vt, Qt::Key_F2);
    EXPECT_TRUE(lineError.contains("update conflicts with concurrent update")) << lineError.toStdString();
    EXPECT_TRUE(lineOpen);
    EXPECT_EQ(lineKept, "Ручки/4");
    EXPECT_EQ(totalAfter, "10");

    Release();
    DBCommit();
    EXPECT_EQ(Scalar(QString("select DOC_NAME || '/' || DOC_QTY || '/' || DOC_TOTAL from DOC where DOC_ID = %1").arg(doc)),
              "Заблокирован/1/10.00");
    EXPECT_EQ(Count("LINE"), 1);
}

}  // namespace
