/*
 * Decides how a database column maps onto the client's field types. NearestFldType rejects
 * computed columns and unsupported types with a reason. It sends exact numbers to ExactNumber,
 * which picks an integer or the first decimal type whose fraction and whole digits hold the
 * column, and keeps strings with their length in characters. FieldDefault turns a column's DEFAULT
 * clause into a field default text for the chosen type, or returns it as lost. ColumnDifferences
 * reuses the same rules to compare a described field with its column.
 */
#include "ColumnFit.h"

#include <QRegularExpression>

namespace {

// Only smallint and integer without decimals count, never BIGINT, so a key or link over a BIGINT
// column is reported as differing in type.
bool IsWholeNumber(const TPhysColumn& c)
{
    return (c.Type == ptSmallInt || c.Type == ptInteger) && c.Scale == 0;
}

// The three decimal types: decimals and digits before the point.
struct TDecimal {
    TFldType Type;
    int Decimals;
    int Whole;
};
// Ordered from fewest decimals, so ExactNumber takes the first entry that holds the column.
// NUMERIC(12,3) skips the (15,2) entry because 3 > 2, and lands on (14,3) because its 9 whole
// digits fit in 11.
const TDecimal Decimals[] = {{ftNum152, 2, 13}, {ftNum143, 3, 11}, {ftNum134, 4, 9}};

TColumnFit LeftOut(const QString& reason) { return {std::nullopt, 0, reason}; }

TColumnFit ExactNumber(const TPhysColumn& c)
{
    // A negative Scale gives the digits after the point: NUMERIC(10,2) has Scale -2 and decimals
    // 2.
    const int decimals = -c.Scale;
    // The storage's digits when the precision is not recorded.
    const int precision = c.Precision > 0 ? c.Precision : c.Type == ptSmallInt ? 4 : c.Type == ptInteger ? 9 : 18;
    // Smallint and integer with no decimals fit the integer field directly, whatever their
    // precision.
    if (decimals == 0 && c.Type != ptBigInt)
        return {ftInteger, 0, {}};
    // Only a BIGINT without a recorded precision stops here. A NUMERIC(n,0) stored as BIGINT has a
    // precision and falls to the decimal types: NUMERIC(12,0) gives (15,2), while NUMERIC(18,0) is
    // left out for its whole digits.
    if (c.Type == ptBigInt && decimals == 0 && c.Precision == 0)
        return LeftOut("целое BIGINT: его значения не вмещают ни целые (32 бита), ни десятичные поля клиента "
                       "(не более 13 знаков до запятой)");
    for (const TDecimal& d : Decimals)
        if (decimals <= d.Decimals && precision - decimals <= d.Whole)
            return {d.Type, 0, {}};
    // Past the loop, the fraction decides the reason. More than 4 decimals fits no type; otherwise
    // the whole digits were too many, as in NUMERIC(18,2) with 16 of them.
    if (decimals > 4)
        return LeftOut(QString("%1: больше 4 знаков после запятой, а десятичные поля клиента хранят 2, 3 или 4")
                           .arg(PhysTypeText(c)));
    return LeftOut(QString("%1: больше знаков до запятой, чем вмещают десятичные поля клиента (13, 11 или 9)")
                       .arg(PhysTypeText(c)));
}

}  // namespace

TColumnFit NearestFldType(const TPhysColumn& c)
{
    // Checked before the type, so a computed column is left out whatever type it has.
    if (c.Computed)
        return LeftOut("вычисляемый столбец: его значения нельзя записать");
    switch (c.Type) {
    case ptSmallInt:
    case ptInteger:
    case ptBigInt: return ExactNumber(c);
    case ptDate: return {ftDate, 0, {}};
    case ptChar:
    case ptVarChar:
        // OCTETS text is left out as binary; any other character set keeps its length in
        // characters as the field size.
        if (c.CharSet == OctetsCharSet)
            return LeftOut(PhysTypeText(c) + " в кодировке OCTETS: двоичные данные, а не текст");
        return {ftString, c.CharLength, {}};
    case ptTimestamp: return LeftOut("TIMESTAMP: поля даты клиента хранят только дату, время было бы потеряно");
    case ptTime: return LeftOut("TIME: у клиента нет поля для времени суток");
    case ptFloat:
    case ptDouble:
        return LeftOut(PhysTypeText(c) + ": число с плавающей точкой, десятичные поля клиента не хранят "
                                         "его значения точно");
    case ptBlob: return LeftOut("BLOB: клиент не читает и не пишет такие значения");
    case ptBoolean: return LeftOut("BOOLEAN: клиент хранит флаги как числа 1 и 0");
    default: return LeftOut(PhysTypeText(c) + ": тип, которого нет у клиента");
    }
}

// The default is parsed from its source text. No clause, or DEFAULT NULL, gives both parts empty:
// no default and nothing lost.
TDefaultFit FieldDefault(const TPhysColumn& c, TFldType type, int size)
{
    static const QRegularExpression clause("^default\\s+(.*)$", QRegularExpression::CaseInsensitiveOption |
                                                                     QRegularExpression::DotMatchesEverythingOption);
    // A single-quoted literal, with quotes inside it doubled.
    static const QRegularExpression quoted("^'((?:[^']|'')*)'$");
    static const QRegularExpression number("^([+-]?\\d+)(?:\\.(\\d*))?$");
    const auto m = clause.match(c.DefaultSource.trimmed());
    if (!m.hasMatch())
        return {};
    const QString value = m.captured(1).trimmed();
    if (value.compare("null", Qt::CaseInsensitive) == 0)
        return {};
    const auto text = quoted.match(value);
    const auto num = number.match(value);
    switch (type) {
    case ftString:
        // A quoted text is kept only when it fits the field with its doubled quotes undone:
        // 'it''s' becomes it's, 4 characters. A bare number that fits is kept as written.
        if (text.hasMatch() && text.captured(1).replace("''", "'").size() <= size)
            return {text.captured(1).replace("''", "'"), {}};
        if (num.hasMatch() && value.size() <= size)
            return {value, {}};
        break;
    case ftFK:
    case ftInteger:
    case ftNum134:
    case ftNum143:
    case ftNum152: {
        // A new card reads the text with the system's decimal separator:
        // whole numbers read alike everywhere, fractions do not.
        const auto n = text.hasMatch() ? number.match(text.captured(1).trimmed()) : num;
        // Only whole values pass, those with an absent or all-zero fraction. So '5' and 5.00 both
        // give 5, while 5.5 or a value beyond int range is lost; this holds for the decimal types
        // too.
        if (n.hasMatch() && QString(n.captured(2)).count('0') == n.captured(2).size()) {
            bool ok = false;
            const int whole = n.captured(1).toInt(&ok);
            if (ok)
                return {QString::number(whole), {}};
        }
        break;
    }
    case ftDate: {
        // The date columns of today: the card fills in the date it is opened.
        static const QStringList today = {"current_date", "current_timestamp", "localtimestamp", "'today'", "'now'"};
        // The value is compared lowercased and with its quotes, so 'TODAY' and CURRENT_DATE both
        // give today; any other date default is lost.
        if (today.contains(value.toLower()))
            return {"today", {}};
        break;
    }
    default: break;
    }
    // Every case that did not return ends here: no field default, and the clause's value, without
    // the word default, becomes the lost text.
    return {{}, value};
}

QString FldTypeText(TFldType type, int size)
{
    switch (type) {
    case ftPK: return "ключ";
    case ftString: return QString("строка(%1)").arg(size);
    case ftFK: return "ссылка";
    case ftInteger: return "целое";
    case ftBoolean: return "флаг";
    case ftNum134: return "число (13,4)";
    case ftNum143: return "число (14,3)";
    case ftNum152: return "число (15,2)";
    case ftDate: return "дата";
    }
    // A type the switch does not name is shown by its number.
    return QString("тип %1").arg(int(type));
}

QStringList ColumnDifferences(const TFld& fld, const TPhysColumn& c)
{
    QStringList diffs;
    const QString described = QString(", а поле описано как %1").arg(FldTypeText(fld.FldType, fld.Size));
    bool typeAgrees = true;
    switch (fld.FldType) {
    case ftPK:
    case ftFK:
    case ftInteger:
    // Key, link, integer and flag fields all need a whole-number column, as IsWholeNumber defines
    // it.
    case ftBoolean: typeAgrees = IsWholeNumber(c); break;
    case ftString:
        typeAgrees = (c.Type == ptVarChar || c.Type == ptChar) && c.CharSet != OctetsCharSet;
        // The length is compared only when the column is text, so a wrong type is not also
        // reported as a wrong length.
        if (typeAgrees && c.CharLength != fld.Size)
            diffs << QString("длина столбца %1, а у поля %2").arg(c.CharLength).arg(fld.Size);
        break;
    case ftNum134:
    case ftNum143:
    // A decimal field agrees only with a column that NearestFldType would adopt as that same type,
    // so NUMERIC(12,3) described as (15,2) differs.
    case ftNum152: typeAgrees = !c.Computed && NearestFldType(c).Type == fld.FldType; break;
    case ftDate: typeAgrees = c.Type == ptDate; break;
    }
    if (!typeAgrees)
        diffs << "тип столбца " + PhysTypeText(c) + described;

    // Flags are recorded as required whatever their column says (it defaults
    // to 0). An amount's column takes NULL also when the field is required
    // (the card asks for it); the others must match.
    switch (fld.FldType) {
    // For a key only the column's nullability counts; the field's own flag is not compared.
    case ftPK:
        if (!c.NotNull)
            diffs << "столбец ключа допускает NULL";
        break;
    case ftString:
    case ftFK:
    case ftInteger:
    case ftDate:
        if (c.NotNull && !fld.NotNull)
            diffs << "столбец NOT NULL, а поле необязательное";
        else if (!c.NotNull && fld.NotNull)
            diffs << "столбец допускает NULL, а поле обязательное";
        break;
    case ftNum134:
    case ftNum143:
    case ftNum152:
        if (c.NotNull && !fld.NotNull)
            diffs << "столбец NOT NULL, а поле необязательное";
        break;
    case ftBoolean:
        if (!fld.NotNull)
            diffs << "поле не отмечено обязательным, как полагается флагу";
        break;
    }
    return diffs;
}

// Compares the exact text of the delete rule. NO ACTION and RESTRICT both give fkNoAction, and any
// text not listed gives fkNone.
TFKRule FKRuleOf(const QString& deleteRule)
{
    if (deleteRule == "NO ACTION" || deleteRule == "RESTRICT")
        return fkNoAction;
    if (deleteRule == "CASCADE")
        return fkCascade;
    if (deleteRule == "SET NULL")
        return fkSetNull;
    return fkNone;
}
