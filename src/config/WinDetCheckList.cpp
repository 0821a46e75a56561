/*
 * Keeps a check list of an object's detail links and stores the ticked ones as the links of one
 * detail book in the DETDEP table. SetObj fills the list, one top-level node per link, with node
 * data pointing at an owned TCheckItem; SetDetBookId reads the book's rows and ticks the matching
 * nodes; SaveClick writes the ticks back. SetObj should come before SetDetBookId, since the ticks
 * are set only on nodes already listed.
 */
#include "WinDetCheckList.h"

#include "EditorPanel.h"
#include "Obj.h"
#include "Session.h"

#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The node's data must hold a TCheckItem*, as SetObj stores it.
TCheckItem* ItemOf(TCheckNode* node) { return *std::any_cast<TCheckItem*>(&node->Data); }

}  // namespace

TWinDetCheckList::TWinDetCheckList(QWidget* AOwner, QWidget* AParent) : Owner(AOwner), Parent(AParent)
{
    QVBoxLayout* layout = CreateEditorPanel(Owner, Parent, Panel, WinToolBar, [this] { SaveClick(); });
    vt = new TCheckTree(Panel);
    vt->setAccessibleName("Детали");
    vt->setRootIsDecorated(false);
    // Check boxes stay hidden until SetDetBookId is given a book.
    vt->SetCheckSupport(false);
    layout->addWidget(vt);
    Panel->show();
    IBSQL = NewIBSQL();
    UpdateSaveButton();
}

TWinDetCheckList::~TWinDetCheckList()
{
    IBSQL.reset();
    WinToolBar.reset();
    // The nodes refer to the items: they go first.
    if (vt)
        vt->Clear();
    Items.clear();
    delete Panel.data();
}

void TWinDetCheckList::SetAlign(TAlign AAlign) { ::SetAlign(Panel, AAlign); }

void TWinDetCheckList::SetObj(TObj* Value)
{
    FObj = Value;
    TTreeUpdate update(vt);
    // Nodes hold pointers into Items, so the tree is emptied before the items are freed.
    vt->Clear();
    Items.clear();
    if (!Value)
        return;
    for (TObjLink* link : *Value->ChildList) {
        if (!link->Det)
            continue;
        // Each item is allocated on its own, so the pointer given to the node stays valid when the
        // vector grows.
        Items.push_back(std::make_unique<TCheckItem>(TCheckItem{link}));
        TCheckNode* node = vt->AddChild(nullptr, link->ChildFld->Obj->Capt, Items.back().get());
        vt->SetCheckable(node, true);
    }
}

void TWinDetCheckList::SetDetBookId(const Variant& Value)
{
    FDetBookId = Value;
    const bool shown = !Value.IsUnassignedOrNull();
    vt->SetCheckSupport(shown);
    // Old ticks are cleared even when no book is given, so a null key leaves every row unticked.
    vt->ClearChecks();
    if (shown) {
        IBSQL->SQL = QStringList{"select DEP_ID from DETDEP where DETBOOK_ID = :DETBOOK_ID"};
        IBSQL->ParamByName("DETBOOK_ID").SetAsVariant(Value);
        TQueryCloser closer(*IBSQL);
        for (IBSQL->ExecQuery(); !IBSQL->Eof(); IBSQL->Next()) {
            const int depId = IBSQL->FieldByName("DEP_ID").AsLong();
            // A link that is not listed (not a detail, or another object's) is ignored.
            for (int i = 0; i < vt->RootNode()->Count(); ++i) {
                TCheckNode* node = (*vt->RootNode())[i];
                if (ItemOf(node)->ObjLink->Id == depId) {
                    vt->SetChecked(node, true);
                    break;
                }
            }
        }
    }
    UpdateSaveButton();
}

void TWinDetCheckList::SaveClick()
{
    if (FDetBookId.IsUnassignedOrNull())
        return;
    TDBChange change;
    // Saving replaces the book's links: all rows are deleted, then one row is inserted per ticked
    // node.
    IBSQL->SQL = QStringList{"delete from DETDEP where DETBOOK_ID = :DETBOOK_ID"};
    IBSQL->ParamByName("DETBOOK_ID").SetAsVariant(FDetBookId);
    IBSQL->ExecQuery();
    IBSQL->Close();
    IBSQL->SQL = QStringList{
        "insert into DETDEP (DETDEP_ID, DEP_ID, DETBOOK_ID) values (gen_id(DETDEP_ID, 1), :DEP_ID, :DETBOOK_ID)"};
    // The book key is bound once; only DEP_ID changes from one insert to the next.
    IBSQL->ParamByName("DETBOOK_ID").SetAsVariant(FDetBookId);
    for (int i = 0; i < vt->RootNode()->Count(); ++i) {
        TCheckNode* node = (*vt->RootNode())[i];
        if (!node->Checked())
            continue;
        IBSQL->ParamByName("DEP_ID").SetAsInteger(ItemOf(node)->ObjLink->Id);
        IBSQL->ExecQuery();
        IBSQL->Close();
    }
    change.Commit();
}

// The first toolbar button is the save button; it is enabled only while a book is set.
void TWinDetCheckList::UpdateSaveButton() { (*WinToolBar)[0]->SetEnabled(!FDetBookId.IsUnassignedOrNull()); }
