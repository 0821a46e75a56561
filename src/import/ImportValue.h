#pragma once

// A cell made a field's value as a Russian user types it into a card: a
// decimal comma or point, blanks between groups of digits, dates as
// dd.mm.yyyy or yyyy-mm-dd, flags as да/нет; the same limits the card's
// editors hold (an integer's range, a number's digits before the point, a
// text's length), with the card's messages.

#include "Variant.h"

#include <QString>

class TFld;

// The field's value for the cell (null for an empty one); problem is set,
// and the value unassigned, when the field cannot hold it. Not for link
// fields: they are matched to records (TLinkMatcher).
Variant ImportFieldValue(const TFld& fld, const Variant& cell, QString& problem);

// A field that must be filled: its column refuses NULL.
bool ImportNeedsValue(const TFld& fld);
// "Поле "Caption" должно быть заполнено."
QString RequiredProblem(const TFld& fld);
// The caption of the field as messages name it.
QString FieldCaption(const TFld& fld);
