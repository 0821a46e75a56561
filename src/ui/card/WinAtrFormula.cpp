// Card formulas: formula fields recomputed from the editors they name, in
// dependency order.

#include "WinAtr.h"

#include "Error.h"
#include "Format.h"
#include "OPN.h"
#include "Rate.h"
#include "Session.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace {

// A null field counts as no link, so callers can pass an editor's field without checking it first.
bool IsLinkFld(const TFld* fld) { return fld && fld->FldType == ftFK; }

// The object a link field points to.
TObj* LinkedObj(const TFld* fld)
{
    // An explicit FKObj wins. Otherwise the object comes from the link registered for this field
    // in its own object's ParentList, and a field without one gives null.
    if (fld->FKObj)
        return fld->FKObj;
    const TObjLink* link = fld->Obj->ParentList->GetByFld(fld);
    return link ? link->ParentObj : nullptr;
}

// A value as the formula engine reads an operand: a number in the locale's
// notation. Null, unassigned and empty text have no number.
bool OperandText(const Variant& v, QString& text)
{
    if (v.IsUnassignedOrNull())
        return false;
    // A Boolean becomes 1 or 0 and a date its float value, so each operand reaches the engine as
    // number text; other types go through their trimmed text.
    if (v.Type() == TVarType::Boolean)
        text = v.AsBoolean() ? "1" : "0";
    else if (v.Type() == TVarType::Date)
        text = FloatToStr(v.AsFloat());
    else
        text = v.AsString().trimmed();
    return !text.isEmpty();
}

// Replaces a reference only where it stands as a whole token: F1 never
// inside F12 or F1.5.
QString ReplaceToken(const QString& text, const QString& token, const QString& value)
{
    // The look-around excludes word characters and dots on both sides, and escape makes the token
    // literal. With token F1 and value 3, "F1+F12" becomes "3+F12", and "f1" also matches because
    // case is ignored.
    const QRegularExpression re("(?<![\\w.])" + QRegularExpression::escape(token) + "(?![\\w.])",
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QString out = text;
    return out.replace(re, value);
}

}  // namespace

void TWinAtr::InitFormulas()
{
    for (TWinCtrl* w : AllWinCtrls()) {
        const TCtrlType t = w->Ctrl->CtrlType;
        // Only editors in the ctEditStr..ctDateEdit range that have a field with a formula get a
        // calculator. Cycles are checked after all of them are wired, since a cycle shows only
        // once every argument list exists.
        if (t >= ctEditStr && t <= ctDateEdit && w->Ctrl->Fld && !w->Ctrl->Fld->Formula.isEmpty())
            InitFormula(w);
    }
    CheckFormulaCycles();
}

void TWinAtr::InitFormula(TWinCtrl* AWinCtrl)
{
    TFld* fld = AWinCtrl->Ctrl->Fld;
    try {
        DebFmt("У поля \"%s\" найдена формула\r%s", {fld->Capt, fld->Formula});
        AWinCtrl->Calc = std::make_unique<TCalc>();
        AWinCtrl->Calc->ExtCalc = [this](const Variant& p1, const Variant& p2, const Variant& p3, const QString& oper,
                                         Variant& value) { Func(p1, p2, p3, oper, value); };
        AWinCtrl->Calc->ExpStr = fld->Formula;
        AWinCtrl->Calc->ConvertToOpn();
        // Every operator takes two operands and leaves one: a formula whose
        // tokens do not add up to one value is refused when the card opens,
        // not at each keystroke.
        int depth = 0;
        bool wellFormed = true;
        // Example: "F1 F2 +" goes 1,2,1 and passes; "F1 +" drops to 0; "F1 F2" ends at 2. Rate
        // counts as a two-operand operator like +.
        for (const QString& token : AWinCtrl->Calc->OpnList) {
            static const QStringList binary = {"+", "-", "*", "/", "^", "Add", "Rate"};
            depth += binary.contains(token) ? -1 : 1;
            wellFormed = wellFormed && depth >= 1;
        }
        if (!wellFormed || depth != 1)
            throw Error(QString("Ошибка в формуле поля \"%1\": формула записана с ошибкой: \"%2\".")
                            .arg(fld->Capt, fld->Formula));
        // Slot i of the two parallel vectors holds the editor and the linked field for OPN token
        // i. Numbers and operators keep null in both, which is how ComputeFormula knows which
        // slots to substitute.
        AWinCtrl->FormulaArgList = AWinCtrl->Calc->OpnList;
        const int n = int(AWinCtrl->FormulaArgList.size());
        AWinCtrl->FormulaArgEditors.assign(n, nullptr);
        AWinCtrl->FormulaArgList2.assign(n, nullptr);
        for (int i = 0; i < n; ++i) {
            const QString token = AWinCtrl->FormulaArgList[i];
            // A reference is F<id> or F<id>.<subid>: "F12.3" gives idText "12" and subText "3".
            if (!token.startsWith('F', Qt::CaseInsensitive))
                continue;
            const QString ref = token.mid(1);
            const int dot = ref.indexOf('.');
            const QString idText = dot < 0 ? ref : ref.left(dot);
            bool ok = false;
            const int id = idText.toInt(&ok);
            // The id may name any field of the card's object, but that field must also have an
            // editor on this card.
            TFld* argFld = ok ? Card->Obj->FldList->GetFldById(id) : nullptr;
            if (!argFld)
                throw Error(QString("Ошибка в формуле поля \"%1\": у объекта \"%2\" нет поля с кодом \"%3\" (%4).")
                                .arg(fld->Capt, Card->Obj->Capt, idText, token));
            TWinCtrl* arg = GetWinCtrlByFld(argFld);
            if (!arg)
                throw Error(Format("Ошибка в формуле: Поле \"%s\" (%s) не найдено на карточке.",
                                   {argFld->Capt, argFld->Field}));
            AWinCtrl->FormulaArgEditors[i] = arg;
            auto& dependants = arg->NeedComputeCtrlList;
            // A formula that names the same argument twice is listed once, so one change
            // recomputes it once.
            if (std::find(dependants.begin(), dependants.end(), AWinCtrl) == dependants.end())
                dependants.push_back(AWinCtrl);
            // From now on a change in the argument runs NeedCompute.
            arg->OnNeedCompute = [this](TWinCtrl* sender) { NeedCompute(sender); };
            if (dot < 0) {
                // A link's key is no quantity: the formula must name a field
                // of the record it points to.
                if (IsLinkFld(argFld))
                    throw Error(QString("Ошибка в формуле поля \"%1\": ссылка %2 указывает на поле-ссылку \"%3\" без "
                                        "поля объекта, на который оно ссылается (пишется %2.<код поля>).")
                                    .arg(fld->Capt, token, argFld->Capt));
                continue;
            }
            // A dotted reference must go through a link field.
            if (!IsLinkFld(argFld))
                throw Error(Format("Error in formula: field \"%s\" is not link object", {argFld->Field}));
            TObj* parentObj = LinkedObj(argFld);
            const QString subText = ref.mid(dot + 1);
            const int subId = subText.toInt(&ok);
            TFld* sub = ok && parentObj ? parentObj->FldList->GetFldById(subId) : nullptr;
            if (!sub)
                throw Error(Format("Error in formula: field id \"%s\" not fount in \"%s\"",
                                   {subText, parentObj ? parentObj->Table : QString()}));
            AWinCtrl->FormulaArgList2[i] = sub;
            // A null entry is reserved for the linked field; ComputeFormula looks the operand up
            // there once the link's values are read.
            if (!arg->RefValueList.GetByFld(sub))
                arg->RefValueList.AddItem(sub, Variant::Null());
        }
    } catch (...) {
        // The calculator and argument lists of this editor are cleared before rethrowing, so no
        // half-built formula is computed later.
        AWinCtrl->Calc.reset();
        AWinCtrl->FormulaArgList.clear();
        AWinCtrl->FormulaArgEditors.clear();
        AWinCtrl->FormulaArgList2.clear();
        throw;
    }
}

void TWinAtr::ForgetFormulaLinks(TWinCtrl* AWinCtrl)
{
    std::vector<TWinCtrl*> gone;
    // The editor's whole subtree is collected, since freeing a container frees its children too.
    std::function<void(TWinCtrl*)> collect = [&](TWinCtrl* w) {
        gone.push_back(w);
        for (const auto& child : *w)
            collect(child.get());
    };
    collect(AWinCtrl);
    const auto isGone = [&](TWinCtrl* w) { return std::find(gone.begin(), gone.end(), w) != gone.end(); };
    const std::vector<TWinCtrl*> all = AllWinCtrls();
    // A formula that loses an argument has no value any more: it is dropped,
    // and nothing computes it again.
    std::vector<TWinCtrl*> dropped;
    for (TWinCtrl* w : all)
        if (!isGone(w) && w->Calc && std::any_of(w->FormulaArgEditors.begin(), w->FormulaArgEditors.end(), isGone)) {
            w->Calc.reset();
            w->FormulaArgList.clear();
            w->FormulaArgEditors.clear();
            w->FormulaArgList2.clear();
            // The calculator is gone, so no pass computes this editor again; fsCalc keeps it from
            // looking pending.
            w->FormulaState = fsCalc;
            dropped.push_back(w);
        }
    for (TWinCtrl* w : all) {
        auto& list = w->NeedComputeCtrlList;
        // Gone and dropped editors leave every dependants list, so no change notifies a freed
        // editor or one without a calculator.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](TWinCtrl* d) {
                                      return isGone(d) ||
                                             std::find(dropped.begin(), dropped.end(), d) != dropped.end();
                                  }),
                   list.end());
    }
}

// A formula that needs its own value, directly or through other formulas,
// would never settle: refused when the card is built.
void TWinAtr::CheckFormulaCycles()
{
    enum { White, Grey, Black };
    // Unseen editors read as 0, which is White. A Grey argument means the path has come back to a
    // formula still being visited. Example: A names B and B names A; visiting B finds A Grey and
    // names both fields.
    std::unordered_map<TWinCtrl*, int> colour;
    std::function<void(TWinCtrl*)> visit = [&](TWinCtrl* w) {
        colour[w] = Grey;
        for (TWinCtrl* arg : w->FormulaArgEditors) {
            // Arguments without a calculator are plain inputs and end the path.
            if (!arg || !arg->Calc)
                continue;
            if (colour[arg] == Grey)
                throw Error(QString("Ошибка в формуле поля \"%1\": формула зависит от самой себя через поле \"%2\".")
                                .arg(w->Ctrl->Fld->Capt, arg->Ctrl->Fld->Capt));
            if (colour[arg] == White)
                visit(arg);
        }
        colour[w] = Black;
    };
    for (TWinCtrl* w : AllWinCtrls())
        if (w->Calc && colour[w] == White)
            visit(w);
}

void TWinAtr::NeedCompute(TWinCtrl* Sender)
{
    // The sender is settled, and a link sender reads its referenced values again for its new key.
    Sender->FormulaState = fsCalc;
    if (IsLinkFld(Sender->Ctrl->Fld))
        Sender->RefValueRead();
    QSet<TWinCtrl*> marked;
    std::function<void(TWinCtrl*)> mark = [&](TWinCtrl* w) {
        for (TWinCtrl* d : w->NeedComputeCtrlList)
            if (!marked.contains(d)) {
                marked.insert(d);
                d->FormulaState = fsNotCalc;
                mark(d);
            }
    };
    // Every formula downstream is marked pending before any is computed, so ComputeFormula
    // computes an argument before the formulas that use it rather than using its old value.
    mark(Sender);
    // Only direct dependants are started here. ComputeFormula's own last loop reaches the rest,
    // and the fsNotCalc check skips any already computed.
    for (TWinCtrl* d : Sender->NeedComputeCtrlList)
        if (d->FormulaState == fsNotCalc)
            ComputeFormula(d);
}

void TWinAtr::ComputeFormula(TWinCtrl* AWinCtrl)
{
    TCalc& calc = *AWinCtrl->Calc;
    // The OPN list and the infix text are copies. The OPN copy gets the operand text, and the
    // infix copy is used only for the debug message.
    QStringList opn = AWinCtrl->FormulaArgList;
    QString infix = AWinCtrl->Ctrl->Fld->Formula;
    for (int i = 0; i < int(opn.size()); ++i) {
        TWinCtrl* a = AWinCtrl->FormulaArgEditors[i];
        if (!a)
            continue;
        const QString token = AWinCtrl->FormulaArgList[i];
        // A pending argument is computed first, so the value read below is current.
        if (a->FormulaState == fsNotCalc)
            ComputeFormula(a);
        if (a->FormulaState == fsError)
            AWinCtrl->FormulaState = fsError;
        const bool link = IsLinkFld(a->Ctrl->Fld);
        if (link && a->RefValueState == rsNotRead)
            a->RefValueRead();
        if (a->RefValueState == rsError)
            AWinCtrl->FormulaState = fsError;
        // An argument in error has already made this result an error, so its value is not used.
        if (a->FormulaState != fsCalc)
            continue;
        QString text;
        bool known = false;
        // An argument whose text is no number yet leaves the result unknown;
        // its editor names the problem when the user leaves it.
        if (!link && !a->ValueProblem().isEmpty())
            known = false;
        else if (!link)
            known = OperandText(a->GetValue(), text);
        else if (a->RefValueState == rsRead)
            if (const TFldValue* v = a->RefValueList.GetByFld(AWinCtrl->FormulaArgList2[i]))
                known = OperandText(v->Value, text);
        if (!known) {
            // A missing value in a plain editor or in a read link is an error. A link whose values
            // are not read leaves the state as it was.
            if (!link || a->RefValueState == rsRead)
                AWinCtrl->FormulaState = fsError;
            continue;
        }
        opn[i] = text;
        infix = ReplaceToken(infix, token, text);
    }
    // Computing happens only when every argument gave a value. The result is written without a
    // change event, so the editor does not restart NeedCompute, and Modified makes the next post
    // write it.
    if (AWinCtrl->FormulaState == fsNotCalc) {
        calc.SetOpnListText(opn.join(' '));
        calc.Compute();
        // A formula field that is itself a link and feeds others must read its referenced values
        // again for the new key.
        if (IsLinkFld(AWinCtrl->Ctrl->Fld) && !AWinCtrl->NeedComputeCtrlList.empty())
            AWinCtrl->RefValueState = rsNotRead;
        AWinCtrl->SetValueNoOnChange(Variant(calc.Value));
        AWinCtrl->Modified = true;
        AWinCtrl->FormulaState = fsCalc;
        DebFmt("Посчитана формула для поля \"%s\"\rФормула: %s\rИНФ: %s\rОПН: %s\rРезультат: %g",
               {AWinCtrl->Ctrl->Fld->Capt, AWinCtrl->Ctrl->Fld->Formula, infix, opn.join(' '), Variant(calc.Value)});
    } else if (AWinCtrl->FormulaState == fsError) {
        // What the card shows is what the next post writes.
        AWinCtrl->SetValueNoOnChange(Variant::Null());
        AWinCtrl->Modified = true;
    }
    // Dependants run after this value is set, so they use the new result.
    for (TWinCtrl* d : AWinCtrl->NeedComputeCtrlList)
        if (d->FormulaState == fsNotCalc)
            ComputeFormula(d);
}

std::vector<TWinCtrl*> TWinAtr::ComputeEveryFormula()
{
    std::vector<TWinCtrl*> formulas;
    for (TWinCtrl* w : AllWinCtrls())
        if (w->Calc) {
            // All formulas are pending first. Computing in tree order then pulls arguments in
            // early through the recursion, and the check below skips those already done.
            w->FormulaState = fsNotCalc;
            formulas.push_back(w);
        }
    for (TWinCtrl* w : formulas)
        if (w->FormulaState == fsNotCalc) {
            // A card must open even when a formula has no value yet (no rate
            // for the day): the field stays empty until its arguments change.
            try {
                ComputeFormula(w);
            } catch (const Error&) {
                w->FormulaState = fsError;
                w->SetValueNoOnChange(Variant::Null());
            }
        }
    return formulas;
}

void TWinAtr::InitFormulaValues()
{
    const std::vector<TWinCtrl*> formulas = ComputeEveryFormula();
    for (TWinCtrl* w : formulas) {
        // Clearing Modified keeps computed values from counting as the user's changes.
        w->Modified = false;
        TFld* fld = w->Ctrl->Fld;
        if (w->FormulaState != fsCalc || fld->Virt)
            continue;
        Variant value = w->GetValue();
        // A date field stores the value converted with AsDate, whatever type the editor returned.
        if (fld->FldType == ftDate && !value.IsUnassignedOrNull())
            value = Variant(value.AsDate());
        // An existing entry for the field is overwritten, so a formula result replaces a default
        // or an inherited value.
        if (TFldValue* entry = FldValueList.GetByFld(fld))
            entry->Value = value;
        else
            FldValueList.AddItem(fld, value);
    }
}

void TWinAtr::Func(const Variant& Par1, const Variant& Par2, const Variant& Par3, const QString& AOper, Variant& AValue)
{
    Q_UNUSED(Par3);
    // Rate is the only function. Any other name, or rate tables that are not loaded, throws an
    // Error, which ComputeEveryFormula turns into an empty field.
    if (AOper.compare("Rate", Qt::CaseInsensitive) != 0)
        throw Error(Format("TWinAtr.Func: Неизвестная функция \"%s\"", {AOper}));
    if (!CurrRateTable)
        throw Error("Курсы валют не загружены.");
    // Par1 is read as an integer and Par2 as a date, and the rate comes back as a currency value.
    AValue = Variant::FromCurrency(CurrRateTable->GetRate(Par1.AsInteger(), Par2.AsDate()));
}
