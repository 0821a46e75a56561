#pragma once

// The developer's editors on real widgets over the document catalogue: a
// shown host window, the trees they show read back as text, clicks on rows,
// check boxes and context menus, and saves the database refuses.

#include "CardFixture.h"
#include "Toolkit.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QMenu;

// The tree as the view shows it, one line per node, depth-first: two blanks
// per level, the text, then " [x]" or " [ ]" when a check box shows.
QStringList TreeDump(TCheckTree* vt);
// The lines of a dump that show a check box.
QStringList WithBoxes(const QStringList& dump);
// The node reached by the shown texts from the top level; fails the test
// and gives null when there is none.
TCheckNode* NodeAt(TCheckTree* vt, const QStringList& path);
// Every node, depth-first.
std::vector<TCheckNode*> AllNodes(TCheckTree* vt);
// A click on the row's text: focuses the node. Its parents are expanded first.
void ClickNode(TCheckTree* vt, TCheckNode* node);
// A click on the row's check box.
void ClickCheck(TCheckTree* vt, TCheckNode* node);
// Focuses the row with a click and presses Space.
void PressSpace(TCheckTree* vt, TCheckNode* node);

// One item of a context menu and the captions of its submenu.
struct TMenuItem {
    QString Text;
    QStringList Sub;
    bool operator==(const TMenuItem& o) const { return Text == o.Text && Sub == o.Sub; }
};
void PrintTo(const TMenuItem& item, std::ostream* os);
// Right-clicks the node's row (null: an empty place below the rows) and gives
// the items of the menu that opens (none when nothing opens). With choose
// set, picks that item by keys: {"Добавить поле", "Название"} opens the
// submenu and picks in it.
QList<TMenuItem> OpenMenu(TCheckTree* vt, TCheckNode* node, const QStringList& choose = {});

// Makes inserts into the table fail with RefusalText when the column holds
// the value (an exception raised by a trigger); committed.
void RefuseInsert(const QString& table, const QString& column, int value);
inline const QString RefusalText = "Запись отклонена проверкой";

// The paths of the ticked nodes that have a check box, depth-first, the
// texts joined by " > ".
QStringList TickedPaths(TCheckTree* vt);

// Answers the next input box: keeps its caption, prompt and shown text,
// types text over it and presses Enter, or presses Escape when cancel is set.
struct TInputAnswer {
    QString Caption, Prompt, Shown;
};
void AnswerInputBox(const QString& text, TInputAnswer* seen = nullptr, bool cancel = false);

class ConfTest : public CardTest {
protected:
    void SetUp() override;
    void TearDown() override;

    int CardIdOf(const QString& name);
    // The card's CTRL rows in tree order: kind|field|lft|rgt|cleft|ctop|
    // cwidth|cheight|lleft|ltop|lwidth|lheight|capt|roadd|roedt, "-" for null.
    QStringList StoredCtrls(int cardId);
    // CARD_WIDTH|CARD_HEIGHTATR|CARD_HEIGHTDET.
    QString StoredSizes(int cardId);

    std::unique_ptr<QWidget> Host;  // shown, 1000 x 700
};
