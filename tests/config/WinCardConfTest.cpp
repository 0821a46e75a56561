// The card layout designer on real widgets over the document catalogue: the
// tree of a card's controls, the parameter panel and what its buttons do to
// the preview, and saves, also one the database refuses.

#include "CardConfFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeView>

namespace {

using WinCardConfTest = CardConfTest;

// ---------------------------------------------------------------------------
// The tree and the parameter panel.

TEST_F(WinCardConfTest, TheTreeShowsTheCardsControlsAndThePreviewIsAPlainActiveCard)
{
    EXPECT_TRUE(Conf->CardId().IsNull());
    EXPECT_FALSE(SaveButton()->isEnabled());
    EXPECT_EQ(Conf->ConfWinCard, nullptr);

    // TabsCard gives a card with a tab control. In the dump each two-space indent is one nesting
    // level, so each of the two tab pages holds one editor.
    const int tabs = TabsCard();
    Show(tabs);
    EXPECT_EQ(Conf->CardId(), Variant(tabs));
    EXPECT_TRUE(SaveButton()->isEnabled());
    EXPECT_EQ(TreeDump(vt()), QStringList({"Структура", "  Название", "  Итого", "  Вдвойне", "  Вкладки",
                                           "    Основное", "      Количество", "    Прочее", "      Готов"}));
    ASSERT_NE(Conf->ConfWinCard, nullptr);
    EXPECT_EQ(Conf->ConfWinCard->Card->Id, tabs);
    EXPECT_EQ(Conf->ConfWinCard->Width(), 640);
    EXPECT_EQ(Conf->ConfWinCard->HeightAtr(), 440);
    // Shown inside the designer, drawn as the active window.
    EXPECT_TRUE(Conf->ConfWinCard->Form->isVisible());
    EXPECT_TRUE(Conf->ClientPanel->isAncestorOf(Conf->ConfWinCard->Form));
    // A dynamic_cast makes a frame of another type fail the assertion here instead of failing
    // inside Active().
    auto* frame = dynamic_cast<TFormFrame*>(Conf->ConfWinCard->FormFrame.data());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->Active());
    // The detail book shows but cannot be used.
    QTreeView* grid = DetailGrid(Conf->ConfWinCard->Form);
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->isEnabled());

    // A key without a card.
    EXPECT_EQ(Raised([&] { Conf->SetCardId(tabs + 1000); }), "Карточка не найдена");
    EXPECT_EQ(Conf->ConfWinCard, nullptr);
    EXPECT_TRUE(TreeDump(vt()).isEmpty());
    EXPECT_TRUE(Conf->CardId().IsNull());
    EXPECT_FALSE(SaveButton()->isEnabled());
    {
        // Saving with no card shown must finish without opening a message box. The guard ends
        // right after the call.
        TNoMessageBox none;
        Conf->DoSave();
    }

    // Another card replaces it; null shows nothing.
    Show(CardIdOf("LINE"));
    EXPECT_EQ(TreeDump(vt()), QStringList({"Структура", "  Документ", "  Строка", "  Сумма строки"}));
    // The LINE card has no detail book, so the preview builds no detail book window.
    EXPECT_EQ(Conf->ConfWinCard->WinDetBook, nullptr);
    // A null key also clears FocusedData, the tree entry whose WinCtrl the panel buttons act on.
    Show(Variant::Null());
    EXPECT_TRUE(TreeDump(vt()).isEmpty());
    EXPECT_EQ(Conf->ConfWinCard, nullptr);
    EXPECT_EQ(Conf->FocusedData, nullptr);
    EXPECT_FALSE(SaveButton()->isEnabled());
}

TEST_F(WinCardConfTest, ThePreviewIgnoresTheRecordEditorRegisteredForTheCardsName)
{
    // Counts the calls to the factory registered for the card name DOC.
    int made = 0;
    RegisterWinAtrClass("DOC", [&made](QWidget* owner, QWidget* parent) {
        ++made;
        return std::make_unique<TWinAtr>(owner, parent);
    });
    // The destructor runs even when an ASSERT ends the test early. It walks the list backwards and
    // erases only the last entry named DOC, so any earlier registration under that name stays.
    struct TUnregister {
        ~TUnregister()
        {
            auto& classes = WinAtrClasses();
            for (auto it = classes.end(); it != classes.begin();)
                if ((--it)->CardName == "DOC") {
                    classes.erase(it);
                    break;
                }
        }
    } unregister;
    // A card window takes the registered class...
    MakeCard(Doc).reset();
    ASSERT_EQ(made, 1);
    // ...the designer's preview does not.
    Show(CardIdOf("DOC"));
    // The count stays at 1, so the preview built its window without calling the factory.
    EXPECT_EQ(made, 1);
    ASSERT_NE(Conf->ConfWinCard, nullptr);
    EXPECT_EQ(Conf->ConfWinCard->Card->Name, "DOC");
    EXPECT_NE(Node({"Структура", "Итого"}), nullptr);
}

// One flag per group of panel controls. ReadOnly is whether both boxes are enabled, while ROAdd
// and ROEdt are their ticks.
struct TEnabled {
    bool Moves, Width, Height, Capt, ReadOnly, ROAdd, ROEdt;
};

TEST_F(WinCardConfTest, TheParameterPanelEnablesWhatTheFocusedControlAllows)
{
    Show(TabsCard());
    // The root allows width and height only, and the tab control also moves. A tab page allows
    // nothing, and editors move, widen and shift their caption but have no height.
    const struct {
        QStringList Path;  // empty: no node focused
        TEnabled Expected;
    } cases[] = {
        {{}, {false, false, false, false, false, false, false}},
        {{"Структура"}, {false, true, true, false, false, false, false}},
        {{"Структура", "Вкладки"}, {true, true, true, false, false, false, false}},
        {{"Структура", "Вкладки", "Основное"}, {false, false, false, false, false, false, false}},
        {{"Структура", "Название"}, {true, true, false, true, true, false, false}},
        {{"Структура", "Вкладки", "Прочее", "Готов"}, {true, false, false, true, true, false, false}},
        {{"Структура", "Вкладки", "Основное", "Количество"}, {true, true, false, true, true, false, false}},
        // An aggregate field stays read-only: its boxes are ticked and cannot change.
        {{"Структура", "Итого"}, {true, true, false, true, false, true, true}},
        {{"Структура", "Вдвойне"}, {true, true, false, true, true, true, true}},
    };
    // The cases share one designer state. The empty path works only as the first case, before any
    // node is focused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.isEmpty() ? std::string("no node") : c.Path.join(" > ").toStdString());
        if (!c.Path.isEmpty())
            Focus(c.Path);
        const TEnabled& e = c.Expected;
        for (QPushButton* b : {Conf->btLeft, Conf->btRigth, Conf->btTop, Conf->btBottom})
            EXPECT_EQ(b->isEnabled(), e.Moves);
        for (QPushButton* b : {Conf->btWidthUp, Conf->btWidthDown})
            EXPECT_EQ(b->isEnabled(), e.Width);
        for (QPushButton* b : {Conf->btHeightUp, Conf->btHeightDown})
            EXPECT_EQ(b->isEnabled(), e.Height);
        for (QPushButton* b : {Conf->btCaptDown, Conf->btCaptUp})
            EXPECT_EQ(b->isEnabled(), e.Capt);
        // Both read-only boxes share one expected enabled state.
        EXPECT_EQ(Conf->cbROAdd->isEnabled(), e.ReadOnly);
        EXPECT_EQ(Conf->cbROEdt->isEnabled(), e.ReadOnly);
        EXPECT_EQ(Conf->cbROAdd->isChecked(), e.ROAdd);
        EXPECT_EQ(Conf->cbROEdt->isChecked(), e.ROEdt);
    }
    // No card: nothing to press.
    Show(Variant::Null());
    // After a null card, one button from each group and the add box are sampled.
    for (QPushButton* b : {Conf->btLeft, Conf->btWidthUp, Conf->btHeightUp, Conf->btCaptUp})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(Conf->cbROAdd->isEnabled());
    EXPECT_FALSE(Conf->cbROAdd->isChecked());
}

TEST_F(WinCardConfTest, ButtonsMoveAndResizeThePreviewsWidgets)
{
    const int tabs = TabsCard();
    Show(tabs);
    // Snapshot of the stored rows, to prove that clicks alone write nothing.
    const QStringList stored = StoredCtrls(tabs);
    const struct {
        QStringList Path;
        // Pointer to member, so each row names a designer button, which is resolved on Conf with
        // .*.
        QPushButton* TWinCardConf::*Button;
        // Used as four deltas, not as a rectangle: left(), top(), width() and height() read back
        // the changes. Horizontal steps are 8 and vertical moves 22.
        QRect Delta;  // of left, top, width, height
        // Move buttons carry the label along, width buttons leave it alone, and caption buttons
        // shift only the label by 8.
        QPoint LabelDelta;
    } cases[] = {
        {{"Структура", "Название"}, &TWinCardConf::btLeft, {-8, 0, 0, 0}, {-8, 0}},
        {{"Структура", "Название"}, &TWinCardConf::btRigth, {8, 0, 0, 0}, {8, 0}},
        {{"Структура", "Название"}, &TWinCardConf::btTop, {0, -22, 0, 0}, {0, -22}},
        {{"Структура", "Название"}, &TWinCardConf::btBottom, {0, 22, 0, 0}, {0, 22}},
        {{"Структура", "Название"}, &TWinCardConf::btWidthUp, {0, 0, 8, 0}, {0, 0}},
        {{"Структура", "Название"}, &TWinCardConf::btWidthDown, {0, 0, -8, 0}, {0, 0}},
        {{"Структура", "Название"}, &TWinCardConf::btCaptUp, {0, 0, 0, 0}, {8, 0}},
        {{"Структура", "Название"}, &TWinCardConf::btCaptDown, {0, 0, 0, 0}, {-8, 0}},
        {{"Структура", "Вкладки", "Прочее", "Готов"}, &TWinCardConf::btRigth, {8, 0, 0, 0}, {8, 0}},
        {{"Структура", "Вкладки", "Прочее", "Готов"}, &TWinCardConf::btBottom, {0, 22, 0, 0}, {0, 22}},
        {{"Структура", "Вкладки", "Прочее", "Готов"}, &TWinCardConf::btCaptDown, {0, 0, 0, 0}, {-8, 0}},
        {{"Структура", "Вкладки"}, &TWinCardConf::btLeft, {-8, 0, 0, 0}, {0, 0}},
        {{"Структура", "Вкладки"}, &TWinCardConf::btTop, {0, -22, 0, 0}, {0, 0}},
        {{"Структура", "Вкладки"}, &TWinCardConf::btWidthUp, {0, 0, 8, 0}, {0, 0}},
        {{"Структура", "Вкладки"}, &TWinCardConf::btHeightUp, {0, 0, 0, 22}, {0, 0}},
        {{"Структура", "Вкладки"}, &TWinCardConf::btHeightDown, {0, 0, 0, -22}, {0, 0}},
    };
    for (const auto& c : cases) {
        Focus(c.Path);
        TWinCtrl* w = Focused();
        ASSERT_NE(w, nullptr);
        // The trace also prints the button's position, to help read a failed click.
        QPushButton* button = (*Conf).*c.Button;
        SCOPED_TRACE(c.Path.join(" > ").toStdString() + ", button at " + std::to_string(button->x()) + "," +
                     std::to_string(button->y()));
        const QRect before = w->CtrlRect();
        const QPoint label = w->LabelPos();
        Click(button);
        const QRect after = w->CtrlRect();
        EXPECT_EQ(after.left() - before.left(), c.Delta.left());
        EXPECT_EQ(after.top() - before.top(), c.Delta.top());
        EXPECT_EQ(after.width() - before.width(), c.Delta.width());
        EXPECT_EQ(after.height() - before.height(), c.Delta.height());
        // Only editors have a label. The tab control's rows keep a zero LabelDelta that is never
        // compared.
        if (IsEditorCtrl(w->Ctrl->CtrlType)) {
            EXPECT_EQ(w->LabelPos() - label, c.LabelDelta);
        }
    }
    // Nothing is stored before a save.
    EXPECT_EQ(StoredCtrls(tabs), stored);
}

TEST_F(WinCardConfTest, RootButtonsSizeThePreviewCard)
{
    // With a detail book the height buttons change the upper part.
    const int doc = CardIdOf("DOC");
    Show(doc);
    Focus({"Структура"});
    TWinCard* card = Conf->ConfWinCard.get();
    // The detail height is kept so that only the upper part can be seen to change.
    const int detail = card->HeightDet();
    Click(Conf->btWidthUp);
    EXPECT_EQ(card->Width(), DocWidth + 8);
    // At the root the height step is 8, unlike the 22 of a control's vertical move. Pending events
    // are processed before the heights are read.
    Click(Conf->btHeightUp);
    Click(Conf->btHeightUp);
    ProcessEvents();
    EXPECT_EQ(card->HeightAtr(), DocHeightAtr + 16);
    EXPECT_EQ(card->HeightDet(), detail);
    Click(Conf->btHeightDown);
    Click(Conf->btWidthDown);
    Click(Conf->btWidthDown);
    ProcessEvents();
    // Worked: height +16 then -8 leaves +8, and width +8 then -16 leaves -8.
    EXPECT_EQ(card->HeightAtr(), DocHeightAtr + 8);
    EXPECT_EQ(card->Width(), DocWidth - 8);
    Save();
    // StoredSizes reads width|upper height|detail height.
    EXPECT_EQ(StoredSizes(doc), QString("%1|%2|%3").arg(DocWidth - 8).arg(DocHeightAtr + 8).arg(detail));
    EXPECT_EQ(detail, DocHeightDet);

    // Without one, the card's height; the stored detail height stays.
    const int line = CardIdOf("LINE");
    // A detail height of 77 is stored on LINE, which has no detail book, to show that a save
    // leaves it untouched.
    Exec(QString("update CARD set CARD_HEIGHTDET = 77 where CARD_ID = %1").arg(line));
    DBCommit();
    Show(line);
    Focus({"Структура"});
    card = Conf->ConfWinCard.get();
    // Without a detail book the height button changes Height itself, and the upper height follows
    // to 128.
    const int height = card->Height();
    Click(Conf->btHeightUp);
    ProcessEvents();
    EXPECT_EQ(card->Height(), height + 8);
    EXPECT_EQ(card->HeightAtr(), 128);
    Click(Conf->btWidthUp);
    Save();
    // Worked: the width went 360 + 8 = 368, the upper height is 128, and the hand-set 77 is kept.
    EXPECT_EQ(StoredSizes(line), "368|128|77");
}

TEST_F(WinCardConfTest, ReadOnlyBoxesSetTheControlsFlagsButNotThePreview)
{
    const int doc = CardIdOf("DOC");
    Show(doc);
    Focus({"Структура", "Название"});
    TWinCtrl* name = Focused();
    // The add box sets ROAdd on the control's data only. The preview editor stays editable.
    Click(Conf->cbROAdd);
    EXPECT_TRUE(name->Ctrl->ROAdd);
    EXPECT_FALSE(name->Ctrl->ROEdt);
    EXPECT_FALSE(name->ReadOnly());
    // Moving focus reloads the boxes from the newly focused control, so each control keeps its own
    // flags.
    Focus({"Структура", "Количество"});
    EXPECT_FALSE(Conf->cbROAdd->isChecked());
    Click(Conf->cbROEdt);
    Focus({"Структура", "Название"});
    EXPECT_TRUE(Conf->cbROAdd->isChecked());
    EXPECT_FALSE(Conf->cbROEdt->isChecked());
    // Two more clicks leave Название with ROAdd off and ROEdt on, the same as Количество.
    Click(Conf->cbROAdd);
    Click(Conf->cbROEdt);
    Save();
    const QStringList rows = StoredCtrls(doc);
    // The last two columns of a row are ROAdd|ROEdt, so |0|1 means read-only only when editing.
    ASSERT_EQ(rows.size(), 7);
    EXPECT_TRUE(rows[1].startsWith("EditStr|DOC_NAME|")) << rows[1].toStdString();
    EXPECT_TRUE(rows[1].endsWith("|0|1")) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith("EditInt|DOC_QTY|")) << rows[2].toStdString();
    EXPECT_TRUE(rows[2].endsWith("|0|1")) << rows[2].toStdString();
}

// ---------------------------------------------------------------------------
// Saving.

TEST_F(WinCardConfTest, AControlWhoseFieldIsGoneIsDroppedBySave)
{
    // The card is built in code with a control whose field id is absent from the catalogue, placed
    // between two real editors.
    TCard card;
    card.Id = GenId("CARD_ID");
    card.Obj = Doc;
    card.Capt = "С пропавшим полем";
    card.Name = "DOC_GONE";
    card.Width = 400, card.HeightAtr = 200, card.HeightDet = 200;
    card.CreateCard();
    TFld gone;  // deleted from the catalogue since the card was made
    gone.Id = 999999;
    AddCtrl(card.RootCtrl.get(), ctEditStr, Fld("DOC", "DOC_NAME"));
    AddCtrl(card.RootCtrl.get(), ctEditStr, &gone, "Пропавшее");
    AddCtrl(card.RootCtrl.get(), ctEditInt, Fld("DOC", "DOC_QTY"));
    card.SaveTree();
    DBCommit();
    // Four stored rows: the root plus three controls.
    ASSERT_EQ(StoredCtrls(card.Id).size(), 4);

    Show(card.Id);
    const QStringList tree = TreeDump(vt());
    ASSERT_EQ(tree.size(), 4) << tree.join(", ").toStdString();
    // The gone one focused while saving.
    ClickNode(vt(), (*(*vt()->RootNode())[0])[1]);
    Save();
    // ShownRows is what the preview holds. After the save the database matches it.
    EXPECT_EQ(StoredCtrls(card.Id), ShownRows());
    const QStringList rows = StoredCtrls(card.Id);
    ASSERT_EQ(rows.size(), 3);
    // The two numbers after the field follow the row's place (row 1 gives 2|3, row 2 gives 4|5),
    // so the dropped control leaves no gap.
    EXPECT_TRUE(rows[1].startsWith("EditStr|DOC_NAME|2|3|"));
    EXPECT_TRUE(rows[2].startsWith("EditInt|DOC_QTY|4|5|"));
    EXPECT_EQ(TreeDump(vt()), QStringList({"Структура", "  Название", "  Количество"}));
    // After the save the focus is none, the root, or a control that still has a field.
    EXPECT_TRUE(Conf->FocusedData == nullptr || Conf->FocusedData->WinCtrl->Ctrl->Fld != nullptr ||
                Conf->FocusedData->WinCtrl->Ctrl->CtrlType == ctRoot);
    // Work goes on.
    Focus({"Структура", "Количество"});
    // A move and a save still work on the rebuilt tree.
    Click(Conf->btBottom);
    Save();
    EXPECT_EQ(StoredCtrls(card.Id), ShownRows());
}

TEST_F(WinCardConfTest, SavesStoreWhatThePreviewShowsAndGoOnFromIt)
{
    const int doc = CardIdOf("DOC");
    Show(doc);
    Focus({"Структура", "Количество"});
    Click(Conf->btRigth);
    Click(Conf->btWidthUp);
    Focus({"Структура", "Готов"});
    Click(Conf->btCaptDown);
    Focus({"Структура"});
    Click(Conf->btWidthUp);
    Save();
    const QStringList first = StoredCtrls(doc);
    EXPECT_EQ(first, ShownRows());
    ASSERT_EQ(first.size(), 7);
    // The fixture's editors stand at 136 with width 200, labels at 8; the
    // label moves with its editor.
    EXPECT_EQ(first[2], "EditInt|DOC_QTY|4|5|144|36|208|-|16|36|-|-|-|0|0");
    // Columns 8 and 9 are Готов's label position. The caption step moved its left from 8 to 0.
    EXPECT_EQ(first[3].section('|', 8, 9), "0|64");
    // Only the root width changed, by one step of 8.
    EXPECT_EQ(StoredSizes(doc), QString("%1|%2|%3").arg(DocWidth + 8).arg(DocHeightAtr).arg(DocHeightDet));

    // The editors now stand on the saved tree: a second round of edits.
    Focus({"Структура", "Количество"});
    Click(Conf->btRigth);
    Click(Conf->cbROAdd);
    OpenMenu(vt(), Node({"Структура", "Готов"}), {"Удалить поле"});
    Save();
    const QStringList second = StoredCtrls(doc);
    EXPECT_EQ(second, ShownRows());
    ASSERT_EQ(second.size(), 6);
    // Worked: a second right move gives 152 and label 24, and ROAdd is ticked. Готов's row was
    // removed through the menu, leaving 6 rows.
    EXPECT_EQ(second[2], "EditInt|DOC_QTY|4|5|152|36|208|-|24|36|-|-|-|1|0");
    EXPECT_FALSE(second.join('\n').contains("DOC_DONE"));
}

TEST_F(WinCardConfTest, ARefusedSaveLeavesTheStoredCardAsItWas)
{
    const int doc = CardIdOf("DOC");
    const QStringList rows = StoredCtrls(doc);
    const QString sizes = StoredSizes(doc);
    // The database refuses a CTRL insert for the DOC_CODE field, so the save fails partway through
    // its writes.
    RefuseInsert("CTRL", "FLD_ID", Fld("DOC", "DOC_CODE")->Id);
    Show(doc);
    Focus({"Структура"});
    Click(Conf->btWidthUp);
    Click(Conf->btHeightUp);
    Focus({"Структура", "Количество"});
    Click(Conf->btRigth);
    QString text;
    // Queues an OK answer and captures the box text. DropPendingAnswers then discards any answer
    // that was not used.
    AnswerMessageBox(QMessageBox::Ok, &text);
    Click(SaveButton());
    ProcessEvents();
    DropPendingAnswers();
    EXPECT_TRUE(text.contains(RefusalText)) << text.toStdString();
    // Rows and sizes are unchanged both before and after the rollback, so no part of the failed
    // save was committed.
    EXPECT_EQ(StoredCtrls(doc), rows);
    EXPECT_EQ(StoredSizes(doc), sizes);
    DBRollback();
    EXPECT_EQ(StoredCtrls(doc), rows);
    EXPECT_EQ(StoredSizes(doc), sizes);

    // Without the refused editor the same edits are stored.
    OpenMenu(vt(), Node({"Структура", "Код"}), {"Удалить поле"});
    Save();
    EXPECT_EQ(StoredCtrls(doc), ShownRows());
    EXPECT_EQ(StoredSizes(doc), QString("%1|%2|%3").arg(DocWidth + 8).arg(DocHeightAtr + 8).arg(DocHeightDet));
}


}  // namespace
