// The card layout designer's context menu: what it offers, new fields, page
// controls and tabs placed by the focused control, renamed tabs, and
// deletions with the work that follows them.

#include "CardConfFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>

namespace {

using WinCardConfTest = CardConfTest;

// ---------------------------------------------------------------------------
// The context menu.

TEST_F(WinCardConfTest, TheContextMenuOffersWhatTheFocusedControlTakes)
{
    // The tabs card is loaded into the designer; its tree starts at the "Структура" root.
    Show(TabsCard());
    // DOC_ID and DOC_CODE are both captioned "Код", and neither is on the card.
    const QStringList free = {"Код", "Код"};
    // With no node given there is no right click on a node, and the menu is empty.
    EXPECT_TRUE(OpenMenu(vt(), nullptr).isEmpty()) << "no node focused: no menu";
    // Each case gives the tree path that is right-clicked and the expected items, each with its
    // submenu.
    const struct {
        QStringList Path;
        QList<TMenuItem> Items;
    } cases[] = {
        {{"Структура"}, {{"Добавить поле", free}, {"Добавить панель вкладок", {}}}},
        {{"Структура", "Вкладки"}, {{"Добавить вкладку", {}}, {"Удалить панель вкладок", {}}}},
        {{"Структура", "Вкладки", "Основное"},
         {{"Добавить поле", free},
          {"Добавить панель вкладок", {}},
          {"Переименовать вкладку", {}},
          {"Удалить вкладку", {}}}},
        {{"Структура", "Название"}, {{"Добавить поле", free}, {"Удалить поле", {}}}},
        {{"Структура", "Вкладки", "Прочее", "Готов"}, {{"Добавить поле", free}, {"Удалить поле", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.join(" > ").toStdString());
        // The root takes fields and page controls; a page control takes tabs and its own deletion;
        // a tab takes both adds plus rename and delete; a field editor takes a new field and its
        // deletion, on a tab or not.
        EXPECT_EQ(OpenMenu(vt(), Node(c.Path)), c.Items);
        // The right click focused the node.
        EXPECT_EQ(vt()->FocusedNode(), Node(c.Path));
    }
}

TEST_F(WinCardConfTest, AddFieldOffersOnlyFieldsWithoutAnEditor)
{
    // A new ITEM object is made and shown on a bare card 400 wide.
    TObj* item = AddItemObject();
    Show(BareCard(item, 400, "ITEM"));
    // The nine captions in the order the submenu lists them.
    const QStringList all = {"Код", "Название", "Количество", "Курс", "Вес", "Цена", "Дата поставки",
                             "Проверено", "Покупатель"};
    // The path picks "Курс" from the submenu; the menu returned is the one that was opened, so it
    // still lists all nine.
    QList<TMenuItem> menu = OpenMenu(vt(), Node({"Структура"}), {"Добавить поле", "Курс"});
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_EQ(menu[0], (TMenuItem{"Добавить поле", all}));
    // The pick made an editor for ITEM_P134, the field captioned "Курс".
    ASSERT_NE(EditorOfFld(item->FldList->GetFldByFldName("ITEM_P134")), nullptr);
    QStringList rest = all;
    rest.removeOne("Курс");
    menu = OpenMenu(vt(), Node({"Структура"}));
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_EQ(menu[0], (TMenuItem{"Добавить поле", rest}));
    // Every field placed: the submenu is empty.
    for (const QString& capt : rest)
        OpenMenu(vt(), Node({"Структура"}), {"Добавить поле", capt});
    menu = OpenMenu(vt(), Node({"Структура"}));
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_EQ(menu[0], (TMenuItem{"Добавить поле", {}}));
    // A deleted one comes back.
    OpenMenu(vt(), Node({"Структура", "Курс"}), {"Удалить поле"});
    menu = OpenMenu(vt(), Node({"Структура"}));
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_EQ(menu[0], (TMenuItem{"Добавить поле", {"Курс"}}));
}

// ---------------------------------------------------------------------------
// New controls.

TEST_F(WinCardConfTest, NewControlsArePlacedByTheFocusedOne)
{
    TObj* item = AddItemObject();
    const int card = BareCard(item, 400, "ITEM");
    Show(card);
    // Looks up an ITEM field by its column name.
    const auto field = [&](const char* name) { return item->FldList->GetFldByFldName(name); };
    const struct {
        const char* Name;
        QStringList Focus;  // where the menu opens
        QString Field;      // the caption chosen under "Добавить поле"
        QStringList Node;   // where the new node is
        QRect Rect;         // of the new widget; height -1: not checked
        QPoint Label;
    } cases[] = {
        {"a boolean into the root", {"Структура"}, "Проверено", {"Структура", "Проверено"}, {96, 8, 16, 17}, {8, 10}},
        {"below a boolean", {"Структура", "Проверено"}, "Название", {"Структура", "Название"}, {96, 30, 160, -1},
         {8, 32}},
        {"a date below an editor", {"Структура", "Название"}, "Дата поставки", {"Структура", "Дата поставки"},
         {96, 52, 160, 21}, {8, 54}},
        {"into a wide root", {"Структура"}, "Цена", {"Структура", "Цена"}, {96, 8, 240, -1}, {8, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Opens the menu at the focus path and picks the field from "Добавить поле".
        OpenMenu(vt(), Node(c.Focus), {"Добавить поле", c.Field});
        TCheckNode* node = Node(c.Node);
        ASSERT_NE(node, nullptr);
        // The new node takes the focus.
        EXPECT_EQ(vt()->FocusedNode(), node);
        TWinCtrl* w = Focused();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Ctrl->Fld->Capt, c.Field);
        const QRect r = w->CtrlRect();
        EXPECT_EQ(r.topLeft(), c.Rect.topLeft());
        EXPECT_EQ(r.width(), c.Rect.width());
        if (c.Rect.height() >= 0) {
            EXPECT_EQ(r.height(), c.Rect.height());
        }
        EXPECT_EQ(w->LabelPos(), c.Label);
        // Placed below another editor, the new one still has the root as parent.
        EXPECT_EQ(w->ParentWinCtrl, Conf->ConfWinCard->WinAtr->RootWinCtrl.get());
        // A plain field is not read-only on add, unlike a re-added aggregate.
        EXPECT_FALSE(w->Ctrl->ROAdd);
    }

    // A page control into the root, a wide tab and a narrow one.
    OpenMenu(vt(), Node({"Структура"}), {"Добавить панель вкладок"});
    TWinCtrl* pc = Focused();
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->Ctrl->CtrlType, ctPageControl);
    EXPECT_EQ(vt()->FocusedNode(), Node({"Структура", "Вкладки"}));
    // The page control sits at 8, 8, as wide as the root less 16 (400 - 16 = 384) and 154 high.
    EXPECT_EQ(pc->CtrlRect(), QRect(8, 8, 400 - 16, 154));

    TInputAnswer asked;
    // The next input box is answered with "Широкая", and what it asked is recorded in asked.
    AnswerInputBox("Широкая", &asked);
    OpenMenu(vt(), Node({"Структура", "Вкладки"}), {"Добавить вкладку"});
    EXPECT_EQ(asked.Caption, "Новая вкладка");
    EXPECT_EQ(asked.Prompt, "Название");
    // The box opens empty for a new tab.
    EXPECT_EQ(asked.Shown, "");
    EXPECT_EQ(vt()->FocusedNode(), Node({"Структура", "Вкладки", "Широкая"}));
    ASSERT_NE(Focused(), nullptr);
    EXPECT_EQ(Focused()->Ctrl->CtrlType, ctTabSheet);
    EXPECT_EQ(TabText(Focused()), "Широкая");
    OpenMenu(vt(), Node({"Структура", "Вкладки", "Широкая"}), {"Добавить поле", "Количество"});
    TWinCtrl* qty = EditorOfFld(field("ITEM_QTY"));
    ASSERT_NE(qty, nullptr);
    EXPECT_EQ(Focused(), qty);
    // On a tab a field starts at (96, 8) like in the root, and on this wide tab it takes 240.
    EXPECT_EQ(qty->CtrlRect().topLeft(), QPoint(96, 8));
    EXPECT_EQ(qty->CtrlRect().width(), 240);
    EXPECT_EQ(qty->LabelPos(), QPoint(8, 10));

    // The page control made narrower: a field in a new tab gets the tab's
    // width less 104.
    Focus({"Структура", "Вкладки"});
    // Fifteen clicks take 120 off the width, 8 per click: 384 becomes 264.
    for (int i = 0; i < 15; ++i)
        Click(Conf->btWidthDown);
    EXPECT_EQ(pc->CtrlRect().width(), 384 - 120);
    AnswerInputBox("Узкая");
    OpenMenu(vt(), Node({"Структура", "Вкладки"}), {"Добавить вкладку"});
    ASSERT_EQ(vt()->FocusedNode(), Node({"Структура", "Вкладки", "Узкая"}));
    // Events are processed so the new tab widget has its size before it is read.
    ProcessEvents();
    const int narrow = Focused()->WinControl->width();
    // The bounds keep the tab within the page control width and narrow - 104 above 80, the least
    // width.
    ASSERT_GT(narrow, 184);
    ASSERT_LE(narrow, 264);
    OpenMenu(vt(), Node({"Структура", "Вкладки", "Узкая"}), {"Добавить поле", "Вес"});
    TWinCtrl* weight = EditorOfFld(field("ITEM_P143"));
    ASSERT_NE(weight, nullptr);
    // The field takes the tab's width less 104, e.g. a tab 256 wide gives 152.
    EXPECT_EQ(weight->CtrlRect().width(), narrow - 104);
    EXPECT_EQ(TabsOf(pc)->count(), 2);
    // Narrower still: the least width.
    Focus({"Структура", "Вкладки"});
    for (int i = 0; i < 15; ++i)
        Click(Conf->btWidthDown);
    // Fifteen more clicks: 384 - 240 = 144, so the tab less 104 falls below 80 and the field gets
    // the least width, 80.
    EXPECT_EQ(pc->CtrlRect().width(), 384 - 240);
    OpenMenu(vt(), Node({"Структура", "Вкладки", "Узкая"}), {"Добавить поле", "Курс"});
    ASSERT_NE(EditorOfFld(field("ITEM_P134")), nullptr);
    EXPECT_EQ(EditorOfFld(field("ITEM_P134"))->CtrlRect().width(), 80);

    // Cancel adds no tab.
    AnswerInputBox("Лишняя", nullptr, true);
    OpenMenu(vt(), Node({"Структура", "Вкладки"}), {"Добавить вкладку"});
    EXPECT_EQ(TabsOf(pc)->count(), 2);
    // Nor is a node added.
    EXPECT_EQ(Node({"Структура", "Вкладки"})->Count(), 2);

    // TreeDump indents two spaces per level.
    EXPECT_EQ(TreeDump(vt()), QStringList({"Структура", "  Проверено", "  Название", "  Дата поставки", "  Цена",
                                           "  Вкладки", "    Широкая", "      Количество", "    Узкая", "      Вес",
                                           "      Курс"}));
    Save();
    // Each row gives type, field, two numbers, rect, label position and tab caption, "-" where
    // none; the two numbers nest, each pair enclosing the pairs inside it, as PageControl 10..21
    // holds the tabs 11..14 and 15..20.
    EXPECT_EQ(StoredCtrls(card),
              QStringList({
                  "Root|-|1|22|-|-|-|-|-|-|-|-|-|0|0",
                  "CheckBox|ITEM_OK|2|3|96|8|16|17|8|10|-|-|-|0|0",
                  "EditStr|ITEM_NAME|4|5|96|30|160|-|8|32|-|-|-|0|0",
                  "DateEdit|ITEM_DATE|6|7|96|52|160|21|8|54|-|-|-|0|0",
                  "EditNum152|ITEM_PRICE|8|9|96|8|240|-|8|10|-|-|-|0|0",
                  "PageControl|-|10|21|8|8|144|154|-|-|-|-|-|0|0",
                  "TabSheet|-|11|14|-|-|-|-|-|-|-|-|Широкая|0|0",
                  "EditInt|ITEM_QTY|12|13|96|8|240|-|8|10|-|-|-|0|0",
                  "TabSheet|-|15|20|-|-|-|-|-|-|-|-|Узкая|0|0",
                  QString("EditNum143|ITEM_P143|16|17|96|8|%1|-|8|10|-|-|-|0|0").arg(narrow - 104),
                  "EditNum134|ITEM_P134|18|19|96|8|80|-|8|10|-|-|-|0|0",
              }));
}

TEST_F(WinCardConfTest, AFieldInANarrowerContainerGetsItsWidthLessTheLabel)
{
    // 300 - 104: between the least and the greatest width.
    TObj* item = AddItemObject();
    Show(BareCard(item, 300, "ITEM"));
    Focus({"Структура"});
    // The root widget is 300 wide.
    ASSERT_EQ(Focused()->WinControl->width(), 300);
    OpenMenu(vt(), Node({"Структура"}), {"Добавить поле", "Покупатель"});
    TWinCtrl* w = Focused();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Ctrl->CtrlType, ctEditObj);
    // 300 - 104 = 196, between the least width 80 and the greatest 240.
    EXPECT_EQ(w->CtrlRect().width(), 196);
    // Below it, the same width.
    OpenMenu(vt(), Node({"Структура", "Покупатель"}), {"Добавить поле", "Курс"});
    ASSERT_NE(Focused(), nullptr);
    EXPECT_EQ(Focused()->Ctrl->CtrlType, ctEditNum134);
    // The field below it sits 22 pixels lower, at y 30, with the same width.
    EXPECT_EQ(Focused()->CtrlRect(), QRect(96, 30, 196, Focused()->CtrlRect().height()));
}

TEST_F(WinCardConfTest, ControlsAddedInsideATabStayInIt)
{
    Show(TabsCard());
    Focus({"Структура", "Вкладки", "Основное"});
    TWinCtrl* tab = Focused();
    const int width = tab->WinControl->width();
    // The tab is wider than 400, so the nested page control width comes from the tab, not from a
    // root 400 wide.
    ASSERT_GT(width, 400) << "the tab of a page control 600 wide";
    OpenMenu(vt(), Node({"Структура", "Вкладки", "Основное"}), {"Добавить панель вкладок"});
    TWinCtrl* pc = Focused();
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(vt()->FocusedNode(), Node({"Структура", "Вкладки", "Основное", "Вкладки"}));
    // Nested in a tab: the tab's width less 16, with the same offsets and height as in the root.
    EXPECT_EQ(pc->CtrlRect(), QRect(8, 8, width - 16, 154));
    EXPECT_EQ(pc->ParentWinCtrl, tab);
    // Its widget lies inside the tab widget too, not only its tree node.
    EXPECT_TRUE(tab->WinControl->isAncestorOf(pc->WinControl));

    // Below an editor on a tab: the same tab, 22 pixels lower.
    Focus({"Структура", "Вкладки", "Основное", "Количество"});
    TWinCtrl* qty = Focused();
    const QRect below = qty->CtrlRect();
    const QPoint label = qty->LabelPos();
    OpenMenu(vt(), Node({"Структура", "Вкладки", "Основное", "Количество"}), {"Добавить поле", "Код"});
    TWinCtrl* added = Focused();
    ASSERT_NE(added, nullptr);
    ASSERT_NE(added, qty);
    // Of the two fields captioned "Код", the one placed here is the key of DOC, shown as an
    // integer editor.
    EXPECT_EQ(added->Ctrl->Fld, Doc->FldList->GetPKFld());
    EXPECT_EQ(added->Ctrl->CtrlType, ctEditInt);
    EXPECT_EQ(added->ParentWinCtrl, tab);
    // The widget lands 22 pixels below "Количество" on the same tab, and its label moves likewise.
    EXPECT_EQ(added->CtrlRect().topLeft(), below.topLeft() + QPoint(0, 22));
    EXPECT_EQ(added->CtrlRect().width(), below.width());
    EXPECT_EQ(added->LabelPos(), label + QPoint(0, 22));
    // The new node follows the nested page control in the tree, although its widget sits just
    // under "Количество".
    EXPECT_EQ(TreeDump(vt()), QStringList({"Структура", "  Название", "  Итого", "  Вдвойне", "  Вкладки",
                                           "    Основное", "      Количество", "      Вкладки", "      Код",
                                           "    Прочее", "      Готов"}));
}

TEST_F(WinCardConfTest, AnAggregateFieldAddedAgainIsReadOnly)
{
    // The DOC card, where "Итого" is the editor of DOC_TOTAL.
    Show(CardIdOf("DOC"));
    OpenMenu(vt(), Node({"Структура", "Итого"}), {"Удалить поле"});
    EXPECT_EQ(EditorOfFld(Fld("DOC", "DOC_TOTAL")), nullptr);
    OpenMenu(vt(), Node({"Структура", "Код"}), {"Добавить поле", "Итого"});
    TWinCtrl* total = Focused();
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->Ctrl->Fld, Fld("DOC", "DOC_TOTAL"));
    // Added again, the aggregate is read-only on add and on edit, and the ROAdd box is checked and
    // disabled.
    EXPECT_TRUE(total->Ctrl->ROAdd);
    EXPECT_TRUE(total->Ctrl->ROEdt);
    EXPECT_FALSE(Conf->cbROAdd->isEnabled());
    EXPECT_TRUE(Conf->cbROAdd->isChecked());
    EXPECT_TRUE(Conf->cbROEdt->isChecked());
}

// ---------------------------------------------------------------------------
// Tabs and deletions.

TEST_F(WinCardConfTest, RenamingATabShowsAtOnceAndIsStoredOnlyBySave)
{
    const int tabs = TabsCard();
    // Rows kept to show an unsaved rename does not reach the database.
    const QStringList stored = StoredCtrls(tabs);
    Show(tabs);
    TInputAnswer asked;
    AnswerInputBox("Главное", &asked);
    OpenMenu(vt(), Node({"Структура", "Вкладки", "Основное"}), {"Переименовать вкладку"});
    EXPECT_EQ(asked.Caption, "Переименование вкладки");
    EXPECT_EQ(asked.Prompt, "Название");
    // The rename box shows the current name.
    EXPECT_EQ(asked.Shown, "Основное");
    TCheckNode* renamed = Node({"Структура", "Вкладки", "Главное"});
    ASSERT_NE(renamed, nullptr);
    // The tab's text changes at once, before any save.
    EXPECT_EQ(TabText(Conf->FocusedData->WinCtrl), "Главное");
    // Asked again, the box shows the name on the tab; cancelled, it stays.
    AnswerInputBox("Другое", &asked, true);
    OpenMenu(vt(), renamed, {"Переименовать вкладку"});
    // The box shows the name now on the tab, not the stored one.
    EXPECT_EQ(asked.Shown, "Главное");
    EXPECT_EQ(TabText(Conf->FocusedData->WinCtrl), "Главное");

    // Another card focused: the rename is gone.
    Show(CardIdOf("LINE"));
    // Loading another card and this one again reloads it, so the unsaved rename is gone and the
    // rows are unchanged.
    Show(tabs);
    EXPECT_NE(NodeAt(vt(), {"Структура", "Вкладки", "Основное"}), nullptr);
    EXPECT_EQ(StoredCtrls(tabs), stored);

    // Renamed and saved: stored.
    AnswerInputBox("Главное");
    OpenMenu(vt(), Node({"Структура", "Вкладки", "Основное"}), {"Переименовать вкладку"});
    Save();
    const QStringList rows = StoredCtrls(tabs);
    ASSERT_EQ(rows.size(), stored.size());
    QStringList expected = stored;
    // After the save only the caption of the renamed tab differs.
    expected.replaceInStrings("|Основное|", "|Главное|");
    EXPECT_EQ(rows, expected);
    // Clearing the designer first makes the next Show load the card afresh.
    Show(Variant::Null());
    Show(tabs);
    EXPECT_NE(NodeAt(vt(), {"Структура", "Вкладки", "Главное"}), nullptr);
}

TEST_F(WinCardConfTest, DeletingRemovesTheControlWithEverythingOnIt)
{
    const int tabs = TabsCard();
    Show(tabs);
    Focus({"Структура", "Вкладки"});
    TWinCtrl* pc = Focused();
    ASSERT_NE(pc, nullptr);

    // Deleting a field removes its editor and its label.
    OpenMenu(vt(), Node({"Структура", "Название"}), {"Удалить поле"});
    EXPECT_EQ(EditorOfFld(Fld("DOC", "DOC_NAME")), nullptr);
    EXPECT_FALSE(Labels().contains("Название"));
    // Whatever is focused after the deletion points at a live control.
    EXPECT_TRUE(Conf->FocusedData == nullptr || Conf->FocusedData->WinCtrl != nullptr);

    // Deleting a tab takes the editors on it, here DOC_QTY, with their labels.
    OpenMenu(vt(), Node({"Структура", "Вкладки", "Основное"}), {"Удалить вкладку"});
    EXPECT_EQ(TabsOf(pc)->count(), 1);
    EXPECT_EQ(TabsOf(pc)->tabText(0), "Прочее");
    EXPECT_EQ(EditorOfFld(Fld("DOC", "DOC_QTY")), nullptr);
    EXPECT_FALSE(Labels().contains("Количество"));
    EXPECT_EQ(TreeDump(vt()), QStringList({"Структура", "  Итого", "  Вдвойне", "  Вкладки", "    Прочее",
                                           "      Готов"}));

    // Deleting the page control removes its remaining tab and the editors on it.
    OpenMenu(vt(), Node({"Структура", "Вкладки"}), {"Удалить панель вкладок"});
    EXPECT_EQ(EditorOfFld(Fld("DOC", "DOC_DONE")), nullptr);
    // One tab widget is left, the detail book's.
    EXPECT_EQ(Conf->ConfWinCard->Form->findChildren<QTabWidget*>().size(), 1) << "only the detail book's";
    EXPECT_EQ(TreeDump(vt()), QStringList({"Структура", "  Итого", "  Вдвойне"}));
    Save();
    const QStringList rows = StoredCtrls(tabs);
    // Three rows are stored, and the nested numbers run 1..6 with no gaps left by the deleted
    // controls.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].startsWith("Root|-|1|6|"));
    EXPECT_TRUE(rows[1].startsWith("EditNum152|DOC_TOTAL|2|3|"));
    EXPECT_TRUE(rows[2].startsWith("EditNum152|DOC_DOUBLE|4|5|"));
}

// Editors go while others stay in use: typing, moving and saving after a
// deletion must not reach a freed editor or control (a formula names the
// deleted aggregate).
TEST_F(WinCardConfTest, WorkGoesOnAfterDeletions)
{
    const int doc = CardIdOf("DOC");
    Show(doc);
    OpenMenu(vt(), Node({"Структура", "Итого"}), {"Удалить поле"});
    Focus({"Структура", "Вдвойне"});
    Click(Conf->btRigth);
    // Typing into the editors makes the card work on values after the deletion.
    TypeKeys(EditorOf(Conf->ConfWinCard->Form, "Вдвойне"), "12");
    TypeKeys(EditorOf(Conf->ConfWinCard->Form, "Количество"), "3");
    ProcessEvents();
    Save();
    // After a save the stored rows match what the designer shows.
    EXPECT_EQ(StoredCtrls(doc), ShownRows());
    OpenMenu(vt(), Node({"Структура", "Вдвойне"}), {"Удалить поле"});
    OpenMenu(vt(), Node({"Структура", "Готов"}), {"Удалить поле"});
    Focus({"Структура", "Количество"});
    Click(Conf->btBottom);
    Click(Conf->btCaptUp);
    TypeKeys(EditorOf(Conf->ConfWinCard->Form, "Количество"), "4");
    ProcessEvents();
    Save();
    EXPECT_EQ(StoredCtrls(doc), ShownRows());
    // The root and the three editors left.
    EXPECT_EQ(StoredCtrls(doc).size(), 4);
    // A field added after the saves goes in, and the card loads as saved.
    OpenMenu(vt(), Node({"Структура", "Количество"}), {"Добавить поле", "Итого"});
    Save();
    const QStringList saved = ShownRows();
    EXPECT_EQ(StoredCtrls(doc), saved);
    Show(Variant::Null());
    Show(doc);
    // Reloaded from the database, the card shows the same rows as before.
    EXPECT_EQ(ShownRows(), saved);
    EXPECT_EQ(TreeDump(vt()), QStringList({"Структура", "  Название", "  Количество", "  Код", "  Итого"}));
}

}  // namespace
