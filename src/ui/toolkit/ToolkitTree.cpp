// The tree of the developer's editors (TCheckTree) and its Qt model.

#include "Error.h"
#include "Toolkit.h"

#include <QAbstractItemModel>
#include <QHeaderView>

#include <algorithm>

// Shows the nodes of one TCheckTree; the tree announces its changes here.
class TCheckTreeModel : public QAbstractItemModel {
public:
    // Parented to the tree, so the model is destroyed along with it.
    explicit TCheckTreeModel(TCheckTree* tree) : QAbstractItemModel(tree), FTree(tree) {}

    // The child node's pointer becomes the index's internal pointer, which NodeOf reads back; only
    // column 0 exists.
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        const TCheckNode* p = NodeOrRoot(parent);
        if (column != 0 || row < 0 || row >= p->Count())
            return QModelIndex();
        return createIndex(row, 0, (*p)[row]);
    }

    // Top-level nodes, whose parent is the hidden root, get an invalid parent index; deeper ones
    // are rebuilt through IndexOf.
    QModelIndex parent(const QModelIndex& child) const override
    {
        const TCheckNode* node = FTree->NodeOf(child);
        if (!node || node->Parent() == FTree->RootNode())
            return QModelIndex();
        return FTree->IndexOf(node->Parent());
    }

    int rowCount(const QModelIndex& parent) const override
    {
        // Only column-0 items can have children.
        return parent.column() > 0 ? 0 : NodeOrRoot(parent)->Count();
    }

    int columnCount(const QModelIndex&) const override { return 1; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        TCheckNode* node = FTree->NodeOf(index);
        if (!node)
            return QVariant();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        // Display, tooltip and accessible text all come from NodeText, so OnGetText overrides all
        // three at once.
        case Qt::AccessibleTextRole: return FTree->NodeText(node);
        case Qt::CheckStateRole:
            // A check box appears only when the tree's check support is on and the node carries a
            // check.
            if (FTree->CheckSupport() && node->HasCheck())
                return node->Checked() ? Qt::Checked : Qt::Unchecked;
            return QVariant();
        default: return QVariant();
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const TCheckNode* node = FTree->NodeOf(index);
        if (!node)
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (FTree->CheckSupport() && node->HasCheck())
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    // The change goes through SetChecked inside Guard, so an OnChecked error shows a box instead
    // of leaving through Qt's event handling. True is returned even then.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        TCheckNode* node = FTree->NodeOf(index);
        if (!node || role != Qt::CheckStateRole || !FTree->CheckSupport() || !node->HasCheck())
            return false;
        // Any state other than Qt::Checked, partial included, counts as unchecked.
        const bool checked = value.toInt() == Qt::Checked;
        Guard([&] { FTree->SetChecked(node, checked); });
        return true;
    }

    void Changed(TCheckNode* node)
    {
        const QModelIndex i = FTree->IndexOf(node);
        emit dataChanged(i, i);
    }

    using QAbstractItemModel::beginInsertRows;
    using QAbstractItemModel::beginRemoveRows;
    using QAbstractItemModel::beginResetModel;
    using QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::endRemoveRows;
    using QAbstractItemModel::endResetModel;

private:
    const TCheckNode* NodeOrRoot(const QModelIndex& index) const
    {
        const TCheckNode* node = FTree->NodeOf(index);
        return node ? node : FTree->RootNode();
    }

    TCheckTree* FTree;
};

namespace {

// Walks up from node through its parents; true when subtree is node itself or one of its
// ancestors. A null node gives false.
bool Contains(const TCheckNode* subtree, const TCheckNode* node)
{
    for (const TCheckNode* n = node; n; n = n->Parent())
        if (n == subtree)
            return true;
    return false;
}

// Applies untick to every descendant depth-first, parent before children, but never to node
// itself.
void Untick(TCheckNode* node, const std::function<void(TCheckNode*)>& untick)
{
    for (int i = 0; i < node->Count(); ++i) {
        untick((*node)[i]);
        Untick((*node)[i], untick);
    }
}

}  // namespace

// Finds the node by a linear search of its parent's list; the parentless root reports 0.
int TCheckNode::Index() const
{
    if (!FParent)
        return 0;
    const auto& items = FParent->FItems;
    const auto it = std::find_if(items.begin(), items.end(), [this](const auto& c) { return c.get() == this; });
    return int(it - items.begin());
}

TCheckTree::TCheckTree(QWidget* parent)
    : QTreeView(parent), FRoot(std::make_unique<TCheckNode>()), FModel(new TCheckTreeModel(this))
{
    setModel(FModel);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    // While an update is open, current-row changes are ignored, so a model reset does not report
    // focus moves.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (FUpdating)
            return;
        FFocused = NodeOf(current);
        if (OnFocusChanged)
            Guard([this] { OnFocusChanged(FFocused); });
    });
}

// The nodes go before the model that shows them, without events.
TCheckTree::~TCheckTree()
{
    // The handlers are cleared first so that nothing is called back while the nodes are destroyed.
    OnFocusChanged = nullptr;
    OnChecked = nullptr;
    OnGetText = nullptr;
    FModel->beginResetModel();
    FRoot->FItems.clear();
    FModel->endResetModel();
}

// Builds the index recursively from the top-level ancestor down; the root and null give an invalid
// index.
QModelIndex TCheckTree::IndexOf(TCheckNode* node) const
{
    if (!node || node == FRoot.get())
        return QModelIndex();
    return FModel->index(node->Index(), 0, IndexOf(node->Parent()));
}

TCheckNode* TCheckTree::NodeOf(const QModelIndex& index) const
{
    // An index from another model gives null instead of casting a foreign pointer.
    return index.isValid() && index.model() == FModel ? static_cast<TCheckNode*>(index.internalPointer()) : nullptr;
}

QString TCheckTree::NodeText(TCheckNode* node) const
{
    if (!OnGetText)
        return node->Text;
    // Painting cannot show an error box: the text says what went wrong.
    try {
        // Only Error is turned into text; other exceptions propagate.
        return OnGetText(node);
    } catch (const Error& e) {
        return e.Message();
    }
}

// A null parent means the root, and the node is appended last. Row signals are sent only outside
// updates, because BeginUpdate already holds a reset open. The node is owned by its parent's list.
TCheckNode* TCheckTree::AddChild(TCheckNode* parent, const QString& text, std::any data)
{
    if (!parent)
        parent = FRoot.get();
    auto node = std::make_unique<TCheckNode>();
    node->Text = text;
    node->Data = std::move(data);
    node->FParent = parent;
    const int row = parent->Count();
    if (!FUpdating)
        FModel->beginInsertRows(IndexOf(parent), row, row);
    parent->FItems.push_back(std::move(node));
    if (!FUpdating)
        FModel->endInsertRows();
    return parent->FItems.back().get();
}

void TCheckTree::DeleteNode(TCheckNode* node)
{
    if (!node || node == FRoot.get())
        return;
    TCheckNode* parent = node->FParent;
    const int row = node->Index();
    // Focus is checked before removal, and checked again afterwards. Outside an update the view
    // may move the current row to a surviving node through the currentChanged handler, and then
    // focus no longer lies in the removed subtree.
    const bool hadFocus = Contains(node, FFocused);
    if (!FUpdating)
        FModel->beginRemoveRows(IndexOf(parent), row, row);
    // The subtree is kept alive in taken until the function ends, so the second Contains check can
    // still walk its parent pointers.
    std::unique_ptr<TCheckNode> taken = std::move(parent->FItems[row]);
    parent->FItems.erase(parent->FItems.begin() + row);
    if (!FUpdating)
        FModel->endRemoveRows();
    // The view moves the focus off a removed row itself; inside an update
    // nothing follows, and the focus goes.
    if (hadFocus && Contains(taken.get(), FFocused)) {
        FFocused = nullptr;
        if (OnFocusChanged)
            OnFocusChanged(nullptr);
    }
}

void TCheckTree::Clear()
{
    if (!FUpdating)
        FModel->beginResetModel();
    FRoot->FItems.clear();
    if (!FUpdating)
        FModel->endResetModel();
    FFocused = nullptr;
    // OnFocusChanged always gets null here, even when nothing was focused, and it runs without
    // Guard.
    if (OnFocusChanged)
        OnFocusChanged(nullptr);
}

void TCheckTree::BeginUpdate()
{
    // Updates nest: only the outermost call opens the reset, and every change signal is skipped
    // until it closes.
    if (FUpdating++ == 0)
        FModel->beginResetModel();
}

void TCheckTree::EndUpdate()
{
    // Example: Begin, Begin, End leaves the count at 1 and changes nothing; the next End reaches 0
    // and ends the reset.
    if (--FUpdating > 0)
        return;
    FModel->endResetModel();
    // A reset forgets the current row; the focused node keeps it.
    if (FFocused) {
        // Raising the counter makes the currentChanged handler ignore this restore, so
        // OnFocusChanged does not fire for the node that already has focus.
        ++FUpdating;
        selectionModel()->setCurrentIndex(IndexOf(FFocused), QItemSelectionModel::ClearAndSelect);
        --FUpdating;
    }
}

TCheckNode* TCheckTree::FocusedNode() const { return FFocused; }

// FFocused is not set here; outside updates the currentChanged handler updates it from the new
// current row.
void TCheckTree::SetFocusedNode(TCheckNode* node)
{
    if (!node) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    selectionModel()->setCurrentIndex(IndexOf(node), QItemSelectionModel::ClearAndSelect);
}

void TCheckTree::SetCheckable(TCheckNode* node, bool checkable)
{
    node->FHasCheck = checkable;
    if (!FUpdating)
        FModel->Changed(node);
}

void TCheckTree::SetCheckedInternal(TCheckNode* node, bool checked)
{
    node->FChecked = checked;
    if (!FUpdating)
        FModel->Changed(node);
}

// Does nothing when the state is unchanged, so OnChecked fires only on a real change.
void TCheckTree::SetChecked(TCheckNode* node, bool checked)
{
    if (node->FChecked == checked)
        return;
    SetCheckedInternal(node, checked);
    if (OnChecked)
        OnChecked(node);
}

void TCheckTree::ClearChecks()
{
    // Flags are cleared directly, with no OnChecked and no dataChanged; repainting the viewport
    // shows the new states.
    Untick(FRoot.get(), [](TCheckNode* n) { n->FChecked = false; });
    viewport()->update();
}

void TCheckTree::SetCheckSupport(bool on)
{
    FCheckSupport = on;
    // Nothing signals the model; the repaint makes data() report the check states afresh.
    viewport()->update();
}

void TCheckTree::Expand(TCheckNode* node) { expand(IndexOf(node)); }

void TCheckTree::FullCollapse() { collapseAll(); }

void TCheckTree::ScrollIntoView(TCheckNode* node) { scrollTo(IndexOf(node)); }

// Sends dataChanged even during an update.
void TCheckTree::RepaintNode(TCheckNode* node) { FModel->Changed(node); }
