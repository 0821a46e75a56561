#include "WinTree.h"

#include "EditorPanel.h"
#include "Error.h"
#include "Format.h"
#include "Obj.h"
#include "Session.h"

#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

TWinTreeNode* NodeData(TCheckNode* node) { return std::any_cast<TWinTreeNode>(&node->Data); }

// Whether a ticked leaf lies at or below the node (a cut-off link node is a
// leaf without a check box: it never counts).
bool HasTickedLeaf(TCheckNode* node)
{
    if (node->Count() == 0)
        return node->HasCheck() && node->Checked();
    for (int i = 0; i < node->Count(); ++i)
        if (HasTickedLeaf((*node)[i]))
            return true;
    return false;
}

// The number of nodes of a stored column's subtree.
int SubtreeSize(const TTblFld* column)
{
    int n = 1;
    for (const auto& child : *column)
        n += SubtreeSize(child.get());
    return n;
}

}  // namespace

TWinTree::TWinTree(QWidget* AOwner, QWidget* AParent) : Owner(AOwner), Parent(AParent)
{
    QVBoxLayout* layout = CreateEditorPanel(Owner, Parent, Panel, WinToolBar, [this] { SaveClick(); });
    InfoLabel = new QLabel(Panel);
    InfoLabel->setWordWrap(true);
    InfoLabel->setContentsMargins(4, 2, 4, 2);
    InfoLabel->hide();
    layout->addWidget(InfoLabel);
    vt = new TCheckTree(Panel);
    vt->setAccessibleName("Столбцы");
    vt->SetCheckSupport(false);  // until a definition with a column tree is shown
    layout->addWidget(vt);
    Panel->show();
    Tbl = std::make_unique<TTbl>();
    Tbl->RaiseLoad = true;
    UpdateSaveButton();
}

TWinTree::~TWinTree()
{
    WinToolBar.reset();
    Tbl.reset();
    delete Panel.data();
}

void TWinTree::SetAlign(TAlign AAlign) { ::SetAlign(Panel, AAlign); }

void TWinTree::Init(TObj* AObj)
{
    vt->Clear();
    MissingColumns = 0;
    UpdateInfo();
    if (!AObj)
        return;
    TTreeUpdate update(vt);
    AddFields(AObj, nullptr, {});
}

void TWinTree::AddFields(TObj* AObj, TCheckNode* AParent, const std::vector<TFld*>& APath)
{
    for (const auto& item : *AObj->FldList) {
        TFld* fld = item.get();
        if (fld->Virt)
            continue;
        TCheckNode* node = vt->AddChild(AParent, fld->Capt, TWinTreeNode{fld, QString()});
        if (fld->FldType != ftFK) {
            vt->SetCheckable(node, true);
            continue;
        }
        // A link field met again on the way down would unfold without end.
        if (std::find(APath.begin(), APath.end(), fld) != APath.end()) {
            NodeData(node)->Suffix = " (break)";
            node->Text = fld->Capt + " (break)";
            continue;
        }
        const TObjLink* link = AObj->ParentList->GetByFld(fld);
        if (!link)
            continue;
        std::vector<TFld*> path = APath;
        path.push_back(fld);
        AddFields(link->ParentObj, node, path);
    }
}

void TWinTree::SetTblId(const Variant& Value)
{
    FTblId = Value;
    vt->ClearChecks();
    vt->FullCollapse();
    MissingColumns = 0;
    if (!Value.IsUnassignedOrNull()) {
        Tbl->LoadById(Value.AsInteger());
        if (Tbl->TblFld) {
            for (const auto& column : *Tbl->TblFld)
                MarkColumn(column.get(), vt->RootNode());
            vt->SetCheckSupport(true);
            if (vt->RootNode()->Count() > 0)
                vt->ScrollIntoView((*vt->RootNode())[0]);
            vt->viewport()->update();
        } else {
            vt->SetCheckSupport(false);
        }
    } else {
        vt->SetCheckSupport(false);
    }
    UpdateInfo();
    UpdateSaveButton();
}

void TWinTree::MarkColumn(TTblFld* AColumn, TCheckNode* ANode)
{
    TCheckNode* found = nullptr;
    for (int i = 0; i < ANode->Count() && !found; ++i)
        if (AColumn->Fld && NodeData((*ANode)[i])->Fld == AColumn->Fld)
            found = (*ANode)[i];
    // Not among the nodes (a field of another object, or one deleted since):
    // skipped with its sub-columns, and counted for the line over the tree.
    if (!found) {
        MissingColumns += SubtreeSize(AColumn);
        return;
    }
    if (AColumn->Fld->FldType != ftFK) {
        vt->SetChecked(found, true);
        MissingColumns += SubtreeSize(AColumn) - 1;  // columns under a plain field show nowhere
        return;
    }
    // A link column shows only through the columns below it: one without
    // any, or one on a link cut off here, is dropped by the next save.
    if (AColumn->Count() == 0 || found->Count() == 0) {
        MissingColumns += SubtreeSize(AColumn);
        return;
    }
    for (const auto& child : *AColumn)
        MarkColumn(child.get(), found);
    vt->Expand(found);
}

void TWinTree::SaveClick()
{
    if (FTblId.IsUnassignedOrNull() || !Tbl->TblFld)
        return;
    Tbl->TblFld->Clear();
    for (int i = 0; i < vt->RootNode()->Count(); ++i)
        AddColumn(Tbl->TblFld.get(), (*vt->RootNode())[i]);
    TDBChange change;
    Tbl->SaveTree();
    change.Commit();
    MissingColumns = 0;
    UpdateInfo();
}

void TWinTree::AddColumn(TTblFld* AParent, TCheckNode* ANode)
{
    if (!HasTickedLeaf(ANode))
        return;
    auto column = std::make_unique<TTblFld>();
    column->Fld = NodeData(ANode)->Fld;
    TTblFld* added = AParent->Add(std::move(column));
    for (int i = 0; i < ANode->Count(); ++i)
        AddColumn(added, (*ANode)[i]);
}

void TWinTree::UpdateSaveButton() { (*WinToolBar)[0]->SetEnabled(!FTblId.IsUnassignedOrNull()); }

void TWinTree::UpdateInfo()
{
    InfoLabel->setVisible(MissingColumns > 0);
    if (MissingColumns > 0)
        InfoLabel->setText(Format("Столбцов, которые нельзя показать (их полей нет в объекте): %d. "
                                  "При сохранении они будут удалены.",
                                  {MissingColumns}));
}
