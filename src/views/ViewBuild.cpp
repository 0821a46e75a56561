/*
 * Builds grid, card and always-on filter definitions from plain descriptions: TCol trees, TEdit
 * lists and TCond trees. Grids and cards are first inserted through TTbl::CreateTbl and
 * TCard::CreateCard, then filled in memory, then written with SaveTree. Card layout is fixed
 * arithmetic from LabelLeft, FirstRow, RowStep, the editors' left edge and their widths. Filters
 * insert a FLTR row and then the condition tree in nested-set order with the same query object.
 * Any failure throws; committing is left to the caller.
 */
#include "ViewBuild.h"

#include "Card.h"
#include "CodeTable.h"
#include "Error.h"
#include "Obj.h"
#include "Session.h"
#include "Tbl.h"

#include <algorithm>
#include <memory>

// ---------------------------------------------------------------------------
// Grids.

void AddColumns(TTblFld* parent, const std::vector<TCol>& cols)
{
    for (const TCol& col : cols) {
        auto node = std::make_unique<TTblFld>();
        node->Fld = col.Fld;
        // Add returns the node just attached, so a column's children go under it. For example,
        // TCol{city, {TCol{cityName}}} gives a node for city with one child for cityName.
        AddColumns(parent->Add(std::move(node)), col.Children);
    }
}

int AddGrid(TObj* obj, TObjLink* link, const QString& capt, const QString& name, bool isDefault,
            const std::vector<TCol>& cols)
{
    TTbl tbl;
    tbl.Id = GenId("TBL_ID");
    tbl.Capt = capt;
    tbl.Default = isDefault;
    tbl.Name = name;
    tbl.Obj = obj;
    tbl.ObjLink = link;
    // CreateTbl writes the definition and a root holding the primary key field. The columns are
    // added under that root, and SaveTree then replaces the single stored row with the whole tree.
    tbl.CreateTbl();
    AddColumns(tbl.TblFld.get(), cols);
    tbl.SaveTree();
    return tbl.Id;
}

// ---------------------------------------------------------------------------
// Cards.

TCtrlType EditorKind(const TFld* fld)
{
    if (const std::optional<TCtrlType> kind = EditorCtrlType(fld->FldType))
        return *kind;
    // A field type with no editor throws, with the type's numeric value in the message.
    throw Error(QString("Нет редактора для типа поля %1").arg(int(fld->FldType)));
}

int EditLeftFor(const std::vector<TEdit>& edits)
{
    // The dialog font draws a Cyrillic letter some 7 to 8 pixels wide.
    constexpr int LetterWidth = 8, Gap = 12;
    qsizetype longest = 0;
    for (const TEdit& e : edits)
        longest = std::max(longest, e.Fld->Capt.size());
    // Each caption letter counts as 8 pixels, plus a 12-pixel gap. For example, a longest caption
    // of 10 letters gives 8 + 80 + 12 = 100.
    const int right = LabelLeft + int(longest) * LetterWidth + Gap;
    // Rounds up to a multiple of 8, so 100 becomes 104. With no editors the result is 20, which
    // rounds up to 24.
    return (right + 7) / 8 * 8;
}

int AddEditors(TCtrl* container, const std::vector<TEdit>& edits, int editLeft)
{
    int top = FirstRow;
    for (const TEdit& e : edits) {
        auto c = std::make_unique<TCtrl>();
        c->CtrlType = EditorKind(e.Fld);
        c->Fld = e.Fld;
        c->CLeft = editLeft;
        c->CTop = top;
        // Booleans are always 20 by 20 whatever Width says. Date editors are 24 high, and every
        // other editor gets height 0.
        c->CWidth = c->CtrlType == ctBoolean ? 20 : e.Width;
        c->CHeight = c->CtrlType == ctBoolean ? 20 : c->CtrlType == ctDateEdit ? 24 : 0;
        c->LLeft = LabelLeft;
        c->LTop = top + 4;
        c->ROAdd = e.ReadOnly;
        // ReadOnly blocks changes both when adding and when editing, while ReadOnlyEdit blocks
        // them only when editing.
        c->ROEdt = e.ReadOnly || e.ReadOnlyEdit;
        container->Add(std::move(c));
        top += RowStep;
    }
    // The result is FirstRow plus one RowStep per editor; for example, 3 editors give 8 + 84 = 92.
    return top;
}

namespace {

int WidestEdit(const std::vector<TEdit>& edits)
{
    int widest = 0;
    for (const TEdit& e : edits)
        widest = std::max(widest, EditorKind(e.Fld) == ctBoolean ? 20 : e.Width);
    return widest;
}

// Inserts a card with an empty layout; the caller fills the root and saves
// the tree.
void CreateCard(TCard& card, TObj* obj, const TCardHead& head, int width, int heightAtr)
{
    card.Id = GenId("CARD_ID");
    card.Capt = head.Capt;
    card.Default = head.Default;
    card.Name = head.Name;
    card.Obj = obj;
    // MinWidth is a floor: a narrower computed width is raised to it.
    card.Width = std::max(head.MinWidth, width);
    card.HeightAtr = heightAtr;
    card.HeightDet = head.HeightDet;
    card.CreateCard();
}

}  // namespace

int AddCard(TObj* obj, const TCardHead& head, const std::vector<TEdit>& edits)
{
    TCard card;
    // Width is the editors' left edge plus the widest editor plus 16, and height is one RowStep
    // per editor plus 16. For example, EditLeft 136, a widest editor of 200 and 5 editors give a
    // card of 352 by 156.
    CreateCard(card, obj, head, head.EditLeft + WidestEdit(edits) + 16, FirstRow + int(edits.size()) * RowStep + 8);
    AddEditors(card.RootCtrl.get(), edits, head.EditLeft);
    card.SaveTree();
    return card.Id;
}

int AddTabbedCard(TObj* obj, const TCardHead& head, const std::vector<TTab>& tabs)
{
    int rows = 0, widest = 0;
    for (const auto& tab : tabs) {
        // Every tab shares the one page control, so its size is set by the tab with the most rows
        // and the widest editor across all tabs.
        rows = std::max(rows, int(tab.second.size()));
        widest = std::max(widest, WidestEdit(tab.second));
    }
    constexpr int Margin = 8, TabBar = 36;
    const int pageWidth = head.EditLeft + widest + 16 + 8;
    // For example, EditLeft 136, a widest editor of 200 and 4 rows give a page of 360 by 160,
    // which is 8 + 112 + 4 + 36. The card around it is 376 by 176.
    const int pageHeight = FirstRow + rows * RowStep + 4 + TabBar;
    TCard card;
    CreateCard(card, obj, head, pageWidth + 2 * Margin, pageHeight + 2 * Margin);
    auto pc = std::make_unique<TCtrl>();
    pc->CtrlType = ctPageControl;
    pc->CLeft = Margin;
    pc->CTop = Margin;
    pc->CWidth = pageWidth;
    pc->CHeight = pageHeight;
    TCtrl* pages = card.RootCtrl->Add(std::move(pc));
    for (const auto& [capt, edits] : tabs) {
        auto sheet = std::make_unique<TCtrl>();
        sheet->CtrlType = ctTabSheet;
        sheet->Capt = capt;
        // Each sheet lays its editors out again from FirstRow, independent of the other tabs.
        AddEditors(pages->Add(std::move(sheet)), edits, head.EditLeft);
    }
    card.SaveTree();
    return card.Id;
}

// ---------------------------------------------------------------------------
// Filters.

namespace {

std::unique_ptr<TFilterTreeItem> MakeNode(const TCond& cond)
{
    auto node = std::make_unique<TFilterTreeItem>();
    node->FilterTreeType = cond.Kind;
    node->Fld = cond.Fld;
    node->Name = cond.Name;
    // Children are copied recursively in their given order, so the stored tree keeps the TCond
    // order.
    for (const TCond& child : cond.Children)
        node->Add(MakeNode(child));
    return node;
}

}  // namespace

int AddAlwaysOnFilter(TObj* obj, int tblId, const QString& capt, const QString& name, const TCond& root)
{
    // The filter row goes in first, and the same query object then writes the tree. The FLTR row
    // gets DEP_ID null, always-on 1 and developer 0.
    const int id = GenId("FLTR_ID");
    auto q = NewIBSQL();
    q->SQL = QStringList{"insert into FLTR (FLTR_ID, OBJ_ID, TBL_ID, DEP_ID, FLTR_CAPT, FLTR_NAME, FLTR_ALWAYS, "
                         "FLTR_DEV) values (:FLTR_ID, :OBJ_ID, :TBL_ID, null, :FLTR_CAPT, :FLTR_NAME, 1, 0)"};
    q->ParamByName("FLTR_ID").SetAsInteger(id);
    q->ParamByName("OBJ_ID").SetAsInteger(obj->Id);
    // A tblId of 0 is stored as null, which binds the filter to no single grid.
    q->ParamByName("TBL_ID").SetAsVariant(tblId ? Variant(tblId) : Variant::Null());
    q->ParamByName("FLTR_CAPT").SetAsString(capt);
    q->ParamByName("FLTR_NAME").SetAsString(name);
    q->ExecQuery();

    // Numbered as every catalogue tree is; the loader attaches a node only as
    // the first or the last child of its parent, so no node has more than two.
    const std::unique_ptr<TFilterTreeItem> tree = MakeNode(root);
    q->SQL = QStringList{"insert into FLTRTREE (FLTRTREE_ID, FLTR_ID, FLTRTREE_LFT, FLTRTREE_RGT, FLTRTRTP_ID, "
                         "FLTRTREE_NOT, FLD_ID, FLTRTREE_NAME) values (:FLTRTREE_ID, :FLTR_ID, :FLTRTREE_LFT, "
                         ":FLTRTREE_RGT, :FLTRTRTP_ID, 0, :FLD_ID, :FLTRTREE_NAME)"};
    SaveNestedSet<TFilterTreeItem>(tree.get(), [&](TFilterTreeItem* n) {
        // The count is checked node by node during the write. So a third child throws after the
        // FLTR row and any earlier nodes are already inserted, and none of them is committed here.
        if (n->Count() > 2)
            throw Error(QString("Фильтр \"%1\": у условия \"%2\" больше двух вложенных условий").arg(name, n->Name));
        q->ParamByName("FLTRTREE_ID").SetAsInteger(GenId("FLTRTREE_ID"));
        q->ParamByName("FLTR_ID").SetAsInteger(id);
        q->ParamByName("FLTRTREE_LFT").SetAsInteger(n->Lft);
        q->ParamByName("FLTRTREE_RGT").SetAsInteger(n->Rgt);
        // What is stored is the code FilterTreeTypeTable gives for the node's kind, not the enum
        // value itself.
        q->ParamByName("FLTRTRTP_ID").SetAsInteger(FilterTreeTypeTable().CodeOfValue(n->FilterTreeType));
        q->ParamByName("FLD_ID").SetAsVariant(n->Fld ? Variant(n->Fld->Id) : Variant::Null());
        q->ParamByName("FLTRTREE_NAME").SetAsString(n->Name);
        q->ExecQuery();
    });
    return id;
}
