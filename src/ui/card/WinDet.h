#pragma once

// The lower part of a card: one tab per link of the object's detail book,
// each with a grid of the child rows that point to the card's record.

#include "DetBook.h"
#include "Toolkit.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QTabWidget;
class QWidget;
class TObj;
class TObjLink;
class TWinDet;
class TWinTbl;

using TWinDetEvent = std::function<void(TWinDet* Sender)>;

// One page of a detail book.
class TWinDet {
public:
    virtual ~TWinDet() = default;
    TWinDetEvent OnNewRecord;    // before the page's grid adds a row
    TWinDetEvent OnAfterChange;  // after the grid closed a card or deleted a row

    virtual void SetParentId(int AId) = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void EnableAddBtn() = 0;
};

// A page with one grid of the link's child rows.
class TWinDetTbl : public TWinDet {
public:
    TWinDetTbl(QWidget* AOwner, QWidget* AParent, TObjLink* AObjLink, int AUserId);
    ~TWinDetTbl() override;

    TObjLink* ObjLink;
    int UserId;
    QWidget* Owner;
    QWidget* Parent;  // the tab sheet
    std::unique_ptr<TWinTbl> WinTbl;

    void SetParentId(int AId) override;
    void Open() override;
    void Close() override;
    void EnableAddBtn() override;
};

class TWinDetBook {
public:
    TWinDetBook(QWidget* AOwner, TObj* AObj, int AUserId);
    ~TWinDetBook();
    TWinDetBook(const TWinDetBook&) = delete;
    TWinDetBook& operator=(const TWinDetBook&) = delete;

    int Count() const { return int(FItems.size()); }
    TWinDet* operator[](int index) const { return FItems[index].get(); }

    QWidget* Owner;
    QWidget* Parent = nullptr;
    int UserId = 0;
    QPointer<QTabWidget> pc;
    std::unique_ptr<TDetBook> DetBook;  // null when the object has no detail book
    TWinDetEvent OnNewRecord;
    TWinDetEvent OnAfterChange;

    // Builds the tabs on the parent; only for a book that was found.
    void Init(QWidget* AParent);
    void Open();
    void Close();
    void EnableAddBtn();
    void SetParentId(int AId);
    void SetEnabled(bool AEnabled);
    int Top() const;
    int Height() const;

private:
    std::vector<std::unique_ptr<TWinDet>> FItems;
};
