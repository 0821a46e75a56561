#pragma once

// How a grid opens a record's card. Cards live in the card room above the
// grid, which fills the hook once at start (RegisterGridCards); the grid
// knows a card only as the pointer it hands on to its own handlers.

#include "Obj.h"
#include "Variant.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;
class TWinCard;

// The grid's handlers, told by the card as it posts and commits.
struct TCardHandlers {
    std::function<void(TWinCard* Sender, bool ANewCard, bool& ASkipPost)> BeforePost;
    std::function<void(TWinCard* Sender)> OkClick;
    std::function<void(TWinCard* Sender, bool& DoAction)> BeforeCommit;
    std::function<void(TWinCard* Sender)> AfterCommit;
    std::function<void(TWinCard* Sender, bool ANewCard, int AId)> AfterPost;
};

// The card a grid asks for: whose, which, and for what record.
struct TCardRequest {
    QWidget* Owner = nullptr;
    QWidget* Position = nullptr;  // the modal card is centred on it
    TObj* Obj = nullptr;
    QString CardName;             // empty: the user's card of the object
    TInfo Info;
    std::optional<int> RecId;     // none: a new record
    // A new record under a parent record: the link and the parent's key.
    TObjLink* ParentLink = nullptr;
    int ParentId = 0;
    TCardHandlers Handlers;
};

// How the card ended, as far as the grid cares.
struct TCardOutcome {
    bool DetailChanged = false;  // detail rows changed under the record
    bool NewCard = false;        // still a new record (nothing posted)
    int RecId = 0;
};

struct TCardHook {
    // Shows the card modal and says how it ended.
    std::function<TCardOutcome(const TCardRequest&)> Show;
    // The value the card's own editor of the field holds; none without one.
    std::function<std::optional<Variant>(TWinCard* ACard, TFld* AFld)> EditorValue;
    // Shows the history of a record of an object that keeps history.
    std::function<void(QWidget* AOwner, TObj* AObj, int ARecId)> History;
    // Shows the recycle bin of an object that keeps history; the key of the
    // record last put back, 0 when none was.
    std::function<int(QWidget* AOwner, TObj* AObj)> RecycleBin;
};

TCardHook& CardHook();
