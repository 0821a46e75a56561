#pragma once

// One notification for everything that holds pointers into the loaded
// catalogue: menu items, data windows, cards, the configurator's editors.
// A change of the catalogue is announced before it runs, so that a holder can
// close (a window reading a table that is about to be dropped) or refuse (an
// exception stops the change), and after the catalogue in memory has taken
// it, so that a holder can look up again what it shows.

#include <QString>
#include <functional>

class TFld;
class TObj;
class TObjLink;

enum TMetaChangeKind {
    mcObjAdded,
    mcObjChanged,
    mcObjDeleted,
    mcFldAdded,
    mcFldChanged,
    mcFldDeleted,
    mcLinkAdded,
    mcLinkChanged,
    mcLinkDeleted,
};

struct TMetaChange {
    TMetaChangeKind Kind = mcObjChanged;
    // The object changed: a field's own object, a link's child object.
    TObj* Obj = nullptr;
    TFld* Fld = nullptr;        // a field change; a link's child field
    TObjLink* Link = nullptr;   // a link change, or the link a deleted link field had
    TObj* ParentObj = nullptr;  // the parent object of that link
    // The keys, for holders told after a delete, when the pointers above
    // point at nothing any more and may only be compared.
    int ObjId = 0;
    int FldId = 0;
    int LinkId = 0;

    static TMetaChange OfObj(TMetaChangeKind AKind, TObj* AObj);
    static TMetaChange OfFld(TMetaChangeKind AKind, TFld* AFld);
    static TMetaChange OfLink(TMetaChangeKind AKind, TObjLink* ALink);

    bool Deletes() const { return Kind == mcObjDeleted || Kind == mcFldDeleted || Kind == mcLinkDeleted; }
    // Whether the change alters the object's table or description: the
    // object itself, or the parent of a link that comes or goes.
    bool Touches(const TObj* AObj) const { return AObj && (AObj == Obj || AObj == ParentObj); }
    // "объект «Заказы»", "поле «Сумма» объекта «Заказы»", ...; read before
    // the change only.
    QString What() const;
};

// A holder's subscription; it listens from construction to destruction.
class TMetaWatcher {
public:
    TMetaWatcher();
    ~TMetaWatcher();
    TMetaWatcher(const TMetaWatcher&) = delete;
    TMetaWatcher& operator=(const TMetaWatcher&) = delete;

    // Before anything else: throw to refuse the change; changes nothing.
    std::function<void(const TMetaChange&)> Check;
    // Before the change, once no watcher refused: close what reads the table.
    std::function<void(const TMetaChange&)> Before;
    // After the change: look up again what is shown.
    std::function<void(const TMetaChange&)> After;
};

// Asks every watcher whether it refuses (the first refusal reaches the
// caller and nothing was changed by any watcher), then tells each one, in the
// order they began to listen.
void MetaBeforeChange(const TMetaChange& AChange);
// Tells every watcher; each one is told even when another fails, and the
// first failure is raised at the end.
void MetaAfterChange(const TMetaChange& AChange);

// Runs a change of the catalogue between the two announcements: nothing runs
// when a holder refuses; the holders are told afterwards also when the change
// failed halfway (what they showed may be gone).
void MetaChange(const TMetaChange& AChange, const std::function<void()>& AAction);
