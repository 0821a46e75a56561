/*
 * Loads the catalogue from the OBJ, FLD and DEP tables into memory and keeps its cross pointers
 * consistent when parts are removed. TObjList::Load reads every object with its fields, then each
 * object's child links, which also enter the child object's parent list. It then resolves the
 * aggregate references, and finally requires that each non-virtual reference field belongs to
 * exactly one link, copying that link's parent and delete rule into the field. A parent's
 * ChildList owns each link, while the child's ParentList holds the same pointer unowned, so
 * DetachLink, RemoveObj and Clear empty the unowned side before a link is freed. Code tables map
 * stored codes to enum values, and the Read methods reread the edited attributes of one row.
 */
#include "Obj.h"

#include "CodeTable.h"
#include "Error.h"
#include "Format.h"
#include "LiveEvents.h"
#include "Rate.h"
#include "Session.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Code tables

TCodeTable& FldTypeTable()
{
    static TCodeTable table("FLDTYPE",
                            {{0, "pk", ftPK},
                             {0, "string", ftString},
                             {0, "fk", ftFK},
                             {0, "integer", ftInteger},
                             {0, "boolean", ftBoolean},
                             {0, "num134", ftNum134},
                             {0, "num143", ftNum143},
                             {0, "num152", ftNum152},
                             {0, "date", ftDate}},
                            "FieldType with code %d not found", "FieldType %d not found");
    return table;
}

TCodeTable& FKRuleTable()
{
    static TCodeTable table("FKRULE", {{0, "NoAction", fkNoAction}, {0, "Cascade", fkCascade}, {0, "SetNull", fkSetNull}},
                            "FKRule with code %d not found", "FKRule \"%d\" not found");
    return table;
}

TFldType FldTypeByCode(int code) { return TFldType(FldTypeTable().ValueByCode(code)); }
int FldTypeCode(TFldType type) { return FldTypeTable().CodeOfValue(type); }
TFKRule FKRuleByCode(int code) { return TFKRule(FKRuleTable().ValueByCode(code)); }
int FKRuleCode(TFKRule rule) { return FKRuleTable().CodeOfValue(rule); }

QString FKRuleSqlText(TFKRule rule)
{
    // The text is picked by the rule's value, and a value outside fkNone..fkSetNull gets the
    // fkNone text.
    static const char* const texts[] = {"*NO FKRULE*", "NO ACTION", "CASCADE", "SET NULL"};
    return rule >= fkNone && rule <= fkSetNull ? texts[rule] : texts[fkNone];
}

// ---------------------------------------------------------------------------
// TFldList

TFld* TFldList::Add(std::unique_ptr<TFld> fld)
{
    // Points the field back at this list's object, so a field built elsewhere need not set Obj
    // itself.
    fld->Obj = FObj;
    FItems.push_back(std::move(fld));
    return FItems.back().get();
}

// Destroys the field but clears no references to it held elsewhere; TObjList::RemoveFld clears
// them first.
void TFldList::Remove(TFld* fld)
{
    FItems.erase(std::remove_if(FItems.begin(), FItems.end(), [&](const auto& f) { return f.get() == fld; }),
                 FItems.end());
}

TFld* TFldList::GetFldById(int id) const
{
    for (const auto& f : FItems)
        if (f->Id == id)
            return f.get();
    return nullptr;
}

TFld* TFldList::GetFldByFldName(const QString& name) const
{
    for (const auto& f : FItems)
        if (f->Field == name)
            return f.get();
    return nullptr;
}

TFld* TFldList::GetPKFld() const
{
    for (const auto& f : FItems)
        if (f->FldType == ftPK)
            return f.get();
    return nullptr;
}

// Returns the first field marked Main. Without one it either throws, naming the object's caption
// and table, or returns null.
TFld* TFldList::GetMainFld(bool raise) const
{
    for (const auto& f : FItems)
        if (f->Main)
            return f.get();
    if (raise)
        throw Error(Format("Главное поле для объекта \"%s\" (%s) не определено", {FObj->Capt, FObj->Table}));
    return nullptr;
}

// ---------------------------------------------------------------------------
// TObjLinkList

TObjLinkList::TObjLinkList(TObj* obj, bool ownsItems) : FObj(obj), FOwnsItems(ownsItems), FQuery(NewIBSQL()) {}

// Through Clear, the links are freed only when this list owns them.
TObjLinkList::~TObjLinkList() { Clear(); }

void TObjLinkList::Add(TObjLink* link) { FItems.push_back(link); }

// A link not in the list is ignored; only an owning list frees the link it removes.
void TObjLinkList::Remove(TObjLink* link)
{
    const auto it = std::find(FItems.begin(), FItems.end(), link);
    if (it == FItems.end())
        return;
    FItems.erase(it);
    if (FOwnsItems)
        delete link;
}

void TObjLinkList::Clear()
{
    if (FOwnsItems)
        for (TObjLink* link : FItems)
            delete link;
    FItems.clear();
}

// Needs ObjList loaded with the fields of every child object, because each DEP row is resolved to
// an object and field already in memory. Rows are those whose parent field is this object's key. A
// row naming an unknown object or field, or a field that is not a reference, stops the load with
// an error.
void TObjLinkList::Load()
{
    if (!ObjList)
        throw Error("TObjLinkList.Load: the catalogue is not loaded");
    Clear();
    const TFld* pk = FObj->FldList ? FObj->FldList->GetPKFld() : nullptr;
    if (!pk)
        throw Error(Format("Объект %d (%s) не имеет поля первичного ключа", {FObj->Id, FObj->Table}));
    FQuery->SQL = QStringList{"select D.DEP_ID, F.OBJ_ID, F.FLD_ID, D.DEP_MAIN, D.FKRULE_ID, D.DEP_DET, D.DEP_CAPT",
                              "from DEP D", "join FLD F on F.FLD_ID = D.FLD_ID_CHI", "where",
                              "D.FLD_ID_PAR = " + QString::number(pk->Id)};
    // The text names this object's key and runs once per load: the server
    // need not keep it prepared.
    TQueryCloser closer(*FQuery, true);
    for (FQuery->ExecQuery(); !FQuery->Eof(); FQuery->Next()) {
        const int linkId = FQuery->Fields(0).AsLong();
        const int childObjId = FQuery->Fields(1).AsLong();
        const int childFldId = FQuery->Fields(2).AsLong();
        TObj* child = ObjList->GetObjById(childObjId);
        if (!child)
            throw Error(Format("Связь %d: объект %d не загружен", {linkId, childObjId}));
        TFld* childFld = child->FldList->GetFldById(childFldId);
        if (!childFld)
            throw Error(Format("Связь %d: поле %d объекта %d (%s) не загружено",
                               {linkId, childFldId, childObjId, child->Table}));
        if (childFld->FldType != ftFK)
            throw Error(Format("Связь %d: поле %d (%s.%s) не является ссылкой",
                               {linkId, childFldId, child->Table, childFld->Field}));
        auto link = std::make_unique<TObjLink>(FObj, childFld);
        link->Id = linkId;
        link->Main = FQuery->Fields(3).AsLong() == 1;
        link->DeleteRule = FKRuleByCode(FQuery->Fields(4).AsLong());
        link->Det = FQuery->Fields(5).AsLong() == 1;
        link->Capt = FQuery->Fields(6).AsString();
        // This owning list takes the pointer, and the child object's parent list gets the same
        // pointer without ownership.
        TObjLink* raw = link.release();
        Add(raw);
        child->ParentList->Add(raw);
    }
}

TObjLink* TObjLinkList::GetByFld(const TFld* fld) const
{
    for (TObjLink* link : FItems)
        if (link->ChildFld == fld)
            return link;
    return nullptr;
}

TObjLink* TObjLinkList::GetById(int id) const
{
    for (TObjLink* link : FItems)
        if (link->Id == id)
            return link;
    return nullptr;
}

// Compares the child object's table name and returns the first match; the child field must not be
// null.
TObjLink* TObjLinkList::GetByChiObjTable(const QString& table) const
{
    for (TObjLink* link : FItems)
        if (link->ChildFld->Obj->Table == table)
            return link;
    return nullptr;
}

// ---------------------------------------------------------------------------
// TObj

TObj::TObj() : FQuery(NewIBSQL()) {}

TObj::~TObj()
{
    // The unowned parent list is dropped before the child list that frees its links.
    ParentList.reset();
    ChildList.reset();
    FldList.reset();
    FQuery.reset();
}

void TObj::CreateLists()
{
    // The child list owns its links (true); the parent list only refers to links owned by other
    // objects' child lists.
    FldList = std::make_unique<TFldList>(this);
    ChildList = std::make_unique<TObjLinkList>(this, true);
    ParentList = std::make_unique<TObjLinkList>(this, false);
}

void TObj::LoadFields()
{
    FldList->Clear();
    // The inner join with FLDTYPE skips any field whose type id has no FLDTYPE row.
    FQuery->SQL = QStringList{"select F.*", "from FLD F, FLDTYPE T", "where F.FLDTYPE_ID = T.FLDTYPE_ID",
                              "and F.OBJ_ID = " + QString::number(Id)};
    // The text names this object and runs once per load: the server need not
    // keep it prepared.
    TQueryCloser closer(*FQuery, true);
    TIBSQL& q = *FQuery;
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        auto fld = std::make_unique<TFld>();
        fld->Obj = this;
        fld->Id = q.FieldByName("FLD_ID").AsLong();
        fld->Field = q.FieldByName("FLD_FIELD").AsString();
        fld->FldType = FldTypeByCode(q.FieldByName("FLDTYPE_ID").AsLong());
        fld->Size = q.FieldByName("FLD_SIZE").AsLong();
        fld->NotNull = q.FieldByName("FLD_NOTNULL").AsShort() == 1;
        fld->Capt = q.FieldByName("FLD_CAPT").AsString();
        fld->UniqFld = q.FieldByName("UNIQFLD_ID").AsLong();
        fld->Def = q.FieldByName("FLD_DEF").AsString();
        fld->Main = q.FieldByName("FLD_MAIN").AsShort() == 1;
        fld->Formula = q.FieldByName("FLD_FORMULA").AsString();
        // Aggregate keys stay unset when null; LoadRefs turns them into pointers once the links
        // are loaded.
        const Variant agrLink = q.FieldByName("DEP_ID_AGR").AsVariant();
        if (!agrLink.IsNull())
            fld->FAgrLinkId = agrLink.AsInteger();
        const Variant agrFld = q.FieldByName("FLD_ID_AGR").AsVariant();
        if (!agrFld.IsNull())
            fld->FAgrFldId = agrFld.AsInteger();
        fld->Virt = q.FieldByName("FLD_VIRT").AsShort() == 1;
        fld->Sys = q.FieldByName("FLD_SYS").AsShort() == 1;
        FldList->Add(std::move(fld));
    }
}

// Needs this object's ChildList loaded: the aggregate link must be one of its child links, and the
// aggregated field is looked up in that link's child object. A field with a link but no aggregated
// field id looks up id 0.
void TObj::LoadRefs()
{
    for (const auto& fld : *FldList) {
        if (!fld->FAgrLinkId)
            continue;
        TObjLink* link = ChildList->GetById(*fld->FAgrLinkId);
        if (!link)
            throw Error(Format("TObj.LoadRefs: Не удалось найти связь по коду \"%d\"", {*fld->FAgrLinkId}));
        fld->AgrObjLink = link;
        const int agrFldId = fld->FAgrFldId.value_or(0);
        TFld* agrFld = link->ChildFld->Obj->FldList->GetFldById(agrFldId);
        if (!agrFld)
            throw Error(Format("TObj.LoadRefs: Не удалось найти поле по коду \"%d\"", {agrFldId}));
        fld->AgrFld = agrFld;
    }
}

// Draws the next value from the key sequence named by KeySeq.
int TObj::GetNewId() { return GenId(KeySeq()); }

// Without a stored sequence the name is the table's plus "_ID", so ORDERS uses ORDERS_ID.
QString TObj::KeySeq() const { return Seq.isEmpty() ? Table + "_ID" : Seq; }

// Returns the name itself when it is free. Otherwise it appends 2, 3, and so on, so with "SUM" and
// "SUM2" taken it returns "SUM3".
QString TObj::GetLikeFldName(const QString& name) const
{
    if (!FldList || !FldList->GetFldByFldName(name))
        return name;
    for (int n = 2;; ++n) {
        const QString candidate = name + QString::number(n);
        if (!FldList->GetFldByFldName(candidate))
            return candidate;
    }
}

// ---------------------------------------------------------------------------
// TObjList

namespace {

// Every object has exactly one key field. The configurator names it after
// the table with "_ID"; an adopted table keeps the name its key had.
void CheckKeyField(const TObj& obj)
{
    // Zero key fields fail as well as two or more.
    const auto keys = std::count_if(obj.FldList->begin(), obj.FldList->end(),
                                    [](const auto& f) { return f->FldType == ftPK; });
    if (keys == 1)
        return;
    throw Error(Format("Объект %d (%s) должен иметь ровно одно поле первичного ключа %s_ID", {obj.Id, obj.Table,
                                                                                              obj.Table}));
}

}  // namespace

TObjList::TObjList() : FQuery(NewIBSQL()) {}

TObjList::~TObjList()
{
    // The objects are destroyed while the list's query still exists.
    FItems.clear();
    FQuery.reset();
}

TObj* TObjList::Add(std::unique_ptr<TObj> obj)
{
    FItems.push_back(std::move(obj));
    return FItems.back().get();
}

void TObjList::Remove(TObj* obj)
{
    FItems.erase(std::remove_if(FItems.begin(), FItems.end(), [&](const auto& o) { return o.get() == obj; }),
                 FItems.end());
}

// First clears every aggregate pointer to the link in all objects, then removes it from the
// child's unowned parent list. Last, removing it from the parent's child list deletes it, so the
// link must not be touched after that line.
void TObjList::DetachLink(TObjLink* link)
{
    for (const auto& obj : FItems)
        for (const auto& f : *obj->FldList)
            if (f->AgrObjLink == link) {
                f->AgrObjLink = nullptr;
                f->AgrFld = nullptr;
            }
    if (TObj* child = link->ChildFld ? link->ChildFld->Obj : nullptr)
        child->ParentList->Remove(link);
    link->ParentObj->ChildList->Remove(link);  // frees it
}

// Clears only aggregate pointers; other fields' FKObj pointers are left as they are.
void TObjList::ForgetFld(const TFld* fld)
{
    for (const auto& obj : FItems)
        for (const auto& f : *obj->FldList)
            if (f->AgrFld == fld)
                f->AgrFld = nullptr;
}

// The child field is saved before DetachLink frees the link, and the reference field is then
// removed too. By then RemoveFld finds no link for it.
void TObjList::RemoveLink(TObjLink* link)
{
    TFld* childFld = link->ChildFld;
    DetachLink(link);
    if (childFld)
        RemoveFld(childFld);
}

// A reference field's link is detached before the field is freed, so no link keeps pointing at a
// destroyed child field.
void TObjList::RemoveFld(TFld* fld)
{
    TObj* obj = fld->Obj;
    if (fld->FldType == ftFK)
        if (TObjLink* link = obj->ParentList->GetByFld(fld))
            DetachLink(link);
    ForgetFld(fld);
    obj->FldList->Remove(fld);
}

// Both lists are emptied from the back, one DetachLink at a time, because each call shrinks the
// list. Every other field's FKObj pointer to this object is cleared, and the object is destroyed
// by Remove, so the pointer is invalid afterwards.
void TObjList::RemoveObj(TObj* obj)
{
    while (obj->ParentList->Count() > 0)
        DetachLink((*obj->ParentList)[obj->ParentList->Count() - 1]);
    while (obj->ChildList->Count() > 0)
        DetachLink((*obj->ChildList)[obj->ChildList->Count() - 1]);
    for (const auto& f : *obj->FldList)
        ForgetFld(f.get());
    for (const auto& other : FItems)
        for (const auto& f : *other->FldList)
            if (f->FKObj == obj)
                f->FKObj = nullptr;
    Remove(obj);
}

void TObjList::Clear()
{
    // Child lists own the links that other objects' parent lists refer to:
    // empty the referring lists first.
    for (const auto& obj : FItems)
        if (obj->ParentList)
            obj->ParentList->Clear();
    FItems.clear();
}

void TObjList::Load()
{
    // Clearing first frees the previous catalogue through the same ordering that Clear keeps.
    Clear();
    FQuery->SQL = QStringList{"select count(*) from OBJ"};
    FQuery->ExecQuery();
    // The total is counted beforehand so that LoadProgress can report progress while the rows
    // stream in.
    const int total = FQuery->Fields(0).AsLong();
    FQuery->Close();

    FQuery->SQL = QStringList{"select * from OBJ"};
    {
        TQueryCloser closer(*FQuery);
        TIBSQL& q = *FQuery;
        q.ExecQuery();
        bool hasSeq = false, hasNoAdd = false, hasHist = false;
        // Optional columns are detected by name in the result set, so an OBJ table without them
        // still loads with their defaults.
        for (int i = 0; i < q.FieldCount(); ++i) {
            hasSeq = hasSeq || q.Fields(i).Name() == "OBJ_SEQ";
            hasNoAdd = hasNoAdd || q.Fields(i).Name() == "OBJ_NOADD";
            hasHist = hasHist || q.Fields(i).Name() == "OBJ_HIST";
        }
        for (; !q.Eof(); q.Next()) {
            auto obj = std::make_unique<TObj>();
            obj->Id = q.FieldByName("OBJ_ID").AsLong();
            obj->Table = q.FieldByName("OBJ_TABLE").AsString();
            obj->Capt = q.FieldByName("OBJ_CAPT").AsString();
            obj->Ref = q.FieldByName("OBJ_REF").AsLong() == 1;
            obj->Meta = q.FieldByName("OBJ_META").AsLong() == 1;
            obj->Sys = q.FieldByName("OBJ_SYS").AsLong() == 1;
            // Columns that catalogues made before adoption existed lack.
            if (hasSeq)
                obj->Seq = q.FieldByName("OBJ_SEQ").AsString().trimmed();
            if (hasNoAdd)
                obj->NoAdd = q.FieldByName("OBJ_NOADD").AsLong() == 1;
            if (hasHist)
                obj->Hist = q.FieldByName("OBJ_HIST").AsLong() == 1;
            obj->CreateLists();
            obj->LoadFields();
            CheckKeyField(*obj);
            Add(std::move(obj));
            if (LoadProgress)
                LoadProgress(q.RecordCount(), total);
        }
    }

    // Links are loaded only after every object and its fields exist, because a link may point at
    // any object; LoadRefs follows each ChildList load because it needs those links.
    for (const auto& obj : FItems) {
        obj->ChildList->Load();
        obj->LoadRefs();
    }

    // Virtual reference fields are exempt. Any other reference field without exactly one link in
    // its object's parent list stops the load.
    for (const auto& obj : FItems)
        for (const auto& fld : *obj->FldList) {
            if (fld->FldType != ftFK || fld->Virt)
                continue;
            TObjLink* link = obj->ParentList->GetByFld(fld.get());
            if (!link)
                throw Error(Format("Поле %d (%s.%s) является ссылкой, но связь для него не найдена",
                                   {fld->Id, obj->Table, fld->Field}));
            const auto links = std::count_if(obj->ParentList->begin(), obj->ParentList->end(),
                                             [&](const TObjLink* l) { return l->ChildFld == fld.get(); });
            if (links > 1)
                throw Error(Format("Поле %d (%s.%s) является ссылкой сразу нескольких связей",
                                   {fld->Id, obj->Table, fld->Field}));
            fld->FKObj = link->ParentObj;
            fld->FKRule = link->DeleteRule;
        }
}

TObj* TObjList::GetObjById(int id) const
{
    for (const auto& obj : FItems)
        if (obj->Id == id)
            return obj.get();
    return nullptr;
}

TObj* TObjList::GetObjByTable(const QString& table) const
{
    for (const auto& obj : FItems)
        if (obj->Table == table)
            return obj.get();
    return nullptr;
}

TFld* TObjList::GetFldById(int id) const
{
    for (const auto& obj : FItems)
        if (obj->FldList)
            if (TFld* fld = obj->FldList->GetFldById(id))
                return fld;
    return nullptr;
}

TObjLink* TObjList::GetObjLinkById(int id) const
{
    for (const auto& obj : FItems)
        if (obj->ChildList)
            if (TObjLink* link = obj->ChildList->GetById(id))
                return link;
    return nullptr;
}

// ---------------------------------------------------------------------------
// TFldValueList

void TFldValueList::AddItem(TFld* fld, const Variant& value)
{
    // Duplicates are allowed, and GetByFld returns the first value stored for a field.
    FItems.push_back(std::make_unique<TFldValue>(TFldValue{fld, value}));
}

TFldValue* TFldValueList::GetByFld(const TFld* fld) const
{
    for (const auto& item : FItems)
        if (item->Fld == fld)
            return item.get();
    return nullptr;
}

// ---------------------------------------------------------------------------
// Loading and freeing the catalogue

void LoadMeta()
{
    // ObjList is replaced before loading, so a failed load leaves a partial catalogue with
    // MetaLoaded unchanged.
    ObjList = std::make_unique<TObjList>();
    ObjList->Load();
    CurrRateTable = std::make_unique<TCurrRateTable>();
    MetaLoaded = true;
}

// The listener is stopped before the objects go, and Clear empties the parent lists before the
// owning child lists free their links.
void FreeMeta()
{
    // Nothing listens for the tables of a catalogue that is gone.
    StopLiveEvents();
    CurrRateTable.reset();
    if (ObjList)
        ObjList->Clear();
    ObjList.reset();
    MetaLoaded = false;
}

// ---------------------------------------------------------------------------
// Edits of catalogue rows, read back into the catalogue in memory.

void TObj::ReadAttrs()
{
    // A missing row leaves the attributes unchanged. The table, sequence and history flag are not
    // reread.
    auto q = NewIBSQL();
    q->SQL = QStringList{"select OBJ_CAPT, OBJ_REF, OBJ_META, OBJ_SYS, OBJ_NOADD from OBJ where OBJ_ID = :ID"};
    q->ParamByName("ID").SetAsInteger(Id);
    q->ExecQuery();
    if (!q->Eof()) {
        Capt = q->Fields(0).AsString();
        Ref = q->Fields(1).AsShort() == 1;
        Meta = q->Fields(2).AsShort() == 1;
        Sys = q->Fields(3).AsShort() == 1;
        NoAdd = q->Fields(4).AsShort() == 1;
    }
    q->Close();
}

// Only fields already in FldList are updated; rows for other fields are ignored, and type, size
// and name are not reread.
void TObj::ReadFieldAttrs()
{
    auto q = NewIBSQL();
    q->SQL = QStringList{"select FLD_ID, FLD_CAPT, FLD_DEF, FLD_MAIN, FLD_FORMULA, FLD_NOTNULL, FLD_SYS from FLD",
                         "where OBJ_ID = :ID"};
    q->ParamByName("ID").SetAsInteger(Id);
    for (q->ExecQuery(); !q->Eof(); q->Next())
        if (TFld* fld = FldList->GetFldById(q->Fields(0).AsLong())) {
            fld->Capt = q->Fields(1).AsString();
            fld->Def = q->Fields(2).AsString();
            fld->Main = q->Fields(3).AsShort() == 1;
            fld->Formula = q->Fields(4).AsString();
            fld->NotNull = q->Fields(5).AsShort() == 1;
            fld->Sys = q->Fields(6).AsShort() == 1;
        }
    q->Close();
}

// Only caption and flags are reread; the delete rule and the linked fields stay as loaded.
void TObjLink::ReadAttrs()
{
    auto q = NewIBSQL();
    q->SQL = QStringList{"select DEP_CAPT, DEP_MAIN, DEP_DET from DEP where DEP_ID = :ID"};
    q->ParamByName("ID").SetAsInteger(Id);
    q->ExecQuery();
    if (!q->Eof()) {
        Capt = q->Fields(0).AsString();
        Main = q->Fields(1).AsShort() == 1;
        Det = q->Fields(2).AsShort() == 1;
    }
    q->Close();
}
