#pragma once

// The record editors of fields and links: a new field adds its column (and,
// for a link field, its foreign key; for a summing field, its triggers), a
// new link adds the child object's column and the foreign key to the parent
// object. The two editors of the summing settings pick a link of the edited
// object and a field of that link's child object.

#include "Obj.h"
#include "Variant.h"
#include "WinAtrConf.h"
#include "WinCtrl.h"

#include <memory>

// The link whose child rows a summing field adds up: a DEP row whose parent
// field is FldId, picked through the DEP grid "AgrLink".
class TWinCtrlDepChild : public TWinCtrl {
public:
    TWinCtrlDepChild(QWidget* AOwner, QWidget* AParent, TCtrl* ACtrl);

    Variant FldId;  // the key field of the edited object; unassigned until set

    // "<child object caption>.<child field caption>".
    QString GetRefText(int AId) override;
    QString GetSelectTblName() override { return "AgrLink"; }
    void BeforeSelect() override;
};

// The summed field: a field of the link's child object (ObjId) of the
// summing field's type (FldTypeId), picked through the FLD grid "AgrFld".
class TWinCtrlSumFld : public TWinCtrl {
public:
    TWinCtrlSumFld(QWidget* AOwner, QWidget* AParent, TCtrl* ACtrl);

    Variant ObjId;      // unassigned until a link is chosen
    Variant FldTypeId;  // unassigned until a type is chosen

    QString GetSelectTblName() override { return "AgrFld"; }
    void BeforeSelect() override;
};

// Card "Fld" on FLD, opened for the object whose fields are edited
// (Info.ParentObj).
class TWinAtrFld : public TWinAtrConf {
public:
    TWinAtrFld(QWidget* AOwner, QWidget* AParent);

    TObj* FKObj = nullptr;           // the object a new link field refers to
    TObjLink* AgrObjLink = nullptr;  // the chosen summed link
    TFld* AgrFld = nullptr;          // the chosen summed field
    TFKRule FKRule = fkNone;
    QString Field;  // the proposed column name
    bool NotNull = false;
    bool Sys = false;

    TWinCtrl* WinCtrlObj = nullptr;
    TWinCtrl* WinCtrlFldId = nullptr;
    TWinCtrl* WinCtrlFldName = nullptr;
    TWinCtrl* WinCtrlFldCapt = nullptr;
    TWinCtrl* WinCtrlFldType = nullptr;
    TWinCtrl* WinCtrlFKRule = nullptr;
    TWinCtrl* WinCtrlNotNull = nullptr;
    TWinCtrl* WinCtrlFldSize = nullptr;
    TWinCtrl* WinCtrlFldFormula = nullptr;
    TWinCtrl* WinCtrlFldDef = nullptr;
    TWinCtrl* WinCtrlFldMain = nullptr;
    TWinCtrl* WinCtrlVirt = nullptr;
    TWinCtrl* WinCtrlSys = nullptr;
    TWinCtrlDepChild* WinCtrlAgrLink = nullptr;
    TWinCtrlSumFld* WinCtrlAgrField = nullptr;

    void SetRecId(int Value) override;
    void SetInfo(const TInfo& Value) override;
    std::unique_ptr<TWinCtrl> CreateWinCtrl(QWidget* AOwner, QWidget* AParent, TCtrl* ACtrl) override;
    void Post() override;
    void InitDefaultValues() override;

    void WinCtrlFldTypeChange();
    void WinCtrlObjChange();
    void WinCtrlFKRuleChange();
    void WinCtrlAgrLinkChange();
    void WinCtrlAgrFieldChange();

private:
    TObj* ParentObj() const;
    void PostNew();
};

// Card "ChildObj" on DEP, opened for the parent object (Info.ParentObj): a
// new link from a chosen child object to it.
class TWinAtrDep : public TWinAtrConf {
public:
    TWinAtrDep(QWidget* AOwner, QWidget* AParent);

    TObj* ChildObj = nullptr;
    TFKRule FKRule = fkNone;
    bool NotNull = false;
    QString Field;
    bool Det = false;

    TWinCtrl* WinCtrlObj = nullptr;
    TWinCtrl* WinCtrlFldName = nullptr;
    TWinCtrl* WinCtrlFldCapt = nullptr;
    TWinCtrl* WinCtrlFKRule = nullptr;
    TWinCtrl* WinCtrlMain = nullptr;
    TWinCtrl* WinCtrlNotNull = nullptr;
    TWinCtrl* WinCtrlDet = nullptr;
    TWinCtrl* WinCtrlCapt = nullptr;

    void SetRecId(int Value) override;
    std::unique_ptr<TWinCtrl> CreateWinCtrl(QWidget* AOwner, QWidget* AParent, TCtrl* ACtrl) override;
    void Post() override;
    void InitDefaultValues() override;

    void WinCtrlObjChange();

private:
    TObj* ParentObj() const;
    void PostNew();
};
