/*
 * Implements the tree, menu and input-box helpers declared for the configurator tests, and the
 * ConfTest fixture. The tree helpers walk either the view's model or the TCheckNode hierarchy
 * depth-first. Clicks first expand the node's ancestors and scroll to it through ShowRow, so they
 * also reach rows that start collapsed. OpenMenu and AnswerInputBox act on widgets that exist only
 * inside a modal loop, so they arm a timer or a WhenModal callback before the event that opens
 * them. The fixture shows a host widget for each test and drops pending answers before destroying
 * it.
 */
#include "ConfFixture.h"

#include "IBSQL.h"
#include "Session.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>

namespace {

// Recurses through the model rather than the nodes, so it lists only what the model exposes. A row
// whose CheckStateRole is invalid gets no box suffix. For example, a child "Сумма" under the
// top-level "Строки" appears as "  Сумма" right after "Строки".
void Dump(TCheckTree* vt, const QModelIndex& parent, int depth, QStringList& lines)
{
    const QAbstractItemModel* m = vt->model();
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        QString line = QString(2 * depth, ' ') + m->data(i, Qt::DisplayRole).toString();
        const QVariant check = m->data(i, Qt::CheckStateRole);
        if (check.isValid())
            line += check.toInt() == Qt::Checked ? " [x]" : " [ ]";
        lines << line;
        Dump(vt, i, depth + 1, lines);
    }
}

// Pre-order: each child is pushed before its own children, and the starting node itself is left
// out.
void Collect(TCheckNode* node, std::vector<TCheckNode*>& nodes)
{
    for (int i = 0; i < node->Count(); ++i) {
        nodes.push_back((*node)[i]);
        Collect((*node)[i], nodes);
    }
}

// Makes the node's row visible and gives its rectangle.
QRect ShowRow(TCheckTree* vt, TCheckNode* node)
{
    // Stops at the root, which has no row of its own. Every ancestor must be expanded, or
    // visualRect of the node would be empty.
    for (TCheckNode* p = node->Parent(); p && p != vt->RootNode(); p = p->Parent())
        vt->expand(vt->IndexOf(p));
    vt->scrollTo(vt->IndexOf(node));
    return vt->visualRect(vt->IndexOf(node));
}

// Moves down the menu to the item and gives it.
QAction* GoTo(QMenu* menu, const QString& capt)
{
    // Gives up after 40 Down presses, so a missing item fails the test instead of looping. The
    // check runs before the first press, so an item that is already active is taken as it is.
    for (int i = 0; i < 40 && !(menu->activeAction() && menu->activeAction()->text() == capt); ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QAction* a = menu->activeAction();
    if (!a || a->text() != capt) {
        ADD_FAILURE() << "no menu item " << capt.toStdString();
        return nullptr;
    }
    return a;
}

}  // namespace

QStringList TreeDump(TCheckTree* vt)
{
    QStringList lines;
    Dump(vt, QModelIndex(), 0, lines);
    return lines;
}

QStringList WithBoxes(const QStringList& dump)
{
    QStringList lines;
    for (const QString& line : dump)
        if (line.endsWith(" [x]") || line.endsWith(" [ ]"))
            lines << line;
    return lines;
}

// For each text, takes the first equal child of the node found so far; an empty path gives the
// root.
TCheckNode* NodeAt(TCheckTree* vt, const QStringList& path)
{
    TCheckNode* node = vt->RootNode();
    for (const QString& text : path) {
        TCheckNode* found = nullptr;
        for (int i = 0; i < node->Count() && !found; ++i)
            if (vt->NodeText((*node)[i]) == text)
                found = (*node)[i];
        if (!found) {
            ADD_FAILURE() << "no node " << path.join(" > ").toStdString();
            return nullptr;
        }
        node = found;
    }
    return node;
}

std::vector<TCheckNode*> AllNodes(TCheckTree* vt)
{
    std::vector<TCheckNode*> nodes;
    Collect(vt->RootNode(), nodes);
    return nodes;
}

void ClickNode(TCheckTree* vt, TCheckNode* node)
{
    ASSERT_NE(node, nullptr);
    const QRect row = ShowRow(vt, node);
    // The right end of the row: its text, away from the check box.
    QTest::mouseClick(vt->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(row.right() - 4, row.center().y()));
    ASSERT_EQ(vt->FocusedNode(), node) << vt->NodeText(node).toStdString();
}

void ClickCheck(TCheckTree* vt, TCheckNode* node)
{
    ASSERT_NE(node, nullptr);
    QStyleOptionViewItem opt;
    opt.initFrom(vt);
    opt.rect = ShowRow(vt, node);
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opt.text = vt->NodeText(node);
    opt.index = vt->IndexOf(node);
    opt.widget = vt;
    // Asks the style where it would draw the check indicator for such an item, so the click lands
    // on the box whatever style is in use.
    const QRect box = vt->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, vt);
    QTest::mouseClick(vt->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

void PressSpace(TCheckTree* vt, TCheckNode* node)
{
    ClickNode(vt, node);
    // The click focuses the node first, so Space acts on that row.
    QTest::keyClick(vt, Qt::Key_Space);
}

void PrintTo(const TMenuItem& item, std::ostream* os)
{
    *os << '"' << item.Text.toStdString() << '"';
    if (!item.Sub.isEmpty())
        *os << " [" << item.Sub.join(", ").toStdString() << ']';
}

QList<TMenuItem> OpenMenu(TCheckTree* vt, TCheckNode* node, const QStringList& choose)
{
    QPoint pos;
    if (node) {
        pos = ShowRow(vt, node).center();
        // A right click selects the row under the mouse.
        QTest::mouseClick(vt->viewport(), Qt::RightButton, Qt::NoModifier, pos);
    } else {
        // With no node, a point 5 pixels above the viewport's bottom stands for empty space. The
        // expectation catches a tree whose rows reach that far down.
        pos = QPoint(20, vt->viewport()->height() - 5);
        EXPECT_FALSE(vt->indexAt(pos).isValid()) << "the rows reach the bottom of the tree";
    }

    QList<TMenuItem> items;
    QTimer timer;
    // The menu runs its own event loop inside sendEvent, so its items are read from a timer. The
    // timer polls every 10 ms for the active popup and stops as soon as it sees it.
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        timer.stop();
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            TMenuItem item{a->text(), {}};
            if (a->menu())
                for (QAction* s : a->menu()->actions())
                    item.Sub << s->text();
            items << item;
        }
        if (!choose.isEmpty()) {
            QAction* a = GoTo(menu, choose[0]);
            if (a && choose.size() > 1) {
                QTest::keyClick(menu, Qt::Key_Right);
                QMenu* sub = a->menu();
                if (!sub || !sub->isVisible())
                    ADD_FAILURE() << "no submenu under " << choose[0].toStdString();
                else if (GoTo(sub, choose[1]))
                    QTest::keyClick(sub, Qt::Key_Return);
            } else if (a)
                QTest::keyClick(menu, Qt::Key_Return);
        }
        // A menu that is still open, because nothing was picked or the pick left it up, is closed
        // so that sendEvent can return.
        if (menu && menu->isVisible())
            menu->close();
    });
    timer.start(10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, vt->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(vt->viewport(), &event);
    // Lets the action of the picked item run before the items are returned.
    ProcessEvents();
    return items;
}

void AnswerInputBox(const QString& text, TInputAnswer* seen, bool cancel)
{
    // Runs once the next modal widget appears. Any other kind of widget fails the test and is
    // closed so the test does not hang.
    WhenModal([=](QWidget* w) {
        auto* box = qobject_cast<QInputDialog*>(w);
        if (!box) {
            ADD_FAILURE() << "expected an input box, got " << w->metaObject()->className();
            w->close();
            return;
        }
        auto* edit = box->findChild<QLineEdit*>();
        if (seen)
            *seen = {box->windowTitle(), box->labelText(), edit ? edit->text() : QString()};
        if (!edit) {
            ADD_FAILURE() << "the input box has no line";
            box->reject();
            return;
        }
        if (cancel) {
            TypeKeys(edit, text);
            QTest::keyClick(edit, Qt::Key_Escape);
        } else {
            // Ctrl+A selects the present text so typing replaces it. On cancel the text is typed
            // without it, and Escape then discards it.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            TypeKeys(edit, text);
            QTest::keyClick(edit, Qt::Key_Return);
        }
        // A box still shown after the key did not accept the input; rejecting it here keeps the
        // modal loop from blocking.
        if (box->isVisible()) {
            ADD_FAILURE() << "the input box stayed open";
            box->reject();
        }
    });
}

void RefuseInsert(const QString& table, const QString& column, int value)
{
    auto q = NewIBSQL();
    // The exception must exist before the trigger that raises it is created; "create or alter"
    // lets a later call reuse it.
    q->SQL << QString("create or alter exception E_TEST_REFUSE '%1'").arg(RefusalText);
    q->ExecQuery();
    q->SQL = QStringList{QString("create trigger T_TEST_REFUSE_%1 for %1 active before insert position 0 as "
                                 "begin if (new.%2 = %3) then exception E_TEST_REFUSE; end")
                             .arg(table, column)
                             .arg(value)};
    q->ExecQuery();
    // Committed so the trigger is in place for the inserts made by the code under test.
    DBCommit();
}

QStringList TickedPaths(TCheckTree* vt)
{
    QStringList paths;
    for (TCheckNode* n : AllNodes(vt)) {
        // A link node takes the tick of its column too, but shows no box.
        if (!n->HasCheck() || !n->Checked())
            continue;
        QStringList path;
        // Climbs from the node to just below the root, prepending each text, giving a path such as
        // "Документ > Название".
        for (TCheckNode* p = n; p && p != vt->RootNode(); p = p->Parent())
            path.prepend(vt->NodeText(p));
        paths << path.join(" > ");
    }
    return paths;
}

void ConfTest::SetUp()
{
    CardTest::SetUp();
    Host = std::make_unique<QWidget>();
    // A fixed size gives views and menus a known area to lay out in.
    Host->resize(1000, 700);
    Host->show();
    ProcessEvents();
}

void ConfTest::TearDown()
{
    // Drops answers armed for dialogs that never came, so they cannot fire in the next test; this
    // is done before Host goes.
    DropPendingAnswers();
    Host.reset();
    CardTest::TearDown();
}

int ConfTest::CardIdOf(const QString& name)
{
    // An unknown name gives an empty scalar, whose toInt is 0.
    return Scalar(QString("select CARD_ID from CARD where CARD_NAME = '%1'").arg(name)).toInt();
}

QStringList ConfTest::StoredCtrls(int cardId)
{
    // Casts each column to varchar and turns null into "-", so each row concatenates into one
    // "|"-separated string.
    auto col = [](const char* name) { return QString("coalesce(cast(C.%1 as varchar(20)), '-')").arg(name); };
    QStringList parts{"T.CTRLTYPE_NAME", "coalesce(F.FLD_FIELD, '-')"};
    for (const char* c : {"CTRL_LFT", "CTRL_RGT", "CTRL_CLEFT", "CTRL_CTOP", "CTRL_CWIDTH", "CTRL_CHEIGHT", "CTRL_LLEFT",
                          "CTRL_LTOP", "CTRL_LWIDTH", "CTRL_LHEIGHT", "CTRL_CAPT", "CTRL_ROADD", "CTRL_ROEDT"})
        parts << col(c);
    // The left join keeps controls that have no field, whose field part shows "-"; rows are
    // ordered by CTRL_LFT.
    return Column(QString("select %1 from CTRL C join CTRLTYPE T on T.CTRLTYPE_ID = C.CTRLTYPE_ID "
                          "left join FLD F on F.FLD_ID = C.FLD_ID where C.CARD_ID = %2 order by C.CTRL_LFT")
                      .arg(parts.join(" || '|' || "))
                      .arg(cardId));
}

QString ConfTest::StoredSizes(int cardId)
{
    return Scalar(QString("select CARD_WIDTH || '|' || CARD_HEIGHTATR || '|' || CARD_HEIGHTDET from CARD "
                          "where CARD_ID = %1")
                      .arg(cardId));
}
