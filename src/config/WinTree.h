#pragma once

// The column tree editor: every field of an object, link fields unfolded
// into the fields of the objects they refer to, with a check box per field;
// the ticked fields become the column tree of a grid definition.

#include "Tbl.h"
#include "Toolkit.h"
#include "Variant.h"
#include "WinToolBar.h"

#include <QPointer>
#include <memory>
#include <vector>

class QLabel;
class QWidget;
class TFld;
class TObj;

// What a node of the tree stands for: a field, and the suffix of a link
// field cut off because it repeats a link field above it.
struct TWinTreeNode {
    TFld* Fld = nullptr;  // not owned
    QString Suffix;
};

class TWinTree {
public:
    TWinTree(QWidget* AOwner, QWidget* AParent);
    ~TWinTree();
    TWinTree(const TWinTree&) = delete;
    TWinTree& operator=(const TWinTree&) = delete;

    QWidget* Owner;
    QWidget* Parent;
    QPointer<QWidget> Panel;
    // Over the tree: how many stored columns the tree cannot show (their
    // fields are not among its nodes); hidden when every column is shown.
    QPointer<QLabel> InfoLabel;
    QPointer<TCheckTree> vt;
    std::unique_ptr<TTbl> Tbl;  // the definition edited; RaiseLoad set
    std::unique_ptr<TWinToolBar> WinToolBar;
    Variant FTblId = Variant::Null();
    // Stored columns of the loaded definition that could not be ticked.
    int MissingColumns = 0;

    void SetAlign(TAlign AAlign);
    // Shows the fields of the object (none: an empty tree); the ticks go.
    void Init(TObj* AObj);
    const Variant& TblId() const { return FTblId; }
    // Loads the definition of that key and ticks its columns; null unticks.
    void SetTblId(const Variant& Value);
    // Replaces the definition's column tree by the ticked fields and commits.
    void SaveClick();

private:
    void AddFields(TObj* AObj, TCheckNode* AParent, const std::vector<TFld*>& APath);
    void MarkColumn(TTblFld* AColumn, TCheckNode* ANode);
    void AddColumn(TTblFld* AParent, TCheckNode* ANode);
    void UpdateSaveButton();
    void UpdateInfo();
};
