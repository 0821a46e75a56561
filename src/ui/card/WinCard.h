#pragma once

// The card window: one record added or changed through the attribute panel
// built from the card definition, the object's detail grids below a
// splitter, and OK/Cancel at the bottom. Grids show it modally; the card
// layout designer embeds it.

#include "Card.h"
#include "WinAtr.h"
#include "WinDet.h"

#include <QPointer>
#include <functional>
#include <memory>

class QDialog;
class QPushButton;
class QWidget;
class TMetaWatcher;
class TWinCard;
class TLiveWatcher;
class QLabel;

using TWinCardAfterPost = std::function<void(TWinCard* Sender, bool ANewCard, int AId)>;
using TWinCardNotify = std::function<void(TWinCard* Sender)>;
using TWinCardBeforePost = std::function<void(TWinCard* Sender, bool ANewCard, bool& ASkipPost)>;
using TWinCardBeforeAction = std::function<void(TWinCard* Sender, bool& DoAction)>;

// An attribute panel that wants a button of its own on the card, at the left
// of OK/Cancel: its caption and what a click does.
class TCardButtonSource {
public:
    virtual ~TCardButtonSource() = default;
    virtual QString CardButtonCapt() const = 0;
    virtual void CardButtonClick() = 0;
};

class TWinCard {
public:
    // AParent null: a free-standing (modal) card centred on AParentPosition;
    // otherwise the card is embedded in AParent.
    TWinCard(QWidget* AOwner, QWidget* AParentPosition, QWidget* AParent);
    virtual ~TWinCard();
    TWinCard(const TWinCard&) = delete;
    TWinCard& operator=(const TWinCard&) = delete;

    QPointer<QDialog> Form;
    int UserId = 0;
    int FRecId = 0;
    QWidget* Owner;
    QWidget* Parent;
    QWidget* ParentPosition;
    QWidget* AtrPanel = nullptr;
    QWidget* DetPanel = nullptr;
    QWidget* BtnPanel = nullptr;
    QWidget* Splitter = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btExtra = nullptr;  // the panel's own button, when it asks for one
    // "История" (also Ctrl+H) of a free-standing card of an object that keeps
    // history; enabled once the record exists.
    QPushButton* btHistory = nullptr;
    std::unique_ptr<TCard> Card;
    std::unique_ptr<TWinAtr> WinAtr;
    std::unique_ptr<TWinDetBook> WinDetBook;
    TWinCardAfterPost OnWinCardAfterPost;
    TWinCardNotify OnWinCardOkClick;
    TWinCardBeforePost OnBeforePost;
    TWinCardBeforeAction OnBeforeCommit;
    TWinCardNotify OnAfterCommit;
    bool NoPost = false;
    // A detail grid changed rows under the record (its totals moved).
    bool DetailChanged = false;
    // A layout preview (the card layout designer's): a plain attribute panel
    // whatever the card's name, without formulas. Set before Init.
    bool Preview = false;
    // The window frame an embedded form is drawn in.
    QPointer<QWidget> FormFrame;
    // A line at the top of the card, shown when another user changed or
    // deleted the record (WinCardLive.cpp), with "Перечитать".
    QPointer<QWidget> LiveNote;
    QPointer<QLabel> lbLive;
    QPointer<QPushButton> btReread;
    std::unique_ptr<TLiveWatcher> Live;
    bool LiveCheckPending = false;
    // Looks whether another user's commit changed the record, and says so.
    void CheckLive();
    void RereadClick();

    void InitById(int ACardId);
    void InitByName(TObj* AObj, const QString& ACardName);
    void InitByUser(TObj* AObj, int AUserId);
    int ShowModalCard();

    int RecId() const { return FRecId; }
    // Reads the record and opens the detail grids under it.
    void SetRecId(int AId);
    int Width() const;
    int Height() const;
    int HeightAtr() const;
    int HeightDet() const;
    void SetWidth(int AWidth);
    void SetHeight(int AHeight);
    void SetHeightAtr(int AHeight);
    void SetHeightDet(int AHeight);
    // Draws an embedded card as the active window or as an inactive one.
    void SetActiveForm(bool AActive);

    // The layout designer's edits, on the shown widgets; nothing is stored
    // before TakeLayout and the card's own saves.
    void MoveCtrl(TWinCtrl* AWinCtrl, int ADx, int ADy);
    void ResizeCtrl(TWinCtrl* AWinCtrl, int ADWidth, int ADHeight);
    void MoveLabel(TWinCtrl* AWinCtrl, int ADx);
    void SetTabCapt(TWinCtrl* ATab, const QString& ACapt);
    // Appends the control under the editor AParent in the card's control
    // tree and shows its editor (with its children); gives the editor.
    TWinCtrl* AddCtrl(TWinCtrl* AParent, std::unique_ptr<TCtrl> ACtrl);
    // Removes the editor with its widgets and children, and its control with
    // its subtree; nothing points at them afterwards.
    void DeleteCtrl(TWinCtrl* AWinCtrl);
    // Brings forward the tabs the editor sits on.
    void ShowCtrl(TWinCtrl* AWinCtrl);
    // Rebuilds the card's control tree from the controls as shown (places,
    // sizes, tab captions) and rebinds every editor to its new node; the old
    // tree is freed. Controls whose field was deleted from the catalogue are
    // removed first, as a save of the card would drop them.
    void TakeLayout();

    // Posts (unless NoPost) and closes with OK; nothing for an embedded card.
    virtual void OkClick();
    // Shows the history of the record; nothing while the record is new.
    void HistoryClick();

    // The sizing rules: the client size stays on multiples of 8. Each
    // adjusts the proposal and answers whether the resize is accepted.
    bool FormCanResize(int& NewWidth, int& NewHeight) const;
    bool SplitterCanResize(int& NewSize) const;

    // The form's close query: false keeps the form open.
    bool CloseQuery(int AModalResult);

private:
    std::unique_ptr<TMetaWatcher> FMetaWatcher;
    void Build();
    void CreateExtraButton();
    void CreateHistoryButton();
    void CreateLiveNote();
    void UpdateHistoryButton();
    void NewDetail();
    void AggregateRefresh();
};

// Fills the grid's card hook: the cards grids open are these windows.
// Called once at start, before a grid opens a card.
void RegisterGridCards();
