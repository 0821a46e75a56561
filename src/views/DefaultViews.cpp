#include "DefaultViews.h"

#include "Card.h"
#include "DetBook.h"
#include "Error.h"
#include "Format.h"
#include "IBSQL.h"
#include "Obj.h"
#include "Session.h"
#include "Tbl.h"
#include "ViewBuild.h"

#include <algorithm>
#include <optional>

namespace {

// Wide enough for the caption and the OK and Cancel buttons of the card.
constexpr int CardMinWidth = 360;
// The editors' gap to the card's right edge, as AddCard leaves it.
constexpr int RightGap = 16;
// A page control's tabs above its pages' client area.
constexpr int TabBar = 36;
// An editor whose height is its own counts this high.
constexpr int NaturalHeight = 20;

// What a link field shows in a grid: the main field of its object, else the key.
TCol ColumnOf(TFld* AFld)
{
    if (AFld->FldType != ftFK || !AFld->FKObj)
        return {AFld};
    TFld* shown = AFld->FKObj->FldList->GetMainFld(false);
    return {AFld, {{shown ? shown : AFld->FKObj->FldList->GetPKFld()}}};
}

// The columns under the grid's root (the key, which the grid keeps hidden).
std::vector<TCol> Columns(TObj* AObj, const std::vector<TFld*>& AFields, bool AKeyColumn)
{
    std::vector<TCol> cols;
    if (AKeyColumn)
        cols.push_back({AObj->FldList->GetPKFld()});
    for (TFld* fld : AFields)
        cols.push_back(ColumnOf(fld));
    return cols;
}

// The id of the object's default definition in the table (TBL, CARD,
// DETBOOK), without a link; a developer's own one last.
std::optional<int> DefaultId(const QString& ATable, const TObj* AObj)
{
    auto q = NewIBSQL();
    q->SQL = QStringList{Format("select %0:s_ID from %0:s where OBJ_ID = :OBJ_ID and %0:s_DEFAULT = 1", {ATable}) +
                         (ATable == "TBL" ? " and DEP_ID is null" : "") +
                         Format(" order by %0:s_DEV, %0:s_ID", {ATable})};
    q->ParamByName("OBJ_ID").SetAsInteger(AObj->Id);
    TQueryCloser closer(*q);
    q->ExecQuery();
    if (q->Eof())
        return std::nullopt;
    return q->Fields(0).AsLong();
}

void JoinGrid(TFld* AFld)
{
    const std::optional<int> id = DefaultId("TBL", AFld->Obj);
    if (!id)
        return;
    TTbl tbl;
    tbl.RaiseLoad = true;
    tbl.LoadById(*id);
    if (!tbl.TblFld)
        return;
    AddColumns(tbl.TblFld.get(), {ColumnOf(AFld)});
    tbl.SaveTree();
}

int HeightOf(const TCtrl* ACtrl) { return std::max(ACtrl->CHeight, NaturalHeight); }

// Where a new editor of the card goes: on the card itself, or on the first
// tab of the page control that holds its editors.
struct TPlace {
    TCtrl* Container;
    TCtrl* Pages = nullptr;  // the page control, when the editors stand on tabs
};

TPlace PlaceOf(TCard& ACard)
{
    for (const auto& child : *ACard.RootCtrl)
        if (child->CtrlType == ctPageControl && child->Count() > 0)
            return {(*child)[0], child.get()};
    return {ACard.RootCtrl.get()};
}

// Moves the container's editors that stand at the column's left edge (with
// their captions' room) right by ADx.
void ShiftColumn(TCtrl* AContainer, int ALeft, int ADx)
{
    for (const auto& child : *AContainer)
        if (IsEditorCtrl(child->CtrlType) && child->CLeft >= ALeft)
            child->CLeft += ADx;
}

void JoinCard(TFld* AFld)
{
    const std::optional<int> id = DefaultId("CARD", AFld->Obj);
    if (!id)
        return;
    TCard card;
    card.RaiseLoad = true;
    card.LoadById(*id);
    const TPlace place = PlaceOf(card);

    int bottom = 0;                      // below every control of the container
    std::optional<int> columnLeft;       // the leftmost editor's left edge
    for (const auto& child : *place.Container) {
        bottom = std::max(bottom, child->CTop + HeightOf(child.get()));
        if (IsEditorCtrl(child->CtrlType))
            columnLeft = std::min(columnLeft.value_or(child->CLeft), child->CLeft);
    }
    const int top = bottom == 0 ? FirstRow : bottom + RowStep - NaturalHeight;
    const TEdit edit{AFld, DefaultEditWidth(AFld)};
    const int needed = EditLeftFor({edit});
    int left = std::max(columnLeft.value_or(DefaultEditLeft), needed);
    if (columnLeft && needed > *columnLeft) {
        // The new caption is longer than the column leaves room for.
        ShiftColumn(place.Container, *columnLeft, needed - *columnLeft);
        card.Width += needed - *columnLeft;
        if (place.Pages)
            place.Pages->CWidth += needed - *columnLeft;
        left = needed;
    }
    AddEditors(place.Container, {edit}, left);
    TCtrl* added = (*place.Container)[place.Container->Count() - 1];
    added->CTop = top;
    added->LTop = top + 4;

    const int right = left + added->CWidth + RightGap;
    const int rowsBottom = top + RowStep + 8;
    if (place.Pages) {
        const int grow = std::max(0, rowsBottom + TabBar - place.Pages->CHeight);
        place.Pages->CHeight += grow;
        card.HeightAtr += grow;
        const int widen = std::max(0, right + 8 - place.Pages->CWidth);
        place.Pages->CWidth += widen;
        card.Width += widen;
    } else {
        card.HeightAtr = std::max(card.HeightAtr, rowsBottom);
        card.Width = std::max(card.Width, right);
    }
    card.SaveCard();
    card.SaveTree();
}

}  // namespace

int DefaultEditWidth(const TFld* AFld)
{
    switch (AFld->FldType) {
    case ftString: return std::clamp(AFld->Size * 8, 80, 300);
    case ftFK: return 240;
    default: return 120;
    }
}

void AddDefaultViews(TObj* AObj, const std::vector<TFld*>& AFields, bool AKeyColumn)
{
    AddGrid(AObj, nullptr, AObj->Capt, AObj->Table, true, Columns(AObj, AFields, AKeyColumn));
    std::vector<TEdit> edits;
    for (TFld* fld : AFields)
        edits.push_back({fld, DefaultEditWidth(fld)});
    TCardHead head;
    head.Capt = AObj->Capt;
    head.Name = AObj->Table;
    head.MinWidth = CardMinWidth;
    head.EditLeft = std::max(DefaultEditLeft, EditLeftFor(edits));
    AddCard(AObj, head, edits);
}

void JoinDefaultViews(TFld* AFld)
{
    if (AFld->Virt || AFld->FldType == ftPK)
        return;
    JoinGrid(AFld);
    JoinCard(AFld);
}

void AddLinkViews(TObjLink* ALink)
{
    TObj* child = ALink->ChildFld->Obj;
    std::vector<TFld*> fields;
    for (const auto& fld : *child->FldList)
        if (fld.get() != ALink->ChildFld && fld->FldType != ftPK && !fld->Virt)
            fields.push_back(fld.get());
    AddGrid(child, ALink, child->Capt, child->Table + "_BY_" + ALink->ChildFld->Field, true,
            Columns(child, fields, false));

    TObj* parent = ALink->ParentObj;
    if (DefaultId("DETBOOK", parent))
        return;
    TDetBook book;
    book.Id = GenId("DETBOOK_ID");
    book.Obj = parent;
    book.Capt = parent->Capt;
    book.Name = parent->Table;
    book.Default = true;
    book.CreateDetBook();
}
