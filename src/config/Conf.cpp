/*
 * Builds the configurator window: a splitter with the objects grid on the left and six tabs of
 * dependent grids and editors on the right, all bound to catalogue objects found by table name. A
 * focus change in the objects grid reaches WinTblObjChange, which points each dependent grid at
 * the new parent key and reopens it. The link, card, grid-definition and detail-book grids then
 * drive the editors under them. A delete in the object, field or link grid runs in order: a check
 * that nothing uses the item, a count of what goes, a confirmation with an optional backup, and a
 * MetaChange that alters both the database and the model. After any catalogue change, the meta
 * watcher calls CatalogueChanged to look up the grids' raw pointers again.
 */
#include "Conf.h"

#include "DeleteDialog.h"
#include "MetaChange.h"
#include "MetaUse.h"
#include "SafetyBackup.h"

#include "Error.h"
#include "Filter.h"
#include "FilterTreeItem.h"
#include "Format.h"
#include "Obj.h"
#include "Session.h"
#include "Sql.h"
#include "TblModel.h"
#include "Toolkit.h"
#include "WinAtrConf.h"
#include "WinCardConf.h"
#include "WinDetCheckList.h"
#include "WinToolBar.h"
#include "WinTree.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The narrowest the objects pane is made. Build uses the larger of this and the width its toolbar
// needs.
constexpr int LeftWidth = 200;

// The catalogue objects and links the window is built on; a catalogue
// without them cannot be configured here.
TObj* CatalogueObj(const QString& table)
{
    // This throws instead of returning null. Build makes every lookup before it creates a widget,
    // so a missing table stops it with nothing half built.
    TObj* obj = ObjList->GetObjByTable(table);
    if (!obj)
        throw Error(Format("Конфигуратор: в каталоге нет объекта \"%s\"", {table}));
    return obj;
}

TObjLink* ChildLink(TObj* parent, const QString& childTable)
{
    // The child is found by its table name among the links the parent object has as parent.
    TObjLink* link = parent->ChildList->GetByChiObjTable(childTable);
    if (!link)
        throw Error(Format("Конфигуратор: в каталоге нет связи %s - %s", {parent->Table, childTable}));
    return link;
}

TObjLink* ParentLink(TObj* child, const QString& field)
{
    // The field is looked up by name first. A missing field and a field with no parent link give
    // the same error.
    TFld* fld = child->FldList->GetFldByFldName(field);
    TObjLink* link = fld ? child->ParentList->GetByFld(fld) : nullptr;
    if (!link)
        throw Error(Format("Конфигуратор: в каталоге нет связи по полю %s.%s", {child->Table, field}));
    return link;
}

// Asks before a delete; where it loses rows or values, the login's first
// such delete is preceded by a backup of the database, which the question
// names. A backup that fails stops the delete.
bool ConfirmWithBackup(QWidget* AAt, const QString& AQuestion, const TDeleteCount& ACount)
{
    // A backup is planned only when rows or values would be lost (Data > 0). Grid columns or card
    // controls alone never plan one. When PlannedBackup gives no name, the note stays empty and
    // the question mentions no backup.
    const QString backup = ACount.Data > 0 ? PlannedBackup() : QString();
    const QString note = backup.isEmpty() ? QString() : Format("Перед удалением будет сделана резервная копия базы: %s", {backup});
    if (!ConfirmDestructiveDelete(AAt, AQuestion, ACount, note))
        return false;
    // The backup is made only after the developer confirmed, so a cancelled delete makes none. It
    // is called with the same name the note showed, even when that name is empty.
    MakeSessionBackup(backup);
    return true;
}

// A page whose parts are stacked top to bottom with splitters between them.
QSplitter* StackPage(QTabWidget* pages, const QString& capt)
{
    // A bare page with a zero-margin layout, so the splitter fills the whole tab.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    QSplitter* stack = NewSplitter(Qt::Vertical, page);
    layout->addWidget(stack);
    pages->addTab(page, capt);
    return stack;
}

// Shows the rows of the grid's new parent: whatever it showed before goes.
void Reopen(TWinTbl& grid)
{
    grid.Close();
    grid.Open();
}

// A grid of the named definition as the next part of a stack, the given
// height tall.
template <typename T>
std::unique_ptr<T> MakeGrid(QWidget* owner, QSplitter* stack, TObj* obj, TObjLink* link, const QString& name,
                            int height = 0)
{
    // Nothing is opened here. Each grid gets its rows later, from Open or Reopen, once its parent
    // key is set.
    auto grid = std::make_unique<T>(owner, stack);
    // The definition and link must be set before CreateSQL, which builds the query from them.
    grid->InitByName(obj, link, name);
    stack->addWidget(grid->Panel);
    // A height of 0 keeps the grid's own height, and FitStack then takes that height as it is.
    if (height > 0)
        grid->SetHeight(height);
    grid->CreateSQL();
    return grid;
}

// The parts of a stack at the heights they were given; the last takes the
// rest, now and whenever the stack grows.
void FitStack(QSplitter* stack)
{
    // Example, the links page: ChildLink at 150, Tbl at 100, then the tree. This gives sizes {150,
    // 100, 1} and stretch factors {0, 0, 1}, so when the stack grows, only the tree gets taller.
    QList<int> sizes;
    for (int i = 0; i < stack->count(); ++i) {
        const bool last = i + 1 == stack->count();
        stack->setStretchFactor(i, last ? 1 : 0);
        // Sizes are the heights the widgets report at this moment, so the heights from MakeGrid
        // must already be set.
        sizes << (last ? 1 : stack->widget(i)->height());
    }
    stack->setSizes(sizes);
}

}  // namespace

// ---------------------------------------------------------------------------
// The grids.

void TWinTblObj::DoChange()
{
    // CurrentObj is updated before the base call, so anything run from that call reads the object
    // of the new row. A key the model does not hold leaves it null.
    const Variant key = FocusedRecId();
    CurrentObj = key.IsNull() ? nullptr : ObjList->GetObjById(key.AsInteger());
    TWinTbl::DoChange();
}

bool TWinTblObj::ConfirmDelete()
{
    // A system object may be deleted only in DevMode. This check comes first, so such a row never
    // reaches the question.
    if (CurrentObj && CurrentObj->Sys && !DevMode)
        throw Error("Системный объект удалить нельзя");
    // A row with no model object falls back to the grid's plain confirmation.
    if (!CurrentObj)
        return TWinTbl::ConfirmDelete();
    // Throws when a field of the object is in use, or when another object's field links to it. In
    // that case no question is asked.
    CheckObjUnused(CurrentObj);
    const TDeleteCount count = CountObjDelete(CurrentObj);
    return ConfirmWithBackup(
        vt, Format("Удалить объект «%s» и его таблицу %s?", {CurrentObj->Capt, CurrentObj->Table}), count);
}

void TWinTblObj::DeleteRecord()
{
    if (!CurrentObj)
        throw Error(Format("Объект с ключом %s не загружен", {FocusedRecId().AsString()}));
    // The pointer is copied, because the lambda clears CurrentObj before RemoveObj. The grid then
    // holds no pointer into the model entry being taken out.
    TObj* obj = CurrentObj;
    MetaChange(TMetaChange::OfObj(mcObjDeleted, obj), [&] {
        obj->DropTable();
        CurrentObj = nullptr;
        ObjList->RemoveObj(obj);
    });
}

void TWinTblFld::DoChange()
{
    const Variant key = FocusedRecId();
    // The field is null while the grid has no parent object, for example before any object has
    // been focused.
    CurrentFld = key.IsNull() || !Info.ParentObj ? nullptr : Info.ParentObj->FldList->GetFldById(key.AsInteger());
    TWinTbl::DoChange();
}

bool TWinTblFld::ConfirmDelete()
{
    if (CurrentFld && CurrentFld->Sys && !DevMode)
        throw Error("Системное поле удалить нельзя");
    if (!CurrentFld)
        return TWinTbl::ConfirmDelete();
    // The same order as for objects: use check, count, then the question with an optional backup.
    CheckFldUnused(CurrentFld);
    const TDeleteCount count = CountFldDelete(CurrentFld);
    return ConfirmWithBackup(vt, Format("Удалить поле «%s» объекта «%s»?", {CurrentFld->Capt, CurrentFld->Obj->Capt}),
                             count);
}

void TWinTblFld::DeleteRecord()
{
    if (!CurrentFld)
        throw Error(Format("Поле с ключом %s не загружено", {FocusedRecId().AsString()}));
    TFld* fld = CurrentFld;
    MetaChange(TMetaChange::OfFld(mcFldDeleted, fld), [&] {
        {
            // Views and column are changed under one TDBChange. Commit is reached only when
            // RemoveFldFromViews and DropField both returned. The model is updated only after that
            // scope has closed.
            TDBChange change;
            // The field's grid columns and card controls are removed before its column is dropped.
            RemoveFldFromViews(fld);
            fld->DropField();
            change.Commit();
        }
        CurrentFld = nullptr;
        ObjList->RemoveFld(fld);
    });
}

void TWinTblDepChildObj::DoChange()
{
    const Variant key = FocusedRecId();
    // The link is looked up among the parent object's child links, by the DEP key of the focused
    // row.
    CurrentObjLink =
        key.IsNull() || !Info.ParentObj ? nullptr : Info.ParentObj->ChildList->GetById(key.AsInteger());
    TWinTbl::DoChange();
}

bool TWinTblDepChildObj::ConfirmDelete()
{
    // A link without a child field gets the plain confirmation. Otherwise the checks and counts go
    // on the child field, because deleting the link drops its column.
    if (!CurrentObjLink || !CurrentObjLink->ChildFld)
        return TWinTbl::ConfirmDelete();
    CheckFldUnused(CurrentObjLink->ChildFld);
    const TDeleteCount count = CountFldDelete(CurrentObjLink->ChildFld);
    return ConfirmWithBackup(vt,
                             Format("Удалить связь «%s» - «%s» и поле «%s»?",
                                    {CurrentObjLink->ParentObj->Capt, CurrentObjLink->ChildFld->Obj->Capt,
                                     CurrentObjLink->ChildFld->Capt}),
                             count);
}

void TWinTblDepChildObj::DeleteRecord()
{
    if (!CurrentObjLink)
        throw Error(Format("Связь с ключом %s не загружена", {FocusedRecId().AsString()}));
    TObjLink* link = CurrentObjLink;
    MetaChange(TMetaChange::OfLink(mcLinkDeleted, link), [&] {
        {
            // As for fields: the link's field leaves the views, then DropLink runs. Both are
            // committed together before the model drops the link.
            TDBChange change;
            RemoveFldFromViews(link->ChildFld);
            link->DropLink();
            change.Commit();
        }
        CurrentObjLink = nullptr;
        ObjList->RemoveLink(link);
    });
}

void TWinTblDepParentObj::InitFilters()
{
    // Without a parent filter tree, the grid keeps the filter as it was built.
    TFilterTreeItem* root = TblSql->ParentFilter ? TblSql->ParentFilter->FilterTree.get() : nullptr;
    if (!root)
        return;
    TObj* dep = Tbl->Obj;
    TObj* fld = CatalogueObj("FLD");
    TFld* objId = fld->FldList->GetFldByFldName("OBJ_ID");
    TFld* chi = dep->FldList->GetFldByFldName("FLD_ID_CHI");
    if (!objId || !chi)
        throw Error("Конфигуратор: в каталоге нет полей FLD.OBJ_ID и DEP.FLD_ID_CHI");
    // The root node now compares FLD.OBJ_ID, reached from DEP through FLD_ID_CHI. WinTblObjChange
    // therefore passes this grid an object id, not a field id.
    root->Fld = objId;
    root->FldList.push_back(chi);
}

// ---------------------------------------------------------------------------
// The window.

TConfig::TConfig(QMdiArea* AOwner) : TMDI(AOwner)
{
    // The watcher is made after Build. Its callback, CatalogueChanged, dereferences every grid,
    // and those grids must exist before it can fire.
    Form->setWindowTitle("Конфигуратор");
    // Six tabs of grids and editors: the whole free area of the frame.
    if (QMdiSubWindow* window = SubWindow())
        window->setGeometry(AOwner->viewport()->rect());
    IBSQL = NewIBSQL();
    Build();
    FMetaWatcher = std::make_unique<TMetaWatcher>();
    FMetaWatcher->After = [this](const TMetaChange&) { CatalogueChanged(); };
}

namespace {

// Shows the definition again, or nothing when it cannot be shown any more
// (it went with what was deleted).
void ShowAgain(const std::function<void(const Variant&)>& AShow, const Variant& AId)
{
    // Only Error is caught, and then the editor is set to Null. Any other exception goes on to the
    // caller.
    try {
        AShow(AId);
    } catch (const Error&) {
        AShow(Variant::Null());
    }
}

}  // namespace

void TConfig::CatalogueChanged()
{
    // The object is looked up again by the focused key. If it was deleted, this gives null, and
    // every grid's pointer to it is cleared below.
    const Variant objKey = WinTblObj->FocusedRecId();
    TObj* obj = objKey.IsNull() ? nullptr : ObjList->GetObjById(objKey.AsInteger());
    WinTblObj->CurrentObj = obj;
    for (TWinTbl* grid : {static_cast<TWinTbl*>(WinTblFld.get()), static_cast<TWinTbl*>(WinTblDepChildObj.get()),
                          static_cast<TWinTbl*>(WinTblCard.get()), static_cast<TWinTbl*>(WinTblTbl.get()),
                          static_cast<TWinTbl*>(WinTblDetBook.get())})
        grid->Info.ParentObj = obj;
    const Variant fldKey = WinTblFld->FocusedRecId();
    // The field and link are found again only within the new object. A deleted one becomes null.
    WinTblFld->CurrentFld = obj && !fldKey.IsNull() ? obj->FldList->GetFldById(fldKey.AsInteger()) : nullptr;
    const Variant linkKey = WinTblDepChildObj->FocusedRecId();
    TObjLink* link = obj && !linkKey.IsNull() ? obj->ChildList->GetById(linkKey.AsInteger()) : nullptr;
    WinTblDepChildObj->CurrentObjLink = link;
    WinTblChildTbl->Info.ObjLink = link;

    // Each editor's current id is read before Init and set again after it. When there is no
    // object, Null is shown instead.
    const Variant tblId = obj ? TblTree->TblId() : Variant::Null();
    TblTree->Init(obj);
    ShowAgain([this](const Variant& id) { TblTree->SetTblId(id); }, tblId);
    const Variant childTblId = link ? TblTreeChild->TblId() : Variant::Null();
    // The child tree shows the grid definitions of the link's child object, not of the focused
    // object.
    TblTreeChild->Init(link ? link->ChildFld->Obj : nullptr);
    ShowAgain([this](const Variant& id) { TblTreeChild->SetTblId(id); }, childTblId);
    ShowAgain([this](const Variant& id) { WinCardConf->SetCardId(id); }, obj ? WinCardConf->CardId() : Variant::Null());
    const Variant detBookId = obj ? WinDetCheckList->DetBookId() : Variant::Null();
    WinDetCheckList->SetObj(obj);
    ShowAgain([this](const Variant& id) { WinDetCheckList->SetDetBookId(id); }, detBookId);
}

void TConfig::Build()
{
    TObj* objObj = CatalogueObj("OBJ");
    TObj* fldObj = CatalogueObj("FLD");
    TObj* depObj = CatalogueObj("DEP");
    TObj* tblObj = CatalogueObj("TBL");
    TObj* cardObj = CatalogueObj("CARD");
    TObj* detBookObj = CatalogueObj("DETBOOK");
    TObjLink* objFld = ChildLink(objObj, "FLD");
    // The two DEP fields give the two directions. Links through FLD_ID_PAR have the focused object
    // as parent; links through FLD_ID_CHI have it as child.
    TObjLink* depPar = ParentLink(depObj, "FLD_ID_PAR");
    TObjLink* depChi = ParentLink(depObj, "FLD_ID_CHI");
    TObjLink* depTbl = ChildLink(depObj, "TBL");
    TObjLink* objCard = ChildLink(objObj, "CARD");
    TObjLink* objTbl = ChildLink(objObj, "TBL");
    TObjLink* objDetBook = ChildLink(objObj, "DETBOOK");

    auto* layout = new QVBoxLayout(Form);
    layout->setContentsMargins(0, 0, 0, 0);
    QSplitter* split = NewSplitter(Qt::Horizontal, Form);
    layout->addWidget(split);
    LeftPages = new QTabWidget(split);
    RightPages = new QTabWidget(split);
    split->addWidget(LeftPages);
    split->addWidget(RightPages);
    // Only the right side stretches, so widening the window widens the tabs and leaves the objects
    // pane as it is.
    split->setStretchFactor(1, 1);

    // The objects, on the left.
    QSplitter* objects = StackPage(LeftPages, objObj->Capt);
    // With no link, the objects grid is not tied to a parent and shows every object it loads.
    WinTblObj = MakeGrid<TWinTblObj>(Form, objects, objObj, nullptr, "Obj");
    WinTblObj->OnChange = [this] { WinTblObjChange(); };

    // 1: the fields.
    QSplitter* fields = StackPage(RightPages, objFld->ChildFld->Obj->Capt);
    WinTblFld = MakeGrid<TWinTblFld>(Form, fields, fldObj, objFld, "Fld");
    WinTblFld->OnAfterChange = [this](TWinTbl*) { WinTblFldAfterChange(); };

    // 2: the links whose parent the object is, their grids and a grid's columns.
    QSplitter* links = StackPage(RightPages, depPar->Capt.isEmpty() ? depObj->Capt : depPar->Capt);
    // Link 150 and grid definitions 100 pixels tall; the column tree added after them takes the
    // rest.
    WinTblDepChildObj = MakeGrid<TWinTblDepChildObj>(Form, links, depObj, depPar, "ChildLink", 150);
    WinTblDepChildObj->OnChange = [this] { WinTblDepChildObjChange(); };
    WinTblDepChildObj->OnAfterChange = [this](TWinTbl*) { WinTblDepChildObjAfterChange(); };
    WinTblChildTbl = MakeGrid<TWinTblTbl>(Form, links, tblObj, depTbl, "Tbl", 100);
    WinTblChildTbl->OnChange = [this] { WinTblChildTblChange(); };
    TblTreeChild = std::make_unique<TWinTree>(Form, links);
    links->addWidget(TblTreeChild->Panel);
    FitStack(links);

    // 3: the links whose child the object is: shown only.
    const QString parentCapt = depChi->Capt.isEmpty() ? depObj->Capt : depChi->Capt;
    QSplitter* parents = StackPage(RightPages, parentCapt);
    // Tab 1 is the second right page, the links page built just above, so the hint names that
    // page's caption.
    auto* hint = new QLabel(Format("Здесь связи только показываются: связь меняется на вкладке «%s» "
                                   "объекта-родителя.",
                                   {RightPages->tabText(1)}),
                            parents);
    hint->setWordWrap(true);
    hint->setContentsMargins(4, 4, 4, 4);
    parents->addWidget(hint);
    // The label is given the height of its wrapped text, so that FitStack reads that height for
    // it.
    hint->resize(hint->width(), hint->sizeHint().height());
    WinTblParent = MakeGrid<TWinTblDepParentObj>(Form, parents, depObj, depChi, "ParentLink");
    // The parent links are shown only. Buttons are disabled, UpdateButtons applies that now, and
    // double click opens no card.
    WinTblParent->WinToolBar->DisableButtons = true;
    WinTblParent->UpdateButtons();
    WinTblParent->OnDblClick = nullptr;
    WinTblParent->vt->setToolTip(hint->text());
    FitStack(parents);

    // 4: the cards and the layout of the focused one.
    QSplitter* cards = StackPage(RightPages, objCard->ChildFld->Obj->Capt);
    WinTblCard = MakeGrid<TWinTblCard>(Form, cards, cardObj, objCard, "Card", 100);
    WinTblCard->OnChange = [this] { WinTblCardChange(); };
    WinCardConf = std::make_unique<TWinCardConf>(Form, cards);
    cards->addWidget(WinCardConf->Panel);
    FitStack(cards);

    // 5: the grid definitions and the columns of the focused one.
    QSplitter* grids = StackPage(RightPages, objTbl->ChildFld->Obj->Capt);
    WinTblTbl = MakeGrid<TWinTblTbl>(Form, grids, tblObj, objTbl, "Tbl", 100);
    WinTblTbl->OnChange = [this] { WinTblTblChange(); };
    TblTree = std::make_unique<TWinTree>(Form, grids);
    grids->addWidget(TblTree->Panel);
    FitStack(grids);

    // 6: the detail books and the links of the focused one.
    QSplitter* books = StackPage(RightPages, objDetBook->ChildFld->Obj->Capt);
    WinTblDetBook = MakeGrid<TWinTblDetBook>(Form, books, detBookObj, objDetBook, "DetBook", 100);
    WinTblDetBook->OnChange = [this] { WinTblDetBookChange(); };
    WinDetCheckList = std::make_unique<TWinDetCheckList>(Form, books);
    books->addWidget(WinDetCheckList->Panel);
    FitStack(books);

    // The objects pane wide enough for every button of its toolbar.
    const QMargins margins = LeftPages->contentsMargins();
    // Example: a toolbar hint of 250 with zero margins gives 266 pixels, so the pane is 266 wide.
    // A hint of 150 gives 166, and the pane stays at 200.
    const int toolBarWidth = WinTblObj->WinToolBar->ToolBar->sizeHint().width() + margins.left() + margins.right() + 16;
    split->setSizes({std::max(LeftWidth, toolBarWidth), 800});

    // Only the objects grid is opened here. The others get their rows from WinTblObjChange once an
    // object is focused.
    WinTblObj->Open();
    // Once the window is up, its first object is chosen, so that the tabs
    // show its fields without a click.
    QTimer::singleShot(0, Form, [this] {
        if (WinTblObj && WinTblObj->FocusedRecId().IsNull())
            WinTblObj->FocusRow(0);
    });
}

TConfig::~TConfig()
{
    // The watcher goes first, so no CatalogueChanged can run on grids that are being destroyed.
    FMetaWatcher.reset();
    // Closed by its frame, the window has lost its widgets already: closing
    // the objects grid must not reach the editors through its handler.
    if (WinTblObj) {
        WinTblObj->OnChange = nullptr;
        WinTblObj->Close();
    }
    // The dependent editors and grids are released before the objects grid that drives them.
    IBSQL.reset();
    WinDetCheckList.reset();
    WinTblDetBook.reset();
    TblTreeChild.reset();
    WinTblChildTbl.reset();
    WinTblParent.reset();
    WinTblDepChildObj.reset();
    WinCardConf.reset();
    WinTblCard.reset();
    TblTree.reset();
    WinTblTbl.reset();
    WinTblFld.reset();
    WinTblObj.reset();
}

void TConfig::WinTblObjChange()
{
    const Variant key = WinTblObj->FocusedRecId();
    TObj* obj = WinTblObj->CurrentObj;
    // With no object, every dependent grid is closed and every editor is emptied.
    if (key.IsNull() || !obj) {
        WinTblFld->Close();
        WinTblDepChildObj->Close();
        WinTblParent->Close();
        WinTblCard->Close();
        WinTblTbl->Close();
        TblTree->Init(nullptr);
        WinTblDetBook->Close();
        WinDetCheckList->SetObj(nullptr);
        return;
    }
    // Fields, cards, grid definitions and detail books hang on the OBJ id. Links hang on the
    // object's key field, and parent links on the object id through the rewritten filter.
    const int id = key.AsInteger();
    WinTblFld->SetParentId(id);
    Reopen(*WinTblFld);
    WinTblFld->Info.ParentObj = obj;
    // Links point at the parent's key field.
    WinTblDepChildObj->SetParentId(obj->FldList->GetPKFld()->Id);
    Reopen(*WinTblDepChildObj);
    WinTblDepChildObj->Info.ParentObj = obj;
    WinTblParent->SetParentId(obj->Id);
    Reopen(*WinTblParent);
    WinTblCard->SetParentId(id);
    Reopen(*WinTblCard);
    WinTblCard->Info.ParentObj = obj;
    WinTblTbl->SetParentId(id);
    Reopen(*WinTblTbl);
    WinTblTbl->Info.ParentObj = obj;
    TblTree->Init(obj);
    WinTblDetBook->SetParentId(id);
    Reopen(*WinTblDetBook);
    WinTblDetBook->Info.ParentObj = obj;
    WinDetCheckList->SetObj(obj);
}

void TConfig::WinTblFldAfterChange()
{
    // A field change can add or remove tree columns, so the tree is rebuilt for the current object
    // and the same definition is shown again.
    TblTree->Init(WinTblObj->CurrentObj);
    TblTree->SetTblId(TblTree->TblId());
}

void TConfig::WinTblDepChildObjChange()
{
    TObjLink* link = WinTblDepChildObj->CurrentObjLink;
    // The link's grid definitions hang on the DEP id. The child tree starts empty until a
    // definition is focused in WinTblChildTbl.
    if (!WinTblDepChildObj->FocusedRecId().IsNull() && link) {
        TblTreeChild->Init(link->ChildFld->Obj);
        WinTblChildTbl->SetParentId(link->Id);
        Reopen(*WinTblChildTbl);
        WinTblChildTbl->Info.ObjLink = link;
    } else {
        TblTreeChild->Init(nullptr);
        WinTblChildTbl->Close();
        WinTblChildTbl->Info.ObjLink = nullptr;
    }
    TblTreeChild->SetTblId(Variant::Null());
}

void TConfig::WinTblDepChildObjAfterChange()
{
    // The check list is rebuilt so that a new or changed link appears in it. The focused book is
    // kept.
    WinDetCheckList->SetObj(WinTblObj->CurrentObj);
    WinDetCheckList->SetDetBookId(WinDetCheckList->DetBookId());
    // A new link brings the object's default detail book when it had none:
    // the book is shown and chosen, so that the link can be ticked at once.
    if (WinTblDetBook->FocusedRecId().IsNull()) {
        Reopen(*WinTblDetBook);
        // Only when the reopened grid has rows is its first row made current.
        if (WinTblDetBook->Model()->rowCount() > 0)
            WinTblDetBook->vt->setCurrentIndex(WinTblDetBook->Model()->index(0, 1));
    }
}

// Each of these one-liners passes the focused row's key to the editor under its grid. That key is
// Null when the grid has no row.
void TConfig::WinTblChildTblChange() { TblTreeChild->SetTblId(WinTblChildTbl->FocusedRecId()); }

void TConfig::WinTblCardChange() { WinCardConf->SetCardId(WinTblCard->FocusedRecId()); }

void TConfig::WinTblTblChange() { TblTree->SetTblId(WinTblTbl->FocusedRecId()); }

void TConfig::WinTblDetBookChange() { WinDetCheckList->SetDetBookId(WinTblDetBook->FocusedRecId()); }

void RegisterConfigClasses()
{
    RegisterWinAtrConfClasses();
    // Only a factory is stored; a TConfig is built on the given MDI area each time the factory is
    // called.
    ConfigFactory = [](QMdiArea* owner) { return std::make_unique<TConfig>(owner); };
}
