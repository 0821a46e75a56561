/*
 * Implements the configurator's record editors for objects and for grid, card and detail-book
 * definitions, on a shared base that binds card editors to member pointers by column. Binding
 * happens as each editor is created (CreateWinCtrl calls Remember), and InitDone then refuses a
 * card that lacks a needed editor. Each subclass's Post creates a new record's table or definition
 * inside a TDBChange, and PostedNew then switches the panel to the stored record. SqlText shows a
 * new record's statements by rehearsing its post under PreviewChange, or an existing record's
 * update as built, and adds the drop statements from the catalogue.
 */
#include "WinAtrConf.h"

#include "Card.h"
#include "DefaultViews.h"
#include "DetBook.h"
#include "Error.h"
#include "Format.h"
#include "History.h"
#include "MetaChange.h"
#include "Session.h"
#include "SqlWindow.h"
#include "Tbl.h"
#include "WinAtrFld.h"
#include "WinCtrl.h"

#include <chrono>
#include <random>

// ---------------------------------------------------------------------------
// Editor values.

QString EditorText(const TWinCtrl* AWinCtrl) { return AWinCtrl->GetValue().AsString(); }

bool EditorBool(const TWinCtrl* AWinCtrl)
{
    const Variant v = AWinCtrl->GetValue();
    // An empty editor counts as false rather than being converted.
    return !v.IsUnassignedOrNull() && v.AsBoolean();
}

int EditorIntOrZero(const TWinCtrl* AWinCtrl)
{
    const Variant v = AWinCtrl->GetValue();
    // Blank or whitespace-only text is treated as empty, so "  " gives 0 instead of reaching
    // AsInteger.
    if (v.IsUnassignedOrNull() || (v.Type() == TVarType::String && v.AsString().trimmed().isEmpty()))
        return 0;
    return v.AsInteger();
}

void ShowIdOrEmpty(TWinCtrl* AWinCtrl, int AId)
{
    // 0 stands for no key yet, so the editor shows Null rather than a visible 0.
    AWinCtrl->SetValue(AId == 0 ? Variant::Null() : Variant(AId));
}

// ---------------------------------------------------------------------------
// TWinAtrConf

std::unique_ptr<TWinCtrl> TWinAtrConf::CreateWinCtrl(QWidget* AOwner, QWidget* AParent, TCtrl* ACtrl)
{
    std::unique_ptr<TWinCtrl> made = TWinAtr::CreateWinCtrl(AOwner, AParent, ACtrl);
    // The base builds the editor; Remember stores it in any matching bound pointer before
    // ownership goes back to the caller.
    Remember(made.get());
    return made;
}

TWinCtrl* TWinAtrConf::Remember(TWinCtrl* AWinCtrl)
{
    // An editor without a field cannot match. Every binding whose column equals the field's column
    // is offered it, and Set keeps it only when it has the reference's class.
    if (const TFld* fld = AWinCtrl->Ctrl->Fld)
        for (const TBinding& b : FBindings)
            if (b.Column == fld->Field)
                b.Set(AWinCtrl);
    return AWinCtrl;
}

void TWinAtrConf::InitDone()
{
    // The editors a record editor reads without asking whether they exist:
    // a card without them cannot add a record, so it is refused at once.
    QStringList missing;
    for (const TBinding& b : FBindings)
        if (b.Needed && !b.Present())
            missing << "\"" + b.Column + "\"";
    // One missing column and several are worded apart; two missing give "A", "B" joined with a
    // comma.
    if (missing.size() == 1)
        throw Error(Format("Карточка \"%s\" не содержит поля %s", {Card->Name, missing[0]}));
    if (!missing.isEmpty())
        throw Error(Format("Карточка \"%s\" не содержит полей %s", {Card->Name, missing.join(", ")}));
}

void TWinAtrConf::PostedNew(int AId)
{
    // Order matters: the key first, then NewCard cleared so that later posts take the update path,
    // then the modified flags cleared and read-only applied, and the callback last with true for a
    // new record.
    FRecId = AId;
    NewCard = false;
    ClearModified();
    ApplyReadOnly();
    if (OnAfterPost)
        OnAfterPost(this, true, AId);
}

void TWinAtrConf::CardButtonClick() { ShowSqlWindow(Owner, SqlText()); }

QString TWinAtrConf::SqlText()
{
    QStringList lines{"-- сохранение"};
    QStringList save;
    bool drewKeys = false;
    if (NewCard) {
        // The post runs up to its commit and is rolled back; the posts keep
        // their editors and the catalogue in memory as they are meanwhile.
        for (const TSqlRecorder::TEntry& e : PreviewChange([this] { Post(); })) {
            // Only non-select statements form the save; a select calling gen_id means the
            // rehearsal drew a key from a sequence.
            if (!e.Select)
                save << e.Text;
            else if (e.Text.contains("gen_id(", Qt::CaseInsensitive))
                drewKeys = true;
        }
    } else {
        save = UpdateStatements();
    }
    if (drewKeys)
        lines << "-- ключи взяты из последовательностей для показа: сохранение возьмёт следующие";
    if (save.isEmpty())
        lines << "-- изменений нет";
    for (const QString& sql : save)
        lines << sql + ";";
    // DeleteStatements gives nothing for a new card, so only an existing record gets the delete
    // section.
    const QStringList drop = DeleteStatements();
    if (!drop.isEmpty()) {
        lines << "" << "-- удаление";
        for (const QString& sql : drop)
            lines << sql + ";";
    }
    return lines.join('\n');
}

QStringList TWinAtrConf::UpdateStatements()
{
    // An empty UpdateFields means nothing changed, and no statement is shown.
    BuildUpdate();
    if (UpdateFields.isEmpty())
        return {};
    IBSQL->SQL = QStringList{Format("update %s set", {UpdateTable}), UpdateFields, "where"} + UpdateWhere;
    // CopyToIBSQL supplies the parameter values that TextWithValues writes into the text.
    CopyToIBSQL();
    return {IBSQL->TextWithValues()};
}

QStringList TWinAtrConf::DeleteStatements() const
{
    // A new record has nothing to drop, and without a loaded catalogue nothing can be found.
    if (NewCard || !ObjList)
        return {};
    const QString table = Card->Obj->Table;
    // The drop is chosen by the catalogue table the card edits; any other table gives none.
    if (table == "OBJ") {
        if (const TObj* obj = ObjList->GetObjById(RecId()))
            return obj->DropTableStatements();
    } else if (table == "FLD") {
        if (const TFld* fld = ObjList->GetFldById(RecId()))
            return fld->DropFieldStatements();
    } else if (table == "DEP") {
        // A link goes with its child field.
        const TObjLink* link = ObjList->GetObjLinkById(RecId());
        if (link && link->ChildFld)
            return link->ChildFld->DropFieldStatements();
    }
    return {};
}

TObj* TWinAtrConf::CatalogueObj(const QString& ATable)
{
    // A missing catalogue and a missing table give the same error.
    TObj* obj = ObjList ? ObjList->GetObjByTable(ATable) : nullptr;
    if (!obj)
        throw Error(Format("В каталоге нет объекта \"%s\"", {ATable}));
    return obj;
}

// ---------------------------------------------------------------------------
// TWinAtrObj

TWinAtrObj::TWinAtrObj(QWidget* AOwner, QWidget* AParent) : TWinAtrConf(AOwner, AParent)
{
    Bind("OBJ_ID", WinCtrlId, false);
    Bind("OBJ_TABLE", WinCtrlTable, false);
    Bind("OBJ_CAPT", WinCtrlCapt, true);
    Bind("OBJ_REF", WinCtrlRef, true);
    Bind("OBJ_META", WinCtrlMeta, false);
    Bind("OBJ_SYS", WinCtrlSys, false);
    Bind("OBJ_HIST", WinCtrlHist, false);
}

void TWinAtrObj::PostHistSwitch(TObj* AObj, bool AHist)
{
    // The trigger change and the row update share one TDBChange, so both commit or neither does;
    // the flag in memory follows only after the commit and not during a preview.
    TDBChange change;
    ApplyHistTrigger(*AObj, AHist);
    TWinAtr::Post();
    change.Commit();
    if (!PreviewRunning())
        AObj->Hist = AHist;
}

void TWinAtrObj::SwitchHistOn(TObj* AObj)
{
    TDBChange change;
    auto q = NewIBSQL();
    // Only the flag column is written, because the row already exists from the table's creation.
    q->SQL = QStringList{"update OBJ set OBJ_HIST = 1 where OBJ_ID = :OBJ_ID"};
    q->ParamByName("OBJ_ID").SetAsInteger(AObj->Id);
    q->ExecQuery();
    q->Close();
    ApplyHistTrigger(*AObj, true);
    change.Commit();
    if (!PreviewRunning())
        AObj->Hist = true;
}

void TWinAtrObj::Post()
{
    if (!NewCard) {
        // The catalogue object is looked up only when something changed; a switched history
        // checkbox goes through PostHistSwitch so that the trigger follows, and anything else
        // takes the plain update. After either, the object rereads its attributes and the change
        // is announced.
        const bool changed = Modified();
        TObj* obj = changed ? ObjList->GetObjById(RecId()) : nullptr;
        const bool hist = WinCtrlHist ? EditorBool(WinCtrlHist) : false;
        if (obj && WinCtrlHist && hist != obj->Hist)
            PostHistSwitch(obj, hist);
        else
            TWinAtr::Post();
        if (obj) {
            obj->ReadAttrs();
            MetaAfterChange(TMetaChange::OfObj(mcObjChanged, obj));
        }
        return;
    }
    // A new object takes its values from the editors; Id, Table, Meta and Sys only when the card
    // has those editors, and otherwise they keep their defaults.
    auto obj = std::make_unique<TObj>();
    if (WinCtrlId)
        obj->Id = EditorIntOrZero(WinCtrlId);
    if (WinCtrlTable)
        obj->Table = EditorText(WinCtrlTable);
    obj->Capt = EditorText(WinCtrlCapt);
    obj->Ref = EditorBool(WinCtrlRef);
    if (WinCtrlMeta)
        obj->Meta = EditorBool(WinCtrlMeta);
    if (WinCtrlSys)
        obj->Sys = EditorBool(WinCtrlSys);
    try {
        obj->CreateTable();
    } catch (...) {
        // CreateTable has rolled back. The id and table name it drew stay on
        // the card, so that the next OK tries them again; a preview leaves
        // the card as it was.
        if (WinCtrlId && !PreviewRunning())
            ShowIdOrEmpty(WinCtrlId, obj->Id);
        if (WinCtrlTable && !PreviewRunning())
            WinCtrlTable->SetValue(Variant(obj->Table));
        throw;
    }
    // ObjList takes ownership; created points at the catalogue's object.
    TObj* created = ObjList->Add(std::move(obj));
    // The table is committed by its creation; the views follow at once.
    try {
        // A separate TDBChange for the views, so their failure cannot roll back the table.
        TDBChange change;
        AddDefaultViews(created, {});
        change.Commit();
    } catch (const Error& e) {
        // The object stays: the card and the grid hold it from now on, and
        // the developer learns that its views are still to be made.
        PostedNew(created->Id);
        MetaAfterChange(TMetaChange::OfObj(mcObjAdded, created));
        throw Error(Format("Объект %s создан, но его таблица и карточка по умолчанию не созданы:\r%s",
                           {created->Table, e.Message()}));
    }
    PostedNew(created->Id);
    MetaAfterChange(TMetaChange::OfObj(mcObjAdded, created));
    // The row was inserted as the table's creation writes it, without the
    // flag.
    if (WinCtrlHist && EditorBool(WinCtrlHist))
        SwitchHistOn(created);
}

// ---------------------------------------------------------------------------
// Grids, cards and detail books.

TWinAtrDef::TWinAtrDef(QWidget* AOwner, QWidget* AParent, const QString& APrefix)
    : TWinAtrConf(AOwner, AParent), FPrefix(APrefix)
{
    // Caption and default are needed; name and dev are optional and keep the TDefValues defaults
    // when absent.
    Bind(APrefix + "_CAPT", WinCtrlCapt, true);
    Bind(APrefix + "_DEFAULT", WinCtrlDef, true);
    Bind(APrefix + "_NAME", WinCtrlName, false);
    Bind(APrefix + "_DEV", WinCtrlDev, false);
}

void TWinAtrDef::Post()
{
    if (!NewCard) {
        // An existing definition is saved by the plain update of its row.
        TWinAtr::Post();
        return;
    }
    TDefValues values;
    {
        TDBChange change;
        // The key comes from the sequence named by the prefix (CARD_ID for cards) inside the same
        // TDBChange as CreateDef, so a failure rolls both back, and PostedNew runs only after the
        // commit.
        values.Id = GenId(FPrefix + "_ID");
        values.Capt = EditorText(WinCtrlCapt);
        values.Default = EditorBool(WinCtrlDef);
        if (WinCtrlName)
            values.Name = EditorText(WinCtrlName);
        if (WinCtrlDev)
            values.Dev = EditorBool(WinCtrlDev);
        CreateDef(values);
        change.Commit();
    }
    PostedNew(values.Id);
}

TObj* TWinAtrDef::ContextObj(const char* AWhat) const
{
    if (!Info().ParentObj)
        throw Error(Format("Не задан объект, которому добавляется %s", {QString(AWhat)}));
    return Info().ParentObj;
}

int TWinAtrCard::RandomWidth()
{
    // Seeded anew on each call; steps 0 to 10 give 240, 248 and so on up to 320, e.g. step 5 gives
    // 280.
    std::mt19937 gen(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> steps(0, 10);
    return 240 + 8 * steps(gen);
}

void TWinAtrCard::CreateDef(const TDefValues& AValues)
{
    TCard card;
    card.Id = AValues.Id;
    card.Capt = AValues.Capt;
    card.Default = AValues.Default;
    card.Name = AValues.Name;
    card.Dev = AValues.Dev;
    card.Width = RandomWidth();
    // Both panel heights of a new card start at 200.
    card.HeightAtr = 200;
    card.HeightDet = 200;
    card.Obj = ContextObj("карточка");
    card.CreateCard();
}

void TWinAtrTbl::CreateDef(const TDefValues& AValues)
{
    TTbl tbl;
    tbl.Id = AValues.Id;
    tbl.Capt = AValues.Capt;
    tbl.Default = AValues.Default;
    tbl.Name = AValues.Name;
    tbl.Dev = AValues.Dev;
    // A grid opened from an object belongs to it; only without one is the link used below, and
    // with neither the post fails.
    tbl.Obj = Info().ParentObj;
    if (!tbl.Obj) {
        // The grids of a link: the grid shows the link's child object.
        if (!Info().ObjLink)
            throw Error("TWinAtrTbl.Post: Ошибка при добавлении таблицы");
        tbl.ObjLink = Info().ObjLink;
        tbl.Obj = tbl.ObjLink->ChildFld->Obj;
    }
    tbl.CreateTbl();
}

void TWinAtrDetBook::CreateDef(const TDefValues& AValues)
{
    TDetBook book;
    book.Id = AValues.Id;
    book.Capt = AValues.Capt;
    book.Default = AValues.Default;
    book.Name = AValues.Name;
    book.Dev = AValues.Dev;
    book.Obj = ContextObj("книга деталей");
    book.CreateDetBook();
}

// ---------------------------------------------------------------------------
// Registration.

void RegisterWinAtrConfClasses()
{
    // Looks up a card name among the classes registered so far.
    const auto registered = [](const QString& name) {
        for (const TWinAtrRec& rec : WinAtrClasses())
            if (rec.CardName == name)
                return true;
        return false;
    };
    // Only free names are registered, so an earlier class for the same card keeps its place and a
    // repeated call adds nothing.
    const auto add = [&](const QString& name, TWinAtrClass cls) {
        if (!registered(name))
            RegisterWinAtrClass(name, std::move(cls));
    };
    add("Obj", [](QWidget* o, QWidget* p) { return std::make_unique<TWinAtrObj>(o, p); });
    add("Fld", [](QWidget* o, QWidget* p) { return std::make_unique<TWinAtrFld>(o, p); });
    add("ChildObj", [](QWidget* o, QWidget* p) { return std::make_unique<TWinAtrDep>(o, p); });
    add("Card", [](QWidget* o, QWidget* p) { return std::make_unique<TWinAtrCard>(o, p); });
    add("Tbl", [](QWidget* o, QWidget* p) { return std::make_unique<TWinAtrTbl>(o, p); });
    add("DetBook", [](QWidget* o, QWidget* p) { return std::make_unique<TWinAtrDetBook>(o, p); });
}
