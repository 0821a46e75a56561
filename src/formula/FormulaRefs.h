#pragma once

// The fields a formula names, and the check a formula passes before it is
// stored. An operand "F<id>" is a field of the formula's own object;
// "F<id>.<sub>" is the field <sub> of the object that the link field <id>
// points to.

#include <QString>
#include <vector>

class TFld;
class TObj;

struct TFormulaRef {
    QString Token;  // as written
    int FldId = 0;  // 0: the token names no field by number
    int SubId = 0;  // 0: no field taken through a link
};

// Every operand of the formula that starts with "F", in the order written.
std::vector<TFormulaRef> FormulaRefs(const QString& AFormula);

// Whether the formula of AFormulaFld names AFld, directly or through a link.
bool FormulaUsesFld(const TFld* AFormulaFld, const TFld* AFld);

// Refuses a formula that a card could not compute, with the message the card
// would give when it opens: its syntax, fields that do not exist, a link named
// without the field it points to, a plain field named with one, and a formula
// that needs its own value through the object's other formulas. AFldId is the
// field that gets the formula (0 for a new one), ACapt its caption.
void CheckFormula(const TObj* AObj, int AFldId, const QString& ACapt, const QString& AFormula);
