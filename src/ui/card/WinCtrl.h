#pragma once

// One node of a card's control tree bound to its widget: a page control, a
// tab sheet, or the editor of one field with its caption label. The editors
// of a card form a tree of TWinCtrl that mirrors the control tree.

#include "Ctrl.h"
#include "Obj.h"
#include "Variant.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPoint;
class QRect;
class QWidget;
class TCalc;
class TIBSQL;
class TSelectValue;
class TWinCtrl;

enum TFormulaState { fsNotCalc, fsCalc, fsError };
enum TRefValueState { rsNotRead, rsRead, rsError };

using TWinCtrlEvent = std::function<void(TWinCtrl*)>;

class TWinCtrl {
public:
    TWinCtrl(QWidget* AOwner, QWidget* AParent, TCtrl* ACtrl);
    virtual ~TWinCtrl();
    TWinCtrl(const TWinCtrl&) = delete;
    TWinCtrl& operator=(const TWinCtrl&) = delete;

    // The child editors, in order; owned.
    int Count() const { return int(FItems.size()); }
    TWinCtrl* operator[](int index) const { return FItems[index].get(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    TWinCtrl* Add(std::unique_ptr<TWinCtrl> child);
    // Frees the child and its subtree.
    void Remove(TWinCtrl* child);

    std::unique_ptr<TIBSQL> RefValueIBSQL;
    Variant FValue = Variant::Null();  // the key held by a link editor
    bool NoOnChange = false;
    std::unique_ptr<TIBSQL> GetValueIBSQL;
    TSelectValue* SelectValue = nullptr;  // the picker while it is open
    TCtrl* Ctrl;                          // not owned
    QPointer<QWidget> WinControl;
    QPointer<QLabel> LabelCtrl;
    QString FieldName;
    bool Modified = false;
    TWinCtrl* ParentWinCtrl = nullptr;
    TObj* SelectObj = nullptr;  // not owned
    std::unique_ptr<TCalc> Calc;
    // The formula's reverse Polish tokens; for each field token, the editor
    // it reads (null for other tokens).
    QStringList FormulaArgList;
    std::vector<TWinCtrl*> FormulaArgEditors;
    // Per token, the parent object's field a dotted reference names.
    std::vector<TFld*> FormulaArgList2;
    std::vector<TWinCtrl*> NeedComputeCtrlList;  // not owned
    TFldValueList RefValueList;
    TFormulaState FormulaState = fsCalc;
    TRefValueState RefValueState = rsNotRead;
    TWinCtrlEvent OnChange;
    TWinCtrlEvent OnNeedCompute;

    Variant GetValue() const;
    void SetValue(const Variant& V);
    void SetValueNoOnChange(const Variant& V);
    void ClearValue();
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool V);
    bool ShowButton() const;
    void SetShowButton(bool V);
    bool IsEmpty() const;
    QString GetCapt() const;
    void RefValueRead();

    void OnButtonedEditClick();
    void OnWinControlChange();
    // What is wrong with the typed text as the field's value (a number
    // editor holding no number, or one past its column's range); "" when
    // nothing is. GetValue raises this text.
    QString ValueProblem() const;
    // Run when the user leaves the editor: a text that is no value is
    // named in a message, and the focus comes back to the editor.
    void CheckLeftValue();

    // The layout as shown, for the card layout designer: the widget's place
    // and size in its parent's pixels, and the caption label's place.
    QRect CtrlRect() const;
    QPoint LabelPos() const;
    // Moves the widget and, for an editor, its label with it.
    void MoveBy(int ADx, int ADy);
    void ResizeBy(int ADWidth, int ADHeight);
    void MoveLabelBy(int ADx);
    // A tab sheet's caption on its tab.
    void SetTabCapt(const QString& ACapt);
    // A new control node of the editor's kind, field and read-only flags,
    // placed and captioned as the editor is shown; no children.
    std::unique_ptr<TCtrl> ShownCtrl() const;

    // Hooks the configurator's editors override.
    virtual QString GetRefText(int AId);
    virtual QString GetSelectTblName();
    virtual void BeforeSelect();

protected:
    TFld* Fld() const { return Ctrl->Fld; }
    // The caption the editor is known by in messages.
    QString MessageCapt() const;
    // SelectObj; an editor without one cannot look values up.
    TObj* CheckedSelectObj() const;

private:
    void CreateWidget(QWidget* AOwner, QWidget* AParent);
    void CreateLabel(QWidget* AParent);
    QString Text() const;
    void SetText(const QString& text);
    // Shows, without interrupting the typing, that the text is no value yet.
    void MarkProblem(const QString& problem);

    bool FReadOnly = false;
    bool FOwnsWidget = false;  // false for the root, whose widget is the given panel
    std::vector<std::unique_ptr<TWinCtrl>> FItems;
};
