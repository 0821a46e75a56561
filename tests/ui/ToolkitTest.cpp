// The shared window routines: placing the OK/Cancel pair, centring forms
// inside the work area, the positioned message box, the image list, the
// aligned panels and the one error box of the event loop; the check tree of
// the developer's editors, the popup menu built at each opening, the input
// box and the form embedded in a frame.

#include "UiFixture.h"

#include "Error.h"
#include "Toolkit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>

namespace {

// CreateOkCancel pins the buttons to the bottom-right corner. OK's left edge is 166 pixels in from
// the right, Cancel's is 83, and both tops are 33 pixels above the bottom. So a 400 by 300 dialog
// puts OK at (234, 267) and Cancel at (317, 267); at 500 by 350 they move to (334, 317) and (417,
// 317).
TEST(Toolkit, OkCancelSitAtTheRightBottomAndFollowResizes)
{
    QDialog dialog;
    dialog.resize(400, 300);
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    CreateOkCancel(&dialog, ok, cancel);
    EXPECT_EQ(ok->text(), "ОК");
    EXPECT_EQ(cancel->text(), "Отмена");
    EXPECT_EQ(ok->pos(), QPoint(400 - 166, 300 - 33));
    EXPECT_EQ(cancel->pos(), QPoint(400 - 83, 300 - 33));
    dialog.resize(500, 350);
    dialog.show();
    ProcessEvents();
    EXPECT_EQ(ok->pos(), QPoint(500 - 166, 350 - 33));
    EXPECT_EQ(cancel->pos(), QPoint(500 - 83, 350 - 33));
    // Hidden before each exec(), which shows the dialog modally and hands it to the WhenModal
    // callback.
    dialog.hide();

    // Escape and Cancel each end exec() with mrCancel.
    WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(dialog.exec(), mrCancel);
    WhenModal([&](QWidget*) { cancel->click(); });
    EXPECT_EQ(dialog.exec(), mrCancel);
    bool okClicked = false;
    // The test wires OK to done(mrOk) itself, so the third exec checks that the click reaches the
    // handler and returns mrOk.
    QObject::connect(ok, &QPushButton::clicked, [&] { okClicked = true; dialog.done(mrOk); });
    WhenModal([&](QWidget*) { ok->click(); });
    EXPECT_EQ(dialog.exec(), mrOk);
    EXPECT_TRUE(okClicked);
}

TEST(Toolkit, CenterFormClampsToTheWorkArea)
{
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget host;
    // The host covers the work area, so its coordinates line up with the work area. origin maps
    // its corner to the screen.
    host.setGeometry(work.x(), work.y(), work.width(), work.height());
    host.show();
    ProcessEvents();
    const QPoint origin = host.mapToGlobal(QPoint(0, 0));
    struct TCase {
        const char* Name;
        QRect Control;  // inside host
        QSize Form;
        QPoint Expected;  // in screen coordinates; -1 marks "computed below"
    };
    const int W = work.width(), H = work.height();
    // Worked case: a control at (100, 100) of 200 by 100 has its centre at (200, 150). A 100 by 50
    // form then starts at (150, 125). With 201 by 101 and 101 by 51, the halves round down, giving
    // the same point. A form wider than the work area by 40 is pulled left past the edge, to x =
    // -40.
    const TCase cases[] = {
        {"centred", QRect(100, 100, 200, 100), QSize(100, 50), origin + QPoint(150, 125)},
        {"odd halves round toward zero", QRect(100, 100, 201, 101), QSize(101, 51), origin + QPoint(150, 125)},
        {"negative left and top become 0", QRect(0, 0, 10, 10), QSize(200, 200), QPoint(0, 0)},
        {"beyond the right and bottom pulled back", QRect(W - 20, H - 20, 10, 10), QSize(200, 100),
         QPoint(W - 200, H - 100)},
        {"wider than the work area ends negative", QRect(10, 10, 10, 10), QSize(W + 40, 100), QPoint(-40, 0)},
    };
    for (const TCase& c : cases) {
        // Each case gets a fresh control on the host and a fresh top-level form, so form.pos() is
        // in screen coordinates.
        QWidget control(&host);
        control.setGeometry(c.Control);
        QWidget form;
        form.resize(c.Form);
        CenterForm(&control, &form);
        EXPECT_EQ(form.pos(), c.Expected) << c.Name;
    }
}

TEST(Toolkit, MessageDlgAtReturnsTheButtonAndSitsOverTheControl)
{
    QWidget host;
    host.resize(600, 400);
    host.show();
    QWidget control(&host);
    control.setGeometry(200, 150, 200, 100);
    control.show();
    ProcessEvents();
    QRect boxRect;
    QString text;
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        boxRect = box->frameGeometry();
        box->button(QMessageBox::No)->click();
    });
    // The result is the code of the clicked button: No gives mrNo and Yes gives mrYes.
    EXPECT_EQ(MessageDlgAt("Удалить запись?", mtConfirmation, mbYes | mbNo, &control), mrNo);
    EXPECT_EQ(text, "Удалить запись?");
    // The control is 200 by 100, so (100, 50) is its centre. The box's frame centre must be within
    // one pixel of it.
    const QPoint controlCentre = control.mapToGlobal(QPoint(100, 50));
    EXPECT_LE(std::abs(boxRect.center().x() - controlCentre.x()), 1);
    EXPECT_LE(std::abs(boxRect.center().y() - controlCentre.y()), 1);

    WhenModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); });
    EXPECT_EQ(MessageDlgAt("?", mtConfirmation, mbYes | mbNo, &control), mrYes);
    // Qt's own button texts come in Russian.
    QString yesText;
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        yesText = box->button(QMessageBox::Yes)->text();
        box->button(QMessageBox::Yes)->click();
    });
    MessageDlgAt("?", mtConfirmation, mbYes | mbNo, &control);
    // '&' is removed because it marks an accelerator in the button text.
    EXPECT_EQ(yesText.remove('&'), "Да");
}

// Every box the client shows names its buttons in Russian: "ОК" in Cyrillic
// letters, as on the client's own dialogs, never the Latin "OK" of Qt's
// translation.
TEST(Toolkit, EveryBoxSaysOkInCyrillic)
{
    QWidget host;
    host.resize(300, 200);
    host.show();
    ProcessEvents();
    // Each case opens one box. The callback collects its visible button texts without '&' and
    // closes it. The texts are sorted, so the order of the layout does not matter: "ОК" sorts
    // before "Отмена".
    const struct {
        const char* Name;
        std::function<void()> Show;
        QStringList Buttons;  // sorted, without accelerators
    } cases[] = {
        {"message box", [&] { MessageDlgAt("Сохранено", mtInformation, mbOK, &host); }, {"ОК"}},
        {"message box with Cancel",
         [&] { MessageDlgAt("Продолжить?", mtConfirmation, mbOK | mbCancel, &host); },
         {"ОК", "Отмена"}},
        {"error box", [] { ShowErrorBox("Ошибка"); }, {"ОК"}},
        {"plain information box", [&] { QMessageBox::information(&host, "Сообщение", "Текст"); }, {"ОК"}},
        {"input box", [&] { InputBox("Переименование", "Название", "", &host); }, {"ОК", "Отмена"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList buttons;
        WhenModal([&](QWidget* w) {
            // Only visible buttons count, so hidden buttons a box keeps are left out.
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                if (b->isVisible())
                    buttons << b->text().remove('&');
            w->close();
        });
        c.Show();
        buttons.sort();
        EXPECT_EQ(buttons, c.Buttons);
    }
}

TEST(Toolkit, ImageListHoldsFiveDistinctPictures)
{
    QList<QImage> images;
    // Each index below ilCount gives a non-null icon whose 16 by 16 pixmap is compared with every
    // other one for difference.
    for (int i = 0; i < ilCount; ++i) {
        const QIcon icon = ImageListIcon(i);
        ASSERT_FALSE(icon.isNull()) << i;
        images << icon.pixmap(16, 16).toImage();
        EXPECT_EQ(images.last().size(), QSize(16, 16));
    }
    for (int i = 0; i < ilCount; ++i)
        for (int j = i + 1; j < ilCount; ++j)
            EXPECT_NE(images[i], images[j]) << i << " and " << j;
    // One past the last index gives a null icon rather than a picture.
    EXPECT_TRUE(ImageListIcon(ilCount).isNull());
}

TEST(Toolkit, AlignedWidgetsShareTheParent)
{
    QWidget parent;
    parent.resize(300, 200);
    auto* top = new QWidget(&parent);
    top->resize(10, 40);
    auto* left = new QWidget(&parent);
    left->resize(50, 10);
    auto* client = new QWidget(&parent);
    // Top keeps its height of 40 across the full width, and left keeps its width of 50 below it
    // (200 - 40 = 160 high). The client fills the rest, 250 by 160. After a resize to 400 by 300,
    // the client becomes 350 by 260.
    SetAlign(top, alTop);
    SetAlign(left, alLeft);
    SetAlign(client, alClient);
    parent.show();
    ProcessEvents();
    EXPECT_EQ(top->geometry(), QRect(0, 0, 300, 40));
    EXPECT_EQ(left->geometry(), QRect(0, 40, 50, 160));
    EXPECT_EQ(client->geometry(), QRect(50, 40, 250, 160));
    parent.resize(400, 300);
    ProcessEvents();
    EXPECT_EQ(client->geometry(), QRect(50, 40, 350, 260));
}

TEST(Toolkit, AnErrorInAHandlerReachesOneErrorBoxAndTheProgramGoesOn)
{
    QPushButton button("Ошибка");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        // Guard catches the Error thrown in the handler and shows its text in a message box. This
        // runs twice: after the first error the button still works, and the click count follows
        // the round.
        Guard([&] {
            ++clicks;
            throw Error("Нельзя: проверка");
        });
    });
    button.show();
    for (int round = 1; round <= 2; ++round) {
        QString text;
        AnswerMessageBox(QMessageBox::Ok, &text);
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(text, "Нельзя: проверка");
        EXPECT_EQ(clicks, round);
    }
    // Discards any answer no box used, so it cannot answer a box in another test.
    DropPendingAnswers();
}

// ---------------------------------------------------------------------------
// The check tree, the popup menu, the input box and the embedded form.

// Where the view draws the node's check box.
QRect CheckIndicatorRect(TCheckTree* vt, TCheckNode* node)
{
    // Builds the style option the view uses for a checkable item with text. The style then gives
    // where the check box is drawn, whatever the platform style puts there.
    const QModelIndex index = vt->IndexOf(node);
    QStyleOptionViewItem opt;
    opt.initFrom(vt);
    opt.rect = vt->visualRect(index);
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opt.text = vt->NodeText(node);
    opt.index = index;
    opt.widget = vt;
    return vt->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, vt);
}

void ClickCheckIndicator(TCheckTree* vt, TCheckNode* node)
{
    // Scrolled into view first, so the rectangle is on the viewport and the click lands on the
    // box.
    vt->scrollTo(vt->IndexOf(node));
    QTest::mouseClick(vt->viewport(), Qt::LeftButton, Qt::NoModifier, CheckIndicatorRect(vt, node).center());
}

// Focuses the node the way a click on its text does.
void ClickNodeText(TCheckTree* vt, TCheckNode* node)
{
    // 4 pixels in from the row's right end: far from the check box, so the click focuses the node
    // without ticking it.
    const QRect row = vt->visualRect(vt->IndexOf(node));
    QTest::mouseClick(vt->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(row.right() - 4, row.center().y()));
}

QVariant CheckState(TCheckTree* vt, TCheckNode* node)
{
    // Invalid for a node without a box, and a Qt::CheckState value otherwise.
    return vt->model()->data(vt->IndexOf(node), Qt::CheckStateRole);
}

// A shown tree on a window of its own.
struct TTreeHost {
    // The window is shown and events are processed, so visualRect and clicks work on laid-out
    // rows.
    TTreeHost()
    {
        Window.resize(300, 300);
        Tree = new TCheckTree(&Window);
        Tree->resize(300, 300);
        Window.show();
        ProcessEvents();
    }
    QWidget Window;
    TCheckTree* Tree;
};

TEST(CheckTree, FocusGoesToNoNodeWhenItsNodeIsDeletedOrTheTreeCleared)
{
    TTreeHost host;
    TCheckTree* vt = host.Tree;
    std::vector<TCheckNode*> focusEvents;
    vt->OnFocusChanged = [&](TCheckNode* n) { focusEvents.push_back(n); };
    TCheckNode* a = vt->AddChild(nullptr, "A");
    TCheckNode* a1 = vt->AddChild(a, "A1");
    TCheckNode* b = vt->AddChild(nullptr, "B");
    vt->Expand(a);
    ProcessEvents();

    // A click focuses the row; the event names its node.
    ClickNodeText(vt, a1);
    // Besides focusing, the click fires OnFocusChanged with the clicked node.
    EXPECT_EQ(vt->FocusedNode(), a1);
    ASSERT_FALSE(focusEvents.empty());
    EXPECT_EQ(focusEvents.back(), a1);

    // Deleting another node leaves the focus alone.
    focusEvents.clear();
    vt->DeleteNode(b);
    EXPECT_EQ(vt->FocusedNode(), a1);
    EXPECT_TRUE(focusEvents.empty());

    // The focused node's parent goes inside an update: nothing is focused.
    {
        // The update ends when this scope closes. Deleting a also takes a1, its child. Since b was
        // deleted before, the root is left empty.
        TTreeUpdate update(vt);
        vt->DeleteNode(a);
    }
    EXPECT_EQ(vt->FocusedNode(), nullptr);
    ASSERT_FALSE(focusEvents.empty());
    EXPECT_EQ(focusEvents.back(), nullptr);
    EXPECT_EQ(vt->RootNode()->Count(), 0);
    EXPECT_EQ(vt->model()->rowCount(), 0);

    // The focused node deleted outside an update: the focus is on no node or
    // on a node still in the tree, and the last event said which.
    TCheckNode* c = vt->AddChild(nullptr, "C");
    TCheckNode* d = vt->AddChild(nullptr, "D");
    ClickNodeText(vt, c);
    ASSERT_EQ(vt->FocusedNode(), c);
    vt->DeleteNode(c);
    EXPECT_NE(vt->FocusedNode(), c);
    EXPECT_TRUE(vt->FocusedNode() == nullptr || vt->FocusedNode() == d);
    EXPECT_EQ(focusEvents.back(), vt->FocusedNode());

    // Clearing the tree with a focused node.
    ClickNodeText(vt, d);
    ASSERT_EQ(vt->FocusedNode(), d);
    focusEvents.clear();
    vt->Clear();
    EXPECT_EQ(vt->FocusedNode(), nullptr);
    ASSERT_FALSE(focusEvents.empty());
    EXPECT_EQ(focusEvents.back(), nullptr);
    EXPECT_EQ(vt->model()->rowCount(), 0);

    // Nodes added inside an update show once it ends, updates nested.
    vt->BeginUpdate();
    vt->BeginUpdate();
    TCheckNode* e = vt->AddChild(nullptr, "E");
    vt->AddChild(e, "E1");
    vt->EndUpdate();
    vt->AddChild(nullptr, "F");
    vt->EndUpdate();
    // Only E and F are top-level rows. E1 is under E.
    ASSERT_EQ(vt->model()->rowCount(), 2);
    EXPECT_EQ(vt->model()->rowCount(vt->IndexOf(e)), 1);
    EXPECT_EQ(vt->model()->data(vt->model()->index(1, 0), Qt::DisplayRole).toString(), "F");
}

TEST(CheckTree, IndexesAreRenumberedAfterADelete)
{
    TTreeHost host;
    TCheckTree* vt = host.Tree;
    std::vector<TCheckNode*> nodes;
    for (const char* t : {"A", "B", "C", "D"})
        nodes.push_back(vt->AddChild(nullptr, t));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(nodes[i]->Index(), i);
    // B goes, and C and D move from 2 and 3 to 1 and 2. Index(), the root's order, the model row
    // and NodeOf all agree on the new numbers.
    vt->DeleteNode(nodes[1]);
    const std::vector<TCheckNode*> left = {nodes[0], nodes[2], nodes[3]};
    ASSERT_EQ(vt->RootNode()->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(left[i]->Index(), i);
        EXPECT_EQ((*vt->RootNode())[i], left[i]);
        EXPECT_EQ(vt->IndexOf(left[i]).row(), i);
        EXPECT_EQ(vt->NodeOf(vt->IndexOf(left[i])), left[i]);
        EXPECT_EQ(vt->model()->data(vt->model()->index(i, 0), Qt::DisplayRole).toString(), left[i]->Text);
    }
    // The shown text is OnGetText's when set.
    vt->OnGetText = [](TCheckNode* n) { return n->Text + "!"; };
    EXPECT_EQ(vt->NodeText(left[1]), "C!");
    EXPECT_EQ(vt->model()->data(vt->IndexOf(left[1]), Qt::DisplayRole).toString(), "C!");
}

TEST(CheckTree, ChecksTickByClickOrSpaceAndHideWithoutLosingTicks)
{
    TTreeHost host;
    TCheckTree* vt = host.Tree;
    std::vector<std::pair<TCheckNode*, bool>> checked;
    vt->OnChecked = [&](TCheckNode* n) { checked.push_back({n, n->Checked()}); };
    TCheckNode* parent = vt->AddChild(nullptr, "Ссылка");
    TCheckNode* leaf = vt->AddChild(parent, "Поле");
    TCheckNode* other = vt->AddChild(nullptr, "Другое");
    // Only leaf and other get a box. parent has none, so its check state is invalid.
    vt->SetCheckable(leaf, true);
    vt->SetCheckable(other, true);
    vt->Expand(parent);
    ProcessEvents();
    EXPECT_FALSE(CheckState(vt, parent).isValid()) << "a node without a check box shows none";
    EXPECT_EQ(CheckState(vt, leaf).toInt(), Qt::Unchecked);

    // A click on the box ticks and tells.
    ClickCheckIndicator(vt, leaf);
    EXPECT_TRUE(leaf->Checked());
    EXPECT_EQ(CheckState(vt, leaf).toInt(), Qt::Checked);
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0], std::make_pair(leaf, true));
    // A click on the text does not tick.
    ClickNodeText(vt, other);
    EXPECT_FALSE(other->Checked());
    // Space ticks the focused row, and again unticks it.
    QTest::keyClick(vt, Qt::Key_Space);
    EXPECT_TRUE(other->Checked());
    QTest::keyClick(vt, Qt::Key_Space);
    EXPECT_FALSE(other->Checked());
    // Three events so far: leaf ticked, then other ticked and unticked.
    ASSERT_EQ(checked.size(), 3u);
    EXPECT_EQ(checked[1], std::make_pair(other, true));
    EXPECT_EQ(checked[2], std::make_pair(other, false));
    // Space on a node without a box changes nothing.
    ClickNodeText(vt, parent);
    QTest::keyClick(vt, Qt::Key_Space);
    EXPECT_FALSE(parent->Checked());
    EXPECT_EQ(checked.size(), 3u);
    // Setting from code tells only of a change.
    vt->SetChecked(leaf, true);
    EXPECT_EQ(checked.size(), 3u);

    // Without check support no box shows and none can be ticked; the ticks stay.
    vt->SetCheckSupport(false);
    EXPECT_FALSE(vt->CheckSupport());
    EXPECT_FALSE(CheckState(vt, leaf).isValid());
    EXPECT_FALSE(vt->model()->flags(vt->IndexOf(leaf)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(leaf->Checked());
    ClickNodeText(vt, other);
    QTest::keyClick(vt, Qt::Key_Space);
    EXPECT_FALSE(other->Checked());
    // The ticks kept while the boxes were hidden show again.
    vt->SetCheckSupport(true);
    EXPECT_EQ(CheckState(vt, leaf).toInt(), Qt::Checked);

    // ClearChecks unticks every node, nested ones included.
    vt->SetChecked(other, true);
    // ClearChecks reaches leaf, which is nested under parent, as well as other at the top level.
    vt->ClearChecks();
    EXPECT_FALSE(leaf->Checked());
    EXPECT_FALSE(other->Checked());
    EXPECT_EQ(CheckState(vt, leaf).toInt(), Qt::Unchecked);
    EXPECT_EQ(CheckState(vt, other).toInt(), Qt::Unchecked);
}

// Runs act on the popup menu the context menu event on target opens; gives
// whether one opened. A menu act leaves open is closed.
bool OpenPopupMenu(QWidget* target, const QPoint& pos, const std::function<void(QMenu*)>& act)
{
    // The context menu event is handled inside sendEvent. The 10-ms timer is what reaches the
    // popup then: it finds the active popup, stops, runs act and closes the menu if still open.
    // QPointer notices if act's choice destroyed the menu. When no menu opens, nothing is found
    // and opened stays false. The timer goes away when this returns.
    bool opened = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        timer.stop();
        opened = true;
        act(menu);
        if (menu && menu->isVisible())
            menu->close();
    });
    timer.start(10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &event);
    return opened;
}

QStringList Captions(QMenu* menu)
{
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    return texts;
}

// Moves down the menu to the item and presses Enter.
void ChooseByKeys(QMenu* menu, const QString& capt)
{
    // At most 20 Down presses, stopping on the item with the caption. The assertion fails if it is
    // never reached.
    for (int i = 0; i < 20 && !(menu->activeAction() && menu->activeAction()->text() == capt); ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_TRUE(menu->activeAction() && menu->activeAction()->text() == capt) << capt.toStdString();
    QTest::keyClick(menu, Qt::Key_Return);
}

TEST(PopupMenu, IsBuiltAnewAtEachOpeningAndRunsTheChosenItem)
{
    QWidget window;
    window.resize(200, 200);
    window.show();
    ProcessEvents();
    int builds = 0;
    QStringList ran;
    bool empty = false;
    // The builder runs at each opening. The n-th build adds n items "Пункт n.i". Each item copies
    // builds and i, so what runs records the build it came from.
    SetPopupMenu(&window, [&](QMenu& menu) {
        ++builds;
        if (empty)
            return;
        for (int i = 1; i <= builds; ++i)
            AddMenuItem(menu, QString("Пункт %1.%2").arg(builds).arg(i),
                        [&ran, builds, i] { ran << QString("%1.%2").arg(builds).arg(i); });
    });

    QStringList first, second;
    EXPECT_TRUE(OpenPopupMenu(&window, QPoint(20, 20), [&](QMenu* m) {
        first = Captions(m);
        ChooseByKeys(m, "Пункт 1.1");
    }));
    EXPECT_EQ(first, QStringList({"Пункт 1.1"}));
    EXPECT_TRUE(OpenPopupMenu(&window, QPoint(30, 40), [&](QMenu* m) {
        second = Captions(m);
        ChooseByKeys(m, "Пункт 2.2");
    }));
    EXPECT_EQ(second, QStringList({"Пункт 2.1", "Пункт 2.2"}));
    EXPECT_EQ(ran, QStringList({"1.1", "2.2"}));
    // Closed without a choice: nothing runs.
    EXPECT_TRUE(OpenPopupMenu(&window, QPoint(20, 20), [](QMenu* m) { QTest::keyClick(m, Qt::Key_Escape); }));
    EXPECT_EQ(ran.size(), 2);
    EXPECT_EQ(builds, 3);
    // A menu left empty does not open.
    empty = true;
    // The fourth build adds nothing, and no menu opens, so the callback never runs.
    EXPECT_FALSE(OpenPopupMenu(&window, QPoint(20, 20), [](QMenu*) {}));
    EXPECT_EQ(builds, 4);
}

TEST(PopupMenu, AnErrorOfAnItemGoesToTheErrorBox)
{
    QWidget window;
    window.resize(200, 200);
    window.show();
    ProcessEvents();
    SetPopupMenu(&window, [](QMenu& menu) { AddMenuItem(menu, "Сломать", [] { throw Error("Пункт не работает"); }); });
    QString text;
    // The error box of the failing item is answered with OK, and its text is kept for the
    // comparison.
    AnswerMessageBox(QMessageBox::Ok, &text);
    EXPECT_TRUE(OpenPopupMenu(&window, QPoint(10, 10), [](QMenu* m) { ChooseByKeys(m, "Сломать"); }));
    // Processes what the chosen item left queued before the error text is checked.
    ProcessEvents();
    EXPECT_EQ(text, "Пункт не работает");
    DropPendingAnswers();
}

TEST(InputBox, GivesTheTypedTextOnOkAndNothingOnCancel)
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    ProcessEvents();
    QString title, label, shown;
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(box, nullptr) << w->metaObject()->className();
        title = box->windowTitle();
        label = box->labelText();
        auto* edit = box->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        shown = edit->text();
        edit->setFocus();
        // Ctrl+A selects the old text, so the typing replaces it rather than adding to it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        TypeKeys(edit, "Главная вкладка");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // OK or Return gives the typed text. The title, the label and the initial text come from the
    // three string arguments.
    EXPECT_EQ(InputBox("Переименование", "Название", "Старое", &window), std::optional<QString>("Главная вкладка"));
    EXPECT_EQ(title, "Переименование");
    EXPECT_EQ(label, "Название");
    EXPECT_EQ(shown, "Старое");

    // The initial text confirmed as it is.
    WhenModal([](QWidget* w) { QTest::keyClick(w->findChild<QLineEdit*>(), Qt::Key_Return); });
    EXPECT_EQ(InputBox("Новая", "Название", "Как было", &window), std::optional<QString>("Как было"));

    // Escape after typing: nothing.
    WhenModal([](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>();
        TypeKeys(edit, "Лишнее");
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    // Escape gives an empty optional, even after typing.
    EXPECT_EQ(InputBox("Новая", "Название", "", &window), std::nullopt);
    DropPendingAnswers();
}

TEST(EmbeddedForm, DrawsActiveOnlyOnceThePostedRequestIsHandledAndFollowsTheForm)
{
    QWidget window;
    window.resize(700, 500);
    auto* area = new QScrollArea(&window);
    area->resize(600, 400);
    window.show();
    ProcessEvents();
    auto* form = new QWidget;
    form->setWindowTitle("Документы");
    form->resize(300, 200);
    // Placed in a scroll area, the frame becomes the area's widget and the form its child, no
    // longer a window of its own.
    TFormFrame* frame = EmbedForm(form, area);
    form->show();
    ProcessEvents();
    EXPECT_EQ(area->widget(), frame);
    EXPECT_EQ(form->parentWidget(), frame);
    EXPECT_FALSE(form->isWindow());
    EXPECT_TRUE(frame->geometry().contains(form->geometry().translated(frame->pos())));
    EXPECT_FALSE(frame->Active());

    // PostFormActivation posts the request. The frame changes state only after events are
    // processed.
    PostFormActivation(form, true);
    EXPECT_FALSE(frame->Active()) << "the request waits for the event loop";
    ProcessEvents();
    EXPECT_TRUE(frame->Active());
    PostFormActivation(form, false);
    ProcessEvents();
    EXPECT_FALSE(frame->Active());

    // The frame grows and shrinks with the form, by the same amounts.
    const QSize before = frame->size();
    const QPoint formPos = form->pos();
    // 300 by 200 to 420 by 260 grows the frame by 120 and 60. 250 by 180 leaves it 50 and 20
    // smaller than at first. The form stays where it was in the frame.
    form->resize(420, 260);
    ProcessEvents();
    EXPECT_EQ(frame->size(), before + QSize(120, 60));
    form->resize(250, 180);
    ProcessEvents();
    EXPECT_EQ(frame->size(), before + QSize(-50, -20));
    EXPECT_EQ(form->pos(), formPos);

    // Any other parent holds the frame as a child.
    QWidget plain;
    auto* form2 = new QWidget;
    form2->resize(100, 80);
    // A parent that is not a scroll area simply holds the frame as a child.
    TFormFrame* frame2 = EmbedForm(form2, &plain);
    EXPECT_EQ(frame2->parentWidget(), &plain);
    EXPECT_EQ(form2->parentWidget(), frame2);
}

TEST(Splitter, ResizesLiveAndNeverSnapsAPartShut)
{
    QWidget window;
    // NewSplitter sets the parent and orientation, resizes while dragging, and never lets a part
    // collapse to nothing.
    QSplitter* s = NewSplitter(Qt::Vertical, &window);
    EXPECT_EQ(s->parentWidget(), &window);
    EXPECT_EQ(s->orientation(), Qt::Vertical);
    EXPECT_TRUE(s->opaqueResize());
    EXPECT_FALSE(s->childrenCollapsible());
}

}  // namespace
