/*
 * Runs the catalogue change announcements for all holders of catalogue pointers. A static registry
 * of TMetaWatcher pointers is filled by constructors and emptied by destructors. The TMetaChange
 * builders fill the pointers and keys of an object, field or link change. MetaChange calls
 * MetaBeforeChange, then the action, then MetaAfterChange, and the last step runs whether or not
 * the action threw. ForEachWatcher iterates a snapshot of the registry, so a watcher created
 * during a round is not called in that round, and one destroyed during it is skipped.
 */
#include "MetaChange.h"

#include "Error.h"
#include "Format.h"
#include "Obj.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace {

std::vector<TMetaWatcher*>& Watchers()
{
    static std::vector<TMetaWatcher*> watchers;
    return watchers;
}

// Calls the watchers that listen now; one that stops listening meanwhile (a
// window closed by an earlier one) is skipped.
template <typename F>
void ForEachWatcher(F call)
{
    const std::vector<TMetaWatcher*> now = Watchers();
    for (TMetaWatcher* w : now)
        if (std::find(Watchers().begin(), Watchers().end(), w) != Watchers().end())
            call(w);
}

}  // namespace

// ObjId stays 0 for a null object, so a holder comparing keys after a delete never matches a real
// object.
TMetaChange TMetaChange::OfObj(TMetaChangeKind AKind, TObj* AObj)
{
    TMetaChange c;
    c.Kind = AKind;
    c.Obj = AObj;
    c.ObjId = AObj ? AObj->Id : 0;
    return c;
}

// AFld must not be null. For a reference field, the link found in its object's parent list
// supplies Link, LinkId and ParentObj, so Touches also reports the referenced parent object.
TMetaChange TMetaChange::OfFld(TMetaChangeKind AKind, TFld* AFld)
{
    TMetaChange c = OfObj(AKind, AFld->Obj);
    c.Fld = AFld;
    c.FldId = AFld->Id;
    if (AFld->FldType == ftFK && AFld->Obj && AFld->Obj->ParentList)
        if (TObjLink* link = AFld->Obj->ParentList->GetByFld(AFld)) {
            c.Link = link;
            c.LinkId = link->Id;
            c.ParentObj = link->ParentObj;
        }
    return c;
}

// A link without a child field yields a change with a null Obj and FldId 0; the parent object is
// always taken from the link.
TMetaChange TMetaChange::OfLink(TMetaChangeKind AKind, TObjLink* ALink)
{
    TMetaChange c = OfObj(AKind, ALink->ChildFld ? ALink->ChildFld->Obj : nullptr);
    c.Fld = ALink->ChildFld;
    c.FldId = ALink->ChildFld ? ALink->ChildFld->Id : 0;
    c.Link = ALink;
    c.LinkId = ALink->Id;
    c.ParentObj = ALink->ParentObj;
    return c;
}

// Reads captions through the stored pointers, so it is valid only while they still point at live
// objects. A field change with no object gets an empty "объекта" part, and a link names the parent
// first, then the child.
QString TMetaChange::What() const
{
    const QString obj = Obj ? Format("объекта «%s»", {Obj->Capt}) : QString();
    switch (Kind) {
    case mcObjAdded:
    case mcObjChanged:
    case mcObjDeleted: return Obj ? Format("объект «%s»", {Obj->Capt}) : QString("объект");
    case mcFldAdded:
    case mcFldChanged:
    case mcFldDeleted: return Format("поле «%s» %s", {Fld ? Fld->Capt : QString(), obj});
    case mcLinkAdded:
    case mcLinkChanged:
    case mcLinkDeleted:
        return Format("связь «%s» - «%s»", {ParentObj ? ParentObj->Capt : QString(), Obj ? Obj->Capt : QString()});
    }
    return {};
}

TMetaWatcher::TMetaWatcher() { Watchers().push_back(this); }

TMetaWatcher::~TMetaWatcher()
{
    auto& list = Watchers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The Check round finishes for every watcher before any Before handler runs, so a refusal escapes
// before any holder has closed anything.
void MetaBeforeChange(const TMetaChange& AChange)
{
    ForEachWatcher([&](TMetaWatcher* w) {
        if (w->Check)
            w->Check(AChange);
    });
    ForEachWatcher([&](TMetaWatcher* w) {
        if (w->Before)
            w->Before(AChange);
    });
}

// Each After failure is caught so that the remaining watchers are still told; only the first
// exception is kept and rethrown after the round.
void MetaAfterChange(const TMetaChange& AChange)
{
    std::exception_ptr first;
    ForEachWatcher([&](TMetaWatcher* w) {
        if (!w->After)
            return;
        try {
            w->After(AChange);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    });
    if (first)
        std::rethrow_exception(first);
}

// When MetaBeforeChange throws, the action is not run and no After handler is called. When the
// action throws, failures of the After round are swallowed and the bare throw rethrows the
// action's own exception.
void MetaChange(const TMetaChange& AChange, const std::function<void()>& AAction)
{
    MetaBeforeChange(AChange);
    try {
        AAction();
    } catch (...) {
        try {
            MetaAfterChange(AChange);
        } catch (...) {
            // The change's own failure is the one to report.
        }
        throw;
    }
    MetaAfterChange(AChange);
}
