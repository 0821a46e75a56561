/*
 * Builds the detail pages of a card. TWinDetBook loads the current detail book for the object and
 * user. If the load fails, DetBook becomes null, and Init must not be called, since it walks the
 * book. Init creates one tab per link, and each tab holds a TWinDetTbl that wraps a TWinTbl grid.
 * A grid's add and after-change events go to its page's handlers, then to the book's handlers,
 * with the page as the sender. Open, Close, EnableAddBtn and SetParentId pass the call on to every
 * page in tab order.
 */
#include "WinDet.h"

#include "Obj.h"
#include "WinTbl.h"

#include <QTabWidget>
#include <QWidget>

TWinDetTbl::TWinDetTbl(QWidget* AOwner, QWidget* AParent, TObjLink* AObjLink, int AUserId)
    : ObjLink(AObjLink), UserId(AUserId), Owner(AOwner), Parent(AParent)
{
    WinTbl = std::make_unique<TWinTbl>(Owner, Parent);
    WinTbl->InitByUser(ObjLink->ChildFld->Obj, ObjLink, UserId);
    WinTbl->SetAlign(alClient);
    WinTbl->CreateSQL();
    // The handler is looked up on each call, so it can be set after construction; an unset one
    // makes the event a no-op.
    WinTbl->OnAddClick = [this] {
        if (OnNewRecord)
            OnNewRecord(this);
    };
    WinTbl->OnAfterChange = [this](TWinTbl*) {
        if (OnAfterChange)
            OnAfterChange(this);
    };
}

TWinDetTbl::~TWinDetTbl() = default;

void TWinDetTbl::SetParentId(int AId) { WinTbl->SetParentId(AId); }

void TWinDetTbl::Open() { WinTbl->Open(); }

void TWinDetTbl::Close() { WinTbl->Close(); }

void TWinDetTbl::EnableAddBtn() { WinTbl->EnableAddBtn(); }

TWinDetBook::TWinDetBook(QWidget* AOwner, TObj* AObj, int AUserId) : Owner(AOwner), DetBook(std::make_unique<TDetBook>())
{
    DetBook->RaiseLoad = false;
    // A false result from LoadCurrent resets DetBook to null and leaves UserId at 0, which is how
    // callers see that the object has no book.
    if (DetBook->LoadCurrent(AObj, AUserId))
        UserId = AUserId;
    else
        DetBook.reset();
}

TWinDetBook::~TWinDetBook()
{
    // The grids go before the page control that holds their widgets.
    FItems.clear();
    // pc is a QPointer, so if the parent already destroyed the tab widget, data() is null and the
    // delete does nothing.
    delete pc.data();
}

void TWinDetBook::Init(QWidget* AParent)
{
    Parent = AParent;
    pc = new QTabWidget(Parent);
    pc->move(8, 8);
    for (TObjLink* link : *DetBook) {
        // The sheet is created without a parent; addTab makes the tab widget its owner.
        auto* sheet = new QWidget();
        pc->addTab(sheet, link->ChildFld->Obj->Capt);
        auto page = std::make_unique<TWinDetTbl>(Owner, sheet, link, UserId);
        page->OnNewRecord = [this](TWinDet* sender) {
            if (OnNewRecord)
                OnNewRecord(sender);
        };
        page->OnAfterChange = [this](TWinDet* sender) {
            if (OnAfterChange)
                OnAfterChange(sender);
        };
        FItems.push_back(std::move(page));
    }
    // Together with the move to (8, 8), this leaves an 8-pixel margin on every side: a 600×400
    // parent gives a 584×384 page control.
    pc->resize(Parent->width() - 16, Parent->height() - 16);
    // Anchored to all four sides of the parent.
    SetAnchors(pc);
    pc->show();
}

void TWinDetBook::Open()
{
    for (const auto& page : FItems)
        page->Open();
}

void TWinDetBook::Close()
{
    for (const auto& page : FItems)
        page->Close();
}

void TWinDetBook::EnableAddBtn()
{
    for (const auto& page : FItems)
        page->EnableAddBtn();
}

void TWinDetBook::SetParentId(int AId)
{
    for (const auto& page : FItems)
        page->SetParentId(AId);
}

void TWinDetBook::SetEnabled(bool AEnabled)
{
    // pc is null before Init or after its widget is gone, so this and the two getters below do
    // nothing or return 0.
    if (pc)
        pc->setEnabled(AEnabled);
}

int TWinDetBook::Top() const { return pc ? pc->y() : 0; }

int TWinDetBook::Height() const { return pc ? pc->height() : 0; }
