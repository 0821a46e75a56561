#pragma once

// The configurator: the developer's MDI window over the catalogue. Its lists
// are grids over the catalogue's own objects (objects, fields, links, grid
// definitions, cards, detail books), whose cards are the record editors; the
// column tree editor, the card layout designer and the detail book check
// list sit under the grids they edit.

#include "IBSQL.h"
#include "MDI.h"
#include "WinTbl.h"

#include <memory>

class QMdiArea;
class QTabWidget;
class TFld;
class TObj;
class TObjLink;
class TWinCardConf;
class TWinDetCheckList;
class TWinTree;
class TMetaWatcher;

// The objects (OBJ rows).
class TWinTblObj : public TWinTbl {
public:
    using TWinTbl::TWinTbl;
    TObj* CurrentObj = nullptr;  // the focused object; not owned

    QString GetCardName() override { return "Obj"; }
    void DoChange() override;
    bool ConfirmDelete() override;
    // Drops the table and takes the object with its links out of the model.
    void DeleteRecord() override;
};

// The fields of the focused object.
class TWinTblFld : public TWinTbl {
public:
    using TWinTbl::TWinTbl;
    TFld* CurrentFld = nullptr;  // not owned

    QString GetCardName() override { return "Fld"; }
    void DoChange() override;
    bool ConfirmDelete() override;
    // Drops the column (and a link field's link) and updates the model.
    void DeleteRecord() override;
};

// The links whose parent is the focused object.
class TWinTblDepChildObj : public TWinTbl {
public:
    using TWinTbl::TWinTbl;
    TObjLink* CurrentObjLink = nullptr;  // not owned

    QString GetCardName() override { return "ChildObj"; }
    void DoChange() override;
    bool ConfirmDelete() override;
    // Drops the link's column and takes link and field out of the model.
    void DeleteRecord() override;
};

// The links whose child is the focused object; shown only.
class TWinTblDepParentObj : public TWinTbl {
public:
    using TWinTbl::TWinTbl;
    // The parent condition is moved from the link's child field to the
    // object of that field: DEP rows whose child field belongs to ParentId.
    void InitFilters() override;
};

// Grid definitions, of an object or of a link.
class TWinTblTbl : public TWinTbl {
public:
    using TWinTbl::TWinTbl;
    QString GetCardName() override { return "Tbl"; }
};

class TWinTblCard : public TWinTbl {
public:
    using TWinTbl::TWinTbl;
    QString GetCardName() override { return "Card"; }
};

class TWinTblDetBook : public TWinTbl {
public:
    using TWinTbl::TWinTbl;
    QString GetCardName() override { return "DetBook"; }
};

class TConfig : public TMDI {
public:
    explicit TConfig(QMdiArea* AOwner);
    ~TConfig() override;

    std::unique_ptr<TIBSQL> IBSQL;
    std::unique_ptr<TWinTblObj> WinTblObj;
    std::unique_ptr<TWinTblFld> WinTblFld;
    std::unique_ptr<TWinTblDepChildObj> WinTblDepChildObj;
    std::unique_ptr<TWinTblTbl> WinTblChildTbl;
    std::unique_ptr<TWinTree> TblTreeChild;
    std::unique_ptr<TWinTblDepParentObj> WinTblParent;
    std::unique_ptr<TWinTblCard> WinTblCard;
    std::unique_ptr<TWinCardConf> WinCardConf;
    std::unique_ptr<TWinTblTbl> WinTblTbl;
    std::unique_ptr<TWinTree> TblTree;
    std::unique_ptr<TWinTblDetBook> WinTblDetBook;
    std::unique_ptr<TWinDetCheckList> WinDetCheckList;
    QTabWidget* LeftPages = nullptr;
    QTabWidget* RightPages = nullptr;

    void WinTblObjChange();
    void WinTblFldAfterChange();
    void WinTblDepChildObjChange();
    void WinTblDepChildObjAfterChange();
    void WinTblChildTblChange();
    void WinTblCardChange();
    void WinTblTblChange();
    void WinTblDetBookChange();

    // After a change of the catalogue, from here or elsewhere: the grids'
    // pointers into it and the three editors are looked up again by the keys
    // they show.
    void CatalogueChanged();

private:
    void Build();
    std::unique_ptr<TMetaWatcher> FMetaWatcher;
};

// The configurator's entry into the user interface: registers its window and
// its record editors with the registries of ui/. Called once from main().
void RegisterConfigClasses();
