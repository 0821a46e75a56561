/*
 * Finds the field references in a formula and refuses a formula before it is stored. CheckFormula
 * runs three stages in order: Opn converts the text to reverse Polish with TCalc and checks that
 * operands and operators balance; each token must then be an operator, a number or an F reference;
 * each reference is resolved by CheckRef against the object and the linked object; finally
 * CheckCycles walks the object's formulas depth-first. FormulaUsesFld uses the same reference
 * parsing to tell whether one field's formula depends on another field.
 */
#include "FormulaRefs.h"

#include "Error.h"
#include "Format.h"
#include "Locale.h"
#include "OPN.h"
#include "Obj.h"

#include <QHash>
#include <QSet>
#include <functional>

namespace {

// The object a link field points to.
const TObj* LinkedObj(const TFld* AFld)
{
    // An explicit FKObj takes precedence; otherwise the object's parent link for this field gives
    // the target.
    if (AFld->FKObj)
        return AFld->FKObj;
    const TObjLink* link = AFld->Obj->ParentList ? AFld->Obj->ParentList->GetByFld(AFld) : nullptr;
    return link ? link->ParentObj : nullptr;
}

bool IsNumber(const QString& AToken)
{
    QString text = AToken;
    text.replace(FormatSettings.DecimalSeparator, '.');
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

QString BadFormula(const QString& ACapt, const QString& AFormula)
{
    return QString("Ошибка в формуле поля \"%1\": формула записана с ошибкой: \"%2\".").arg(ACapt, AFormula);
}

// The reverse Polish tokens; a formula whose operators do not each find two
// operands is written wrong.
QStringList Opn(const QString& ACapt, const QString& AFormula)
{
    TCalc calc;
    calc.ExpStr = AFormula;
    try {
        calc.ConvertToOpn();
    } catch (const Error&) {
        throw Error(BadFormula(ACapt, AFormula));
    }
    // Operands add one and binary operators remove one; the depth must stay at least 1 and end at
    // exactly 1. For "F1 2 +" the depths are 1, 2, 1, so it passes; for "F1 +" they are 1, 0, so
    // it fails.
    int depth = 0;
    bool wellFormed = true;
    for (const QString& token : calc.OpnList) {
        depth += TCalc::IsOperator(token) ? -1 : 1;
        wellFormed = wellFormed && depth >= 1;
    }
    if (!wellFormed || depth != 1)
        throw Error(BadFormula(ACapt, AFormula));
    return calc.OpnList;
}

void CheckRef(const TObj* AObj, const QString& ACapt, const TFormulaRef& ARef)
{
    const int dot = ARef.Token.indexOf('.');
    // For "F12.3" the dot is at 3 and the id text is "12"; without a dot, everything after the F
    // is used.
    const QString idText = ARef.Token.mid(1, dot < 0 ? -1 : dot - 1);
    const TFld* fld = ARef.FldId ? AObj->FldList->GetFldById(ARef.FldId) : nullptr;
    if (!fld)
        throw Error(QString("Ошибка в формуле поля \"%1\": у объекта \"%2\" нет поля с кодом \"%3\" (%4).")
                        .arg(ACapt, AObj->Capt, idText, ARef.Token));
    const bool link = fld->FldType == ftFK;
    // A reference without a dot must name a plain field, not a link.
    if (dot < 0) {
        if (link)
            throw Error(QString("Ошибка в формуле поля \"%1\": ссылка %2 указывает на поле-ссылку \"%3\" без "
                                "поля объекта, на который оно ссылается (пишется %2.<код поля>).")
                            .arg(ACapt, ARef.Token, fld->Capt));
        return;
    }
    // With a dot, the first id must be a link field, and the second must be a field of the object
    // that link points to.
    if (!link)
        throw Error(Format("Error in formula: field \"%s\" is not link object", {fld->Field}));
    const TObj* parent = LinkedObj(fld);
    if (!parent || !ARef.SubId || !parent->FldList->GetFldById(ARef.SubId))
        throw Error(Format("Error in formula: field id \"%s\" not fount in \"%s\"",
                           {ARef.Token.mid(dot + 1), parent ? parent->Table : QString()}));
}

// The object's formulas with the new one in place of the stored one, by
// field; the new field is 0.
void CheckCycles(const TObj* AObj, int AFldId, const QString& ACapt, const QString& AFormula)
{
    QHash<int, QString> formulas;
    QHash<int, QString> capts;
    for (const auto& f : *AObj->FldList)
        if (!f->Formula.isEmpty()) {
            formulas[f->Id] = f->Formula;
            capts[f->Id] = f->Capt;
        }
    // This overrides the stored formula of the edited field, or adds one under key 0 for a new
    // field.
    formulas[AFldId] = AFormula;
    capts[AFldId] = ACapt;
    // Grey marks fields on the current path and black marks fields already fully explored. If F5
    // is "F6 + 1" and F6 is "F5 * 2", visiting 5 visits 6, which meets 5 while it is still grey,
    // so an error is thrown.
    QSet<int> grey, black;
    std::function<void(int)> visit = [&](int id) {
        grey.insert(id);
        for (const TFormulaRef& ref : FormulaRefs(formulas.value(id))) {
            // A reference through a link reads another object and is skipped, as is a field
            // without a formula, because the path stops there.
            if (ref.SubId || !formulas.contains(ref.FldId) || black.contains(ref.FldId))
                continue;
            if (grey.contains(ref.FldId))
                throw Error(QString("Ошибка в формуле поля \"%1\": формула зависит от самой себя через поле \"%2\".")
                                .arg(capts.value(id), capts.value(ref.FldId)));
            visit(ref.FldId);
        }
        grey.remove(id);
        black.insert(id);
    };
    // The walk starts only from the edited field, so only cycles that pass through it are
    // reported.
    visit(AFldId);
}

}  // namespace

std::vector<TFormulaRef> FormulaRefs(const QString& AFormula)
{
    std::vector<TFormulaRef> refs;
    for (const QString& token : TCalc::Tokens(AFormula)) {
        if (!token.startsWith('F', Qt::CaseInsensitive) || TCalc::IsOperator(token))
            continue;
        TFormulaRef ref;
        ref.Token = token;
        const QString body = token.mid(1);
        const int dot = body.indexOf('.');
        bool ok = false;
        // For "F12.3" the body is "12.3", so FldId is 12 and SubId is 3. Text that is not a
        // number, or an id of zero or below, gives 0, for example "Fx".
        const int id = body.left(dot < 0 ? body.size() : dot).toInt(&ok);
        ref.FldId = ok && id > 0 ? id : 0;
        if (dot >= 0) {
            const int sub = body.mid(dot + 1).toInt(&ok);
            ref.SubId = ok && sub > 0 ? sub : 0;
        }
        refs.push_back(ref);
    }
    return refs;
}

bool FormulaUsesFld(const TFld* AFormulaFld, const TFld* AFld)
{
    if (AFormulaFld->Formula.isEmpty())
        return false;
    for (const TFormulaRef& ref : FormulaRefs(AFormulaFld->Formula)) {
        if (!ref.SubId) {
            if (ref.FldId == AFld->Id && AFormulaFld->Obj == AFld->Obj)
                return true;
            continue;
        }
        // Through a link: the link field itself, or the field it reads.
        const TFld* link = AFormulaFld->Obj->FldList->GetFldById(ref.FldId);
        // The link field itself counts as a use.
        if (link == AFld)
            return true;
        // A field reached through the link counts only if the link points to AFld's object.
        if (link && ref.SubId == AFld->Id && link->FldType == ftFK && LinkedObj(link) == AFld->Obj)
            return true;
    }
    return false;
}

void CheckFormula(const TObj* AObj, int AFldId, const QString& ACapt, const QString& AFormula)
{
    // A blank formula is accepted without any check.
    if (AFormula.trimmed().isEmpty())
        return;
    // Opn throws first on bad structure. After that, "F1 + abc" is refused at "abc".
    for (const QString& token : Opn(ACapt, AFormula)) {
        if (TCalc::IsOperator(token) || IsNumber(token))
            continue;
        if (!token.startsWith('F', Qt::CaseInsensitive))
            throw Error(QString("Ошибка в формуле поля \"%1\": \"%2\" не число и не ссылка на поле.").arg(ACapt, token));
    }
    for (const TFormulaRef& ref : FormulaRefs(AFormula))
        CheckRef(AObj, ACapt, ref);
    CheckCycles(AObj, AFldId, ACapt, AFormula);
}
