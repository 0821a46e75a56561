#pragma once

// The shared pieces every window uses: modal results, the OK/Cancel pair,
// centring a form over a control, the positioned message dialog, the main
// image list, the window font and Qt's Russian texts.

#include <QDate>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QTreeView>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QApplication;
class QCheckBox;
class QDateEdit;
class QKeyEvent;
class QMenu;
class QPushButton;
class QSplitter;
class QWidget;
class TCheckTreeModel;

// Dialog results as QDialog::exec() returns them here.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgBtn { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
using TMsgDlgButtons = int;  // a set of TMsgDlgBtn

// Places a widget along an edge of its parent or over the rest of it, in
// the order widgets were aligned: top, bottom, left and right ones take their
// height or width from the edge, the client one fills what remains. The
// layout follows every resize of the parent.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
void SetAlign(QWidget* widget, TAlign align);

// Keeps the widget's distances to all four sides of its parent, as they are
// now, through every resize of the parent.
void SetAnchors(QWidget* widget);

// Calls handler for every key pressed in the widget before the widget
// itself handles it (the key is not consumed).
void OnKeyDown(QWidget* widget, std::function<void(QKeyEvent*)> handler);

// Two buttons on the panel, anchored to its right and bottom edges: "ОК"
// (its click is wired by the owner) and "Отмена" (Escape; closes the dialog
// the panel sits on with mrCancel).
void CreateOkCancel(QWidget* panel, QPushButton*& ok, QPushButton*& cancel);

// Moves the form so that it is centred over the control (over its parent
// window when control is null), kept inside the work area: the left and top
// first are made non-negative, then pulled back so the form ends inside.
void CenterForm(QWidget* control, QWidget* form);

// A modal message box centred over the control; returns the TModalResult of
// the pressed button.
int MessageDlgAt(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, QWidget* control);

// The toolkit's error box for an escaped error.
void ShowErrorBox(const QString& text);

// Runs one of our event handlers; an error it raises is shown in the error
// box here, so that it never unwinds through Qt's own frames (their locals
// would be skipped). Every handler we connect to a widget goes through it.
void Guard(const std::function<void()>& handler);

// The main image list: 0 to 3 arrows left, right, up, down; 4 an ellipsis.
// Drawn in code, 16 x 16.
enum { ilArrowLeft = 0, ilArrowRight = 1, ilArrowUp = 2, ilArrowDown = 3, ilEllipsis = 4, ilCount = 5 };
QIcon ImageListIcon(int index);

// The program's window icon: a small blue table, drawn in code.
QIcon AppIcon();

// The window font: the platform's default sans in the small dialog size.
void SetupApplicationFont(QApplication& app);
// Loads Qt's own Russian texts (standard buttons, edit menus, date pickers);
// false when the translation files are missing. The standard "OK" button
// reads "ОК" in Cyrillic letters either way.
bool LoadRussianTranslation(QApplication& app);

// Draws an editor's background in the button face colour (read-only) or in
// the window colour.
void SetFaceColor(QWidget* widget, bool buttonFace);

// An edit with an optional button at its right end (picture 4 of the image
// list).
class TButtonedEdit : public QLineEdit {
public:
    explicit TButtonedEdit(QWidget* parent);
    QAction* RightButton;  // visible or not; its triggered() is the click
};

// A date with a check box in front of it: unticked means no date.
class TDateCheckEdit : public QWidget {
public:
    explicit TDateCheckEdit(QWidget* parent);
    QCheckBox* Check;
    QDateEdit* Edit;
    bool Checked() const;
    void SetChecked(bool checked);
    QDate Date() const;
    void SetDate(const QDate& date);
    // Called after every change of the tick or the date, also from code.
    std::function<void()> OnChange;
};

// A popup menu built anew each time it opens: build fills the empty menu
// (nothing opens when it stays empty). A right click or the menu key on the
// widget opens it where the user asked.
void SetPopupMenu(QWidget* widget, std::function<void(QMenu&)> build);
// An item at the end of a menu whose choice runs onClick through Guard.
QAction* AddMenuItem(QMenu& menu, const QString& capt, std::function<void()> onClick);

// The input box: a modal dialog with one line under the prompt; the typed
// text on OK, nothing on Cancel.
std::optional<QString> InputBox(const QString& caption, const QString& prompt, const QString& value,
                                QWidget* parent = nullptr);

// A splitter that resizes its parts live while dragged and never snaps a
// part shut.
QSplitter* NewSplitter(Qt::Orientation orientation, QWidget* parent);

// A form shown inside another control, not modal: the frame draws a window
// border and title bar (the form's title) around it, active or inactive as
// PostFormActivation last asked, and follows the form's size. In a scroll
// area the framed form scrolls.
class TFormFrame : public QWidget {
public:
    TFormFrame(QWidget* form, QWidget* parent);
    bool Active() const { return FActive; }
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Fit();
    QWidget* FForm;
    bool FActive = false;
};
TFormFrame* EmbedForm(QWidget* form, QWidget* parent);
// Asks the frame of an embedded form to draw it active or inactive; the
// request is posted and drawn once the event loop runs.
void PostFormActivation(QWidget* form, bool active);

// A frame drawn around a widget over its siblings, following it as it moves
// and resizes; clicks pass through it. Shows which control is chosen.
class TMarkFrame : public QWidget {
public:
    TMarkFrame();
    // Marks the widget (null: nothing is marked).
    void SetTarget(QWidget* target);
    QWidget* Target() const { return FTarget; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Place();
    QPointer<QWidget> FTarget;
};

// One node of a TCheckTree: its text, what it stands for, and its check box.
// A node is the ordered list of its children and owns them.
class TCheckNode {
public:
    QString Text;
    std::any Data;  // what the node stands for; a value the tree only keeps

    TCheckNode* Parent() const { return FParent; }
    int Index() const;  // the position among its siblings
    int Count() const { return int(FItems.size()); }
    TCheckNode* operator[](int index) const { return FItems[index].get(); }
    bool HasCheck() const { return FHasCheck; }
    bool Checked() const { return FChecked; }

private:
    friend class TCheckTree;
    friend class TCheckTreeModel;
    TCheckNode* FParent = nullptr;
    bool FHasCheck = false;
    bool FChecked = false;
    std::vector<std::unique_ptr<TCheckNode>> FItems;
};

// The tree of the developer's editors: nodes added and deleted in code, each
// with an optional check box shown while check support is on, one focused
// node, and events. The change of focus fires also with no node, when the
// focus goes or the tree is cleared.
class TCheckTree : public QTreeView {
public:
    explicit TCheckTree(QWidget* parent);
    ~TCheckTree() override;

    // The invisible root: its children are the top-level nodes.
    TCheckNode* RootNode() const { return FRoot.get(); }
    // Appends a node under parent (top level when null).
    TCheckNode* AddChild(TCheckNode* parent, const QString& text, std::any data = {});
    // Deletes the node with its subtree.
    void DeleteNode(TCheckNode* node);
    void Clear();
    // Inside one update nodes are added and deleted without the view following
    // each; EndUpdate shows the result. Updates nest.
    void BeginUpdate();
    void EndUpdate();

    TCheckNode* FocusedNode() const;
    // Focuses and selects the node (null: no node).
    void SetFocusedNode(TCheckNode* node);
    void SetCheckable(TCheckNode* node, bool checkable);
    // Ticks or unticks; fires OnChecked when the state changes.
    void SetChecked(TCheckNode* node, bool checked);
    // Unticks every node.
    void ClearChecks();
    bool CheckSupport() const { return FCheckSupport; }
    // Shows or hides every check box; the ticks stay.
    void SetCheckSupport(bool on);
    void Expand(TCheckNode* node);
    void FullCollapse();
    void ScrollIntoView(TCheckNode* node);
    // Draws the node again (its text may have changed).
    void RepaintNode(TCheckNode* node);

    QModelIndex IndexOf(TCheckNode* node) const;
    TCheckNode* NodeOf(const QModelIndex& index) const;
    // The node's text as shown: OnGetText's when set, else its Text.
    QString NodeText(TCheckNode* node) const;

    std::function<QString(TCheckNode*)> OnGetText;
    std::function<void(TCheckNode*)> OnFocusChanged;
    std::function<void(TCheckNode*)> OnChecked;

private:
    friend class TCheckTreeModel;
    void SetCheckedInternal(TCheckNode* node, bool checked);

    std::unique_ptr<TCheckNode> FRoot;
    TCheckTreeModel* FModel;
    int FUpdating = 0;
    bool FCheckSupport = true;
    TCheckNode* FFocused = nullptr;
};

// One update of a tree for a scope, ended also when the scope is left by an
// error.
class TTreeUpdate {
public:
    explicit TTreeUpdate(TCheckTree* tree) : FTree(tree) { FTree->BeginUpdate(); }
    ~TTreeUpdate() { FTree->EndUpdate(); }
    TTreeUpdate(const TTreeUpdate&) = delete;
    TTreeUpdate& operator=(const TTreeUpdate&) = delete;

private:
    TCheckTree* FTree;
};
