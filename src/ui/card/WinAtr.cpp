/*
 * Builds a card's attribute editors from its control tree, reads one record into them and writes
 * the changes back as an update or an insert. Init creates the TWinCtrl tree and, at the same
 * time, the select's fields, join and where. SetRecId reads the record and keeps its values in
 * ReadValueList as a baseline. For a new card, InitParentValues and InitDefaultValues fill
 * FldValueList instead. Post checks required fields, builds and fills the statement, runs it,
 * commits through the hooks and clears the modified marks; an update compares against the baseline
 * to catch other users' commits. A registry keyed by card name picks a subclass.
 */
#include "WinAtr.h"

#include "Error.h"
#include "Format.h"
#include "Session.h"
#include "Toolkit.h"

#include <QDate>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>

namespace {

// Pre-order: each node comes before its children, so AllWinCtrls starts with the root.
void Collect(TWinCtrl* w, std::vector<TWinCtrl*>& out)
{
    out.push_back(w);
    for (const auto& child : *w)
        Collect(child.get(), out);
}

// Depth-first search that returns the first match in pre-order; null for a null root or when
// nothing matches.
TWinCtrl* Find(TWinCtrl* w, const std::function<bool(TWinCtrl*)>& test)
{
    if (!w)
        return nullptr;
    if (test(w))
        return w;
    for (const auto& child : *w)
        if (TWinCtrl* found = Find(child.get(), test))
            return found;
    return nullptr;
}

// A field that has a column of its own (virtual fields have none).
bool Stored(const TFld* fld) { return fld && !fld->Virt; }

// A required field whose column refuses NULL: the types whose NOT NULL is
// written into the table.
bool NeedsValue(const TFld* fld)
{
    // Only string, foreign key, integer and date fields count, so a required boolean or number
    // field is never checked here.
    return Stored(fld) && fld->NotNull &&
           (fld->FldType == ftString || fld->FldType == ftFK || fld->FldType == ftInteger || fld->FldType == ftDate);
}

bool EmptyValue(const Variant& v)
{
    // An empty string counts as no value; a zero number does not.
    return v.IsUnassignedOrNull() || (v.Type() == TVarType::String && v.AsString().isEmpty());
}

}  // namespace

// This one statement serves the select, the update, the insert and the re-read of totals in turn,
// so each use sets its SQL again.
TWinAtr::TWinAtr(QWidget* AOwner, QWidget* AParent) : IBSQL(NewIBSQL()), Owner(AOwner), Parent(AParent) {}

TWinAtr::~TWinAtr() = default;

void TWinAtr::Init(TCard* ACard)
{
    Card = ACard;
    // Every statement built below needs FldPK, so the object must have a key field.
    FldPK = Card->Obj->FldList->GetPKFld();
    // Resets the select pieces that CreateControls appends to.
    SelectFields.clear();
    SelectAgrFields.clear();
    SelectJoin.clear();
    SelectWhere.clear();
    // The root has no owner and no parent editor; its children's widgets are placed on its widget.
    RootWinCtrl = CreateWinCtrl(nullptr, Parent, Card->RootCtrl.get());
    // Only the root's direct children are created here; CreateControls goes deeper for page
    // controls and tab sheets.
    for (const auto& node : *Card->RootCtrl)
        CreateControls(RootWinCtrl.get(), node.get());
    SelectJoin << Card->Obj->Table;
    // %0:s repeats the first argument, so a key field ID gives "ID = :ID".
    SelectWhere << Format("%s = :%0:s", {FldPK->Field});
    // Preview cards get no formulas.
    if (!Preview)
        InitFormulas();
    InitDone();
}

void TWinAtr::InitDone() {}

TWinCtrl* TWinAtr::CreateControls(TWinCtrl* AParentWinCtrl, TCtrl* ACtrl)
{
    std::unique_ptr<TWinCtrl> made = CreateWinCtrl(Owner, AParentWinCtrl->WinControl, ACtrl);
    made->ParentWinCtrl = AParentWinCtrl;
    TWinCtrl* w = AParentWinCtrl->Add(std::move(made));
    if (TFld* fld = ACtrl->Fld) {
        // A virtual field stays out of the select but still gets its FieldName.
        if (!fld->Virt)
            AppendText(SelectFields, fld->Field);
        w->FieldName = fld->Field;
        // SelectAgrFields lets UpdateArgFlieds re-read just the totals.
        if (fld->AgrObjLink)
            AppendText(SelectAgrFields, fld->Field);
        // A stored foreign key that goes through a main parent link cannot be edited.
        if (fld->FldType == ftFK && !fld->Virt)
            if (const TObjLink* link = Card->Obj->ParentList->GetByFld(fld); link && link->Main)
                w->SetReadOnly(true);
    }
    // Children of any other kind of control get no editors.
    if (ACtrl->CtrlType == ctPageControl || ACtrl->CtrlType == ctTabSheet)
        for (const auto& child : *ACtrl)
            CreateControls(w, child.get());
    return w;
}

void TWinAtr::DeleteWinCtrl(TWinCtrl* AWinCtrl)
{
    // Formula links to the editor are dropped before the editor itself is removed.
    ForgetFormulaLinks(AWinCtrl);
    // The editor frees its widget and label, then its children with theirs.
    if (AWinCtrl->ParentWinCtrl)
        AWinCtrl->ParentWinCtrl->Remove(AWinCtrl);
    else if (AWinCtrl == RootWinCtrl.get())
        RootWinCtrl.reset();
}

// Each lookup searches the whole tree, so its cost grows with the number of editors.
TWinCtrl* TWinAtr::GetWinCtrlByCtrl(const TCtrl* ACtrl) const
{
    return Find(RootWinCtrl.get(), [&](TWinCtrl* w) { return w->Ctrl == ACtrl; });
}

TWinCtrl* TWinAtr::GetWinCtrlByFld(const TFld* AFld) const
{
    return Find(RootWinCtrl.get(), [&](TWinCtrl* w) { return w->Ctrl->Fld == AFld; });
}

TWinCtrl* TWinAtr::GetWinCtrlByFldName(const QString& AName) const
{
    // Editors without a field are skipped.
    return Find(RootWinCtrl.get(), [&](TWinCtrl* w) { return w->Ctrl->Fld && w->Ctrl->Fld->Field == AName; });
}

std::vector<TWinCtrl*> TWinAtr::AllWinCtrls() const
{
    std::vector<TWinCtrl*> out;
    if (RootWinCtrl)
        Collect(RootWinCtrl.get(), out);
    return out;
}

std::vector<TWinCtrl*> TWinAtr::ModifiedWinCtrls() const
{
    // A virtual field has no column: what its editor holds is never written.
    std::vector<TWinCtrl*> out;
    for (TWinCtrl* w : AllWinCtrls())
        if (w->Modified && IsEditorCtrl(w->Ctrl->CtrlType) && Stored(w->Ctrl->Fld))
            out.push_back(w);
    return out;
}

// Unlike ModifiedWinCtrls, this counts every editor, including those of virtual fields and
// non-editing kinds.
bool TWinAtr::Modified() const
{
    for (TWinCtrl* w : AllWinCtrls())
        if (w->Modified)
            return true;
    return false;
}

void TWinAtr::ClearModified()
{
    for (TWinCtrl* w : AllWinCtrls())
        w->Modified = false;
}

void TWinAtr::SetRecId(int Value)
{
    // With no stored fields nothing is read, yet the key is still taken and the card stops being
    // new.
    if (!SelectFields.isEmpty()) {
        // The statement is rebuilt on every call because IBSQL is shared with the update and the
        // insert.
        IBSQL->SQL = QStringList{"select", SelectFields, "from"} + SelectJoin + QStringList{"where"} + SelectWhere;
        IBSQL->ParamByName(FldPK->Field).SetAsInteger(Value);
        TQueryCloser closer(*IBSQL);
        IBSQL->ExecQuery();
        // Stale values would be shown and later written back over nothing.
        if (IBSQL->Eof())
            throw Error(Format("Запись с ключом %d объекта \"%s\" не найдена: она удалена или больше не существует.",
                               {Value, Card->Obj->Capt}));
        CopyToCtrl(RootWinCtrl.get());
        // ReadValueList is the baseline that BuildUpdate, ExecUpdate and ChangedByOthers compare
        // against; it holds the read values of stored editor fields only.
        ReadValueList.Clear();
        for (TWinCtrl* w : AllWinCtrls())
            if (IsEditorCtrl(w->Ctrl->CtrlType) && Stored(w->Ctrl->Fld))
                ReadValueList.AddItem(w->Ctrl->Fld, IBSQL->FieldByName(w->FieldName).AsVariant());
    }
    FRecId = Value;
    NewCard = false;
    // The read-only flags switch from ROAdd to ROEdt.
    ApplyReadOnly();
}

void TWinAtr::CopyToCtrl(TWinCtrl* AWinCtrl)
{
    const TCtrlType t = AWinCtrl->Ctrl->CtrlType;
    // This relies on the enum's order: kinds above ctBoolean are unknown, kinds from ctEditStr up
    // hold a value, and those below only pass on to their children.
    if (t > ctBoolean)
        throw Error(Format("TWinAtr.CopyToCtrl: Неизвестный тип контрола %d", {int(t)}));
    if (t >= ctEditStr && Stored(AWinCtrl->Ctrl->Fld))
        AWinCtrl->SetValueNoOnChange(IBSQL->FieldByName(AWinCtrl->FieldName).AsVariant());
    for (const auto& child : *AWinCtrl)
        CopyToCtrl(child.get());
}

void TWinAtr::ApplyReadOnly()
{
    for (TWinCtrl* w : AllWinCtrls())
        if (IsEditorCtrl(w->Ctrl->CtrlType))
            w->SetReadOnly(NewCard ? w->Ctrl->ROAdd : w->Ctrl->ROEdt);
}

void TWinAtr::SetInfo(const TInfo& Value) { FInfo = Value; }

std::unique_ptr<TWinCtrl> TWinAtr::CreateWinCtrl(QWidget* AOwner, QWidget* AParent, TCtrl* ACtrl)
{
    return std::make_unique<TWinCtrl>(AOwner, AParent, ACtrl);
}

void TWinAtr::InitParentValues(TObjLink* AObjLink, int AId)
{
    // For each other main parent link, the value comes from the parent record's own main link to
    // the same object. Example: a card with main parents ORDER and CLIENT, opened from order 5,
    // takes CLIENT_ID from order 5's CLIENT_ID.
    TObj* parentObj = AObjLink->ParentObj;
    QString fieldList;
    for (TObjLink* l : *Card->Obj->ParentList) {
        // The link the card is opened through gets its value below.
        if (!l->Main || l == AObjLink)
            continue;
        // Entries and select columns are added in the same order, so column i belongs to entry i.
        for (TObjLink* m : *parentObj->ParentList)
            if (m->Main && m->ParentObj == l->ParentObj) {
                FldValueList.AddItem(l->ChildFld, Variant::Null());
                AppendText(fieldList, m->ChildFld->Field);
            }
    }
    if (FldValueList.Count() > 0) {
        IBSQL->SQL = QStringList{"select", fieldList, "from", parentObj->Table, "where",
                                 parentObj->FldList->GetPKFld()->Field + " = " + QString::number(AId)};
        DebMsg(IBSQL->Text());
        TQueryCloser closer(*IBSQL);
        IBSQL->ExecQuery();
        // The walk goes backwards so that Delete(i) does not shift entries still to be visited.
        for (int i = FldValueList.Count() - 1; i >= 0; --i) {
            TFldValue* entry = FldValueList[i];
            TIBXSQLVAR& column = IBSQL->Fields(i);
            // When there is no parent row or the column is null, the entry is dropped and the
            // field stays uninitialised.
            if (IBSQL->Eof() || column.IsNull()) {
                DebFmt("Поле %s не будет инициализировано, т.к. у родителя поле %s пустое.",
                       {entry->Fld->Field, column.Name()});
                FldValueList.Delete(i);
                continue;
            }
            entry->Value = column.AsVariant();
            if (TWinCtrl* w = GetWinCtrlByFld(entry->Fld))
                w->SetValueNoOnChange(entry->Value);
            DebFmt("%s = %s", {entry->Fld->Field, entry->Value.AsString()});
        }
    }
    // The opening link's key is added last, after the inherited entries.
    FldValueList.AddItem(AObjLink->ChildFld, Variant(AId));
    if (TWinCtrl* w = GetWinCtrlByFld(AObjLink->ChildFld))
        w->SetValueNoOnChange(Variant(AId));
}

void TWinAtr::InitDefaultValues()
{
    for (const auto& item : *Card->Obj->FldList) {
        TFld* fld = item.get();
        if (fld->Def.isEmpty())
            continue;
        // An inherited value is the record's own: the default does not
        // replace it, and the column is written once.
        if (FldValueList.GetByFld(fld))
            continue;
        Variant value;
        switch (fld->FldType) {
        case ftPK:
            throw Error(Format("TWinAtr.InitValues: Для этого типа поля \"%d\" значение по умолчанию запрещено",
                               {int(fld->FldType)}));
        case ftString: value = Variant(fld->Def); break;
        case ftFK:
            // "current" on USR_ID gives the session's user; any other default is parsed as an
            // integer.
            value = fld->Field == "USR_ID" && fld->Def == "current" ? Variant(UserId)
                                                                     : Variant(Variant(fld->Def).AsInteger());
            break;
        case ftInteger: value = Variant(Variant(fld->Def).AsInteger()); break;
        case ftBoolean: value = Variant(Variant(fld->Def).AsBoolean()); break;
        case ftNum134:
        case ftNum143:
        // All three numeric types go through a currency value.
        case ftNum152: value = Variant::FromCurrency(Variant(fld->Def).AsCurrency()); break;
        case ftDate:
            // "today" is the only date default allowed.
            if (fld->Def != "today")
                throw Error(Format(
                    "TWinAtr.InitValues: Для поля типа дата \"%s\" указано неизвестное значение по умолчанию \"%s\"",
                    {fld->Capt, fld->Def}));
            value = Variant(QDate::currentDate());
            break;
        default: throw Error(Format("TWinAtr.InitValues: Неизвестный подтип поля \"%d\"", {int(fld->FldType)}));
        }
        FldValueList.AddItem(fld, value);
        if (TWinCtrl* w = GetWinCtrlByFld(fld))
            w->SetValueNoOnChange(value);
        DebFmt("Для поля %s установлено значение по умолчанию %s", {fld->Field, value.AsString()});
    }
    // Formulas are computed after the defaults so they can use them; after that, the ROAdd flags
    // apply.
    InitFormulaValues();
    ApplyReadOnly();
}

void TWinAtr::BuildUpdate()
{
    UpdateFields.clear();
    // Only changed stored fields are set; an unchanged one keeps its column untouched.
    for (TWinCtrl* w : ModifiedWinCtrls())
        AppendText(UpdateFields, w->FieldName + " = :" + w->FieldName);
    UpdateTable = Card->Obj->Table;
    // The key goes into the text as a number, e.g. "ID = 42".
    UpdateWhere = QStringList{Format("%s = %d", {FldPK->Field, FRecId})};
    // A field another user changed since the card read it is not written
    // over unseen: the row then takes no update.
    for (TWinCtrl* w : ModifiedWinCtrls())
        if (ReadValueList.GetByFld(w->Ctrl->Fld))
            UpdateWhere << Format("and %s is not distinct from :%0:s$OLD", {w->FieldName});
}

void TWinAtr::BuildInsert()
{
    // The key always comes first; PostChecked sets its parameter.
    InsertFields = FldPK->Field + " /* Первичный ключ */";
    InsertValues = ":" + FldPK->Field;
    // Inherited and default values each appear once; the key is skipped because it is already
    // listed.
    for (const auto& entry : FldValueList)
        if (Stored(entry->Fld) && entry->Fld != FldPK) {
            AppendText(InsertFields, entry->Fld->Field + " /* Родительское значение/справочник */");
            AppendText(InsertValues, ":" + entry->Fld->Field);
        }
    for (TWinCtrl* w : ModifiedWinCtrls())
        if (w->Ctrl->Fld != FldPK && !FldValueList.GetByFld(w->Ctrl->Fld)) {
            AppendText(InsertFields, w->FieldName + " /* Измененное поле */");
            AppendText(InsertValues, ":" + w->FieldName);
        }
    InsertTable = Card->Obj->Table;
}

void TWinAtr::CopyToIBSQL()
{
    // For a new card, inherited and default values fill their parameters first.
    if (NewCard)
        for (const auto& entry : FldValueList) {
            if (!Stored(entry->Fld) || entry->Fld == FldPK)
                continue;
            TIBXSQLVAR& p = IBSQL->ParamByName(entry->Fld->Field);
            if (entry->Fld->FldType == ftString)
                p.SetAsString(entry->Value.AsString());
            else
                p.SetAsVariant(entry->Value);
        }
    // For an update, each changed field's baseline fills the $OLD parameter that BuildUpdate put
    // into the where.
    if (!NewCard)
        for (TWinCtrl* w : ModifiedWinCtrls())
            if (const TFldValue* read = ReadValueList.GetByFld(w->Ctrl->Fld))
                IBSQL->ParamByName(w->FieldName + "$OLD").SetAsVariant(read->Value);
    // Editor values come last, so on a new card they override an inherited or default value of the
    // same field.
    for (TWinCtrl* w : ModifiedWinCtrls()) {
        const TCtrlType t = w->Ctrl->CtrlType;
        TIBXSQLVAR& p = IBSQL->ParamByName(w->FieldName);
        // A date editor with no value writes NULL.
        if (t == ctDateEdit) {
            const Variant v = w->GetValue();
            if (v.IsNull())
                p.SetNull();
            else
                p.SetAsDate(v.AsDate());
        } else if (t == ctBoolean) {
            p.SetAsBoolean(w->GetValue().AsBoolean());
        } else if (t >= ctEditStr && t <= ctEditObj) {
            const TFld* fld = w->Ctrl->Fld;
            switch (fld->FldType) {
            case ftString: {
                const QString text = w->GetValue().AsString();
                // Empty text is stored as NULL. Longer text is cut when Size is positive: with
                // Size 10, a 12-character text keeps its first 10.
                if (text.isEmpty())
                    p.SetNull();
                else
                    p.SetAsString(fld->Size > 0 && text.size() > fld->Size ? text.left(fld->Size) : text);
                break;
            }
            case ftPK:
            case ftFK:
            case ftInteger:
            case ftNum134:
            case ftNum143:
            case ftNum152: p.SetAsVariant(w->GetValue()); break;
            default: throw Error(Format("TWinAtr.CopyToIBSQL: unknown FieldType %d", {int(fld->FldType)}));
            }
        } else if (t > ctBoolean) {
            throw Error(Format("TWinAtr.CopyToIBSQL: unknown CtrlType %d", {int(t)}));
        }
    }
}

void TWinAtr::CommitStep()
{
    // OnBeforeCommit can cancel by clearing doAction; then there is no commit and OnAfterCommit
    // does not run either.
    bool doAction = true;
    if (OnBeforeCommit)
        OnBeforeCommit(this, doAction);
    if (doAction) {
        DBCommit();
        if (OnAfterCommit)
            OnAfterCommit(this);
    }
}

void TWinAtr::CheckRequired() const
{
    std::vector<const TFld*> fields;
    // A new record needs every required field of the object except the key; an edited one only
    // needs the fields that were changed.
    if (NewCard) {
        for (const auto& fld : *Card->Obj->FldList)
            if (fld.get() != FldPK && NeedsValue(fld.get()))
                fields.push_back(fld.get());
    } else {
        for (TWinCtrl* w : ModifiedWinCtrls())
            if (NeedsValue(w->Ctrl->Fld))
                fields.push_back(w->Ctrl->Fld);
    }
    for (const TFld* fld : fields) {
        TWinCtrl* w = GetWinCtrlByFld(fld);
        bool empty = true;
        // The editor decides when it was changed or the card is being edited. Otherwise, on a new
        // card, the inherited or default value decides, and a field with neither is empty.
        if (w && (w->Modified || !NewCard))
            empty = w->IsEmpty();
        else if (const TFldValue* v = FldValueList.GetByFld(fld))
            empty = EmptyValue(v->Value);
        if (empty)
            throw Error(Format("Поле \"%s\" должно быть заполнено.", {w ? w->GetCapt() : fld->Capt}));
    }
}

Error TWinAtr::NamedByCaption(const Error& e) const
{
    // The server names a column as "TABLE"."FIELD" (validation, not null)
    // or in a key's value as ("FIELD" = ...).
    const QString table = QRegularExpression::escape(Card->Obj->Table);
    // The first pattern only takes columns of this object's table; the second takes any quoted
    // name followed by " = " inside parentheses.
    const QRegularExpression patterns[] = {
        QRegularExpression("\"" + table + "\"\\.\"([^\"]+)\""),
        QRegularExpression("\\(\"([^\"]+)\" = "),
    };
    for (const QRegularExpression& re : patterns) {
        const QRegularExpressionMatch m = re.match(e.Message());
        if (!m.hasMatch())
            continue;
        // An unknown field name moves on to the next pattern; when no pattern gives a field, the
        // error is returned unchanged.
        const TFld* fld = Card->Obj->FldList->GetFldByFldName(m.captured(1));
        if (!fld)
            continue;
        const TWinCtrl* w = GetWinCtrlByFld(fld);
        // Keeps the server's text below the caption, together with its SQL state, GDS code and
        // SQL.
        return Error(Format("Поле \"%s\": база данных не приняла значение.\r%s", {w ? w->GetCapt() : fld->Capt,
                                                                                  e.Message()})
                         .replace('\r', '\n'),
                     e.SqlState(), e.GdsCode(), e.Sql());
    }
    return e;
}

void TWinAtr::Post()
{
    try {
        // Only Error is rewritten; any other exception passes through unchanged.
        PostChecked();
    } catch (const Error& e) {
        throw NamedByCaption(e);
    }
}

void TWinAtr::PostChecked()
{
    // Required fields are checked before anything is built, so a missing value writes nothing.
    CheckRequired();
    // NewCard is cleared below, but OnAfterPost still needs to know the record was new.
    const bool wasNew = NewCard;
    bool skipPost = false;
    if (!NewCard) {
        BuildUpdate();
        // An edit with no stored changes runs no statement and no commit, but still clears the
        // marks and calls OnAfterPost.
        if (!UpdateFields.isEmpty()) {
            IBSQL->SQL = QStringList{Format("update %s set", {UpdateTable}), UpdateFields, "where"} + UpdateWhere;
            CopyToIBSQL();
            if (OnBeforePost)
                OnBeforePost(this, false, skipPost);
            if (!skipPost)
                ExecUpdate();
            CommitStep();
        }
    } else {
        BuildInsert();
        IBSQL->SQL = QStringList{Format("insert into %s (", {InsertTable}), InsertFields, ") values (", InsertValues, ")"};
        CopyToIBSQL();
        int newId = 0;
        TWinCtrl* pkEditor = GetWinCtrlByFld(FldPK);
        // A key the user typed in wins; CopyToIBSQL has already put it into the parameter.
        if (pkEditor && pkEditor->Modified) {
            newId = VarToIntNotNull(pkEditor->GetValue());
        } else {
            newId = Card->Obj->GetNewId();
            IBSQL->ParamByName(FldPK->Field).SetAsInteger(newId);
            if (pkEditor)
                pkEditor->SetValue(Variant(newId));
        }
        // FRecId is set before OnBeforePost so the hook sees the new key.
        FRecId = newId;
        if (OnBeforePost)
            OnBeforePost(this, true, skipPost);
        if (!skipPost) {
            DebMsg(IBSQL->Text());
            IBSQL->ExecQuery();
        }
        CommitStep();
        NewCard = false;
        ApplyReadOnly();
    }
    // If posting fails, the marks are not cleared, so a retry writes the same fields again.
    ClearModified();
    if (OnAfterPost)
        OnAfterPost(this, wasNew, FRecId);
}

void TWinAtr::ExecUpdate()
{
    // The written list is fixed once; readWritten's values line up with it by position.
    const std::vector<TWinCtrl*> written = ModifiedWinCtrls();
    // What the record holds in the written fields now; empty when it is gone.
    const auto readWritten = [&] {
        QString fields;
        for (TWinCtrl* w : written)
            AppendText(fields, w->FieldName);
        auto now = NewIBSQL();
        now->SQL = QStringList{"select " + fields + " from " + UpdateTable,
                               Format("where %s = %d", {FldPK->Field, FRecId})};
        TQueryCloser closer(*now);
        now->ExecQuery();
        std::vector<Variant> values;
        if (!now->Eof())
            for (TWinCtrl* w : written)
                values.push_back(now->FieldByName(w->FieldName).AsVariant());
        return values;
    };
    // unexplained counts rounds where no row was updated yet no field differs from the baseline; a
    // second such round gives up.
    for (int unexplained = 0;;) {
        DebMsg(IBSQL->Text());
        IBSQL->ExecQuery();
        // No affected row means one of the $OLD conditions failed, or the record is gone.
        const bool done = IBSQL->RowsAffected() > 0;
        const std::vector<Variant> current = readWritten();
        // Saving over a record someone deleted must not look like success.
        if (current.empty())
            throw Error(Format("Запись с ключом %d объекта \"%s\" не найдена: она удалена или больше не "
                               "существует. Изменения не сохранены.",
                               {FRecId, Card->Obj->Capt}));
        // The values now stored are what the next update of the card starts
        // from, once it went through or the user chose to save over them.
        const auto takeBaseline = [&] {
            for (size_t i = 0; i < written.size(); ++i)
                if (TFldValue* read = ReadValueList.GetByFld(written[i]->Ctrl->Fld))
                    read->Value = current[i];
        };
        if (done) {
            takeBaseline();
            return;
        }
        QStringList changed;
        for (size_t i = 0; i < written.size(); ++i)
            if (TFldValue* read = ReadValueList.GetByFld(written[i]->Ctrl->Fld); read && read->Value != current[i])
                changed << "«" + written[i]->GetCapt() + "»";
        // Yes goes on to save over; No reads the record again and stops; Cancel stops and leaves
        // the card as it is.
        if (!changed.isEmpty()) {
            const QString text =
                Format("Пока карточка была открыта, другой пользователь изменил в записи %s: %s.\r\r"
                       "Да — сохранить ваши значения поверх, Нет — прочитать запись заново (ваши изменения "
                       "пропадут), Отмена — вернуться к карточке.",
                       {changed.size() == 1 ? QString("поле") : QString("поля"), changed.join(", ")})
                    .replace('\r', '\n');
            const int answer = MessageDlgAt(text, mtWarning, mbYes | mbNo | mbCancel, Parent);
            if (answer == mrNo) {
                SetRecId(FRecId);
                ClearModified();
            }
            if (answer != mrYes)
                throw TAbort();
        } else if (++unexplained > 1) {
            throw Error(Format("Запись с ключом %d объекта \"%s\" не приняла изменений. Изменения не сохранены.",
                               {FRecId, Card->Obj->Capt}));
        }
        // Saving over (or a field changed and changed back): the update again.
        takeBaseline();
        CopyToIBSQL();
    }
}

void TWinAtr::UpdateArgFlieds()
{
    // Nothing to do when the card has no totals.
    if (SelectAgrFields.isEmpty())
        return;
    IBSQL->SQL = QStringList{"select", SelectAgrFields, "from"} + SelectJoin + QStringList{"where"} + SelectWhere;
    IBSQL->ParamByName(FldPK->Field).SetAsInteger(FRecId);
    TQueryCloser closer(*IBSQL);
    IBSQL->ExecQuery();
    // If the record is gone, the totals are left as they are.
    if (IBSQL->Eof())
        return;
    std::vector<TWinCtrl*> changed;
    for (TWinCtrl* w : AllWinCtrls())
        if (w->Ctrl->Fld && w->Ctrl->Fld->AgrObjLink) {
            const Variant before = w->GetValue();
            const Variant stored = IBSQL->FieldByName(w->FieldName).AsVariant();
            w->SetValueNoOnChange(stored);
            // What the record holds now: the card's own detail rows moved it,
            // not another user.
            if (TFldValue* read = ReadValueList.GetByFld(w->Ctrl->Fld))
                read->Value = stored;
            // changed keeps only the editors whose shown value actually moved.
            if (w->GetValue() != before)
                changed.push_back(w);
        }
    IBSQL->Close();
    // TotalsMoved is never cleared here; once set, it stays set.
    TotalsMoved = TotalsMoved || !changed.empty();
    // Formulas over a total (a total in another currency) follow it.
    for (TWinCtrl* w : changed)
        if (!w->NeedComputeCtrlList.empty())
            NeedCompute(w);
}

namespace {

// A value as its column keeps it: numbers rounded to the column's scale.
QString StoredForm(const TFld* fld, const Variant& v)
{
    // Null gives an empty string, so a null and a stored 0 count as different.
    if (v.IsUnassignedOrNull())
        return {};
    switch (fld->FldType) {
    // Example: as ftNum152, 10.004 and 10 both become "10.00" and count as equal.
    case ftNum134: return QString::number(v.AsFloat(), 'f', 4);
    case ftNum143: return QString::number(v.AsFloat(), 'f', 3);
    case ftNum152: return QString::number(v.AsFloat(), 'f', 2);
    case ftPK:
    case ftFK:
    case ftInteger: return QString::number(v.AsFloat(), 'f', 0);
    default: return v.AsString();
    }
}

}  // namespace

void TWinAtr::StoreFormulaFields()
{
    // Only a saved record outside preview is written.
    if (NewCard || Preview || FRecId == 0)
        return;
    const std::vector<TWinCtrl*> all = AllWinCtrls();
    if (std::none_of(all.begin(), all.end(), [](TWinCtrl* w) { return w->Calc && Stored(w->Ctrl->Fld); }))
        return;
    // Reads the record first, so editors and baseline match what is stored before the formulas
    // run.
    SetRecId(FRecId);
    ComputeEveryFormula();
    // Only the formulas that have a value and differ from what is stored
    // are written; one without a value (no rate for the day) keeps it.
    bool any = false;
    for (TWinCtrl* w : all) {
        const TFldValue* read = ReadValueList.GetByFld(w->Ctrl->Fld);
        // This overwrites every editor's mark, so Post writes only these formula fields.
        w->Modified = w->Calc && Stored(w->Ctrl->Fld) && w->FormulaState == fsCalc && read &&
                      StoredForm(w->Ctrl->Fld, w->GetValue()) != StoredForm(w->Ctrl->Fld, read->Value);
        any = any || w->Modified;
    }
    // Goes through Post, so the conflict check and the commit hooks apply as for any edit.
    if (any)
        Post();
}

std::vector<TWinAtrRec>& WinAtrClasses()
{
    // Function-local static, so the list exists before any registration made during static
    // initialisation.
    static std::vector<TWinAtrRec> classes;
    return classes;
}

void RegisterWinAtrClass(const QString& ACardName, TWinAtrClass AClass)
{
    WinAtrClasses().push_back({ACardName, std::move(AClass)});
}

std::unique_ptr<TWinAtr> CreateWinAtr(QWidget* AOwner, QWidget* AParent, TCard* ACard, bool APreview)
{
    std::unique_ptr<TWinAtr> atr;
    for (const TWinAtrRec& rec : WinAtrClasses())
        if (!APreview && rec.CardName == ACard->Name) {
            atr = rec.ClassName(AOwner, AParent);
            break;
        }
    if (!atr)
        atr = std::make_unique<TWinAtr>(AOwner, AParent);
    // Preview has to be set before Init, because Init reads it.
    atr->Preview = APreview;
    atr->Init(ACard);
    return atr;
}

// ---------------------------------------------------------------------------
// Another user's commit of the record the card shows.

namespace {

// The record as the card reads it, through a statement of its own; null
// when the record is gone.
std::unique_ptr<TIBSQL> ReadAgain(const TWinAtr& AAtr)
{
    auto q = NewIBSQL();
    // The same select as SetRecId, with the stored key as its parameter.
    q->SQL = QStringList{"select", AAtr.SelectFields, "from"} + AAtr.SelectJoin + QStringList{"where"} + AAtr.SelectWhere;
    q->ParamByName(AAtr.FldPK->Field).SetAsInteger(AAtr.FRecId);
    q->ExecQuery();
    if (q->Eof()) {
        q->Close();
        return nullptr;
    }
    // Returned open on the record; the caller closes it.
    return q;
}

}  // namespace

std::optional<QStringList> TWinAtr::ChangedByOthers() const
{
    // A new card, nothing read or no key field: reports no changes.
    if (NewCard || SelectFields.isEmpty() || !FldPK)
        return QStringList{};
    std::unique_ptr<TIBSQL> now = ReadAgain(*this);
    // nullopt means the record is gone; an empty list means nothing changed.
    if (!now)
        return std::nullopt;
    TQueryCloser closer(*now);
    QStringList changed;
    // Only editing kinds with stored fields and a baseline are compared.
    for (TWinCtrl* w : AllWinCtrls())
        if (const TFldValue* read = IsEditorCtrl(w->Ctrl->CtrlType) && Stored(w->Ctrl->Fld) ? ReadValueList.GetByFld(w->Ctrl->Fld) : nullptr)
            if (read->Value != now->FieldByName(w->FieldName).AsVariant())
                changed << "«" + w->GetCapt() + "»";
    return changed;
}

void TWinAtr::Reread()
{
    std::unique_ptr<TIBSQL> now = ReadAgain(*this);
    if (!now)
        throw Error(Format("Запись с ключом %d объекта \"%s\" не найдена: она удалена или больше не существует.",
                           {FRecId, Card->Obj->Capt}));
    TQueryCloser closer(*now);
    for (TWinCtrl* w : AllWinCtrls()) {
        // Changed editors keep the user's value and their old baseline, so a later post still
        // finds their conflict.
        if (!IsEditorCtrl(w->Ctrl->CtrlType) || !Stored(w->Ctrl->Fld) || w->Modified)
            continue;
        const Variant value = now->FieldByName(w->FieldName).AsVariant();
        w->SetValueNoOnChange(value);
        // The baseline follows each untouched editor to its new value.
        if (TFldValue* read = ReadValueList.GetByFld(w->Ctrl->Fld))
            read->Value = value;
    }
}
