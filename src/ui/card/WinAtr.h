#pragma once

// The attribute panel: the editors of one record of a card's object, built
// from the card definition, with the record's life on the card (read,
// defaults, values inherited from a parent record, formulas, insert or
// update, commit).

#include "Card.h"
#include "Error.h"
#include "IBSQL.h"
#include "Obj.h"
#include "WinCtrl.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

class QWidget;
class TWinAtr;

using TWinAtrAfterPost = std::function<void(TWinAtr* Sender, bool ANewCard, int AId)>;
using TBeforePost = std::function<void(TWinAtr* Sender, bool ANewCard, bool& ASkipPost)>;
using TBeforeAction = std::function<void(TWinAtr* Sender, bool& DoAction)>;
using TWinAtrNotify = std::function<void(TWinAtr* Sender)>;

class TWinAtr {
public:
    // AOwner: the card's form, owner of the editors' widgets; AParent: the
    // panel the editors sit on.
    TWinAtr(QWidget* AOwner, QWidget* AParent);
    virtual ~TWinAtr();
    TWinAtr(const TWinAtr&) = delete;
    TWinAtr& operator=(const TWinAtr&) = delete;

    std::unique_ptr<TIBSQL> IBSQL;
    int FRecId = 0;
    QWidget* Owner;
    QWidget* Parent;
    std::unique_ptr<TWinCtrl> RootWinCtrl;
    TFld* FldPK = nullptr;
    QString SelectFields;
    QString SelectAgrFields;
    QStringList SelectJoin;
    QStringList SelectWhere;
    QString InsertFields;
    QString InsertTable;
    QString InsertValues;
    QString UpdateFields;
    QString UpdateTable;
    QStringList UpdateWhere;
    TInfo FInfo;
    TCard* Card = nullptr;  // not owned
    TFldValueList FldValueList;
    // The stored values the card read, by field: an update writes a field
    // only where it still holds what was read.
    TFldValueList ReadValueList;
    TWinAtrAfterPost OnAfterPost;
    TBeforePost OnBeforePost;
    TBeforeAction OnBeforeCommit;
    TWinAtrNotify OnAfterCommit;
    bool NewCard = true;
    // A detail change moved a stored total of the record since it was read.
    bool TotalsMoved = false;
    // A layout preview: the editors only, no formulas wired. Set before Init.
    bool Preview = false;

    int RecId() const { return FRecId; }
    const TInfo& Info() const { return FInfo; }

    void Init(TCard* ACard);
    TWinCtrl* CreateControls(TWinCtrl* AParentWinCtrl, TCtrl* ACtrl);
    void DeleteWinCtrl(TWinCtrl* AWinCtrl);
    TWinCtrl* GetWinCtrlByCtrl(const TCtrl* ACtrl) const;
    TWinCtrl* GetWinCtrlByFld(const TFld* AFld) const;
    TWinCtrl* GetWinCtrlByFldName(const QString& AName) const;
    void InitParentValues(TObjLink* AObjLink, int AId);
    // Re-reads the aggregate fields after a detail grid changed.
    void UpdateArgFlieds();
    // For a record in the database left without saving: reads it again and
    // writes the formula fields that no longer agree with its stored
    // arguments (a total that a detail change moved). The card's own
    // unsaved values are dropped.
    void StoreFormulaFields();
    bool Modified() const;
    void ClearModified();
    void ApplyReadOnly();

    // Overridden by the configurator's record editors, in this order.
    virtual void SetRecId(int Value);
    virtual void SetInfo(const TInfo& Value);
    virtual std::unique_ptr<TWinCtrl> CreateWinCtrl(QWidget* AOwner, QWidget* AParent, TCtrl* ACtrl);
    virtual void Post();
    virtual void InitDefaultValues();
    // Runs at the end of Init, once every editor exists: a record editor
    // checks there that the card has the editors it works with.
    virtual void InitDone();

    // Card formulas (WinAtrFormula.cpp).
    void InitFormulas();
    void NeedCompute(TWinCtrl* Sender);
    void ComputeFormula(TWinCtrl* AWinCtrl);
    // Computes every formula of a new record from its defaults and inherited
    // values; the results join those values (written with the record, not
    // counted as the user's changes).
    void InitFormulaValues();
    // Computes every formula of the card from the editors' values; one that
    // has no value is left empty. Gives the formula editors.
    std::vector<TWinCtrl*> ComputeEveryFormula();
    void Func(const Variant& Par1, const Variant& Par2, const Variant& Par3, const QString& AOper, Variant& AValue);

    // Another user's commit, seen by a statement of its own (the card's may
    // be in the middle of a save): the captions of the shown fields whose
    // stored value is no longer the one read; none when the record is gone.
    std::optional<QStringList> ChangedByOthers() const;
    // Reads the record again into the editors the user has not changed; the
    // typed values stay, and so does what they were read as, so that a save
    // still asks before writing over the other user's value.
    void Reread();

protected:
    void CopyToCtrl(TWinCtrl* AWinCtrl);
    void CopyToIBSQL();
    void BuildInsert();
    void BuildUpdate();
    void CommitStep();
    // Runs the update; when no row took it, finds out why (the record is
    // gone, or another user changed a field it writes) and lets the user
    // save over the other's values, read the record again, or go back.
    void ExecUpdate();
    // A required field left empty is named by its caption before anything
    // is sent to the server.
    void CheckRequired() const;
    // A server error about a column of the card's object, with the field's
    // caption before the server's text; other errors as they are.
    Error NamedByCaption(const Error& e) const;
    // Every editor, depth-first, each before its children.
    std::vector<TWinCtrl*> AllWinCtrls() const;
    // The modified editors of fields that have a column, in tree order.
    std::vector<TWinCtrl*> ModifiedWinCtrls() const;

private:
    void PostChecked();
    void InitFormula(TWinCtrl* AWinCtrl);
    // Takes an editor about to be freed, with its subtree, out of the
    // formulas that name it or that it feeds.
    void ForgetFormulaLinks(TWinCtrl* AWinCtrl);
    void CheckFormulaCycles();
};

// The registry of attribute panel classes by card name. The configurator
// registers its record editors at start; a card whose name is not there gets
// a plain TWinAtr.
using TWinAtrClass = std::function<std::unique_ptr<TWinAtr>(QWidget* AOwner, QWidget* AParent)>;
struct TWinAtrRec {
    QString CardName;
    TWinAtrClass ClassName;
};
std::vector<TWinAtrRec>& WinAtrClasses();
void RegisterWinAtrClass(const QString& ACardName, TWinAtrClass AClass);

// Makes the panel of the class registered for the card's name (exact match,
// first registered first) and initialises it with the card. A preview is a
// plain panel whatever the name: no record editor runs without its record.
std::unique_ptr<TWinAtr> CreateWinAtr(QWidget* AOwner, QWidget* AParent, TCard* ACard, bool APreview = false);
