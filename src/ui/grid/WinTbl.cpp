/*
 * The grid of a data window: the constructor builds a panel holding the toolbar, a hidden search
 * line, a hidden filter line and a tree view over a TTblModel that shows Rows, and the model asks
 * for more rows from IBSQLSelect as the view reaches them. The Init methods load the table
 * definition; InitSQL then builds the statements' builder, filters and columns, CreateSQL gives
 * the three statements their text, and Open runs the select. Cards shown through CardHook add and
 * change records, and DoPost re-reads the posted row by key through IBSQLRefresh. A delete runs
 * IBSQLDelete, commits, then drops the row. Qt signal handlers reach the grid through Guard.
 */
#include "WinTbl.h"

#include "GridExport.h"
#include "GridImport.h"
#include "Error.h"
#include "Filter.h"
#include "IBDatabase.h"
#include "FilterList.h"
#include "FilterTreeItem.h"
#include "IBSQL.h"
#include "Obj.h"
#include "Session.h"
#include "Sql.h"
#include "Tbl.h"
#include "TblModel.h"
#include "Toolkit.h"
#include "WinTblView.h"
#include "LiveEvents.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

// One hook shared by every grid, made on first use. ShowCard refuses to run while its Show is not
// set; FillRowFromCard uses its EditorValue only when set.
TCardHook& CardHook()
{
    static TCardHook hook;
    return hook;
}

namespace {

// Draws the cell, then its right and bottom grid lines.
class TGridLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Room above and below the text: underscores and descenders sit on the
    // text's last pixel rows, which the bottom grid line would cover in a
    // row only as tall as the font.
    static constexpr int TextPadding = 2;
    // The row is at least the font's height plus the padding above and below: with a font 16
    // pixels high, a row is at least 20.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), option.fontMetrics.height() + 2 * TextPadding));
        return size;
    }
    // The base paint comes first so the lines lie over the cell's background. Only the right and
    // bottom lines are drawn: the cells to the left and above draw the other two. save and restore
    // keep the pen out of later painting.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(0xd8, 0xd8, 0xd8));
        const QRect r = option.rect;
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }
};

// Positions of the toolbar buttons in the order the constructor adds them; btClose exists only in
// DevMode.
enum { btAdd = 0, btEdit = 1, btDelete = 2, btRefresh = 3, btClose = 4 };

// Default widths in pixels by field type, set by CreateColumns; SetColumnWidths can replace them.
int ColumnWidth(TFldType type)
{
    switch (type) {
    case ftString:
    case ftFK:
        return 150;
    case ftNum134:
    case ftNum143:
    case ftNum152:
        return 100;
    case ftDate:
        return 70;
    default:
        return 50;
    }
}

// Decimals the model shows for the type; -1 for types with no fixed number.
int Decimals(TFldType type)
{
    switch (type) {
    case ftNum134:
        return 4;
    case ftNum143:
        return 3;
    case ftNum152:
        return 2;
    default:
        return -1;
    }
}

bool IsNumber(TFldType type)
{
    return type == ftPK || type == ftInteger || type == ftNum134 || type == ftNum143 || type == ftNum152;
}

// The grid's tree view. Unlike a plain view it does not focus the first row
// when it receives the focus: a row is focused only by the user or the grid.
class TGridView : public QTreeView {
public:
    using QTreeView::QTreeView;
    // Called when the rows' area grows taller (a larger or maximised window).
    std::function<void()> OnGrown;

protected:
    // Only a taller area calls OnGrown; a narrower, wider or lower one does not.
    void resizeEvent(QResizeEvent* event) override
    {
        QTreeView::resizeEvent(event);
        if (OnGrown && event->size().height() > event->oldSize().height())
            OnGrown();
    }
    // The flag is set only while the base class handles the focus, so only that call's cursor move
    // is held back.
    void focusInEvent(QFocusEvent* event) override
    {
        FFocusingIn = true;
        QTreeView::focusInEvent(event);
        FFocusingIn = false;
    }
    // While the focus arrives with no current row, no index is returned and the view picks no row;
    // any other move goes to the base class.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (FFocusingIn && !currentIndex().isValid())
            return QModelIndex();
        return QTreeView::moveCursor(action, modifiers);
    }

private:
    bool FFocusingIn = false;
};

// Keys of a widget offered to a handler before the widget sees them; the
// handler says which it takes.
class TKeyTaker : public QObject {
public:
    TKeyTaker(QWidget* widget, std::function<bool(QKeyEvent*)> handler) : QObject(widget), FHandler(std::move(handler))
    {
        widget->installEventFilter(this);
    }

protected:
    // Only key presses reach the handler; every other event goes on to the widget.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        bool taken = false;
        Guard([&] { taken = FHandler(static_cast<QKeyEvent*>(event)); });
        return taken;
    }

private:
    std::function<bool(QKeyEvent*)> FHandler;
};

// The wait after the last change of the search line before the search runs.
constexpr int SearchDelayMs = 300;

}  // namespace

// The order matters: the timer exists before the line's signal starts it, and the selection model
// exists only once the model is set, so its signal is connected after setModel. Menu parts show in
// the order added: value filters, export, import, row items, totals.
TWinTbl::TWinTbl(QWidget* AOwner, QWidget* AParent) : Owner(AOwner), Parent(AParent)
{
    Panel = new QWidget(Parent);
    Panel->show();  // also when the parent is on screen already
    IBSQLSelect = NewIBSQL();
    IBSQLRefresh = NewIBSQL();
    IBSQLDelete = NewIBSQL();

    auto* layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    WinToolBar = std::make_unique<TWinToolBar>(Owner, Panel);
    layout->addWidget(WinToolBar->ToolBar);
    AddToolBtn("Добавить", [this] { AddClick(); });
    AddToolBtn("Изменить", [this] { EditClick(); });
    AddToolBtn("Удалить", [this] { DeleteClick(); });
    AddToolBtn("Обновить", [this] { RefreshClick(); });
    if (DevMode)
        AddToolBtn("Закрыть", [this] { CloseClick(); });

    SearchBar = new QWidget(Panel);
    auto* searchLayout = new QHBoxLayout(SearchBar);
    searchLayout->setContentsMargins(2, 2, 2, 2);
    edSearch = new QLineEdit(SearchBar);
    edSearch->setPlaceholderText("Поиск");
    edSearch->setAccessibleName("Поиск");
    edSearch->setClearButtonEnabled(true);
    edSearch->setMaxLength(TTblSql::SearchMaxLength);
    searchLayout->addWidget(edSearch, 1);
    lbSearch = new QLabel(SearchBar);
    lbSearch->hide();
    searchLayout->addWidget(lbSearch);
    layout->addWidget(SearchBar);
    SearchBar->hide();
    SearchTimer = new QTimer(SearchBar);
    SearchTimer->setSingleShot(true);
    SearchTimer->setInterval(SearchDelayMs);
    // Single-shot and restarted on each change, so a burst of typing runs one ApplySearch 300 ms
    // after the last key.
    QObject::connect(SearchTimer, &QTimer::timeout, SearchBar, [this] { Guard([this] { ApplySearch(); }); });
    QObject::connect(edSearch, &QLineEdit::textChanged, SearchBar, [this] { SearchTimer->start(); });
    // The taker is a child of the line and goes with it.
    new TKeyTaker(edSearch, [this](QKeyEvent* e) { return SearchKeyDown(e); });

    FilterBar = new QWidget(Panel);
    auto* filterLayout = new QHBoxLayout(FilterBar);
    filterLayout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(FilterBar);
    FilterBar->hide();

    vt = new TGridView(Panel);
    layout->addWidget(vt);
    vt->setRootIsDecorated(false);
    vt->setUniformRowHeights(true);
    vt->setItemsExpandable(false);
    vt->setAllColumnsShowFocus(true);
    vt->setSelectionBehavior(QAbstractItemView::SelectRows);
    vt->setSelectionMode(QAbstractItemView::SingleSelection);
    vt->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vt->setAlternatingRowColors(false);
    vt->header()->setStretchLastSection(false);
    vt->header()->setSectionsMovable(false);
    vt->header()->setSectionsClickable(true);
    QObject::connect(vt->header(), &QHeaderView::sectionClicked, vt,
                     [this](int column) { Guard([this, column] { HeaderClicked(column); }); });
    vt->setItemDelegate(new TGridLineDelegate(vt));

    FModel = std::make_unique<TTblModel>(&Rows);
    // No rows are fetched while a live reading is putting the rows back, nor once the select is
    // closed or at its end.
    FModel->CanFetchMore = [this] { return !FLiveReading && IBSQLSelect->Open() && !IBSQLSelect->Eof(); };
    FModel->FetchMore = [this] { Guard([this] { FetchPage(); }); };
    vt->setModel(FModel.get());
    // The cast holds because vt was made as a TGridView above.
    static_cast<TGridView*>(vt.data())->OnGrown = [this] { Guard([this] { FillViewport(); }); };
    QObject::connect(vt->selectionModel(), &QItemSelectionModel::currentChanged, vt,
                     [this](const QModelIndex&, const QModelIndex&) { Guard([this] { FocusChanged(); }); });
    // The connection reads OnDblClick at each click, so whatever replaces it later is the one
    // called.
    OnDblClick = [this] { EditClick(); };
    QObject::connect(vt, &QTreeView::doubleClicked, vt, [this](const QModelIndex&) {
        if (OnDblClick)
            Guard(OnDblClick);
    });
    OnKeyDown(vt, [this](QKeyEvent* e) { KeyDown(e->key(), e->modifiers()); });
    if (vt->focusPolicy() != Qt::NoFocus)
        vt->setFocus();

    Tbl = std::make_unique<TTbl>();
    Tbl->RaiseLoad = true;
    TblSql = std::make_unique<TTblSql>();
    // A separator goes before each part only when the menu already holds items, and is taken away
    // again when the part added nothing, so no two separators meet and none ends the menu.
    SetPopupMenu(vt, [this](QMenu& menu) {
        for (const TMenuPart& part : FMenuParts) {
            QAction* separator = menu.isEmpty() ? nullptr : menu.addSeparator();
            const auto before = menu.actions().size();
            part(menu);
            // A part with nothing to offer here leaves no separator either.
            if (separator && menu.actions().size() == before) {
                menu.removeAction(separator);
                delete separator;
            }
        }
    });
    AddMenuPart([this](QMenu& menu) { AddValueFilterItems(menu); });
    InstallGridExport(*this);
    InstallGridImport(*this);
    AddMenuPart([this](QMenu& menu) { AddRowMenuItems(menu); });
    AddMenuPart([this](QMenu& menu) { AddTotalsMenuItem(menu); });
    Views = std::make_unique<TGridViews>(*this);
    InitLive();
}

void TWinTbl::AddMenuPart(TMenuPart APart) { FMenuParts.push_back(std::move(APart)); }

TWinTbl::~TWinTbl()
{
    // The widgets may already be gone (the window closed). Those still there
    // go with the grid: their handlers call into it.
    if (vt)
        vt->setModel(nullptr);
    // The live watcher goes first, before the panel and its widgets; the builder, statements and
    // toolbar are reset only after the panel is gone.
    Live.reset();
    delete Panel.data();
    Views.reset();
    TblSql.reset();
    IBSQLSelect.reset();
    IBSQLRefresh.reset();
    IBSQLDelete.reset();
    WinToolBar.reset();
    Tbl.reset();
}

// Each Init loads the definition and then rebuilds everything that depends on it through InitSQL.
void TWinTbl::InitById(int AId)
{
    Tbl->LoadById(AId);
    InitSQL();
}

void TWinTbl::InitByName(TObj* AObj, TObjLink* AObjLink, const QString& ATblName)
{
    Tbl->LoadByName(AObj, AObjLink, ATblName);
    InitSQL();
}

void TWinTbl::InitByUser(TObj* AObj, TObjLink* AObjLink, int AUserId)
{
    Tbl->LoadCurrent(AObj, AObjLink, AUserId);
    InitSQL();
}

// InitFilters comes between loading the filters and adding them, so a subclass's filters are among
// those AddFilters puts in. The search line is cleared with its signals blocked and its timer
// stopped, so the clearing runs no search.
void TWinTbl::InitSQL()
{
    TblSql->Clear();
    TblSql->CreateBaseSQL(Tbl.get());
    TblSql->LoadFilters();
    InitFilters();
    TblSql->AddFilters();
    CreateColumns();
    SearchTimer->stop();
    edSearch->blockSignals(true);
    edSearch->clear();
    edSearch->blockSignals(false);
    ShowSelectState();
    UpdateButtons();
}

// Hook for subclasses; the grid itself adds no filters.
void TWinTbl::InitFilters() {}

// One model column per field of the select. Every column is shown again first, since a former
// definition may have hidden column 0; column 0, the key, is then hidden unless ShowPKCol is set.
void TWinTbl::CreateColumns()
{
    std::vector<TTblModel::TColumn> columns;
    std::vector<int> widths;
    for (const auto& sf : TblSql->SelectFldList) {
        const TFld* fld = sf->TblFld->Fld;
        TTblModel::TColumn c;
        c.Capt = sf->TblFld->LongCapt;
        c.AlignRight = IsNumber(fld->FldType);
        c.Decimals = Decimals(fld->FldType);
        columns.push_back(c);
        widths.push_back(ColumnWidth(fld->FldType));
    }
    FModel->SetColumns(std::move(columns));
    for (int i = 0; i < int(widths.size()); ++i) {
        vt->setColumnHidden(i, false);
        vt->setColumnWidth(i, widths[i]);
    }
    if (!widths.empty() && !TblSql->ShowPKCol)
        vt->setColumnHidden(0, true);
}

void TWinTbl::CreateSQL() { TblSql->SetSQL(IBSQLSelect->SQL, IBSQLRefresh->SQL, IBSQLDelete->SQL); }

// The select runs and the first rows are fetched before the buttons are set, so they see an open
// select and the focused row.
void TWinTbl::Open()
{
    Views->BeforeOpen();
    RunSelect();
    FetchRow();
    UpdateButtons();
    ReadTotals();
}

void TWinTbl::ShowSelectDebug(const TIBSQL& ASelect)
{
    if (ShowDebMsg)
        DebMsg(ASelect.Text() + "\r" + IBSQLRefresh->Text() + "\r" + IBSQLDelete->Text());
}

void TWinTbl::RunSelect()
{
    ShowSelectDebug(*IBSQLSelect);
    TblSql->SetParams(*IBSQLSelect, stSelect);
    IBSQLSelect->ExecQuery();
}

// -1 when no row is current or the view is already gone.
int TWinTbl::FocusedIndex() const
{
    const QModelIndex current = vt ? vt->currentIndex() : QModelIndex();
    return current.isValid() ? current.row() : -1;
}

// Null while FocusedRow is false (during a delete, for one) or the index is outside the store;
// otherwise column 0, the record's key.
Variant TWinTbl::FocusedRecId() const
{
    const int index = FocusedIndex();
    if (!FocusedRow || index < 0 || index >= Rows.Count())
        return Variant::Null();
    return Rows.Value(index, 0);
}

// True for the grid's own object, the parent object of its link, or any field met in a depth-first
// walk of the field tree; false for a null object or no table.
bool TWinTbl::Reads(const TObj* AObj) const
{
    if (!AObj || !Tbl)
        return false;
    if (Tbl->Obj == AObj || (Tbl->ObjLink && Tbl->ObjLink->ParentObj == AObj))
        return true;
    bool reads = false;
    if (Tbl->TblFld)
        ForEachDepthFirst<TTblFld>(Tbl->TblFld.get(), [&](TTblFld* node) {
            reads = reads || (node->Fld && node->Fld->Obj == AObj);
        });
    return reads;
}

// The value goes into the running select and is kept by name for later selects; a name equal apart
// from case replaces the older pair: ParamByName("ID", 1) then ParamByName("id", 2) leaves only
// ("id", 2).
void TWinTbl::ParamByName(const QString& AName, const Variant& AValue)
{
    IBSQLSelect->ParamByName(AName).SetAsVariant(AValue);
    // Kept for the statement a new sort or search runs in.
    auto same = [&](const auto& p) { return p.first.compare(AName, Qt::CaseInsensitive) == 0; };
    FSelectParams.erase(std::remove_if(FSelectParams.begin(), FSelectParams.end(), same), FSelectParams.end());
    FSelectParams.emplace_back(AName, AValue);
}

// An object whose table has a required column the catalogue leaves out
// takes no new records: the insert could not fill that column.
static bool AddAllowed(const TTbl* tbl) { return !(tbl && tbl->Obj && tbl->Obj->NoAdd); }

// Unlike UpdateButtons, this ignores ReadOnly and whether the select is open.
void TWinTbl::EnableAddBtn() { (*WinToolBar)[btAdd]->SetEnabled(AddAllowed(Tbl.get())); }

// Throws for a grid not opened through a link, which has no parent filter.
int TWinTbl::ParentId() const
{
    if (!TblSql->ParentFilter)
        throw Error("TWinTbl.ParentId: таблица открыта не по связи");
    return TblSql->ParentFilter->FilterTree->Value.AsInteger();
}

void TWinTbl::SetParentId(int AId)
{
    if (!TblSql->ParentFilter)
        throw Error("TWinTbl.ParentId: таблица открыта не по связи");
    TblSql->ParentFilter->FilterTree->Value = Variant(AId);
}

void TWinTbl::SetAlign(TAlign AAlign) { ::SetAlign(Panel, AAlign); }

int TWinTbl::Width() const { return Panel->width(); }

int TWinTbl::Height() const { return Panel->height(); }

int TWinTbl::Top() const { return Panel->y(); }

int TWinTbl::Left() const { return Panel->x(); }

void TWinTbl::SetWidth(int AWidth) { Panel->resize(AWidth, Panel->height()); }

void TWinTbl::SetHeight(int AHeight) { Panel->resize(Panel->width(), AHeight); }

void TWinTbl::SetTop(int ATop) { Panel->move(Panel->x(), ATop); }

void TWinTbl::SetLeft(int ALeft) { Panel->move(ALeft, Panel->y()); }

// Adding needs an open select, an object that takes new records and a grid that is not read-only;
// editing and deleting need a focused record; the close button exists only in DevMode, hence the
// count check.
void TWinTbl::UpdateButtons()
{
    const bool open = IBSQLSelect->Open();
    const bool focused = !FocusedRecId().IsNull();
    TWinToolBar& bar = *WinToolBar;
    bar[btAdd]->SetEnabled(open && AddAllowed(Tbl.get()) && !ReadOnly);
    bar[btEdit]->SetEnabled(focused && !ReadOnly);
    bar[btDelete]->SetEnabled(focused && !ReadOnly);
    bar[btRefresh]->SetEnabled(open);
    if (DevMode && bar.Count() > 4)
        bar[btClose]->SetEnabled(open);
}

// FocusedRow is false while Deleting, so FocusedRecId is null while a row is being removed.
void TWinTbl::FocusChanged()
{
    FocusedRow = FocusedIndex() >= 0 && !Deleting;
    if (FLiveReading)
        return;  // told once the rows read again are in place
    DoChange();
}

void TWinTbl::DoChange()
{
    UpdateButtons();
    if (OnChange)
        OnChange();
}

// Ctrl chords are tested first; Insert, Delete, F2 and F5 act only when their button is enabled,
// so the keys keep the buttons' rules.
void TWinTbl::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    TWinToolBar& bar = *WinToolBar;
    if (key == Qt::Key_End && (modifiers & Qt::ControlModifier))
        GotoEnd();
    else if (key == Qt::Key_F && (modifiers & Qt::ControlModifier))
        ShowSearch();
    else if (key == Qt::Key_H && (modifiers & Qt::ControlModifier) && CanShowHistory())
        HistoryClick();
    else if (key == Qt::Key_Z && (modifiers & Qt::ControlModifier) && CanUndo())
        UndoClick();
    else if (key == Qt::Key_Insert && bar[btAdd]->Enabled())
        AddClick();
    else if (key == Qt::Key_Delete && bar[btDelete]->Enabled())
        DeleteClick();
    else if (key == Qt::Key_F2 && bar[btEdit]->Enabled())
        EditClick();
    else if (key == Qt::Key_F5 && bar[btRefresh]->Enabled())
        RefreshClick();
}

// OnAddClick runs before the card; for a grid opened through a link the new card gets the link and
// its parent key, and ParentId throws when there is no parent filter. The card's handlers call the
// grid's virtual hooks.
void TWinTbl::AddClick()
{
    if (OnAddClick)
        OnAddClick();
    TCardRequest request = CardRequest();
    if (Tbl->ObjLink) {
        request.ParentLink = Tbl->ObjLink;
        request.ParentId = ParentId();
    }
    request.Handlers.BeforePost = [this](TWinCard* c, bool ANewCard, bool& ASkipPost) {
        CardBeforePost(c, ANewCard, ASkipPost);
    };
    request.Handlers.OkClick = [this](TWinCard* c) { CardOkClick(c); };
    request.Handlers.BeforeCommit = [this](TWinCard* c, bool& DoAction) { CardBeforeCommit(c, DoAction); };
    request.Handlers.AfterCommit = [this](TWinCard* c) { CardAfterCommit(c); };
    ShowCard(request);
}

// Nothing happens when no row is focused or it has no key.
void TWinTbl::EditClick()
{
    if (FocusedIndex() < 0 || FocusedRecId().IsNull())
        return;
    TCardRequest request = CardRequest();
    request.RecId = FocusedRecId().AsInteger();
    ShowCard(request);
}

// The after-post handler is set here, so both new and changed records reach DoPost.
TCardRequest TWinTbl::CardRequest()
{
    TCardRequest request;
    request.Owner = Owner;
    request.Position = vt;
    request.Obj = Tbl->Obj;
    request.CardName = GetCardName();
    request.Info = Info;
    request.Handlers.AfterPost = [this](TWinCard* c, bool ANewCard, int AId) { DoPost(c, ANewCard, AId); };
    return request;
}

// FCardShown is true while the card is open. A failing card still runs AfterCardShown before the
// error goes on. After the card the grid follows it: the row, the totals, OnAfterChange, and only
// then the reading the card held back.
void TWinTbl::ShowCard(const TCardRequest& ARequest)
{
    if (!CardHook().Show)
        throw Error("Карточки записей не подключены");
    FCardShown = true;
    TCardOutcome outcome;
    try {
        outcome = CardHook().Show(ARequest);
    } catch (...) {
        AfterCardShown();
        throw;
    }
    FCardShown = false;
    RefreshAfterDetails(outcome);
    ReadTotals();
    if (OnAfterChange)
        OnAfterChange(this);
    AfterCardShown();
}

// Only the focused row is re-read, and only while it still holds the card's record.
void TWinTbl::RefreshAfterDetails(const TCardOutcome& AOutcome)
{
    // Detail rows written under the card move the record's totals in the
    // database, also when the card itself was cancelled.
    if (!AOutcome.DetailChanged || AOutcome.NewCard)
        return;
    const int focused = FocusedIndex();
    if (focused >= 0 && Rows.Value(focused, 0) == Variant(AOutcome.RecId))
        RefreshRow(focused, AOutcome.RecId);
}

// A changed record is re-read in place; when the filters no longer show it, the card's values fill
// the row instead. A new record goes in at the focused position, or at 0 when there is none:
// focused row 5 puts it at 5 and the old row 5 moves to 6. Not found by the refresh, it gets a row
// of nulls, one per select column, then the card's values.
void TWinTbl::DoPost(TWinCard* Sender, bool ANewCard, int AId)
{
    const int focused = FocusedIndex();
    if (!ANewCard) {
        if (focused < 0)
            throw Error("TWinTbl.DoPost: no row selected");
        if (!RefreshRow(focused, AId))
            FillRowFromCard(Sender, focused, AId);
        return;
    }
    // The row is read before it is inserted: a failing read leaves the grid
    // as it was.
    const int p = focused < 0 ? 0 : focused;
    std::optional<TRow> row = ReadRefreshRow(AId);
    FModel->InsertRow(p, row ? std::move(*row) : TRow(std::vector<Variant>(IBSQLSelect->FieldCount(), Variant::Null())));
    if (!row)
        FillRowFromCard(Sender, p, AId);
    FocusRow(p);
}

// The key goes into the refresh filter before the parameters are set; none is returned when the
// statement finds no row.
std::optional<TRow> TWinTbl::ReadRefreshRow(int AId)
{
    TblSql->RefreshFilter->FilterTree->Value = Variant(AId);
    TblSql->SetParams(*IBSQLRefresh, stRefresh);
    TQueryCloser closer(*IBSQLRefresh);
    IBSQLRefresh->ExecQuery();
    if (IBSQLRefresh->Eof())
        return std::nullopt;
    return ReadRow(*IBSQLRefresh);
}

bool TWinTbl::RefreshRow(int AIndex, int AId)
{
    std::optional<TRow> row = ReadRefreshRow(AId);
    if (!row)
        return false;
    FModel->SetRow(AIndex, std::move(*row));
    return true;
}

// The row starts from the values it holds; column 0 gets the key. Only columns of the grid's own
// table, those with the same alias index as column 0, take the card's editor values; columns read
// through links keep theirs. A flag becomes "да" or empty text as the grid shows flags, and dates
// and links become date and integer values.
void TWinTbl::FillRowFromCard(TWinCard* ACard, int AIndex, int AId)
{
    // A posted record the grid's filters no longer show stays in sight with
    // what was posted, so that the user sees the change was kept.
    std::vector<Variant> values(IBSQLSelect->FieldCount(), Variant::Null());
    for (int i = 0; i < int(values.size()) && i < Rows.Count(); ++i)
        values[i] = Rows.Value(AIndex, i);
    const int ownAlias = TblSql->SelectFldList.empty() ? 0 : TblSql->SelectFldList[0]->Index;
    for (int i = 0; i < int(values.size()) && i < int(TblSql->SelectFldList.size()); ++i) {
        const TSelectFld& sf = *TblSql->SelectFldList[i];
        TFld* fld = sf.TblFld->Fld;
        if (i == 0) {
            values[i] = Variant(AId);
            continue;
        }
        if (!ACard || sf.Index != ownAlias || !CardHook().EditorValue)
            continue;
        const std::optional<Variant> shown = CardHook().EditorValue(ACard, fld);
        if (!shown)
            continue;
        Variant v = *shown;
        if (fld->FldType == ftBoolean)
            v = Variant(QString(v.AsBoolean() ? "да" : ""));
        else if (fld->FldType == ftDate && !v.IsNull())
            v = Variant(v.AsDate());
        else if (fld->FldType == ftFK && !v.IsNull())
            v = Variant(v.AsInteger());
        values[i] = v;
    }
    FModel->SetRow(AIndex, TRow(values));
}

// An index outside the rows moves nothing but still reports the focus, so the buttons follow.
void TWinTbl::FocusRow(int AIndex)
{
    if (AIndex < 0 || AIndex >= FModel->rowCount()) {
        FocusChanged();
        return;
    }
    const QModelIndex index = FModel->index(AIndex, 0);
    // A move to another row reports itself (currentChanged); the change is
    // told once, so that a handler's error is shown once.
    const bool moves = vt->currentIndex() != index;
    vt->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    vt->scrollTo(index);
    if (!moves)
        FocusChanged();
}

// The record is deleted and committed before its row goes. The next focus, traced: row 3 of 5
// gives 3, the following row sliding up; row 4 of 5 gives 3; the only row gives -1, no focus.
// Deleting is reset also when the removal throws.
void TWinTbl::DeleteClick()
{
    if (FocusedRecId().IsNull() || !ConfirmDelete())
        return;
    DeleteRecord();
    const int index = FocusedIndex();
    const int count = FModel->rowCount();
    // The row that takes the focus: the next one, else the previous one.
    const int next = index + 1 < count ? index : index - 1;
    Deleting = true;
    try {
        FModel->RemoveRow(index);
    } catch (...) {
        Deleting = false;
        throw;
    }
    Deleting = false;
    FocusRow(next);
    ReadTotals();
    if (OnAfterChange)
        OnAfterChange(this);
}

// The delete is committed at once, before the grid changes.
void TWinTbl::DeleteRecord()
{
    TblSql->DeleteFilter->FilterTree->Value = FocusedRecId();
    TblSql->SetParams(*IBSQLDelete, stDelete);
    IBSQLDelete->ExecQuery();
    DBCommit();
}

bool TWinTbl::ConfirmDelete()
{
    return MessageDlgAt("Удалить запись?", mtConfirmation, mbYes | mbNo, vt) == mrYes;
}

void TWinTbl::RefreshClick()
{
    // The select runs before the rows go: when it fails, the grid keeps the
    // rows it shows.
    RunSelect();
    ClearRows();
    FetchRow();
    UpdateButtons();
    ReadTotals();
}

void TWinTbl::CloseClick() { Close(); }

// The select is closed first, so the model no longer asks for rows.
void TWinTbl::Close()
{
    IBSQLSelect->Close();
    ClearRows();
}

// With a row focused, FocusChanged after the clearing reports the lost focus and sets the buttons;
// otherwise the buttons are set directly.
void TWinTbl::ClearRows()
{
    const bool wasFocused = !FocusedRecId().IsNull();
    if (!wasFocused)
        UpdateButtons();
    FModel->Clear();
    if (wasFocused)
        FocusChanged();
}

// Default hooks: no action on OK, the post is not skipped, the commit goes ahead, and no card name
// is given.
void TWinTbl::CardOkClick(TWinCard*) {}

void TWinTbl::CardBeforePost(TWinCard*, bool, bool& ASkipPost) { ASkipPost = false; }

void TWinTbl::CardBeforeCommit(TWinCard*, bool& DoAction) { DoAction = true; }

void TWinTbl::CardAfterCommit(TWinCard*) {}

QString TWinTbl::GetCardName() { return QString(); }

TWinToolBtn* TWinTbl::AddToolBtn(const QString& ACapt, TNotifyEvent AOnClick)
{
    return WinToolBar->AddBtn(ACapt, std::move(AOnClick));
}

// One key per select column, in column order, as TblSql gives its expression.
QStringList TWinTbl::ColumnKeys() const
{
    QStringList keys;
    for (int i = 0; i < int(TblSql->SelectFldList.size()); ++i)
        keys << TblSql->ColumnExpr(i);
    return keys;
}

std::vector<int> TWinTbl::ColumnWidths() const
{
    std::vector<int> widths;
    for (int i = 0; i < int(TblSql->SelectFldList.size()); ++i)
        widths.push_back(vt->columnWidth(i));
    return widths;
}

// Widths of zero or less leave that column's width as it is.
void TWinTbl::SetColumnWidths(const std::vector<int>& AWidths)
{
    if (AWidths.size() != TblSql->SelectFldList.size())
        return;
    for (int i = 0; i < int(AWidths.size()); ++i)
        if (AWidths[i] > 0)
            vt->setColumnWidth(i, AWidths[i]);
}
