/*
 * Builds and runs the window of one card record. TWinCard loads the card definition by id, name or
 * user, then Build makes the form: a TCardForm dialog, or a plain widget set inside a parent. It
 * adds the attribute panel made by CreateWinAtr, a detail book below a TSplitterBar when the
 * object has details, and the button panel. The panel's post and commit events are passed on to
 * the TWinCard's own handlers. OkClick posts and closes, and the form's done asks CloseQuery
 * first. Layout edits work on the live editor tree, and TakeLayout writes that tree back into the
 * card definition.
 */
#include "WinCard.h"


#include "CardHook.h"
#include "CardPrint.h"
#include "Error.h"
#include "Format.h"
#include "LiveEvents.h"
#include "MetaChange.h"
#include "Obj.h"
#include "Session.h"
#include "Toolkit.h"
#include "WinCtrl.h"
#include "WinHistory.h"
#include "WinRecycle.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QTabWidget>
#include <algorithm>
#include <optional>

namespace {

constexpr int SplitterHeight = 4;
// Besides sizing the button panel, this height is subtracted when the splitter drag is limited.
constexpr int BtnPanelHeight = 40;

// Rounds down to a multiple of 8 for non-negative sizes, e.g. 103 gives 96; integer division
// truncates toward zero.
int Trunc8(int v) { return v / 8 * 8; }

// The form's can-resize rule: the client size the proposed outer size
// implies is truncated to a multiple of 8; the resize is accepted only when
// the proposal reaches another multiple of 8 than the current outer size.
bool CardCanResize(QSize outer, QSize client, int& NewWidth, int& NewHeight)
{
    // Example: outer 816x640, client 800x600, frame 16x40, proposal 829x650. 824 differs from 816,
    // so it is accepted; the width becomes trunc(813)+16 = 824 and the height trunc(610)+40 = 648.
    const QSize frame = outer - client;
    const bool accept = Trunc8(NewWidth) != Trunc8(outer.width()) || Trunc8(NewHeight) != Trunc8(outer.height());
    NewWidth = Trunc8(NewWidth - frame.width()) + frame.width();
    NewHeight = Trunc8(NewHeight - frame.height()) + frame.height();
    return accept;
}

// The card's form: asks the card before it closes, and keeps the client
// size on multiples of 8 while the user drags its frame.
class TCardForm : public QDialog {
public:
    TCardForm(TWinCard* card, QWidget* parent) : QDialog(parent), FCard(card) {}

    void done(int r) override
    {
        bool close = false;
        // close starts false, so the form closes only when CloseQuery has returned true.
        Guard([&] { close = FCard->CloseQuery(r); });
        if (!close)
            return;
        // A detail change moved the stored totals under the record; its
        // stored formulas must follow them even when the card is not saved.
        if (r != mrOk && FCard->WinAtr->TotalsMoved)
            Guard([&] { FCard->WinAtr->StoreFormulaFields(); });
        QDialog::done(r);
    }

    // Escape, "Отмена" and the window's close button all end in Cancel.
    void reject() override { done(mrCancel); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // An embedded card never closes; a free-standing one asks first.
        if (FCard->Parent) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QDialog::resizeEvent(event);
        // Only the user's own drags of a free-standing form are snapped. FAdjusting stops the
        // corrective resize below from coming back here, and the first show has no valid old size.
        if (!event->spontaneous() || FAdjusting || FCard->Parent || !event->oldSize().isValid())
            return;
        // The user's drag is judged against the size before it.
        const QSize frame = frameGeometry().size() - size();
        int w = event->size().width() + frame.width();
        int h = event->size().height() + frame.height();
        // The old outer size is rebuilt from the old client size plus the current frame. Dragging
        // a client width from 800 to 805 keeps the outer width on 816, so the drag is refused and
        // the form goes back to its old size.
        const bool accept = CardCanResize(event->oldSize() + frame, event->oldSize(), w, h);
        FAdjusting = true;
        // resize takes a client size, so the frame is subtracted again.
        resize(accept ? QSize(w, h) - frame : event->oldSize());
        FAdjusting = false;
    }

private:
    TWinCard* FCard;
    bool FAdjusting = false;
};

// The bar between the record's editors and the detail grids; dragging it
// gives the upper part a height on a multiple of 8.
class TSplitterBar : public QWidget {
public:
    TSplitterBar(TWinCard* card, QWidget* parent) : QWidget(parent), FCard(card)
    {
        setCursor(Qt::SplitVCursor);
        setAutoFillBackground(true);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // Global coordinates are used because the bar itself moves as the panel above it grows.
        FStartY = int(e->globalPosition().y());
        FStartHeight = FCard->AtrPanel->height();
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        int proposed = FStartHeight + int(e->globalPosition().y()) - FStartY;
        // The room leaves space for the buttons, the bar and 8 px below. std::max keeps the upper
        // bound at 8 or more, so clamp never gets a bound below its lower one on a small form.
        const int room = parentWidget()->height() - BtnPanelHeight - height() - 8;
        proposed = std::clamp(proposed, 8, std::max(8, room));
        // Example: start height 200, drag 13 px: 213 truncates to 208, which differs from 200, so
        // the panel becomes 208 high. The layout request is sent to the form so the parts below
        // follow.
        if (FCard->SplitterCanResize(proposed)) {
            FCard->AtrPanel->resize(FCard->AtrPanel->width(), proposed);
            QEvent relayout(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(parentWidget(), &relayout);
        }
    }

private:
    TWinCard* FCard;
    int FStartY = 0;
    int FStartHeight = 0;
};

}  // namespace

TWinCard::TWinCard(QWidget* AOwner, QWidget* AParentPosition, QWidget* AParent)
    : Owner(AOwner), Parent(AParent), ParentPosition(AParentPosition), Card(std::make_unique<TCard>()),
      FMetaWatcher(std::make_unique<TMetaWatcher>())
{
    Card->RaiseLoad = true;
    // A record being edited keeps its object: what it shows and holds must
    // not go under it. The designer's preview is rebuilt by the designer.
    FMetaWatcher->Check = [this](const TMetaChange& c) {
        if (!Preview && c.Deletes() && Card && c.Touches(Card->Obj))
            throw Error(Format("Открыта карточка «%s»: закройте её, прежде чем удалять %s",
                               {Card->Obj->Capt, c.What()}));
    };
}

TWinCard::~TWinCard()
{
    // The attribute panel and detail book go before the widgets they sit in, and the card
    // definition goes last, since the editors point at its controls and fields.
    FMetaWatcher.reset();
    Live.reset();
    WinAtr.reset();
    WinDetBook.reset();
    delete Form.data();
    delete FormFrame.data();
    Card.reset();
}

void TWinCard::InitById(int ACardId)
{
    Card->LoadById(ACardId);
    Build();
}

void TWinCard::InitByName(TObj* AObj, const QString& ACardName)
{
    Card->LoadByName(AObj, ACardName);
    Build();
}

void TWinCard::InitByUser(TObj* AObj, int AUserId)
{
    // The user id is kept because Build passes it to the detail book.
    UserId = AUserId;
    Card->LoadCurrent(AObj, AUserId);
    Build();
}

void TWinCard::Build()
{
    // An embedded card's form lives in its parent; a free-standing one is parented to the owner's
    // window, or to nothing when there is no owner.
    QWidget* formParent = Parent ? Parent : (Owner ? Owner->window() : nullptr);
    Form = new TCardForm(this, formParent);
    if (Parent)
        Form->setWindowFlags(Qt::Widget);
    else
        Form->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    CreateLiveNote();
    AtrPanel = new QWidget(Form);
    AtrPanel->resize(Card->Width, Card->HeightAtr);
    SetAlign(AtrPanel, alTop);
    Form->setWindowTitle(Card->Obj->Capt);
    // Enter posts a free-standing card; an embedded one must leave the keys
    // of the window around it alone.
    if (!Parent)
        for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
            auto* enter = new QShortcut(key, Form);
            enter->setContext(Qt::WindowShortcut);
            QObject::connect(enter, &QShortcut::activated, Form, [this] { Guard([this] { OkClick(); }); });
        }
    // The client size grows part by part; set once the parts are made.
    int clientHeight = AtrPanel->height();

    // A preview gets a plain panel whatever the card's name.
    WinAtr = CreateWinAtr(Form, AtrPanel, Card.get(), Preview);
    WinAtr->OnAfterPost = [this](TWinAtr*, bool ANewCard, int AId) {
        // A first post gives the record an id, so the history button can be enabled.
        UpdateHistoryButton();
        if (OnWinCardAfterPost)
            OnWinCardAfterPost(this, ANewCard, AId);
    };
    WinAtr->OnBeforePost = [this](TWinAtr*, bool ANewCard, bool& ASkipPost) {
        if (OnBeforePost)
            OnBeforePost(this, ANewCard, ASkipPost);
    };
    WinAtr->OnBeforeCommit = [this](TWinAtr*, bool& DoAction) {
        if (OnBeforeCommit)
            OnBeforeCommit(this, DoAction);
    };
    WinAtr->OnAfterCommit = [this](TWinAtr*) {
        if (OnAfterCommit)
            OnAfterCommit(this);
    };

    // The book is always made but kept only when it has a DetBook. Otherwise the attribute panel
    // fills the client area and WinDetBook is null, which SetRecId checks.
    WinDetBook = std::make_unique<TWinDetBook>(Owner, Card->Obj, UserId);
    if (WinDetBook->DetBook) {
        Splitter = new TSplitterBar(this, Form);
        Splitter->resize(Card->Width, SplitterHeight);
        Splitter->move(0, AtrPanel->height() + 10);
        SetAlign(Splitter, alTop);
        clientHeight += Splitter->height();
        DetPanel = new QWidget(Form);
        DetPanel->setGeometry(0, AtrPanel->height() + Splitter->height(), Card->Width, Card->HeightDet);
        SetAlign(DetPanel, alClient);
        WinDetBook->Init(DetPanel);
        clientHeight += Card->HeightDet;
        WinDetBook->EnableAddBtn();
        // Adding a detail row to an unsaved record first posts the record, and any detail change
        // re-reads the aggregate fields.
        WinDetBook->OnNewRecord = [this](TWinDet*) { NewDetail(); };
        WinDetBook->OnAfterChange = [this](TWinDet*) { AggregateRefresh(); };
    } else {
        SetAlign(AtrPanel, alClient);
        WinDetBook.reset();
    }

    BtnPanel = new QWidget(Form);
    BtnPanel->resize(Card->Width, BtnPanelHeight);
    SetAlign(BtnPanel, alBottom);
    clientHeight += BtnPanel->height();
    // The client height is the sum of the parts, e.g. 300 + 4 + 200 + 40 = 544.
    Form->resize(Card->Width, clientHeight);

    if (!Parent)
        CenterForm(ParentPosition, Form);
    CreateOkCancel(BtnPanel, btOk, btCancel);
    // The extra button is made before the history button, because the history button is placed to
    // its right.
    CreateExtraButton();
    if (!Parent)
        InstallCardPrint(*this);
    CreateHistoryButton();
    if (Parent) {
        // Only an embedded card is shown here; a free-standing one is shown later by
        // ShowModalCard.
        FormFrame = EmbedForm(Form, Parent);
        Form->show();
    }
    QObject::connect(btOk, &QPushButton::clicked, btOk, [this] { Guard([this] { OkClick(); }); });
}

void TWinCard::CreateExtraButton()
{
    // The extra button exists only when the panel's class also implements TCardButtonSource, which
    // gives the caption and the click.
    auto* source = dynamic_cast<TCardButtonSource*>(WinAtr.get());
    if (!source)
        return;
    constexpr int LeftGap = 8, BottomGap = 33, ButtonHeight = 25;
    btExtra = new QPushButton(source->CardButtonCapt(), BtnPanel);
    btExtra->setAutoDefault(false);
    // At least 75 px wide, wider when the caption needs it, and placed 33 px above the bottom of
    // the panel.
    btExtra->resize(std::max(75, btExtra->sizeHint().width()), ButtonHeight);
    btExtra->move(LeftGap, BtnPanel->height() - BottomGap);
    btExtra->show();
    QObject::connect(btExtra, &QPushButton::clicked, btExtra, [source] {
        Guard([source] { source->CardButtonClick(); });
    });
}

void TWinCard::CreateHistoryButton()
{
    // History is offered only on a free-standing card of an object with Hist set.
    if (Parent || !Card->Obj->Hist)
        return;
    constexpr int Gap = 8, BottomGap = 33, ButtonHeight = 25;
    btHistory = new QPushButton("История", BtnPanel);
    btHistory->setAutoDefault(false);
    btHistory->setToolTip("Ctrl+H");
    btHistory->resize(std::max(75, btHistory->sizeHint().width()), ButtonHeight);
    btHistory->move(btExtra ? btExtra->x() + btExtra->width() + Gap : Gap, BtnPanel->height() - BottomGap);
    btHistory->show();
    QObject::connect(btHistory, &QPushButton::clicked, btHistory, [this] { Guard([this] { HistoryClick(); }); });
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), Form);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, Form, [this] { Guard([this] { HistoryClick(); }); });
    UpdateHistoryButton();
}

void TWinCard::UpdateHistoryButton()
{
    // A new record has no id to show history for. This is re-run after each post and each
    // SetRecId.
    if (btHistory)
        btHistory->setEnabled(!WinAtr->NewCard);
}

void TWinCard::HistoryClick()
{
    // Ctrl+H reaches here even while the button is disabled, hence the repeated check.
    if (!btHistory || WinAtr->NewCard)
        return;
    ShowRecordHistory(Form, *Card->Obj, WinAtr->RecId());
}

int TWinCard::ShowModalCard() { return Form->exec(); }

void TWinCard::SetRecId(int AId)
{
    // The panel reads the record first; the detail book is then filtered on the same id and
    // opened.
    WinAtr->SetRecId(AId);
    if (WinDetBook) {
        WinDetBook->SetParentId(AId);
        WinDetBook->Open();
    }
    FRecId = AId;
    UpdateHistoryButton();
}

int TWinCard::Width() const { return Form->width(); }

int TWinCard::Height() const { return Form->height(); }

int TWinCard::HeightAtr() const { return AtrPanel->height(); }

int TWinCard::HeightDet() const { return DetPanel ? DetPanel->height() : 0; }

void TWinCard::SetWidth(int AWidth) { Form->resize(AWidth, Form->height()); }

void TWinCard::SetHeight(int AHeight) { Form->resize(Form->width(), AHeight); }

// The upper part takes the new height; the form grows or shrinks by the
// difference, so the lower part keeps its own.
void TWinCard::SetHeightAtr(int AHeight)
{
    // Example: the upper part grows from 200 to 240 and the form from 544 to 584, so the detail
    // part keeps its 200.
    const int diff = AHeight - AtrPanel->height();
    AtrPanel->resize(AtrPanel->width(), AHeight);
    Form->resize(Form->width(), Form->height() + diff);
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(Form, &relayout);
}

void TWinCard::SetHeightDet(int AHeight)
{
    if (!DetPanel)
        return;
    // Only the form changes height, by the difference; the detail panel takes the rest through its
    // alignment.
    Form->resize(Form->width(), Form->height() + AHeight - DetPanel->height());
}

void TWinCard::SetActiveForm(bool AActive) { PostFormActivation(Form, AActive); }

void TWinCard::MoveCtrl(TWinCtrl* AWinCtrl, int ADx, int ADy) { AWinCtrl->MoveBy(ADx, ADy); }

void TWinCard::ResizeCtrl(TWinCtrl* AWinCtrl, int ADWidth, int ADHeight) { AWinCtrl->ResizeBy(ADWidth, ADHeight); }

void TWinCard::MoveLabel(TWinCtrl* AWinCtrl, int ADx) { AWinCtrl->MoveLabelBy(ADx); }

void TWinCard::SetTabCapt(TWinCtrl* ATab, const QString& ACapt) { ATab->SetTabCapt(ACapt); }

TWinCtrl* TWinCard::AddCtrl(TWinCtrl* AParent, std::unique_ptr<TCtrl> ACtrl)
{
    // The control joins the definition tree first. If building its editors throws, it is taken out
    // again, so the definition and the editor tree stay matched.
    TCtrl* ctrl = AParent->Ctrl->Add(std::move(ACtrl));
    try {
        return WinAtr->CreateControls(AParent, ctrl);
    } catch (...) {
        AParent->Ctrl->Take(ctrl);
        throw;
    }
}

void TWinCard::DeleteCtrl(TWinCtrl* AWinCtrl)
{
    // The control is read before DeleteWinCtrl frees the editor, and only then is it removed from
    // the definition.
    TCtrl* ctrl = AWinCtrl->Ctrl;
    WinAtr->DeleteWinCtrl(AWinCtrl);
    Card->DeleteCtrl(ctrl);
}

void TWinCard::ShowCtrl(TWinCtrl* AWinCtrl)
{
    // Every tab sheet on the way up is made current in its tab widget, so a control inside nested
    // tabs becomes visible.
    for (TWinCtrl* w = AWinCtrl; w && w->ParentWinCtrl; w = w->ParentWinCtrl)
        if (w->Ctrl->CtrlType == ctTabSheet)
            if (auto* tabs = qobject_cast<QTabWidget*>(w->ParentWinCtrl->WinControl.data()))
                tabs->setCurrentWidget(w->WinControl);
}

void TWinCard::TakeLayout()
{
    // Editors whose field is gone are only collected during the walk, with their subtrees left
    // unsearched. They are deleted afterwards, because DeleteCtrl frees children that the walk is
    // still iterating.
    std::vector<TWinCtrl*> missing;
    std::function<void(TWinCtrl*)> findMissing = [&](TWinCtrl* w) {
        for (const auto& child : *w) {
            if (child->Ctrl->FldMissing)
                missing.push_back(child.get());
            else
                findMissing(child.get());
        }
    };
    findMissing(WinAtr->RootWinCtrl.get());
    for (TWinCtrl* w : missing)
        DeleteCtrl(w);
    // The old tree stays until every editor is bound to its new node.
    std::unique_ptr<TCtrl> root = WinAtr->RootWinCtrl->ShownCtrl();
    std::function<void(TWinCtrl*, TCtrl*)> copy = [&](TWinCtrl* w, TCtrl* node) {
        for (const auto& child : *w)
            copy(child.get(), node->Add(child->ShownCtrl()));
        // Each editor is rebound after its children, so the whole subtree points into the new
        // tree.
        w->Ctrl = node;
    };
    copy(WinAtr->RootWinCtrl.get(), root.get());
    // Replacing RootCtrl frees the old definition tree, which no editor points at by now.
    Card->RootCtrl = std::move(root);
}

void TWinCard::OkClick()
{
    // An embedded card never posts or closes through OK.
    if (Parent)
        return;
    if (OnWinCardOkClick)
        OnWinCardOkClick(this);
    // When Post throws, done is not reached and the card stays open with its values.
    if (!NoPost)
        WinAtr->Post();
    // done runs TCardForm::done, where CloseQuery accepts mrOk at once.
    Form->done(mrOk);
}

bool TWinCard::CloseQuery(int AModalResult)
{
    if (Parent)
        return false;
    // Closing with OK, without a panel, or with nothing modified needs no question.
    if (AModalResult == mrOk || !WinAtr || !WinAtr->Modified())
        return true;
    if (MessageDlgAt("Отменить?", mtConfirmation, mbYes | mbNo, Form) == mrYes)
        return true;
    Form->activateWindow();  // the keys go back to the card
    return false;
}

bool TWinCard::FormCanResize(int& NewWidth, int& NewHeight) const
{
    return CardCanResize(Form->frameGeometry().size(), Form->size(), NewWidth, NewHeight);
}

bool TWinCard::SplitterCanResize(int& NewSize) const
{
    // Example: 213 becomes 208, which is accepted when the upper part is not already in the
    // 208–215 band.
    NewSize = Trunc8(NewSize);
    return NewSize != Trunc8(AtrPanel->height());
}

void TWinCard::NewDetail()
{
    // Only a record not yet stored is posted, so that the detail rows get a parent id.
    if (!WinAtr->NewCard)
        return;
    WinAtr->Post();
    WinDetBook->SetParentId(WinAtr->RecId());
    WinDetBook->Open();
    FRecId = WinAtr->RecId();
}

void TWinCard::AggregateRefresh()
{
    // DetailChanged goes back to the grid that opened the card through ShowGridCard's outcome.
    DetailChanged = true;
    WinAtr->UpdateArgFlieds();
    DebMsg("Обновили суммирующие поля");
}

namespace {

// The card a grid asked for, shown modally; the handlers in the order the
// grid has always set them.
TCardOutcome ShowGridCard(const TCardRequest& ARequest)
{
    // The card lives on the stack, so its form and editors are freed when the function returns,
    // after the outcome is read.
    TWinCard card(ARequest.Owner, ARequest.Position, nullptr);
    if (!ARequest.CardName.isEmpty())
        card.InitByName(ARequest.Obj, ARequest.CardName);
    else
        card.InitByUser(ARequest.Obj, UserId);
    card.WinAtr->SetInfo(ARequest.Info);
    card.OnWinCardAfterPost = ARequest.Handlers.AfterPost;
    // An existing record is read by id. A new one gets its parent's values first and its defaults
    // after, and the before-post, OK and commit handlers are set only then.
    if (ARequest.RecId) {
        card.SetRecId(*ARequest.RecId);
    } else {
        if (ARequest.ParentLink)
            card.WinAtr->InitParentValues(ARequest.ParentLink, ARequest.ParentId);
        card.WinAtr->InitDefaultValues();
        card.OnBeforePost = ARequest.Handlers.BeforePost;
        card.OnWinCardOkClick = ARequest.Handlers.OkClick;
        card.OnBeforeCommit = ARequest.Handlers.BeforeCommit;
        card.OnAfterCommit = ARequest.Handlers.AfterCommit;
    }
    card.ShowModalCard();
    // The grid learns whether details changed, whether the record is still unsaved, and its id.
    return {card.DetailChanged, card.WinAtr->NewCard, card.WinAtr->RecId()};
}

std::optional<Variant> CardEditorValue(TWinCard* ACard, TFld* AFld)
{
    // Without a card, a panel or an editor for the field there is no value, which is distinct from
    // a null value.
    TWinCtrl* editor = ACard && ACard->WinAtr ? ACard->WinAtr->GetWinCtrlByFld(AFld) : nullptr;
    if (!editor)
        return std::nullopt;
    return editor->GetValue();
}

}  // namespace

void RegisterGridCards()
{
    // Grids reach cards only through these CardHook entries, so this must run before a grid asks
    // for a card.
    CardHook().Show = ShowGridCard;
    CardHook().EditorValue = CardEditorValue;
    CardHook().History = [](QWidget* AOwner, TObj* AObj, int ARecId) { ShowRecordHistory(AOwner, *AObj, ARecId); };
    CardHook().RecycleBin = [](QWidget* AOwner, TObj* AObj) { return ShowRecycleBin(AOwner, *AObj); };
}
