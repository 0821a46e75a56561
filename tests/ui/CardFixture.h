#pragma once

// Card windows on real widgets: a small document catalogue with stored
// cards, grids and a detail book; the demo database built small; and the
// ways a user reaches a card's editors, buttons and detail grids.

#include "UiFixture.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QAbstractButton;
class QTimer;
class QTreeView;
class TWinCard;
class TWinTbl;

// The editor a card shows under the caption (the widget its label names).
QWidget* EditorOf(QWidget* form, const QString& caption);
// The text of a line editor under the caption.
QString TextOf(QWidget* form, const QString& caption);
// The first visible button captioned text (push or tool button) inside root.
QAbstractButton* ButtonOf(QWidget* root, const QString& text);
// The grid of the first detail tab of a card, and of the visible tab.
QTreeView* DetailGrid(QWidget* form);
// Chooses the tab captioned capt of whichever tab widget of the form has
// it (the card's own pages or its detail book), by a click on the tab.
void ChooseTab(QWidget* form, const QString& capt);
// Answers the next value picker: focuses the row choose gives for its grid
// (fetched to the end first) and presses Enter; the row's text goes to
// *picked.
void PickWith(const std::function<int(QTreeView*)>& choose, QString* picked = nullptr);
// Selects all of a line editor's text and types text over it.
void Retype(QWidget* editor, const QString& text);
void Press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void Click(QAbstractButton* button);
// Focuses a row of a grid's view (the way a click on it does).
void FocusRow(QTreeView* view, int row);
// The texts of a grid row's visible cells, joined by " | ".
QString RowText(QTreeView* view, int row);

// While it lives, any message box fails the test and is answered (Yes, or
// closed), so that a question that should not come cannot stall the test.
class TNoMessageBox {
public:
    TNoMessageBox();
    ~TNoMessageBox();
    TNoMessageBox(const TNoMessageBox&) = delete;
    TNoMessageBox& operator=(const TNoMessageBox&) = delete;

private:
    QTimer* FTimer;
};

// Shows the card modally and runs act on it once it is up. act must leave
// the card closed; a card it leaves open fails the test and is hidden, so
// the test goes on. Gives the card's modal result.
int RunModal(TWinCard& card, const std::function<void(QDialog*)>& act);
// Acts on the next modal card (a dialog that is not a message box), the way
// RunModal does, for cards that grids open themselves.
void WhenCard(const std::function<void(QDialog*)>& act);

// The document catalogue on top of the example one:
//  DOC "Документы": DOC_NAME (string 40, not null, "Название"), DOC_QTY
//    (integer, "Количество"), DOC_DONE (boolean, "Готов"), DOC_TOTAL
//    ("Итого", the sum of LINE_SUM over its lines), DOC_DOUBLE ("Вдвойне",
//    formula DOC_TOTAL * 2), DOC_CODE (string 10, "Код", a unique index);
//  LINE "Строки": DOC_ID (main link to DOC, cascade), LINE_NAME (string 40,
//    "Строка"), LINE_SUM (15,2, "Сумма строки");
//  NOTE "Заметки" and TASK "Задачи": DOC_ID (link to DOC) and a text; TASK
//    also TASK_OPEN ("Открыта"), and an always-on filter showing open tasks.
// Default grids and cards of each; the detail grids of the three links;
// the detail book of DOC: TASK, LINE, NOTE, in this order.
class CardTest : public UiTest {
protected:
    void SetUp() override;

    // A card window for the object's default card over Window.
    std::unique_ptr<TWinCard> MakeCard(TObj* obj);
    // A card window prepared for a new record, as a grid prepares it.
    std::unique_ptr<TWinCard> NewRecordCard(TObj* obj);
    int AddDoc(const QString& name, int qty = 0, const QString& code = QString());
    int AddLine(int doc, const QString& name, const QString& sum);
    // Loads the catalogue again and takes the documents' objects and links
    // from it.
    void ReloadCatalogue();

    // What a document's card showed when its "ОК" was refused.
    struct TRefusedOk {
        QString Error;      // the message box's text
        bool StayedOpen = false;
        QString Typed;      // "Название/Количество" after the refusal
    };
    // Opens the focused document's card with F2, types "Мой" and 5, runs
    // meanwhile, presses "ОК" (a message box is expected and answered), and
    // leaves the card by "Отмена".
    TRefusedOk OkRefusedAfter(TWinTbl& grid, const std::function<void()>& meanwhile);

    TObj *Doc = nullptr, *Line = nullptr, *Note = nullptr, *Task = nullptr;
    TObjLink *LineLink = nullptr, *NoteLink = nullptr, *TaskLink = nullptr;
    static constexpr int DocWidth = 400, DocHeightAtr = 208, DocHeightDet = 240;
};

// The demo database built small, copied for each test; the demo user is
// logged in.
class DemoCardTest : public SessionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    TObj* Obj(const char* table) const { return ObjList->GetObjByTable(table); }
    TFld* Fld(const char* table, const char* field) const
    {
        return Obj(table)->FldList->GetFldByFldName(field);
    }
    // The object's data window grid as the shell opens it, in Window.
    std::unique_ptr<TWinTbl> OpenGrid(TObj* obj) { return ::OpenGrid(Window.get(), obj); }

    std::unique_ptr<QWidget> Window;
};
