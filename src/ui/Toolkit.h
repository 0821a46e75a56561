#pragma once

// The shared pieces every window uses: modal results, the OK/Cancel pair,
// centring a form over a control, the positioned message dialog, the main
// image list, the window font and Qt's Russian texts.

#include <QIcon>
#include <QString>

#include <functional>

#include <QDate>
#include <QLineEdit>
#include <QWidget>

class QAction;
class QApplication;
class QCheckBox;
class QDateEdit;
class QKeyEvent;
class QPushButton;
class QWidget;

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
// false when the translation files are missing.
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
