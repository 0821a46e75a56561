/*
 * Loads one grid definition from a TBL row into a TTbl, then its column tree from TBLFLD, and
 * writes both back. Each Load variant builds its query and hands it to Load, which reads the first
 * row through ReadRow and only then calls LoadTree. LoadTree rebuilds the tree from nested-set
 * numbers and fills in the headings. SaveTree deletes all of the definition's TBLFLD rows and
 * inserts the tree again, and CreateTbl inserts the TBL row with a root node holding the primary
 * key field. Every step shares the one query object FQuery, so the steps run one after another.
 */
#include "Tbl.h"

#include "Definition.h"
#include "Error.h"
#include "Format.h"
#include "Obj.h"
#include "Session.h"

namespace {

QString LinkLine(const QString& alias, TObjLink* link)
{
    // For example, alias "T" with link Id 12 gives "and T.DEP_ID = 12", and no link gives the
    // condition for a main grid, "is null".
    return link ? "and " + alias + ".DEP_ID = " + QString::number(link->Id) : "and " + alias + ".DEP_ID is null";
}

}  // namespace

TTbl::TTbl() : FQuery(NewIBSQL()) {}

TTbl::~TTbl()
{
    FQuery.reset();
    TblFld.reset();
}

bool TTbl::Load(const QStringList& sql, const std::function<void(TIBSQL&)>& bind)
{
    // LoadTree runs only after a row has been read, because it queries TBLFLD by the Id that
    // ReadRow has just set.
    if (!ReadFirstRow(*FQuery, sql, bind, [this](TIBSQL& q) { ReadRow(q); }))
        return false;
    LoadTree();
    return true;
}

void TTbl::ReadRow(TIBSQL& q)
{
    const int objId = q.FieldByName("OBJ_ID").AsLong();
    TObj* obj = ObjList ? ObjList->GetObjById(objId) : nullptr;
    // The object is checked before any field is assigned, so a throw leaves the TTbl as it was.
    if (!obj)
        throw Error(Format("Таблица %d: объект %d не загружен", {q.FieldByName("TBL_ID").AsLong(), objId}));
    Id = q.FieldByName("TBL_ID").AsLong();
    Capt = q.FieldByName("TBL_CAPT").AsString();
    Default = q.FieldByName("TBL_DEFAULT").AsLong() != 0;
    Name = q.FieldByName("TBL_NAME").AsString();
    Obj = obj;
    Dev = q.FieldByName("TBL_DEV").AsLong() != 0;
    const Variant link = q.FieldByName("DEP_ID").AsVariant();
    // A null DEP_ID makes this the object's main grid. Otherwise the link is looked up in ObjList
    // by its id.
    ObjLink = link.IsNull() ? nullptr : ObjList->GetObjLinkById(link.AsInteger());
}

void TTbl::RaiseNotCreated(TObj* AObj, TObjLink* AObjLink) const
{
    const QString missing = Format("Для объекта \"%s\" (%s) таблица не создана", {AObj->Capt, AObj->Table});
    // Only a link that has both its parent object and its child field gets the longer message
    // naming them; every other case gets the plain one.
    if (!AObjLink || !AObjLink->ParentObj || !AObjLink->ChildFld)
        throw Error(missing);
    // A detail grid: where the developer makes it.
    throw Error(Format("%s: её добавляют в конфигураторе — объект \"%s\", вкладка «Подчинённые объекты», связь "
                       "по полю %s",
                       {missing, AObjLink->ParentObj->Capt, AObjLink->ChildFld->Field}));
}

bool TTbl::LoadById(int AId)
{
    // The id is written into the SQL text as a number, so no bind callback is needed.
    if (Load({"select T.*", "from TBL T", "where T.TBL_ID = " + QString::number(AId)}, nullptr))
        return true;
    // RaiseLoad decides whether a missing row throws or returns false.
    if (RaiseLoad)
        throw Error("Таблица не найдена");
    return false;
}

bool TTbl::LoadByName(TObj* AObj, TObjLink* AObjLink, const QString& AName)
{
    if (Load({"select T.*", "from TBL T", "where T.OBJ_ID = " + QString::number(AObj->Id), LinkLine("T", AObjLink),
              "and T.TBL_NAME = :TBL_NAME", DevOrderLine("T.TBL_DEV")},
             [&](TIBSQL& q) { q.ParamByName("TBL_NAME").SetAsString(AName); }))
        return true;
    if (RaiseLoad)
        RaiseNotCreated(AObj, nullptr);
    return false;
}

bool TTbl::LoadCurrent(TObj* AObj, TObjLink* AObjLink, int AUserId)
{
    const QString objLine = "where T.OBJ_ID = " + QString::number(AObj->Id);
    // The first query takes the grid the user chose, through USRTBL. Failing that, the second
    // takes the object's default grid under DevOrderLine's ordering over TBL_DEV. Both queries
    // filter by DEP_ID, so a main grid never stands in for a detail grid, nor the other way round.
    if (Load({"select T.*", "from USRTBL U", "join TBL T on T.TBL_ID = U.TBL_ID", objLine, LinkLine("T", AObjLink),
              "and U.USR_ID = " + QString::number(AUserId)},
             nullptr))
        return true;
    if (Load({"select T.*", "from TBL T", objLine, LinkLine("T", AObjLink), "and T.TBL_DEFAULT = 1",
              DevOrderLine("T.TBL_DEV")},
             nullptr))
        return true;
    if (RaiseLoad)
        RaiseNotCreated(AObj, AObjLink);
    return false;
}

void TTbl::LoadTree()
{
    // The tree is cleared first so that no tree from an earlier load carries over into this one.
    TblFld.reset();
    TQueryCloser closer(*FQuery);
    // Rows are ordered by TBLFLD_LFT, the same column LoadNestedSet is given.
    FQuery->SQL = QStringList{"select *", "from TBLFLD", "where TBL_ID = :TBL_ID", "order by TBLFLD_LFT"};
    FQuery->ParamByName("TBL_ID").SetAsInteger(Id);
    LoadNestedSet<TTblFld>(
        TblFld, *FQuery, "TBLFLD_LFT",
        [](TIBSQL& q) {
            auto node = std::make_unique<TTblFld>();
            node->Lft = q.FieldByName("TBLFLD_LFT").AsLong();
            node->Rgt = q.FieldByName("TBLFLD_RGT").AsLong();
            // The field is looked up by FLD_ID. A node left without a field stays in the tree, and
            // BuildHeadings gives it an empty heading.
            node->Fld = ObjList->GetFldById(q.FieldByName("FLD_ID").AsLong());
            return node;
        },
        [this] {
            // This callback throws when the numbers do not form a valid tree, and the message
            // names the grid and its object.
            throw Error(Format("Обнаружено нарушение структуры дерева для таблицы \"%s\" (объект: \"%s\")",
                               {Capt, Obj->Capt}));
        });
    BuildHeadings();
}

void TTbl::BuildHeadings()
{
    if (!TblFld)
        return;
    TblFld->LongCapt = TblFld->Fld ? TblFld->Fld->Capt : QString();
    std::function<void(TTblFld*, const QString&)> head = [&](TTblFld* node, const QString& prefix) {
        for (const auto& child : *node) {
            if (!child->Fld) {
                child->LongCapt.clear();
                continue;  // a missing field: its subtree shows nothing
            }
            // Each level puts its caption after the parent's heading and " - ". For example, field
            // Name under link field City gets "City - Name", while top-level columns get their
            // bare caption because the root passes an empty prefix.
            child->LongCapt = prefix + child->Fld->Capt;
            head(child.get(), child->LongCapt + " - ");
        }
    };
    head(TblFld.get(), QString());
}

void TTbl::SaveTree()
{
    TQueryCloser closer(*FQuery);
    // All stored rows go first, so the insert replaces the tree instead of adding to it. With no
    // tree in memory, the definition is left with no TBLFLD rows.
    FQuery->SQL = QStringList{Format("delete from TBLFLD where TBL_ID = %d", {Id})};
    FQuery->ExecQuery();
    FQuery->Close();
    if (!TblFld)
        return;
    // Nodes without a field fail the predicate and are pruned before anything is written.
    PruneTree<TTblFld>(TblFld.get(), [](TTblFld* node) { return node->Fld != nullptr; });
    FQuery->SQL = QStringList{"insert into TBLFLD (TBLFLD_ID, FLD_ID, TBLFLD_LFT, TBLFLD_RGT, TBL_ID) VALUES "
                              "(:TBLFLD_ID, :FLD_ID, :TBLFLD_LFT, :TBLFLD_RGT, :TBL_ID)"};
    SaveNestedSet<TTblFld>(TblFld.get(), [this](TTblFld* node) {
        // Each row gets a fresh id from the generator and the node's Lft and Rgt as SaveNestedSet
        // hands it over.
        FQuery->ParamByName("TBLFLD_ID").SetAsInteger(GenId("TBLFLD_ID"));
        FQuery->ParamByName("FLD_ID").SetAsVariant(node->Fld ? Variant(node->Fld->Id) : Variant::Null());
        FQuery->ParamByName("TBLFLD_LFT").SetAsInteger(node->Lft);
        FQuery->ParamByName("TBLFLD_RGT").SetAsInteger(node->Rgt);
        FQuery->ParamByName("TBL_ID").SetAsInteger(Id);
        FQuery->ExecQuery();
        FQuery->Close();
    });
    // Headings are rebuilt because pruning may have changed the tree.
    BuildHeadings();
}

void TTbl::CreateTbl()
{
    TQueryCloser closer(*FQuery);
    FQuery->SQL = QStringList{"insert into TBL", "(TBL_ID, DEP_ID, TBL_CAPT, OBJ_ID, TBL_DEFAULT, TBL_NAME, TBL_DEV)",
                              "values", "(:TBL_ID, :DEP_ID, :TBL_CAPT, :OBJ_ID, :TBL_DEFAULT, :TBL_NAME, :TBL_DEV)"};
    // Id, Obj and the other fields must be set before the call, and Obj must not be null; AddGrid
    // takes Id from GenId.
    FQuery->ParamByName("TBL_ID").SetAsInteger(Id);
    FQuery->ParamByName("DEP_ID").SetAsVariant(ObjLink ? Variant(ObjLink->Id) : Variant::Null());
    FQuery->ParamByName("TBL_CAPT").SetAsString(Capt);
    FQuery->ParamByName("OBJ_ID").SetAsInteger(Obj->Id);
    FQuery->ParamByName("TBL_DEFAULT").SetAsBoolean(Default);
    FQuery->ParamByName("TBL_NAME").SetAsString(Name);
    FQuery->ParamByName("TBL_DEV").SetAsBoolean(Dev);
    FQuery->ExecQuery();
    FQuery->Close();
    // The new tree is a single root holding the object's primary key field, which SaveTree writes
    // as the only TBLFLD row.
    TblFld = std::make_unique<TTblFld>();
    TblFld->Fld = Obj->FldList->GetPKFld();
    SaveTree();
}
