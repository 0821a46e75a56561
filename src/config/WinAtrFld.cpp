#include "WinAtrFld.h"

#include "DefaultViews.h"
#include "Error.h"
#include "Filter.h"
#include "FilterList.h"
#include "FilterTreeItem.h"
#include "Format.h"
#include "FormulaRefs.h"
#include "IBSQL.h"
#include "MetaChange.h"
#include "SelectValue.h"
#include "SqlName.h"
#include "Session.h"
#include "Sql.h"
#include "WinTbl.h"

#include <initializer_list>

namespace {

bool OneOf(TFldType t, std::initializer_list<TFldType> types)
{
    for (TFldType x : types)
        if (x == t)
            return true;
    return false;
}

// The filter of the open picker's grid that an editor fills before the
// picker shows its rows.
TFilter* PickerFilter(TWinCtrl* AWinCtrl, const QString& AName)
{
    TSelectValue* picker = AWinCtrl->SelectValue;
    TFilter* filter = picker && picker->WinTbl ? picker->WinTbl->TblSql->FilterList->GetByName(AName) : nullptr;
    if (!filter || !filter->FilterTree)
        throw Error(Format("Таблица выбора \"%s\" не содержит фильтра \"%s\"", {AWinCtrl->GetSelectTblName(), AName}));
    return filter;
}

TFilterTreeItem* FilterNode(TFilter* AFilter, const QString& AName)
{
    TFilterTreeItem* node = AFilter->GetFilterTreeItemByName(AName);
    if (!node)
        throw Error(Format("Фильтр \"%s\" не содержит условия \"%s\"", {AFilter->Name, AName}));
    return node;
}

// The key field's column of an object (the name its links' columns take).
QString KeyColumn(const TObj* AObj)
{
    const TFld* pk = AObj->FldList->GetPKFld();
    if (!pk)
        throw Error(Format("Объект %d (%s) не имеет поля первичного ключа", {AObj->Id, AObj->Table}));
    return pk->Field;
}

TObj* LoadedObj(const Variant& AId)
{
    const int id = AId.AsInteger();
    TObj* obj = ObjList->GetObjById(id);
    if (!obj)
        throw Error(Format("Объект с ключом %d не загружен", {id}));
    return obj;
}

// Whether the object's table holds any record.
bool HasRows(const TObj* AObj)
{
    CheckNewName(AObj->Table, "таблицы");
    auto q = NewIBSQL();
    q->SQL = QStringList{Format("select first 1 1 from %s", {AObj->Table})};
    TQueryCloser closer(*q);
    q->ExecQuery();
    return !q->Eof();
}

// What a new required column needs before anything is sent: a delete rule
// that cannot empty it, and a table without records it would leave empty.
void CheckRequiredColumn(const TObj* AObj, TFldType AType, TFKRule ARule)
{
    if (AType == ftFK && ARule == fkSetNull)
        throw Error("Обязательное поле связи не может иметь правило удаления SET NULL: удаление записи, на которую "
                    "оно ссылается, оставило бы его пустым. Снимите «Обязательное» или выберите другое правило");
    // Amounts and flags take their column's default; the others would be
    // empty in every record there is.
    if (OneOf(AType, {ftString, ftFK, ftInteger, ftDate}) && HasRows(AObj))
        throw Error(Format("В таблице %s уже есть записи, и новое обязательное поле было бы в них пустым. Снимите "
                           "«Обязательное»",
                           {AObj->Table}));
}

// An editor that changes with the type becomes editable, or read-only and
// then empty.
void SetEditable(TWinCtrl* AWinCtrl, bool AEditable)
{
    AWinCtrl->SetReadOnly(!AEditable);
    if (!AEditable)
        AWinCtrl->ClearValue();
}

}  // namespace

// ---------------------------------------------------------------------------
// The editors of the summing settings.

TWinCtrlDepChild::TWinCtrlDepChild(QWidget* AOwner, QWidget* AParent, TCtrl* ACtrl) : TWinCtrl(AOwner, AParent, ACtrl)
{
    // The column holds a DEP key; the catalogue describes it as a number.
    if (!SelectObj && ObjList)
        SelectObj = ObjList->GetObjByTable("DEP");
}

QString TWinCtrlDepChild::GetRefText(int AId)
{
    if (!GetValueIBSQL) {
        GetValueIBSQL = NewIBSQL();
        GetValueIBSQL->SQL = QStringList{"select O.OBJ_CAPT, FC.FLD_CAPT", "from DEP D",
                                         "join FLD FC on FC.FLD_ID = D.FLD_ID_CHI",
                                         "join OBJ O on O.OBJ_ID = FC.OBJ_ID", "where D.DEP_ID = :DEP_ID"};
    }
    TIBSQL& q = *GetValueIBSQL;
    q.ParamByName("DEP_ID").SetAsInteger(AId);
    TQueryCloser closer(q);
    q.ExecQuery();
    if (q.Eof())
        return QString();
    return Format("%s.%s", {q.Fields(0).AsString(), q.Fields(1).AsString()});
}

void TWinCtrlDepChild::BeforeSelect()
{
    CheckNotNull(FldId);
    PickerFilter(this, "AgrLink")->FilterTree->Value = FldId;
}

TWinCtrlSumFld::TWinCtrlSumFld(QWidget* AOwner, QWidget* AParent, TCtrl* ACtrl) : TWinCtrl(AOwner, AParent, ACtrl)
{
    // The column holds an FLD key; the catalogue describes it as a number.
    if (!SelectObj && ObjList)
        SelectObj = ObjList->GetObjByTable("FLD");
}

void TWinCtrlSumFld::BeforeSelect()
{
    CheckNotNull(ObjId);
    CheckNotNull(FldTypeId);
    TFilter* filter = PickerFilter(this, "AgrFld");
    FilterNode(filter, "Obj")->Value = ObjId;
    FilterNode(filter, "Type")->Value = FldTypeId;
}

// ---------------------------------------------------------------------------
// TWinAtrFld

TWinAtrFld::TWinAtrFld(QWidget* AOwner, QWidget* AParent) : TWinAtrConf(AOwner, AParent)
{
    Bind("OBJ_ID_V", WinCtrlObj, true);
    Bind("FLD_ID", WinCtrlFldId, false);
    Bind("FLD_FIELD", WinCtrlFldName, false);
    Bind("FLD_CAPT", WinCtrlFldCapt, true);
    Bind("FLDTYPE_ID", WinCtrlFldType, true);
    Bind("FKRULE_ID_V", WinCtrlFKRule, false);
    Bind("FLD_NOTNULL", WinCtrlNotNull, false);
    Bind("FLD_SIZE", WinCtrlFldSize, true);
    Bind("FLD_FORMULA", WinCtrlFldFormula, false);
    Bind("FLD_DEF", WinCtrlFldDef, true);
    Bind("FLD_MAIN", WinCtrlFldMain, true);
    Bind("FLD_VIRT", WinCtrlVirt, false);
    Bind("FLD_SYS", WinCtrlSys, false);
    Bind("DEP_ID_AGR", WinCtrlAgrLink, true);
    Bind("FLD_ID_AGR", WinCtrlAgrField, true);
}

TObj* TWinAtrFld::ParentObj() const
{
    if (!Info().ParentObj)
        throw Error("Не задан объект, которому принадлежит поле");
    return Info().ParentObj;
}

std::unique_ptr<TWinCtrl> TWinAtrFld::CreateWinCtrl(QWidget* AOwner, QWidget* AParent, TCtrl* ACtrl)
{
    const QString column = ACtrl->Fld ? ACtrl->Fld->Field : QString();
    if (column == "DEP_ID_AGR") {
        auto w = std::make_unique<TWinCtrlDepChild>(AOwner, AParent, ACtrl);
        w->OnChange = [this](TWinCtrl*) { WinCtrlAgrLinkChange(); };
        Remember(w.get());
        return w;
    }
    if (column == "FLD_ID_AGR") {
        auto w = std::make_unique<TWinCtrlSumFld>(AOwner, AParent, ACtrl);
        w->OnChange = [this](TWinCtrl*) { WinCtrlAgrFieldChange(); };
        Remember(w.get());
        return w;
    }
    std::unique_ptr<TWinCtrl> w = TWinAtrConf::CreateWinCtrl(AOwner, AParent, ACtrl);
    if (column == "FLDTYPE_ID") {
        // A type picked from a list needs the object of the type codes.
        if (ACtrl->CtrlType == ctEditObj && !w->SelectObj)
            w->SelectObj = CatalogueObj("FLDTYPE");
        w->OnChange = [this](TWinCtrl*) { WinCtrlFldTypeChange(); };
    } else if (column == "OBJ_ID_V") {
        w->SelectObj = CatalogueObj("OBJ");
        w->OnChange = [this](TWinCtrl*) { WinCtrlObjChange(); };
    } else if (column == "FKRULE_ID_V") {
        w->SelectObj = CatalogueObj("FKRULE");
        w->OnChange = [this](TWinCtrl*) { WinCtrlFKRuleChange(); };
    }
    return w;
}

void TWinAtrFld::SetInfo(const TInfo& Value)
{
    TWinAtrConf::SetInfo(Value);
    if (WinCtrlAgrLink && Value.ParentObj)
        if (const TFld* pk = Value.ParentObj->FldList->GetPKFld())
            WinCtrlAgrLink->FldId = Variant(pk->Id);
}

void TWinAtrFld::InitDefaultValues()
{
    TWinAtrConf::InitDefaultValues();
    const TObj* parent = Info().ParentObj;
    if (parent && parent->Sys && parent->Table != "USR") {
        Sys = true;
        if (WinCtrlSys)
            WinCtrlSys->SetValueNoOnChange(Variant(true));
    }
    // A summed field is picked among the fields of a chosen link.
    WinCtrlAgrField->SetReadOnly(!AgrObjLink);
}

void TWinAtrFld::SetRecId(int Value)
{
    TWinAtrConf::SetRecId(Value);
    const TFld* fld = Info().ParentObj ? Info().ParentObj->FldList->GetFldById(Value) : ObjList->GetFldById(Value);
    if (!fld)
        return;
    if (fld->FldType == ftFK && !fld->Virt) {
        if (fld->FKObj)
            WinCtrlObj->SetValueNoOnChange(Variant(fld->FKObj->Id));
        FKRule = fld->FKRule;
        if (WinCtrlFKRule && FKRule != fkNone)
            WinCtrlFKRule->SetValueNoOnChange(Variant(FKRuleCode(FKRule)));
    }
    if (fld->AgrObjLink)
        WinCtrlAgrLink->SetValueNoOnChange(Variant(fld->AgrObjLink->Id));
    if (fld->AgrFld)
        WinCtrlAgrField->SetValueNoOnChange(Variant(fld->AgrFld->Id));
    if (!OneOf(fld->FldType, {ftString, ftInteger, ftDate}))
        WinCtrlFldDef->SetReadOnly(true);
}

void TWinAtrFld::WinCtrlFldTypeChange()
{
    const Variant code = WinCtrlFldType->GetValue();
    const TFldType t = FldTypeByCode(code.AsInteger());
    const bool numeric = OneOf(t, {ftInteger, ftNum134, ftNum143, ftNum152});

    SetEditable(WinCtrlObj, t == ftFK);
    if (t != ftFK)
        FKObj = nullptr;
    if (WinCtrlFKRule)
        SetEditable(WinCtrlFKRule, t == ftFK);
    if (t != ftFK)
        FKRule = fkNone;
    SetEditable(WinCtrlAgrLink, numeric);
    if (!numeric)
        AgrObjLink = nullptr;
    SetEditable(WinCtrlFldSize, t == ftString);
    if (WinCtrlFldFormula)
        SetEditable(WinCtrlFldFormula, numeric || t == ftDate);
    SetEditable(WinCtrlFldDef, OneOf(t, {ftString, ftInteger, ftDate}));
    WinCtrlAgrField->FldTypeId = code;
}

void TWinAtrFld::WinCtrlObjChange()
{
    const Variant value = WinCtrlObj->GetValue();
    if (value.IsUnassignedOrNull()) {
        FKObj = nullptr;
        Field.clear();
        if (WinCtrlFldName)
            WinCtrlFldName->ClearValue();
        WinCtrlFldCapt->ClearValue();
        FKRule = fkNone;
        if (WinCtrlFKRule)
            WinCtrlFKRule->ClearValue();
        return;
    }
    TObj* parent = ParentObj();
    FKObj = LoadedObj(value);
    Field = parent->GetLikeFldName(KeyColumn(FKObj));
    if (WinCtrlFldName)
        WinCtrlFldName->SetValue(Variant(Field));
    WinCtrlFldCapt->SetValue(Variant(FKObj->Capt));
    // Rows of a reference book must not vanish under the rows that use
    // them; other parents take their children's references with them.
    FKRule = FKObj->Ref ? fkNoAction : fkSetNull;
    if (WinCtrlFKRule)
        WinCtrlFKRule->SetValue(Variant(FKRuleCode(FKRule)));
}

void TWinAtrFld::WinCtrlFKRuleChange()
{
    const Variant value = WinCtrlFKRule->GetValue();
    FKRule = value.IsUnassignedOrNull() ? fkNone : FKRuleByCode(value.AsInteger());
}

void TWinAtrFld::WinCtrlAgrLinkChange()
{
    WinCtrlAgrField->ClearValue();
    const Variant value = WinCtrlAgrLink->GetValue();
    const bool chosen = !value.IsUnassignedOrNull();
    WinCtrlAgrField->SetReadOnly(!chosen);
    AgrFld = nullptr;
    if (chosen) {
        AgrObjLink = ParentObj()->ChildList->GetById(value.AsInteger());
        if (!AgrObjLink)
            throw Error("Не правильно :)");
        WinCtrlAgrField->ObjId = Variant(AgrObjLink->ChildFld->Obj->Id);
    } else {
        AgrObjLink = nullptr;
        WinCtrlAgrField->ObjId = Variant();
    }
}

void TWinAtrFld::WinCtrlAgrFieldChange()
{
    const Variant value = WinCtrlAgrField->GetValue();
    if (value.IsUnassignedOrNull()) {
        AgrFld = nullptr;
        return;
    }
    AgrFld = AgrObjLink ? AgrObjLink->ChildFld->Obj->FldList->GetFldById(value.AsInteger()) : nullptr;
    if (!AgrFld)
        throw Error("Не правильно :)");
}

void TWinAtrFld::Post()
{
    // A formula a card could not compute is refused now, not when every
    // user's card of the object fails to open.
    const bool changed = Modified();
    // An existing field may be shown without its object: found by its key.
    TFld* existing = NewCard ? nullptr : ObjList->GetFldById(RecId());
    TObj* parent = existing ? existing->Obj : ParentObj();
    if (WinCtrlFldFormula && (NewCard || changed))
        CheckFormula(parent, NewCard ? 0 : RecId(), WinCtrlFldCapt ? EditorText(WinCtrlFldCapt) : QString(),
                     EditorText(WinCtrlFldFormula));
    if (NewCard) {
        PostNew();
        if (TFld* added = parent->FldList->GetFldById(RecId()))
            MetaAfterChange(TMetaChange::OfFld(mcFldAdded, added));
        return;
    }
    TWinAtrConf::Post();
    if (!changed)
        return;
    parent->ReadFieldAttrs();
    if (TFld* fld = parent->FldList->GetFldById(RecId()))
        MetaAfterChange(TMetaChange::OfFld(mcFldChanged, fld));
}

void TWinAtrFld::PostNew()
{
    TObj* parent = ParentObj();
    auto fld = std::make_unique<TFld>();
    std::unique_ptr<TObjLink> link;
    bool taken = false;  // the editors were read: what the field holds goes back to them
    try {
        TDBChange change;
        fld->Obj = parent;
        if (WinCtrlFldId)
            fld->Id = EditorIntOrZero(WinCtrlFldId);
        fld->Field = WinCtrlFldName ? EditorText(WinCtrlFldName) : Field;
        fld->FldType = FldTypeByCode(WinCtrlFldType->GetValue().AsInteger());
        fld->Size = EditorIntOrZero(WinCtrlFldSize);
        fld->NotNull = WinCtrlNotNull ? EditorBool(WinCtrlNotNull) : NotNull;
        fld->Capt = EditorText(WinCtrlFldCapt);
        fld->Def = EditorText(WinCtrlFldDef);
        fld->Main = EditorBool(WinCtrlFldMain);
        // A formula typed on the card is the field's own.
        if (WinCtrlFldFormula)
            fld->Formula = EditorText(WinCtrlFldFormula);
        fld->AgrObjLink = AgrObjLink;
        fld->AgrFld = AgrFld;
        fld->FKObj = FKObj;
        fld->FKRule = FKRule;
        if (WinCtrlVirt)
            fld->Virt = EditorBool(WinCtrlVirt);
        fld->Sys = WinCtrlSys ? EditorBool(WinCtrlSys) : Sys;
        taken = true;

        if (fld->AgrObjLink && !fld->AgrFld)
            throw Error("Суммирующее поле не указано");
        if (fld->FldType == ftFK && !fld->FKObj)
            throw Error("Внешний объект не указан");
        if (fld->FldType == ftString && fld->Size == 0)
            throw Error("Размер поля не указан");
        if (fld->NotNull && !fld->Virt)
            CheckRequiredColumn(parent, fld->FldType, fld->FKRule);

        fld->CreateField();
        if (fld->FldType == ftFK && !fld->Virt) {
            link = std::make_unique<TObjLink>(fld->FKObj, fld.get());
            link->DeleteRule = fld->FKRule;
            link->CreateLink();
        }
        JoinDefaultViews(fld.get());
        // A link made by its field gets the same views as one made on the
        // parent's links: a grid of the child's fields, a detail book.
        if (link)
            AddLinkViews(link.get());
        change.Commit();
    } catch (...) {
        // Rolled back. An id and a name drawn for the field stay on the card,
        // so that the next OK tries them again; a preview leaves the card as it was.
        if (taken && !PreviewRunning()) {
            if (WinCtrlFldId)
                ShowIdOrEmpty(WinCtrlFldId, fld->Id);
            if (WinCtrlFldName)
                WinCtrlFldName->SetValue(Variant(fld->Field));
        }
        throw;
    }

    TFld* created = parent->FldList->Add(std::move(fld));
    if (link) {
        TObjLink* l = link.release();
        created->FKObj->ChildList->Add(l);
        parent->ParentList->Add(l);
    }
    if (created->AgrObjLink) {
        try {
            created->ReCalcAgrFld();
        } catch (const Error& e) {
            // The field is committed: the card and the grid hold it from now
            // on, and the user learns that its sums are still to be made.
            PostedNew(created->Id);
            throw Error(Format("Поле %s создано, но его суммы не пересчитаны:\r%s", {created->Field, e.Message()}));
        }
    }
    PostedNew(created->Id);
}

// ---------------------------------------------------------------------------
// TWinAtrDep

TWinAtrDep::TWinAtrDep(QWidget* AOwner, QWidget* AParent) : TWinAtrConf(AOwner, AParent)
{
    Bind("OBJ_ID_V", WinCtrlObj, true);
    Bind("FLD_FIELD_V", WinCtrlFldName, false);
    Bind("FLD_CAPT_V", WinCtrlFldCapt, true);
    Bind("FKRULE_ID", WinCtrlFKRule, false);
    Bind("DEP_MAIN", WinCtrlMain, false);
    Bind("FLD_NOTNULL_V", WinCtrlNotNull, false);
    Bind("DEP_DET", WinCtrlDet, false);
    Bind("DEP_CAPT", WinCtrlCapt, false);
}

TObj* TWinAtrDep::ParentObj() const
{
    if (!Info().ParentObj)
        throw Error("Не задан объект-родитель связи");
    return Info().ParentObj;
}

std::unique_ptr<TWinCtrl> TWinAtrDep::CreateWinCtrl(QWidget* AOwner, QWidget* AParent, TCtrl* ACtrl)
{
    std::unique_ptr<TWinCtrl> w = TWinAtrConf::CreateWinCtrl(AOwner, AParent, ACtrl);
    const QString column = ACtrl->Fld ? ACtrl->Fld->Field : QString();
    if (column == "OBJ_ID_V") {
        w->SelectObj = CatalogueObj("OBJ");
        w->OnChange = [this](TWinCtrl*) { WinCtrlObjChange(); };
    } else if (column == "FKRULE_ID" && ACtrl->CtrlType == ctEditObj && !w->SelectObj) {
        // A rule picked from a list needs the object of the rule codes.
        w->SelectObj = CatalogueObj("FKRULE");
    }
    return w;
}

void TWinAtrDep::InitDefaultValues()
{
    TWinAtrConf::InitDefaultValues();
    const TObj* parent = ParentObj();
    WinCtrlFldCapt->SetValueNoOnChange(Variant(parent->Capt));
    // A reference book keeps its rows while others refer to them, and every
    // row of the child must name one; any other parent takes its children
    // with it.
    FKRule = parent->Ref ? fkNoAction : fkCascade;
    if (WinCtrlFKRule)
        WinCtrlFKRule->SetValueNoOnChange(Variant(FKRuleCode(FKRule)));
    NotNull = parent->Ref;
    if (WinCtrlNotNull)
        WinCtrlNotNull->SetValueNoOnChange(Variant(NotNull));
    Det = true;
    if (WinCtrlDet)
        WinCtrlDet->SetValue(Variant(true));
}

void TWinAtrDep::WinCtrlObjChange()
{
    const Variant value = WinCtrlObj->GetValue();
    if (value.IsUnassignedOrNull()) {
        // No child object, nothing proposed: the post asks for one.
        ChildObj = nullptr;
        Field.clear();
        if (WinCtrlFldName)
            WinCtrlFldName->ClearValue();
        return;
    }
    TObj* parent = ParentObj();
    ChildObj = LoadedObj(value);
    Field = ChildObj->GetLikeFldName(KeyColumn(parent));
    if (WinCtrlFldName)
        WinCtrlFldName->SetValue(Variant(Field));
    // A reference book's link is required, unless the child has records
    // already: they would hold no reference.
    NotNull = parent->Ref && !HasRows(ChildObj);
    if (WinCtrlNotNull)
        WinCtrlNotNull->SetValue(Variant(NotNull));
}

void TWinAtrDep::SetRecId(int Value)
{
    TWinAtrConf::SetRecId(Value);
    // Without the parent in the context the link is found among all links.
    const TObjLink* link =
        Info().ParentObj ? Info().ParentObj->ChildList->GetById(Value) : ObjList->GetObjLinkById(Value);
    if (!link)
        return;
    const TFld* child = link->ChildFld;
    WinCtrlObj->SetValueNoOnChange(Variant(child->Obj->Id));
    if (WinCtrlFldName)
        WinCtrlFldName->SetValueNoOnChange(Variant(child->Field));
    WinCtrlFldCapt->SetValueNoOnChange(Variant(child->Capt));
    if (WinCtrlNotNull)
        WinCtrlNotNull->SetValueNoOnChange(Variant(child->NotNull));
}

void TWinAtrDep::Post()
{
    if (NewCard) {
        TObj* parent = ParentObj();
        PostNew();
        if (TObjLink* added = parent->ChildList->GetById(RecId()))
            MetaAfterChange(TMetaChange::OfLink(mcLinkAdded, added));
        return;
    }
    const bool changed = Modified();
    TWinAtrConf::Post();
    // A link may be shown without its parent: found in the whole catalogue.
    if (TObjLink* link = changed ? ObjList->GetObjLinkById(RecId()) : nullptr) {
        link->ReadAttrs();
        if (link->ChildFld)
            link->ChildFld->Obj->ReadFieldAttrs();
        MetaAfterChange(TMetaChange::OfLink(mcLinkChanged, link));
    }
}

void TWinAtrDep::PostNew()
{
    TObj* parent = ParentObj();
    if (!ChildObj)
        throw Error("Не выбран объект-потомок связи");
    auto fld = std::make_unique<TFld>();
    std::unique_ptr<TObjLink> link;
    {
        fld->Obj = ChildObj;
        fld->Field = WinCtrlFldName ? EditorText(WinCtrlFldName) : Field;
        fld->Capt = EditorText(WinCtrlFldCapt);
        fld->NotNull = WinCtrlNotNull ? EditorBool(WinCtrlNotNull) : NotNull;
        fld->FldType = ftFK;
        const TFKRule rule = WinCtrlFKRule ? FKRuleByCode(WinCtrlFKRule->GetValue().AsInteger()) : FKRule;
        // The field refers to the parent, as a loaded link field does.
        fld->FKObj = parent;
        fld->FKRule = rule;
        if (fld->NotNull)
            CheckRequiredColumn(ChildObj, ftFK, rule);

        TDBChange change;
        fld->CreateField();
        link = std::make_unique<TObjLink>(parent, fld.get());
        link->DeleteRule = rule;
        link->Main = WinCtrlMain ? EditorBool(WinCtrlMain) : true;
        link->Det = WinCtrlDet ? EditorBool(WinCtrlDet) : Det;
        if (WinCtrlCapt)
            link->Capt = EditorText(WinCtrlCapt);
        link->CreateLink();
        JoinDefaultViews(fld.get());
        AddLinkViews(link.get());
        change.Commit();
    }
    ChildObj->FldList->Add(std::move(fld));
    TObjLink* l = link.release();
    parent->ChildList->Add(l);
    ChildObj->ParentList->Add(l);
    PostedNew(l->Id);
}
