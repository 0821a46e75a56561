#pragma once

// The card layout designer: the card itself, live, as an embedded card
// window on the right; on the left the tree of its controls and a panel of
// arrow buttons that move and resize the focused control and its caption,
// with its two read-only flags. The tree's context menu adds fields, page
// controls and tabs, renames tabs and removes controls; "Сохранить" stores
// the layout as the preview shows it.

#include "Toolkit.h"
#include "Variant.h"
#include "WinCard.h"
#include "WinToolBar.h"

#include <QPointer>
#include <memory>

class QCheckBox;
class QMenu;
class QPushButton;
class QScrollArea;
class QWidget;
class TCtrl;
class TFld;
class TWinCtrl;

// What a node of the tree stands for: the preview's editor of one control
// (the control is the editor's Ctrl; the card's control tree owns it).
struct TData {
    TWinCtrl* WinCtrl = nullptr;  // not owned
};

class TWinCardConf {
public:
    TWinCardConf(QWidget* AOwner, QWidget* AParent);
    ~TWinCardConf();
    TWinCardConf(const TWinCardConf&) = delete;
    TWinCardConf& operator=(const TWinCardConf&) = delete;

    QWidget* Owner;
    QWidget* Parent;
    QPointer<QWidget> Panel;
    QPointer<QWidget> LeftPanel;
    QPointer<QWidget> ParamParel;
    QPointer<QScrollArea> ClientPanel;
    QPointer<TCheckTree> vt;
    Variant FCardId = Variant::Null();
    std::unique_ptr<TWinToolBar> WinToolBar;
    QPushButton* btLeft = nullptr;
    QPushButton* btRigth = nullptr;
    QPushButton* btTop = nullptr;
    QPushButton* btBottom = nullptr;
    QPushButton* btWidthUp = nullptr;
    QPushButton* btWidthDown = nullptr;
    QPushButton* btHeightUp = nullptr;
    QPushButton* btHeightDown = nullptr;
    QPushButton* btCaptDown = nullptr;
    QPushButton* btCaptUp = nullptr;
    QCheckBox* cbROAdd = nullptr;
    QCheckBox* cbROEdt = nullptr;
    std::unique_ptr<TWinCard> ConfWinCard;  // the preview; none when no card is shown
    TData* FocusedData = nullptr;            // the focused node's; none when none
    // Marks the focused control on the preview.
    QPointer<TMarkFrame> Mark;

    void SetAlign(TAlign AAlign);
    const Variant& CardId() const { return FCardId; }
    // Shows that card (null: nothing); unsaved changes are dropped.
    void SetCardId(const Variant& Value);

    void UpdateParams();
    void ButtonClick(QPushButton* AButton);
    void CheckClick(QCheckBox* ABox);
    // Fills the tree's context menu for the focused node.
    void CreatePM(QMenu& AMenu);
    void AddField(TFld* AFld);
    void AddPageControl();
    void AddTab();
    void RenameTab();
    void DeleteNode();
    // Stores the card's sizes and control tree as the preview shows them.
    void DoSave();

private:
    void BuildParamPanel();
    TCheckNode* AddNode(TWinCtrl* AWinCtrl, TCheckNode* AParent);
    QString GetText(TCheckNode* ANode) const;
    void FocusChanged(TCheckNode* ANode);
    // The focused control's kind; only with a focused node.
    TCtrlType FocusedType() const;
    // Puts a new control under the focused node's editor (or beside it) and
    // focuses its node.
    void InsertCtrl(std::unique_ptr<TCtrl> ACtrl, TWinCtrl* AParent, TCheckNode* AParentNode);
    void UpdateSaveButton();
};
