#pragma once

// The detail book check list: the child links of an object that are marked
// as details, ticked when the book shown holds them; "Сохранить" replaces
// the book's links by the ticked ones.

#include "IBSQL.h"
#include "Toolkit.h"
#include "Variant.h"
#include "WinToolBar.h"

#include <QPointer>
#include <memory>
#include <vector>

class QWidget;
class TObj;
class TObjLink;

// One row of the list: the link it stands for.
struct TCheckItem {
    TObjLink* ObjLink = nullptr;  // not owned
};

class TWinDetCheckList {
public:
    TWinDetCheckList(QWidget* AOwner, QWidget* AParent);
    ~TWinDetCheckList();
    TWinDetCheckList(const TWinDetCheckList&) = delete;
    TWinDetCheckList& operator=(const TWinDetCheckList&) = delete;

    QWidget* Owner;
    QWidget* Parent;
    QPointer<QWidget> Panel;
    std::unique_ptr<TWinToolBar> WinToolBar;
    QPointer<TCheckTree> vt;  // one top-level node per item; its data is the item
    TObj* FObj = nullptr;     // not owned
    Variant FDetBookId = Variant::Null();
    std::unique_ptr<TIBSQL> IBSQL;
    std::vector<std::unique_ptr<TCheckItem>> Items;

    void SetAlign(TAlign AAlign);
    TObj* Obj() const { return FObj; }
    // Lists the object's detail links (none: an empty list); the ticks go.
    void SetObj(TObj* Value);
    const Variant& DetBookId() const { return FDetBookId; }
    // Ticks the links of that book; null unticks all and hides the boxes.
    void SetDetBookId(const Variant& Value);
    // Replaces the book's links by the ticked ones and commits.
    void SaveClick();

private:
    void UpdateSaveButton();
};
