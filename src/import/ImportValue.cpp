/*
 * Turns a cell into a field's value by the field's type: trimmed text under a length limit, a
 * range-checked int, a fixed-point number stored as a currency scaled by 10000, a date or a flag.
 * An empty cell gives null, or false for a flag. Workbook cells that are already Float, Date or
 * Boolean are taken directly; other cells go through their shown text, with blanks allowed between
 * digit groups and either decimal separator. Each failure sets problem to a message naming the
 * field by caption and returns an unassigned Variant.
 */
#include "ImportValue.h"

#include "ImportFile.h"
#include "Obj.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

// The text without the blanks a user puts between groups of digits.
QString NumberText(const QString& text)
{
    // Blanks are removed anywhere, not only between groups: "1 234 567,5" becomes "1234567,5".
    QString s = text.trimmed();
    s.remove(QChar(' '));
    s.remove(QChar(0x00A0));
    s.remove(QChar(0x202F));
    return s;
}

// A number with a decimal comma or point (not both).
bool ParseNumber(const QString& typed, double& value)
{
    QString s = NumberText(typed);
    // "1.234,5" is refused: with both marks present, it is unclear which one groups the digits.
    if (s.contains(',') && s.contains('.'))
        return false;
    s.replace(',', '.');
    // Accepts "5.", ".5" and "-3", refuses exponents such as "1e3"; the C locale then parses,
    // since the point is now the only separator.
    static const QRegularExpression plain(R"(^[+-]?(\d+\.?\d*|\.\d+)$)");
    if (!plain.match(s).hasMatch())
        return false;
    bool ok = false;
    value = QLocale::c().toDouble(s, &ok);
    return ok && std::isfinite(value);
}

QDate ParseDate(const QString& typed)
{
    const QString s = typed.trimmed();
    // Formats are tried in order and the first valid one wins: "1.2.2024" fails dd.MM.yyyy and
    // passes d.M.yyyy.
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd"}) {
        const QDate date = QDate::fromString(s, QString::fromLatin1(format));
        if (date.isValid())
            return date;
    }
    return {};
}

// Digits after and before the point: ftNum134 4 and 9, ftNum143 3 and 11, any other 2 and 13, so
// the total is 13, 14 or 15.
int Scale(TFldType type) { return type == ftNum134 ? 4 : type == ftNum143 ? 3 : 2; }
int Whole(TFldType type) { return type == ftNum134 ? 9 : type == ftNum143 ? 11 : 13; }

QString Quoted(const TFld& fld) { return '"' + FieldCaption(fld) + '"'; }

Variant IntegerValue(const TFld& fld, const Variant& cell, const QString& text, QString& problem)
{
    double f = 0;
    bool ok = false;
    if (cell.Type() == TVarType::Float) {
        f = cell.AsFloat();
        // A workbook number must have no fraction: 3.0 passes, 3.5 is refused.
        ok = std::trunc(f) == f;
    } else {
        const QString digits = NumberText(text);
        static const QRegularExpression integer(R"(^[+-]?\d+$)");
        // Text must be bare digits once blanks are gone: "1 000" gives 1000, "1,0" is refused.
        ok = integer.match(digits).hasMatch();
        if (ok)
            f = QLocale::c().toDouble(digits, &ok);
    }
    // The range check runs before the cast to int, so a value outside int is never converted.
    if (!ok || f < std::numeric_limits<int>::min() || f > std::numeric_limits<int>::max()) {
        problem = QString("В поле %1 должно быть целое число, а введено \"%2\".").arg(Quoted(fld), text);
        return {};
    }
    return Variant(int(f));
}

Variant NumberValue(const TFld& fld, const Variant& cell, const QString& text, QString& problem)
{
    double f = 0;
    bool ok = false;
    if (cell.Type() == TVarType::Float) {
        f = cell.AsFloat();
        ok = std::isfinite(f);
    } else {
        ok = ParseNumber(text, f);
    }
    if (!ok) {
        problem = QString("В поле %1 должно быть число, а введено \"%2\".").arg(Quoted(fld), text);
        return {};
    }
    // numeric(13,4), (14,3) or (15,2): the digits before the point, after
    // rounding to the scale, are limited.
    const int scale = Scale(fld.FldType), whole = Whole(fld.FldType);
    // The value is rounded to the scale and its digits counted: for ftNum152 the limit on f*100 is
    // 10^15, so 12345678901234 (14 digits before the point) gives about 1.2e15 and is refused.
    if (std::trunc(std::fabs(f) * std::pow(10.0, scale) + 0.5) >= std::pow(10.0, whole + scale)) {
        problem = QString("В поле %1 число \"%2\" слишком велико: до запятой не больше %3 цифр.")
                      .arg(Quoted(fld), text)
                      .arg(whole);
        return {};
    }
    // Stored with four decimals whatever the field's scale: 12.345 becomes 123450.
    return Variant::FromCurrency(qint64(std::llround(f * 10000.0)));
}

Variant DateValue(const TFld& fld, const Variant& cell, const QString& text, QString& problem)
{
    // Only a Date cell or a String cell can give a date; a workbook number without a date style is
    // a Float and is refused.
    const QDate date = cell.Type() == TVarType::Date ? cell.AsDate()
                       : cell.Type() == TVarType::String ? ParseDate(text)
                                                         : QDate();
    if (!date.isValid()) {
        problem = QString("В поле %1 должна быть дата (ДД.ММ.ГГГГ или ГГГГ-ММ-ДД), а введено \"%2\".")
                      .arg(Quoted(fld), text);
        return {};
    }
    return Variant(date);
}

Variant FlagValue(const TFld& fld, const Variant& cell, const QString& text, QString& problem)
{
    if (cell.Type() == TVarType::Boolean)
        return Variant(cell.AsBoolean());
    // Compared after trimming and lowering, so "Да" and " X " count as true; a workbook Float 1
    // shows as "1" and is true too.
    const QString t = text.trimmed().toLower();
    static const QStringList yes{"1", "да", "истина", "true", "yes", "+", "x", "v"};
    static const QStringList no{"0", "нет", "ложь", "false", "no", "-"};
    if (yes.contains(t))
        return Variant(true);
    if (no.contains(t))
        return Variant(false);
    problem = QString("В поле %1 должно быть «да» или «нет», а введено \"%2\".").arg(Quoted(fld), text);
    return {};
}

}  // namespace

QString FieldCaption(const TFld& fld) { return fld.Capt.isEmpty() ? fld.Field : fld.Capt; }

// Only non-virtual NotNull fields of string, link, integer or date type count; NotNull numbers,
// flags and keys are not reported here.
bool ImportNeedsValue(const TFld& fld)
{
    return !fld.Virt && fld.NotNull &&
           (fld.FldType == ftString || fld.FldType == ftFK || fld.FldType == ftInteger || fld.FldType == ftDate);
}

QString RequiredProblem(const TFld& fld)
{
    return QString("Поле \"%1\" должно быть заполнено.").arg(FieldCaption(fld));
}

Variant ImportFieldValue(const TFld& fld, const Variant& cell, QString& problem)
{
    problem.clear();
    const QString text = CellText(cell);
    // A cell of only blanks counts as empty; a flag gets false, so it is never null.
    if (text.trimmed().isEmpty())
        return fld.FldType == ftBoolean ? Variant(false) : Variant::Null();
    switch (fld.FldType) {
    case ftString: {
        const QString value = text.trimmed();
        // A Size of 0 or less means no limit; the length is counted in UTF-16 units: with Size 10,
        // a 12-unit value gives a message citing 10 and 12.
        if (fld.Size > 0 && value.size() > fld.Size) {
            problem = QString("В поле %1 не больше %2 символов, а в значении %3.")
                          .arg(Quoted(fld))
                          .arg(fld.Size)
                          .arg(value.size());
            return {};
        }
        return Variant(value);
    }
    case ftPK:
    case ftFK:
    case ftInteger: return IntegerValue(fld, cell, text, problem);
    case ftNum134:
    case ftNum143:
    case ftNum152: return NumberValue(fld, cell, text, problem);
    case ftDate: return DateValue(fld, cell, text, problem);
    case ftBoolean: return FlagValue(fld, cell, text, problem);
    }
    // A type no case handles yields an unassigned value with problem left empty.
    return {};
}
