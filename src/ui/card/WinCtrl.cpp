/*
 * Builds and runs the editor for one control node of a card: from the node's type, place and field
 * it creates a Qt widget and a label, and keeps its child editors in FItems, which it owns. Values
 * go in through SetValue, or SetValueNoOnChange, which suppresses the change notice. GetValue
 * reads them back as Variants, and numbers travel as currency scaled by 10000. An edit by the user
 * runs OnWinControlChange, which marks a bad number, sets Modified and then calls OnNeedCompute
 * and OnChange. Leaving a number editor defers a check to CheckLeftValue. Reference editors read
 * their shown text and related field values with prepared queries that are reused. The layout
 * designer's moves act on the widgets, and ShownCtrl copies them back into a new node.
 */
#include "WinCtrl.h"

#include "Error.h"
#include "Format.h"
#include "IBSQL.h"
#include "Locale.h"
#include "OPN.h"
#include "SelectValue.h"
#include "Session.h"
#include "Toolkit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>

#include <cmath>

namespace {

// Replaces a typed full stop by the locale's decimal separator.
class TDecimalKeyFilter : public QObject {
public:
    // The filter is a child of the edit, so it is deleted with it. FApplies is asked on each key
    // press, so the field type is checked at the moment of typing.
    TDecimalKeyFilter(QLineEdit* edit, std::function<bool()> applies) : QObject(edit), FEdit(edit), FApplies(std::move(applies))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Any event other than a key press giving "." passes through, and returning false lets the
        // edit handle it as usual. With ',' as the separator, a "." typed after "12" gives "12,".
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->text() != "." ||
            FormatSettings.DecimalSeparator == '.' || FEdit->isReadOnly() || !FApplies())
            return false;
        FEdit->insert(QString(FormatSettings.DecimalSeparator));
        return true;
    }

private:
    QLineEdit* FEdit;
    std::function<bool()> FApplies;
};

// Leaving a number editor checks its text once the focus has settled, so
// that a click on another button is not cut short by a message.
class TLeaveCheck : public QObject {
public:
    // Parented to the edit, so it goes away when the edit does.
    TLeaveCheck(QWidget* edit, TWinCtrl* ctrl) : QObject(edit), FCtrl(ctrl) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusOut)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to another window or to a popup is not leaving the field, so no check is
        // made.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        TWinCtrl* ctrl = FCtrl;
        // The check is queued for the event loop with the edit as context, so it is dropped if the
        // edit is destroyed first. Returning false still lets the edit see its focus-out.
        QTimer::singleShot(0, watched, [ctrl] { Guard([ctrl] { ctrl->CheckLeftValue(); }); });
        return false;
    }

private:
    TWinCtrl* FCtrl;
};

// The digits of a typed number: blanks grouping its thousands are dropped.
QString NumberText(const QString& text)
{
    // Plain, no-break and narrow no-break spaces are removed, so "1 234,5" becomes "1234,5".
    QString s = text.trimmed();
    s.remove(QChar(' '));
    s.remove(QChar(0x00A0));
    s.remove(QChar(0x202F));
    return s;
}

// Counts every type whose enum value lies between ctEditStr and ctEditObj as a line editor.
bool IsEditType(TCtrlType t) { return t >= ctEditStr && t <= ctEditObj; }
bool IsNumericType(TCtrlType t) { return t == ctEditNum134 || t == ctEditNum143 || t == ctEditNum152; }

// Types other than Num134 and Num143 give 2, so the answer means something only for numeric types.
int Decimals(TCtrlType t) { return t == ctEditNum134 ? 4 : t == ctEditNum143 ? 3 : 2; }

}  // namespace

TWinCtrl::TWinCtrl(QWidget* AOwner, QWidget* AParent, TCtrl* ACtrl) : Ctrl(ACtrl)
{
    CreateWidget(AOwner, AParent);
}

// The children go first; then the editor's own widget and label, so that no
// widget is left calling into a freed editor. The root's widget is the panel
// it was given and stays.
TWinCtrl::~TWinCtrl()
{
    FItems.clear();
    delete LabelCtrl.data();
    if (FOwnsWidget)
        delete WinControl.data();
}

// Takes ownership of the child. The pointer it returns stays valid while the child is in FItems.
TWinCtrl* TWinCtrl::Add(std::unique_ptr<TWinCtrl> child)
{
    FItems.push_back(std::move(child));
    return FItems.back().get();
}

// Erasing destroys the child editor together with its widgets. A pointer that is not in the list
// changes nothing.
void TWinCtrl::Remove(TWinCtrl* child)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (it->get() == child) {
            FItems.erase(it);
            return;
        }
}

void TWinCtrl::CreateWidget(QWidget* AOwner, QWidget* AParent)
{
    Q_UNUSED(AOwner);  // widgets belong to their Qt parent, which the owner form holds
    switch (Ctrl->CtrlType) {
    case ctRoot:
        // The root draws into the panel it is given rather than a widget of its own.
        WinControl = AParent;
        break;
    case ctPageControl:
        WinControl = new QTabWidget(AParent);
        break;
    case ctTabSheet: {
        // The page is created without a parent; addTab reparents it into the tab widget. Under any
        // other parent it is attached directly.
        auto* page = new QWidget();
        if (auto* tabs = qobject_cast<QTabWidget*>(AParent))
            tabs->addTab(page, Ctrl->Capt);
        else
            page->setParent(AParent);
        WinControl = page;
        break;
    }
    case ctEditStr:
    case ctEditInt:
    case ctEditNum134:
    case ctEditNum143:
    case ctEditNum152:
    case ctEditObj: {
        auto* edit = new TButtonedEdit(AParent);
        WinControl = edit;
        // The picker button is shown only on reference editors.
        edit->RightButton->setVisible(Ctrl->CtrlType == ctEditObj);
        QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { Guard([this] { OnWinControlChange(); }); });
        if (Ctrl->CtrlType == ctEditStr && Fld() && Fld()->FldType == ftString && Fld()->Size > 0)
            edit->setMaxLength(Fld()->Size);  // what is typed or pasted is what is stored
        // Only integer and numeric editors check their text on leaving.
        if (IsNumericType(Ctrl->CtrlType) || Ctrl->CtrlType == ctEditInt)
            new TLeaveCheck(edit, this);
        if (IsNumericType(Ctrl->CtrlType))
            new TDecimalKeyFilter(edit, [this] {
                const TFldType t = Fld() ? Fld()->FldType : ftString;
                return t == ftNum134 || t == ftNum143 || t == ftNum152;
            });
        if (Ctrl->CtrlType == ctEditObj) {
            // A reference editor cannot be typed into. Its key lives in FValue and changes only
            // through the picker or SetValue.
            edit->setReadOnly(true);
            QObject::connect(edit->RightButton, &QAction::triggered, edit,
                             [this] { Guard([this] { OnButtonedEditClick(); }); });
            // For a virtual field, or with no field, SelectObj is left as it is and F2 is not
            // bound.
            if (Fld() && !Fld()->Virt) {
                SelectObj = Fld()->FKObj;
                OnKeyDown(edit, [this](QKeyEvent* e) {
                    // ReadOnly is read at key time, so F2 opens the picker only while the editor
                    // is writable.
                    if (e->key() == Qt::Key_F2 && e->modifiers() == Qt::NoModifier && !FReadOnly)
                        OnButtonedEditClick();
                });
            }
        }
        break;
    }
    case ctDateEdit: {
        auto* date = new TDateCheckEdit(AParent);
        WinControl = date;
        date->OnChange = [this] { OnWinControlChange(); };
        break;
    }
    case ctBoolean: {
        auto* check = new QCheckBox(AParent);
        WinControl = check;
        QObject::connect(check, &QCheckBox::toggled, check, [this] { Guard([this] { OnWinControlChange(); }); });
        break;
    }
    default:
        // An unknown type throws before geometry, ownership or a label are set.
        throw Error(Format("TWinAtr.Init: Неизвестный тип контрола %d", {int(Ctrl->CtrlType)}));
    }
    // Only the root's widget is not owned, so the destructor leaves the panel it was given.
    FOwnsWidget = Ctrl->CtrlType != ctRoot;
    // A size of 0 asks for the widget's natural one, as auto-sized edits do.
    if (Ctrl->CtrlType != ctRoot && Ctrl->CtrlType != ctTabSheet) {
        const QSize natural = WinControl->sizeHint();
        // For example, CWidth 0 with CHeight 21 gives the natural width and a height of 21.
        WinControl->setGeometry(Ctrl->CLeft, Ctrl->CTop, Ctrl->CWidth > 0 ? Ctrl->CWidth : natural.width(),
                                Ctrl->CHeight > 0 ? Ctrl->CHeight : natural.height());
    }
    // The root does get a label, placed on its panel.
    if (Ctrl->CtrlType != ctPageControl && Ctrl->CtrlType != ctTabSheet)
        CreateLabel(AParent);
    // A tab sheet is shown by its page control when its tab is chosen.
    if (Ctrl->CtrlType != ctRoot && Ctrl->CtrlType != ctTabSheet)
        WinControl->show();
}

void TWinCtrl::CreateLabel(QWidget* AParent)
{
    LabelCtrl = new QLabel(Ctrl->GetCapt(), AParent);
    const QSize natural = LabelCtrl->sizeHint();
    LabelCtrl->setGeometry(Ctrl->LLeft, Ctrl->LTop, Ctrl->LWidth > 0 ? Ctrl->LWidth : natural.width(),
                           Ctrl->LHeight > 0 ? Ctrl->LHeight : natural.height());
    // A label on the root's own panel has no buddy.
    if (WinControl && WinControl != AParent)
        LabelCtrl->setBuddy(WinControl);
    LabelCtrl->show();
}

QString TWinCtrl::MessageCapt() const { return Ctrl->GetCapt(); }

// Widgets that are not line edits give empty text.
QString TWinCtrl::Text() const
{
    auto* edit = qobject_cast<QLineEdit*>(WinControl.data());
    return edit ? edit->text() : QString();
}

void TWinCtrl::SetText(const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(WinControl.data()))
        edit->setText(text);
}

Variant TWinCtrl::GetValue() const
{
    switch (Ctrl->CtrlType) {
    case ctRoot:
    case ctPageControl:
    case ctTabSheet: return Variant();
    case ctEditStr: return Variant(Text());
    case ctEditInt: {
        // Invalid text throws the same message that ValueProblem shows, with the field's caption.
        if (const QString problem = ValueProblem(); !problem.isEmpty())
            throw Error(problem);
        const QString text = NumberText(Text());
        // Empty text gives 0, not Null; "1 234" gives 1234.
        return Variant(text.isEmpty() ? 0 : text.toInt());
    }
    case ctEditNum134:
    case ctEditNum143:
    case ctEditNum152: {
        if (const QString problem = ValueProblem(); !problem.isEmpty())
            throw Error(problem);
        double f = 0;
        const QString text = NumberText(Text());
        if (!text.isEmpty())
            TryStrToFloat(text, f);
        // Stored as currency ×10000: 12.345 becomes 123450. Empty text gives 0.
        return Variant::FromCurrency(qint64(std::llround(f * 10000.0)));
    }
    case ctEditObj: return FValue;
    case ctDateEdit: {
        auto* date = static_cast<TDateCheckEdit*>(WinControl.data());
        if (!date->Checked())
            return Variant::Null();
        // A date travels in formulas as its day number (days since 1899-12-30).
        return Variant(Variant(date->Date()).AsFloat());
    }
    case ctBoolean: return Variant(static_cast<QCheckBox*>(WinControl.data())->isChecked());
    }
    throw Error(Format("TWinCtrl.GetValue: Неизвестный тип контрола %d", {int(Ctrl->CtrlType)}));
}

void TWinCtrl::SetValue(const Variant& V)
{
    switch (Ctrl->CtrlType) {
    case ctRoot:
    case ctPageControl:
    case ctTabSheet: return;
    case ctEditStr:
    case ctEditInt: SetText(V.IsUnassignedOrNull() ? QString() : V.AsString()); return;
    case ctEditNum134:
    case ctEditNum143:
    case ctEditNum152: {
        if (V.IsUnassignedOrNull()) {
            SetText(QString());
            return;
        }
        // Rounded to k decimals, half away from zero, and shown without
        // trailing zeros.
        const int k = Decimals(Ctrl->CtrlType);
        // Example for ctEditNum152 with v = -3.456: k = 2, rounded = trunc(345.6 + 0.5) = 346,
        // scaled = 346 × 100 = 34600, and the sign is restored, giving -34600, the currency value
        // -3.46.
        const double scale = std::pow(10.0, k);
        const double v = V.AsFloat();
        const double rounded = std::trunc(std::fabs(v) * scale + 0.5);
        // Infinite values, and values whose rounded scaled size is above 9.2e14, throw before any
        // conversion to an integer.
        if (!std::isfinite(rounded) || rounded > 9.2e14)
            throw Error(QString("Значение %1 не помещается в поле \"%2\".").arg(V.AsString(), MessageCapt()));
        const qint64 scaled = qint64(rounded) * qint64(std::pow(10.0, 4 - k));
        SetText(CurrToStr(v < 0 ? -scaled : scaled));
        return;
    }
    case ctEditObj: {
        // The text is looked up before FValue changes, so a failed lookup leaves the old key.
        // Unassigned is kept as Null.
        const QString text = V.IsUnassignedOrNull() ? QString() : GetRefText(V.AsInteger());
        FValue = V.IsUnassigned() ? Variant::Null() : V;
        SetText(text);
        return;
    }
    case ctDateEdit: {
        auto* date = static_cast<TDateCheckEdit*>(WinControl.data());
        if (V.IsUnassignedOrNull()) {
            date->SetChecked(false);
            return;
        }
        const QDate d = V.AsDate();
        date->SetChecked(true);
        date->SetDate(d);
        return;
    }
    case ctBoolean:
        static_cast<QCheckBox*>(WinControl.data())->setChecked(V.IsUnassignedOrNull() ? false : V.AsBoolean());
        return;
    }
    throw Error(Format("TWinCtrl.SetValue: Неизвестный тип контрола %d", {int(Ctrl->CtrlType)}));
}

void TWinCtrl::SetValueNoOnChange(const Variant& V)
{
    // The previous flag is restored rather than cleared, also when SetValue throws, so nested
    // calls keep the outer caller's suppression.
    const bool saved = NoOnChange;
    NoOnChange = true;
    try {
        SetValue(V);
    } catch (...) {
        NoOnChange = saved;
        throw;
    }
    NoOnChange = saved;
}

void TWinCtrl::ClearValue()
{
    // Relies on the enum order from ctEditStr to ctDateEdit. A checkbox is cleared to false, and
    // any other type throws.
    if (Ctrl->CtrlType >= ctEditStr && Ctrl->CtrlType <= ctDateEdit)
        SetValue(Variant::Null());
    else if (Ctrl->CtrlType == ctBoolean)
        SetValue(Variant(false));
    else
        throw Error(Format("Тип контрола %d не может быть очищен", {int(Ctrl->CtrlType)}));
}

void TWinCtrl::SetReadOnly(bool V)
{
    const TCtrlType t = Ctrl->CtrlType;
    if (IsEditType(t)) {
        auto* edit = static_cast<TButtonedEdit*>(WinControl.data());
        // A reference edit is always read-only, so here read-only only hides its picker button.
        // The other edits switch their own readOnly.
        if (t == ctEditObj)
            edit->RightButton->setVisible(!V);
        else
            edit->setReadOnly(V);
        SetFaceColor(edit, V);
    } else if (t == ctDateEdit || t == ctBoolean) {
        // Dates and checkboxes cannot be made read-only, so they are disabled instead.
        WinControl->setEnabled(!V);
        SetFaceColor(WinControl, V);
    } else {
        throw Error(Format("TWinCtrl.SetReadOnly: тип контрола %d не может быть только для чтения", {int(t)}));
    }
    // Set only once the widget has taken the state. F2 and CheckLeftValue read it.
    FReadOnly = V;
}

bool TWinCtrl::ShowButton() const
{
    // False for widgets that are not buttoned edits.
    auto* edit = dynamic_cast<TButtonedEdit*>(WinControl.data());
    return edit && edit->RightButton->isVisible();
}

void TWinCtrl::SetShowButton(bool V)
{
    if (auto* edit = dynamic_cast<TButtonedEdit*>(WinControl.data()))
        edit->RightButton->setVisible(V);
}

bool TWinCtrl::IsEmpty() const
{
    const TCtrlType t = Ctrl->CtrlType;
    if (IsEditType(t)) {
        // An editor without a field counts as type -1 and throws.
        const int fldType = Fld() ? int(Fld()->FldType) : -1;
        switch (fldType) {
        case ftString: return GetValue().AsString().isEmpty();
        case ftPK:
        case ftFK:
        case ftInteger:
        case ftNum134:
        case ftNum143:
        case ftNum152: return GetValue().IsUnassignedOrNull();
        default: throw Error(Format("TWinCtrl.GetEmpty: Неизвестный подтип поля %d", {fldType}));
        }
    }
    if (t == ctDateEdit)
        return GetValue().IsNull();
    if (t == ctBoolean)
        return static_cast<QCheckBox*>(WinControl.data())->checkState() == Qt::PartiallyChecked;
    throw Error(Format("TWinCtrl.GetEmpty: Неизвестный тип контрола %d", {int(t)}));
}

QString TWinCtrl::GetCapt() const
{
    // A sheet's caption is read from its tab widget, so a renamed tab counts; outside a tab
    // widget, Ctrl->Capt is used.
    if (Ctrl->CtrlType == ctTabSheet) {
        QWidget* page = WinControl.data();
        for (QWidget* p = page ? page->parentWidget() : nullptr; p; p = p->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(p))
                return tabs->tabText(tabs->indexOf(page));
        return Ctrl->Capt;
    }
    return LabelCtrl ? LabelCtrl->text() : QString();
}

TObj* TWinCtrl::CheckedSelectObj() const
{
    if (!SelectObj)
        throw Error(QString("Поле \"%1\": не задан объект, из которого выбирается значение.").arg(MessageCapt()));
    return SelectObj;
}

QString TWinCtrl::GetRefText(int AId)
{
    const TObj* obj = CheckedSelectObj();
    // Created on first use and reused for every lookup afterwards.
    if (!GetValueIBSQL)
        GetValueIBSQL = NewIBSQL();
    TIBSQL& q = *GetValueIBSQL;
    const TFld* main = obj->FldList->GetMainFld(true);
    const QString key = obj->FldList->GetPKFld()->Field;
    // The key as a parameter: one text for every record, prepared once.
    q.SQL = QStringList{Format("select %s from %s where %s = :%s", {main->Field, obj->Table, key, key})};
    q.ParamByName(key).SetAsInteger(AId);
    TQueryCloser closer(q);
    q.ExecQuery();
    // A key with no record gives empty text.
    return q.Eof() ? QString() : q.Fields(0).AsString();
}

// Empty here; OnButtonedEditClick passes this name to the picker.
QString TWinCtrl::GetSelectTblName() { return QString(); }

void TWinCtrl::BeforeSelect() {}

void TWinCtrl::RefValueRead()
{
    const Variant key = GetValue();
    // Without a key the state becomes rsError and the item values are left untouched.
    if (key.IsUnassignedOrNull()) {
        RefValueState = rsError;
        return;
    }
    // With no items, nothing is read and the state is unchanged.
    if (RefValueList.Count() == 0)
        return;
    const TObj* obj = RefValueList[0]->Fld->Obj;
    const QString keyField = obj->FldList->GetPKFld()->Field;
    // The query text is built on the first call from the list as it is then. It takes the table
    // and key of the first item's object, and later calls reuse it.
    if (!RefValueIBSQL) {
        try {
            QString fields;
            for (const auto& item : RefValueList)
                AppendText(fields, item->Fld->Field);
            RefValueIBSQL = NewIBSQL();
            RefValueIBSQL->SQL = QStringList{"select", fields, "from " + obj->Table,
                                             "where " + keyField + " = :" + keyField};
        } catch (...) {
            // A half-built query is dropped, so the next call builds it again.
            RefValueIBSQL.reset();
            throw;
        }
    }
    TIBSQL& q = *RefValueIBSQL;
    q.ParamByName(keyField).SetAsVariant(key);
    DebFmt("Запрашиваем значения для поля \"%s\"\r\r%s\r%s = %s",
           {MessageCapt(), q.Text(), keyField, key.AsString()});
    TQueryCloser closer(q);
    q.ExecQuery();
    // A record that no longer exists gives its fields no value.
    for (const auto& item : RefValueList)
        item->Value = q.Eof() ? Variant::Null() : q.FieldByName(item->Fld->Field).AsVariant();
    RefValueState = rsRead;
}

void TWinCtrl::OnButtonedEditClick()
{
    const QString tblName = GetSelectTblName();
    TObj* obj = CheckedSelectObj();
    // The picker is parented to the card's window and is destroyed when this method returns.
    auto picker = std::make_unique<TSelectValue>(WinControl->window(), WinControl.data());
    SelectValue = picker.get();
    // SelectValue points at the picker only while it is open, and is reset on every way out,
    // including throws.
    struct TForget {
        TSelectValue*& Ref;
        ~TForget() { Ref = nullptr; }
    } forget{SelectValue};
    picker->Init(obj, tblName, GetCapt());
    BeforeSelect();
    if (picker->Execute()) {
        // The value is set quietly, then OnWinControlChange runs once, so Modified, formulas and
        // OnChange each fire a single time.
        SetValueNoOnChange(picker->Value);
        OnWinControlChange();
    }
}

QString TWinCtrl::ValueProblem() const
{
    const TCtrlType t = Ctrl->CtrlType;
    if (t != ctEditInt && !IsNumericType(t))
        return {};
    // The trimmed text, blanks included, goes into messages. The text with its blanks removed is
    // what gets parsed.
    const QString typed = Text().trimmed(), text = NumberText(typed);
    if (text.isEmpty())
        return {};
    if (t == ctEditInt) {
        bool ok = false;
        // Text such as "12.5" fails toInt and gives the integer message.
        text.toInt(&ok);
        return ok ? QString()
                  : QString("В поле \"%1\" должно быть целое число, а введено \"%2\".").arg(MessageCapt(), typed);
    }
    double f = 0;
    if (!TryStrToFloat(text, f) || !std::isfinite(f))
        return QString("В поле \"%1\" должно быть число, а введено \"%2\".").arg(MessageCapt(), typed);
    // The column keeps numeric(13,4), (14,3) or (15,2): the digits before the
    // separator, after rounding to its scale, are limited.
    const TFldType ft = Fld() && (Fld()->FldType == ftNum134 || Fld()->FldType == ftNum143 || Fld()->FldType == ftNum152)
                            ? Fld()->FldType
                            : t == ctEditNum134 ? ftNum134 : t == ctEditNum143 ? ftNum143 : ftNum152;
    const int scale = ft == ftNum134 ? 4 : ft == ftNum143 ? 3 : 2;
    const int whole = ft == ftNum134 ? 9 : ft == ftNum143 ? 11 : 13;
    // Example for numeric(15,2): whole = 13 and scale = 2, so 10000000000000 (14 digits) scales to
    // 1e15, which is not below 1e15, and is rejected.
    if (std::trunc(std::fabs(f) * std::pow(10.0, scale) + 0.5) >= std::pow(10.0, whole + scale))
        return QString("В поле \"%1\" число \"%2\" слишком велико: до запятой не больше %3 цифр.")
            .arg(MessageCapt(), typed)
            .arg(whole);
    return {};
}

void TWinCtrl::MarkProblem(const QString& problem)
{
    auto* edit = qobject_cast<QLineEdit*>(WinControl.data());
    // When the same message is already shown, nothing is done, so each keystroke does not reset
    // the palette.
    if (!edit || edit->toolTip() == problem)
        return;
    if (problem.isEmpty()) {
        edit->setPalette(QPalette());  // the inherited colours again
    } else {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, QColor(0xC0, 0, 0));
        edit->setPalette(palette);
    }
    edit->setToolTip(problem);
    edit->setAccessibleDescription(problem);
}

void TWinCtrl::CheckLeftValue()
{
    // Nothing is checked while the editor is read-only, gone, hidden or focused again.
    if (FReadOnly || !WinControl || !WinControl->isVisible() || WinControl->hasFocus())
        return;
    const QString problem = ValueProblem();
    if (problem.isEmpty())
        return;
    // Another question is up (the card asks whether to cancel), or the
    // card has gone: that answer comes first.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != WinControl->window())
        return;
    // The editor is the card's focus before the message, so that closing
    // the message brings the keys back to it.
    const auto refocus = [this] {
        if (!WinControl)
            return;
        WinControl->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(WinControl.data()))
            edit->selectAll();
    };
    refocus();
    ShowErrorBox(problem);
    // Again after the box, since closing it may leave the focus elsewhere and the text unselected.
    refocus();
}

void TWinCtrl::OnWinControlChange()
{
    // Marking runs even under NoOnChange, so values set by code are marked as well.
    const QString problem = ValueProblem();
    MarkProblem(problem);
    if (NoOnChange)
        return;
    Modified = true;
    // Formulas over a text that is no number yet show no result; listeners
    // hear of the editor once it holds a value.
    if (OnNeedCompute)
        OnNeedCompute(this);
    if (OnChange && problem.isEmpty())
        OnChange(this);
}

// Gives an empty rectangle once the widget is gone.
QRect TWinCtrl::CtrlRect() const
{
    if (!WinControl)
        return QRect();
    // Pages share the area of their page control; only the page in front
    // has been laid out in it.
    if (Ctrl->CtrlType == ctTabSheet)
        for (QWidget* p = WinControl->parentWidget(); p; p = p->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(p))
                return tabs->currentWidget() ? tabs->currentWidget()->geometry() : WinControl->geometry();
    return WinControl->geometry();
}

QPoint TWinCtrl::LabelPos() const { return LabelCtrl ? LabelCtrl->pos() : QPoint(); }

// The label moves along only with editor controls, as IsEditorCtrl judges them.
void TWinCtrl::MoveBy(int ADx, int ADy)
{
    WinControl->move(WinControl->pos() + QPoint(ADx, ADy));
    if (IsEditorCtrl(Ctrl->CtrlType) && LabelCtrl)
        LabelCtrl->move(LabelCtrl->pos() + QPoint(ADx, ADy));
}

void TWinCtrl::ResizeBy(int ADWidth, int ADHeight)
{
    // Only the widget is resized and nothing keeps the size from going negative. The label stays
    // as it is.
    WinControl->resize(WinControl->width() + ADWidth, WinControl->height() + ADHeight);
}

void TWinCtrl::MoveLabelBy(int ADx)
{
    if (LabelCtrl)
        LabelCtrl->move(LabelCtrl->pos() + QPoint(ADx, 0));
}

void TWinCtrl::SetTabCapt(const QString& ACapt)
{
    QWidget* page = WinControl.data();
    // A page outside any tab widget keeps its caption.
    for (QWidget* p = page ? page->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
            tabs->setTabText(tabs->indexOf(page), ACapt);
            return;
        }
}

// Builds a new node without children from the shown state. The caller links children and rebinds
// editors.
std::unique_ptr<TCtrl> TWinCtrl::ShownCtrl() const
{
    auto node = std::make_unique<TCtrl>();
    const TCtrlType t = Ctrl->CtrlType;
    node->CtrlType = t;
    node->Fld = Ctrl->Fld;
    node->FldMissing = Ctrl->FldMissing;
    node->ROAdd = Ctrl->ROAdd;
    node->ROEdt = Ctrl->ROEdt;
    const bool editor = IsEditorCtrl(t);
    // The root and tab sheets keep the new node's default geometry. Among editors, only date and
    // boolean controls, and page controls, take their height; line edits leave it at the default.
    if (t == ctPageControl || editor) {
        const QRect r = CtrlRect();
        node->CLeft = r.left();
        node->CTop = r.top();
        node->CWidth = r.width();
        if (t == ctPageControl || t == ctDateEdit || t == ctBoolean)
            node->CHeight = r.height();
    }
    if (editor) {
        node->LLeft = LabelPos().x();
        node->LTop = LabelPos().y();
        // A caption is stored only for editors that have no field.
        if (!Ctrl->Fld)
            node->Capt = GetCapt();
    }
    if (t == ctTabSheet)
        node->Capt = GetCapt();
    return node;
}
