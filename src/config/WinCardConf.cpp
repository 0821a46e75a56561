/*
 * Builds and runs a designer for a card's layout. On the left are a tree of the card's controls
 * and a panel of step buttons and read-only boxes; on the right is a live preview TWinCard inside
 * a scroll area. SetCardId loads the preview and mirrors its control tree into vt, with each
 * node's TData pointing at a preview TWinCtrl. Focusing a node highlights that control with a
 * TMarkFrame and sets which buttons are enabled. The buttons, the context menu and the boxes
 * change the preview directly. DoSave copies the preview's sizes and layout back into its TCard
 * and writes the card and tree inside one TDBChange.
 */
#include "WinCardConf.h"

#include "EditorPanel.h"
#include "Error.h"
#include "Format.h"
#include "Obj.h"
#include "Session.h"
#include "WinCtrl.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The smallest width of the left column and the starting height of the tree; the panel's minimum
// size can widen the column.
constexpr int LeftWidth = 200;
constexpr int TreeHeight = 200;
// Width steps and caption steps use StepX as well, and so does the root's height, while a tab
// panel's height moves by StepY.
constexpr int StepX = 8;   // one step left, right, wider, narrower
constexpr int StepY = 22;  // one step up or down: a row of editors

// Returns null for a null node, and also when the node's Data holds something other than a TData,
// because the pointer form of std::any_cast does that.
TData* DataOf(TCheckNode* node) { return node ? std::any_cast<TData>(&node->Data) : nullptr; }

bool IsEditor(TCtrlType t) { return IsEditorCtrl(t); }

// The kind of editor a field gets.
TCtrlType EditorTypeOf(const TFld* fld)
{
    // A field type with no editor kind stops the add with an Error naming the type code, before
    // any TCtrl is inserted.
    if (const std::optional<TCtrlType> kind = EditorCtrlType(fld->FldType))
        return *kind;
    throw Error(Format("TWinCardConf.AddField: Неизвестный тип поля \"%d\"", {int(fld->FldType)}));
}

}  // namespace

TWinCardConf::TWinCardConf(QWidget* AOwner, QWidget* AParent) : Owner(AOwner), Parent(AParent)
{
    // The panel's save action calls DoSave; Panel and WinToolBar are filled in by this call and
    // are used from here on.
    QVBoxLayout* layout = CreateEditorPanel(Owner, Parent, Panel, WinToolBar, [this] { DoSave(); });

    QSplitter* split = NewSplitter(Qt::Horizontal, Panel);
    layout->addWidget(split, 1);
    QSplitter* left = NewSplitter(Qt::Vertical, split);
    LeftPanel = left;
    ClientPanel = new QScrollArea(split);
    ClientPanel->setWidgetResizable(false);
    ClientPanel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ClientPanel->setAccessibleName("Карточка");
    split->addWidget(left);
    split->addWidget(ClientPanel);
    split->setStretchFactor(1, 1);

    vt = new TCheckTree(left);
    vt->setAccessibleName("Структура карточки");
    vt->SetCheckSupport(false);
    vt->OnGetText = [this](TCheckNode* node) { return GetText(node); };
    vt->OnFocusChanged = [this](TCheckNode* node) { FocusChanged(node); };
    SetPopupMenu(vt, [this](QMenu& menu) { CreatePM(menu); });
    ParamParel = new QWidget(left);
    left->addWidget(vt);
    left->addWidget(ParamParel);
    BuildParamPanel();
    // The tree starts 200 high and the parameter panel gets its full minimum height, so none of
    // its buttons start hidden.
    left->setSizes({TreeHeight, ParamParel->minimumHeight()});
    // Example: a parameter panel needing 230 pixels makes the left side 230 wide instead of 200.
    split->setSizes({std::max(LeftWidth, ParamParel->minimumWidth()), 800});
    Panel->show();

    // With no card yet, this leaves the save button and every step button disabled.
    UpdateSaveButton();
    UpdateParams();
}

void TWinCardConf::BuildParamPanel()
{
    struct TButtonDef {
        QPushButton*& Button;
        int Left, Top, Image;
        const char* Hint;
    };
    // The four move buttons form a cross centred at (33,48) and the four size buttons a cross at
    // (129,48). Their pointers are written into the members through the reference in each
    // definition.
    const TButtonDef buttons[] = {
        {btLeft, 9, 48, ilArrowLeft, "Сдвинуть влево"},
        {btRigth, 57, 48, ilArrowRight, "Сдвинуть вправо"},
        {btTop, 33, 24, ilArrowUp, "Сдвинуть вверх"},
        {btBottom, 33, 72, ilArrowDown, "Сдвинуть вниз"},
        {btWidthDown, 105, 48, ilArrowLeft, "Уменьшить ширину"},
        {btWidthUp, 153, 48, ilArrowRight, "Увеличить ширину"},
        {btHeightDown, 129, 24, ilArrowUp, "Уменьшить высоту"},
        {btHeightUp, 129, 72, ilArrowDown, "Увеличить высоту"},
        {btCaptDown, 105, 120, ilArrowLeft, "Сдвинуть подпись влево"},
        {btCaptUp, 132, 120, ilArrowRight, "Сдвинуть подпись вправо"},
    };
    for (const TButtonDef& def : buttons) {
        auto* b = new QPushButton(ParamParel);
        b->setGeometry(def.Left, def.Top, 26, 26);
        b->setIcon(ImageListIcon(def.Image));
        b->setIconSize(QSize(16, 16));
        b->setToolTip(def.Hint);
        b->setAccessibleName(def.Hint);
        b->setAutoDefault(false);
        // Every click runs inside Guard, so an error from the preview is handled there and is not
        // thrown back into Qt's signal.
        QObject::connect(b, &QPushButton::clicked, b, [this, b] { Guard([this, b] { ButtonClick(b); }); });
        def.Button = b;
    }
    const struct {
        int Left, Top;
        const char* Capt;
    } labels[] = {{15, 5, "Координаты"}, {121, 5, "Размеры"}, {9, 125, "Позиция подписи"}};
    for (const auto& def : labels) {
        auto* l = new QLabel(def.Capt, ParamParel);
        l->move(def.Left, def.Top);
        l->adjustSize();
    }
    // A caption wider than the room before its buttons wraps onto two lines.
    QLabel* captLabel = ParamParel->findChildren<QLabel*>().back();
    // Example: a label at x 9 that is 110 wide ends at 119, which is past 103 (two pixels before
    // the button at 105). It then wraps into a box 92 wide on the button row.
    if (captLabel->x() + captLabel->width() > btCaptDown->x() - 2) {
        captLabel->setWordWrap(true);
        captLabel->setGeometry(captLabel->x(), btCaptDown->y(), btCaptDown->x() - captLabel->x() - 4,
                               btCaptDown->height());
    }
    const struct {
        QCheckBox*& Box;
        int Top;
        const char* Capt;
    } boxes[] = {{cbROAdd, 160, "Только чтение при добавлении"}, {cbROEdt, 183, "Только чтение при изменении"}};
    for (const auto& def : boxes) {
        auto* box = new QCheckBox(def.Capt, ParamParel);
        // 184 wide, or as wide as the caption needs in the window font.
        box->setGeometry(8, def.Top, std::max(184, box->sizeHint().width()), 20);
        QObject::connect(box, &QCheckBox::toggled, box, [this, box] { Guard([this, box] { CheckClick(box); }); });
        def.Box = box;
    }
    // The panel is as wide as the wider box plus 8, so a long caption in a large font widens the
    // left column through the splitter sizes set in the constructor.
    ParamParel->setMinimumSize(std::max(cbROAdd->geometry().right(), cbROEdt->geometry().right()) + 8, 210);
}

TWinCardConf::~TWinCardConf()
{
    // The nodes refer to the preview's editors: they go first, quietly.
    if (vt) {
        // The callbacks are cut before Clear so that clearing cannot call GetText or FocusChanged
        // on data that is being torn down.
        vt->OnFocusChanged = nullptr;
        vt->OnGetText = nullptr;
        vt->Clear();
    }
    FocusedData = nullptr;
    WinToolBar.reset();
    delete Mark.data();
    // The preview card is released before Panel is deleted, because Panel's widgets include the
    // scroll area that holds the preview.
    ConfWinCard.reset();
    delete Panel.data();
}

void TWinCardConf::SetAlign(TAlign AAlign) { ::SetAlign(Panel, AAlign); }

void TWinCardConf::SetCardId(const Variant& Value)
{
    FCardId = Value;
    // The tree and focus are cleared before the old card is reset, so no node or FocusedData still
    // points at its editors.
    vt->Clear();
    FocusChanged(nullptr);
    ConfWinCard.reset();
    try {
        TTreeUpdate update(vt);
        if (!Value.IsUnassignedOrNull()) {
            // The card is kept in a local pointer until InitById succeeds, so a failed load never
            // reaches ConfWinCard.
            auto card = std::make_unique<TWinCard>(Owner, nullptr, ClientPanel);
            card->Preview = true;
            card->InitById(Value.AsInteger());
            ConfWinCard = std::move(card);
            ConfWinCard->SetActiveForm(true);
            AddNode(ConfWinCard->WinAtr->RootWinCtrl.get(), nullptr);
            // The preview shows where the detail grids go; they stay shut.
            if (ConfWinCard->DetPanel)
                ConfWinCard->DetPanel->setEnabled(false);
        }
    } catch (...) {
        // A card that cannot be shown leaves the designer empty.
        vt->Clear();
        ConfWinCard.reset();
        // Nulling the id disables saving, and the error is rethrown to the caller.
        FCardId = Variant::Null();
        UpdateSaveButton();
        UpdateParams();
        throw;
    }
    vt->expandAll();
    UpdateSaveButton();
    UpdateParams();
}

TCheckNode* TWinCardConf::AddNode(TWinCtrl* AWinCtrl, TCheckNode* AParent)
{
    // Builds the tree depth-first in the order the editors are iterated, with one node per
    // TWinCtrl.
    TCheckNode* node = vt->AddChild(AParent, QString(), TData{AWinCtrl});
    for (const auto& child : *AWinCtrl)
        AddNode(child.get(), node);
    vt->Expand(node);
    return node;
}

QString TWinCardConf::GetText(TCheckNode* ANode) const
{
    // The node must hold a TData; GetText does not check it.
    const TWinCtrl* w = DataOf(ANode)->WinCtrl;
    const TCtrlType t = w->Ctrl->CtrlType;
    if (t == ctRoot)
        return "Структура";
    if (t == ctPageControl)
        return "Вкладки";
    if (t == ctTabSheet || IsEditor(t))
        return w->GetCapt();
    // Any other control type stops painting of the tree with an Error naming the type code.
    throw Error(Format("TWinCardConf.vtGetText: Неизвестный тип контрола (код: %d)", {int(t)}));
}

void TWinCardConf::FocusChanged(TCheckNode* ANode)
{
    FocusedData = DataOf(ANode);
    if (FocusedData && ConfWinCard)
        ConfWinCard->ShowCtrl(FocusedData->WinCtrl);
    // The root is the whole card: nothing to single out.
    QWidget* marked = FocusedData && FocusedType() != ctRoot ? FocusedData->WinCtrl->WinControl.data() : nullptr;
    // The frame is created only when the first non-root control is focused; after that it is
    // retargeted, never recreated here.
    if (marked && !Mark)
        Mark = new TMarkFrame();
    if (Mark)
        Mark->SetTarget(marked);
    UpdateParams();
}

TCtrlType TWinCardConf::FocusedType() const { return FocusedData->WinCtrl->Ctrl->CtrlType; }

void TWinCardConf::UpdateParams()
{
    bool move = false, width = false, height = false, capt = false, readOnly = false;
    bool roAdd = false, roEdt = false;
    if (FocusedData) {
        const TCtrlType t = FocusedType();
        const TCtrl* ctrl = FocusedData->WinCtrl->Ctrl;
        // Example: a checkbox editor (ctBoolean) can be moved and its caption shifted, but it
        // cannot be resized. The root can only be resized.
        move = t == ctPageControl || IsEditor(t);
        width = t == ctRoot || t == ctPageControl || (IsEditor(t) && t != ctBoolean);
        height = t == ctRoot || t == ctPageControl;
        capt = IsEditor(t);
        // A field summed through a link is always read-only, as AddField makes it, so its boxes
        // stay locked.
        readOnly = IsEditor(t) && !(ctrl->Fld && ctrl->Fld->AgrObjLink);
        roAdd = ctrl->ROAdd;
        roEdt = ctrl->ROEdt;
    }
    for (QPushButton* b : {btLeft, btRigth, btTop, btBottom})
        b->setEnabled(move);
    for (QPushButton* b : {btWidthUp, btWidthDown})
        b->setEnabled(width);
    for (QPushButton* b : {btHeightUp, btHeightDown})
        b->setEnabled(height);
    for (QPushButton* b : {btCaptDown, btCaptUp})
        b->setEnabled(capt);
    cbROAdd->setEnabled(readOnly);
    cbROEdt->setEnabled(readOnly);
    // setChecked fires toggled, so CheckClick writes the same flags back into the focused control;
    // with no focus both go false and CheckClick returns.
    cbROAdd->setChecked(roAdd);
    cbROEdt->setChecked(roEdt);
}

void TWinCardConf::ButtonClick(QPushButton* AButton)
{
    if (!FocusedData || !ConfWinCard)
        return;
    TWinCtrl* w = FocusedData->WinCtrl;
    const TCtrlType t = FocusedType();
    // Clicking a move button on the root or a tab falls through every branch below, because none
    // of the later deltas is set for those buttons.
    const bool placed = t == ctPageControl || IsEditor(t);
    const bool sized = t == ctPageControl || (IsEditor(t) && t != ctBoolean);
    // Example: btLeft on an editor gives dx -8 and dy 0, so MoveCtrl shifts it 8 pixels left.
    const int dx = AButton == btLeft ? -StepX : AButton == btRigth ? StepX : 0;
    const int dy = AButton == btTop ? -StepY : AButton == btBottom ? StepY : 0;
    if ((dx || dy) && placed) {
        ConfWinCard->MoveCtrl(w, dx, dy);
        return;
    }
    const int dw = AButton == btWidthUp ? StepX : AButton == btWidthDown ? -StepX : 0;
    if (dw) {
        if (sized)
            ConfWinCard->ResizeCtrl(w, dw, 0);
        else if (t == ctRoot)
            ConfWinCard->SetWidth(ConfWinCard->Width() + dw);
        return;
    }
    const int dh = AButton == btHeightUp ? 1 : AButton == btHeightDown ? -1 : 0;
    if (dh) {
        if (t == ctPageControl)
            ConfWinCard->ResizeCtrl(w, 0, dh * StepY);
        else if (t == ctRoot && ConfWinCard->WinDetBook)
            ConfWinCard->SetHeightAtr(ConfWinCard->HeightAtr() + dh * StepX);
        else if (t == ctRoot)
            ConfWinCard->SetHeight(ConfWinCard->Height() + dh * StepX);
        return;
    }
    const int dl = AButton == btCaptUp ? StepX : AButton == btCaptDown ? -StepX : 0;
    if (dl && IsEditor(t))
        ConfWinCard->MoveLabel(w, dl);
}

void TWinCardConf::CheckClick(QCheckBox* ABox)
{
    if (!FocusedData)
        return;
    // The flag goes straight into the TCtrl that the preview shares; it is written to the database
    // only when the card is saved.
    TCtrl* ctrl = FocusedData->WinCtrl->Ctrl;
    if (ABox == cbROAdd)
        ctrl->ROAdd = ABox->isChecked();
    else if (ABox == cbROEdt)
        ctrl->ROEdt = ABox->isChecked();
}

void TWinCardConf::CreatePM(QMenu& AMenu)
{
    AMenu.clear();
    if (!FocusedData || !ConfWinCard)
        return;
    const auto addFieldMenu = [&] {
        QMenu* sub = AMenu.addMenu("Добавить поле");
        // Only fields of the card's object with no editor yet in the preview are offered, so each
        // field appears at most once. The submenu is disabled once every field is placed.
        for (const auto& item : *ConfWinCard->Card->Obj->FldList) {
            TFld* fld = item.get();
            if (!ConfWinCard->WinAtr->GetWinCtrlByFld(fld))
                AddMenuItem(*sub, fld->Capt, [this, fld] { AddField(fld); });
        }
        sub->setEnabled(!sub->isEmpty());
    };
    const TCtrlType t = FocusedType();
    switch (t) {
    case ctRoot:
        addFieldMenu();
        AddMenuItem(AMenu, "Добавить панель вкладок", [this] { AddPageControl(); });
        return;
    // A tab panel holds only tabs, so no field can be added to it directly.
    case ctPageControl:
        AddMenuItem(AMenu, "Добавить вкладку", [this] { AddTab(); });
        AddMenuItem(AMenu, "Удалить панель вкладок", [this] { DeleteNode(); });
        return;
    case ctTabSheet:
        addFieldMenu();
        AddMenuItem(AMenu, "Добавить панель вкладок", [this] { AddPageControl(); });
        AddMenuItem(AMenu, "Переименовать вкладку", [this] { RenameTab(); });
        AddMenuItem(AMenu, "Удалить вкладку", [this] { DeleteNode(); });
        return;
    default:
        if (IsEditor(t)) {
            addFieldMenu();
            AddMenuItem(AMenu, "Удалить поле", [this] { DeleteNode(); });
            return;
        }
        // A control type outside these cases stops the menu with an Error instead of showing an
        // empty one.
        throw Error(Format("TWinCardConf.CreatePM: unknown CtrlType %d", {int(t)}));
    }
}

void TWinCardConf::InsertCtrl(std::unique_ptr<TCtrl> ACtrl, TWinCtrl* AParent, TCheckNode* AParentNode)
{
    TWinCtrl* w = ConfWinCard->AddCtrl(AParent, std::move(ACtrl));
    TCheckNode* node = AddNode(w, AParentNode);
    // Focusing the new node selects it in the tree, and the step buttons then act on the new
    // control.
    vt->Expand(AParentNode);
    vt->SetFocusedNode(node);
}

void TWinCardConf::AddField(TFld* AFld)
{
    if (!FocusedData || !ConfWinCard)
        return;
    auto ctrl = std::make_unique<TCtrl>();
    ctrl->CtrlType = EditorTypeOf(AFld);
    ctrl->Fld = AFld;
    // A checkbox gets a fixed 16 by 17 box and a date editor a height of 21; other sizes come from
    // the placement below.
    if (ctrl->CtrlType == ctBoolean)
        ctrl->CHeight = 17, ctrl->CWidth = 16;
    else if (ctrl->CtrlType == ctDateEdit)
        ctrl->CHeight = 21;
    // A field summed through a link is read-only when adding and when editing.
    if (AFld->AgrObjLink)
        ctrl->ROAdd = ctrl->ROEdt = true;

    TWinCtrl* focused = FocusedData->WinCtrl;
    const TCtrlType t = FocusedType();
    const QRect r = focused->CtrlRect();
    TCheckNode* focusedNode = vt->FocusedNode();
    if (t == ctRoot || t == ctTabSheet) {
        ctrl->CTop = 8;
        ctrl->CLeft = 96;
        // Example: a container 300 wide gives min(196,240)=196; one 150 wide gives 46, raised to
        // the minimum of 80.
        if (ctrl->CtrlType != ctBoolean)
            ctrl->CWidth = std::max(std::min(r.width() - 104, 240), 80);
        ctrl->LLeft = 8;
        ctrl->LTop = 10;
        InsertCtrl(std::move(ctrl), focused, focusedNode);
    } else if (IsEditor(t)) {
        // Placed one row below the focused editor in the same parent, with its caption also moved
        // down one row.
        ctrl->CTop = r.top() + StepY;
        ctrl->CLeft = r.left();
        if (ctrl->CtrlType != ctBoolean)
            ctrl->CWidth = t == ctBoolean ? 160 : r.width();
        ctrl->LLeft = focused->LabelPos().x();
        ctrl->LTop = focused->LabelPos().y() + StepY;
        InsertCtrl(std::move(ctrl), focused->ParentWinCtrl, focusedNode->Parent());
    }
}

void TWinCardConf::AddPageControl()
{
    if (!FocusedData || !ConfWinCard)
        return;
    TWinCtrl* focused = FocusedData->WinCtrl;
    auto ctrl = std::make_unique<TCtrl>();
    ctrl->CtrlType = ctPageControl;
    ctrl->CLeft = 8;
    ctrl->CTop = 8;
    // Example: a tab 400 wide gets a tab panel 384 wide, with an 8-pixel margin on each side.
    ctrl->CWidth = focused->CtrlRect().width() - 16;
    ctrl->CHeight = 154;
    InsertCtrl(std::move(ctrl), focused, vt->FocusedNode());
}

void TWinCardConf::AddTab()
{
    if (!FocusedData || !ConfWinCard)
        return;
    // The box is modal: the node may change under it only through this call.
    TCheckNode* node = vt->FocusedNode();
    const std::optional<QString> name = InputBox("Новая вкладка", "Название", QString(), Panel);
    if (!name)
        return;
    auto ctrl = std::make_unique<TCtrl>();
    ctrl->CtrlType = ctTabSheet;
    ctrl->Capt = *name;
    // Only a tab panel offers this menu item, so the new tab's parent is that panel.
    InsertCtrl(std::move(ctrl), DataOf(node)->WinCtrl, node);
}

void TWinCardConf::RenameTab()
{
    if (!FocusedData || !ConfWinCard)
        return;
    TCheckNode* node = vt->FocusedNode();
    TWinCtrl* tab = FocusedData->WinCtrl;
    const std::optional<QString> name = InputBox("Переименование вкладки", "Название", tab->GetCapt(), Panel);
    if (!name)
        return;
    // The tree's text is read from the preview through GetText, so repainting the node is enough
    // to show the new name.
    ConfWinCard->SetTabCapt(tab, *name);
    vt->RepaintNode(node);
}

void TWinCardConf::DeleteNode()
{
    TCheckNode* node = vt->FocusedNode();
    // The top node is the card's root and cannot be deleted; nor can a node with no parent, or a
    // call with no preview.
    if (!node || !ConfWinCard || !node->Parent() || node->Parent() == vt->RootNode())
        return;
    TCheckNode* parent = node->Parent();
    TWinCtrl* w = DataOf(node)->WinCtrl;
    // The node goes before the editor it refers to.
    vt->DeleteNode(node);
    ConfWinCard->DeleteCtrl(w);
    // Focus returns to the parent, so the buttons and the frame never refer to the deleted editor.
    vt->SetFocusedNode(parent);
}

void TWinCardConf::DoSave()
{
    if (!ConfWinCard)
        return;
    // A control whose field was deleted from the catalogue is dropped, as
    // any save of a card drops it; its node goes with it.
    std::vector<TCheckNode*> missing;
    // Nodes to drop are only collected during the walk and deleted afterwards, so the index loop
    // never skips a sibling. The children of a dropped node are not checked.
    std::function<void(TCheckNode*)> check = [&](TCheckNode* node) {
        for (int i = 0; i < node->Count(); ++i) {
            TCheckNode* child = (*node)[i];
            const TCtrl* ctrl = DataOf(child)->WinCtrl->Ctrl;
            // Any type outside the enum span from ctPageControl to ctBoolean stops the save before
            // anything is written.
            if (ctrl->CtrlType < ctPageControl || ctrl->CtrlType > ctBoolean)
                throw Error(Format("TWinCardConf.DoSave: Неизвестный тип контрола \"%d\"", {int(ctrl->CtrlType)}));
            if (ctrl->FldMissing)
                missing.push_back(child);
            else
                check(child);
        }
    };
    // The walk starts below the ctRoot node, which is the tree's only top node, so the root itself
    // is never checked.
    TCheckNode* top = (*vt->RootNode())[0];
    check(top);
    for (TCheckNode* node : missing)
        vt->DeleteNode(node);

    TCard* card = ConfWinCard->Card.get();
    card->Width = ConfWinCard->Width();
    card->HeightAtr = ConfWinCard->HeightAtr();
    // HeightDet is written only when the card has a detail book; otherwise the card keeps its old
    // value.
    if (ConfWinCard->WinDetBook)
        card->HeightDet = ConfWinCard->HeightDet();
    // The preview's positions go into the TCtrl records before anything is saved, so SaveTree
    // writes the layout that is on screen.
    ConfWinCard->TakeLayout();
    TDBChange change;
    card->SaveCard();
    card->SaveTree();
    // Commit is reached only if both saves return; if either throws, the change is left
    // uncommitted.
    change.Commit();
}

// The first toolbar item is the save button, enabled only while a card id is set.
void TWinCardConf::UpdateSaveButton() { (*WinToolBar)[0]->SetEnabled(!FCardId.IsUnassignedOrNull()); }
