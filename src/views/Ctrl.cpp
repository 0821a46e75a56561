/*
 * Translates control kinds to and from their CTRLTYPE codes through one code table, which is built
 * on first use and kept for the rest of the run. It also picks the editor kind for a field type,
 * and gives a control its field's caption whenever it has a field.
 */
#include "Ctrl.h"

#include "CodeTable.h"
#include "Obj.h"

TCodeTable& CtrlTypeTable()
{
    static TCodeTable table("CTRLTYPE",
                            {{0, "Root", ctRoot},
                             {0, "PageControl", ctPageControl},
                             {0, "TabSheet", ctTabSheet},
                             {0, "EditStr", ctEditStr},
                             {0, "EditInt", ctEditInt},
                             {0, "EditNum134", ctEditNum134},
                             {0, "EditNum143", ctEditNum143},
                             {0, "EditNum152", ctEditNum152},
                             {0, "EditObj", ctEditObj},
                             {0, "DateEdit", ctDateEdit},
                             {0, "CheckBox", ctBoolean}},
                            "CtrlType with code %d not found", "CtrlType \"%d\" not found");
    return table;
}

TCtrlType CtrlTypeByCode(int code) { return TCtrlType(CtrlTypeTable().ValueByCode(code)); }
int CtrlTypeCode(TCtrlType type) { return CtrlTypeTable().CodeOfValue(type); }

// This range test relies on the editor kinds sitting together in TCtrlType, from ctEditStr through
// ctBoolean, so any new editor kind must be declared inside that range.
bool IsEditorCtrl(TCtrlType type) { return type >= ctEditStr && type <= ctBoolean; }

QString TCtrl::GetCapt() const { return Fld ? Fld->Capt : Capt; }

std::optional<TCtrlType> EditorCtrlType(TFldType type)
{
    switch (type) {
    case ftPK:
    case ftInteger: return ctEditInt;
    case ftString: return ctEditStr;
    case ftFK: return ctEditObj;
    case ftBoolean: return ctBoolean;
    case ftNum134: return ctEditNum134;
    case ftNum143: return ctEditNum143;
    case ftNum152: return ctEditNum152;
    case ftDate: return ctDateEdit;
    }
    return std::nullopt;
}
