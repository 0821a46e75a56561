/*
 * Stores named grid views in GRIDVIEW and reads them back. TViewState becomes compact JSON text
 * and back again, and each filter value carries its type so it returns as the same kind of
 * Variant. The reading functions bind the grid and the user and list the user's own rows before
 * everyone's, which are the rows with a null USR_ID. Each writing function opens a TDBChange and
 * calls Commit only after its statements have run. An owner of 0 is bound as null through
 * SetOwner, and owners are compared with "is not distinct from" so that a null owner matches a
 * null owner.
 */
#include "SavedView.h"

#include "Error.h"
#include "IBSQL.h"
#include "Session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A value as text with its type, so that a filter binds what it bound.
QJsonObject ValueToJson(const Variant& AValue)
{
    QJsonObject o;
    // Each value is stored as a string under "value" with its kind under "type", and ValueFromJson
    // chooses the constructor by that kind. Any type not listed here, null included, gets only
    // "type": "null" and reads back as Variant::Null().
    switch (AValue.Type()) {
    case TVarType::Integer:
        o["type"] = "int";
        o["value"] = QString::number(AValue.AsInt64());
        break;
    case TVarType::Float:
        o["type"] = "float";
        o["value"] = QString::number(AValue.AsFloat(), 'g', 17);
        break;
    case TVarType::Currency:
        o["type"] = "currency";
        o["value"] = QString::number(AValue.AsCurrency());
        break;
    case TVarType::Date:
        o["type"] = "date";
        // ISO text is the format ValueFromJson passes to QDate::fromString.
        o["value"] = AValue.AsDate().toString(Qt::ISODate);
        break;
    case TVarType::String:
        o["type"] = "string";
        o["value"] = AValue.AsString();
        break;
    case TVarType::Boolean:
        o["type"] = "bool";
        // ValueFromJson compares against "1", so any other text reads back as false.
        o["value"] = AValue.AsBoolean() ? "1" : "0";
        break;
    default:
        o["type"] = "null";
        break;
    }
    return o;
}

Variant ValueFromJson(const QJsonObject& AObject)
{
    const QString type = AObject["type"].toString();
    // A missing key gives an empty string. So a missing "value" of type "int" reads as 0, and a
    // missing or unknown "type" gives Variant::Null().
    const QString text = AObject["value"].toString();
    if (type == "int")
        return Variant(text.toLongLong());
    if (type == "float")
        return Variant(text.toDouble());
    if (type == "currency")
        return Variant::FromCurrency(text.toLongLong());
    if (type == "date")
        return Variant(QDate::fromString(text, Qt::ISODate));
    if (type == "string")
        return Variant(text);
    if (type == "bool")
        return Variant(text == "1");
    return Variant::Null();
}

// The order of these columns is the order ReadView reads by position, from Fields(0) as
// GRIDVIEW_ID to Fields(5) as GRIDVIEW_STATE. Both selects format this list in.
constexpr const char* ViewColumns = "GRIDVIEW_ID, TBL_ID, USR_ID, GRIDVIEW_NAME, GRIDVIEW_DEF, GRIDVIEW_STATE";

TSavedView ReadView(TIBSQL& AQuery)
{
    TSavedView view;
    view.Id = AQuery.Fields(0).AsLong();
    view.TblId = AQuery.Fields(1).AsLong();
    view.UserId = AQuery.Fields(2).IsNull() ? 0 : AQuery.Fields(2).AsLong();
    view.Name = AQuery.Fields(3).AsString();
    // Any nonzero GRIDVIEW_DEF counts as default. A damaged GRIDVIEW_STATE makes FromText throw,
    // and that throw fails the whole read.
    view.Default = AQuery.Fields(4).AsLong() != 0;
    view.State = TViewState::FromText(AQuery.Fields(5).AsString());
    return view;
}

// Binds the owner: a user, or null for everyone.
void SetOwner(TIBSQL& AQuery, int AUserId)
{
    // SaveView calls this both for the lookup and for the insert, so the null owner is bound the
    // same way each time.
    if (AUserId)
        AQuery.ParamByName("USR_ID").SetAsInteger(AUserId);
    else
        AQuery.ParamByName("USR_ID").SetNull();
}

}  // namespace

QString TViewState::ToText() const
{
    QJsonObject o;
    o["search"] = Search;
    // Without a sort key no "sort" object is written. FromText then reads an empty object, which
    // leaves the key empty and descending false.
    if (!SortKey.isEmpty())
        o["sort"] = QJsonObject{{"key", SortKey}, {"capt", SortCapt}, {"desc", SortDescending}};
    QJsonArray filters;
    for (const TViewFilter& f : Filters)
        filters.append(QJsonObject{{"key", f.Key}, {"capt", f.Capt}, {"value", ValueToJson(f.Value)},
                                   {"except", f.Except}, {"text", f.Text}});
    o["filters"] = filters;
    QJsonArray columns;
    for (const TViewColumn& c : Columns)
        columns.append(QJsonObject{{"key", c.Key}, {"capt", c.Capt}, {"width", c.Width}, {"visible", c.Visible}});
    o["columns"] = columns;
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

TViewState TViewState::FromText(const QString& AText)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(AText.toUtf8(), &error);
    // Both text that does not parse and JSON whose top level is not an object throw.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Error("Сохранённый вид повреждён: " + error.errorString());
    const QJsonObject o = document.object();
    TViewState state;
    // Missing keys give defaults instead of errors (empty strings, false, empty lists), so partial
    // state text still loads.
    state.Search = o["search"].toString();
    const QJsonObject sort = o["sort"].toObject();
    state.SortKey = sort["key"].toString();
    state.SortCapt = sort["capt"].toString();
    state.SortDescending = sort["desc"].toBool();
    for (const QJsonValue& v : o["filters"].toArray()) {
        const QJsonObject f = v.toObject();
        state.Filters.push_back({f["key"].toString(), f["capt"].toString(), ValueFromJson(f["value"].toObject()),
                                 f["except"].toBool(), f["text"].toString()});
    }
    for (const QJsonValue& v : o["columns"].toArray()) {
        const QJsonObject c = v.toObject();
        state.Columns.push_back({c["key"].toString(), c["capt"].toString(), c["width"].toInt(),
                                 c["visible"].toBool(true)});
    }
    return state;
}

bool SavedViewsAvailable()
{
    auto q = NewIBSQL();
    // RDB$RELATIONS is the Firebird/InterBase catalogue of tables, and a row named GRIDVIEW means
    // the table exists.
    q->SQL = QStringList{"select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'GRIDVIEW'"};
    TQueryCloser closer(*q, true);
    q->ExecQuery();
    return !q->Eof();
}

std::vector<TSavedView> ReadSavedViews(int ATblId, int AUserId)
{
    auto q = NewIBSQL();
    // The condition selects the user's rows and everyone's. "nulls last" puts the user's own rows
    // first, and each group is ordered by name.
    q->SQL = QStringList{QString("select %1 from GRIDVIEW").arg(ViewColumns),
                         "where TBL_ID = :TBL_ID and (USR_ID = :USR_ID or USR_ID is null)",
                         "order by USR_ID nulls last, GRIDVIEW_NAME"};
    q->ParamByName("TBL_ID").SetAsInteger(ATblId);
    q->ParamByName("USR_ID").SetAsInteger(AUserId);
    TQueryCloser closer(*q, true);
    std::vector<TSavedView> views;
    for (q->ExecQuery(); !q->Eof(); q->Next())
        views.push_back(ReadView(*q));
    return views;
}

std::optional<TSavedView> ReadDefaultView(int ATblId, int AUserId)
{
    auto q = NewIBSQL();
    // With "first 1" and "nulls last", the user's own default wins over everyone's. For example,
    // if user 3 has a default and everyone has another, the row with USR_ID 3 is returned.
    q->SQL = QStringList{QString("select first 1 %1 from GRIDVIEW").arg(ViewColumns),
                         "where TBL_ID = :TBL_ID and GRIDVIEW_DEF = 1 and (USR_ID = :USR_ID or USR_ID is null)",
                         "order by USR_ID nulls last"};
    q->ParamByName("TBL_ID").SetAsInteger(ATblId);
    q->ParamByName("USR_ID").SetAsInteger(AUserId);
    TQueryCloser closer(*q, true);
    q->ExecQuery();
    if (q->Eof())
        return std::nullopt;
    return ReadView(*q);
}

int SaveView(const TSavedView& AView)
{
    // The name is trimmed before both checks and before it is stored, so " Sales " and "Sales"
    // name the same view. The length is counted after trimming.
    const QString name = AView.Name.trimmed();
    if (name.isEmpty())
        throw Error("Введите название вида");
    if (name.size() > SavedViewNameLength)
        throw Error(QString("Название вида длиннее %1 символов").arg(SavedViewNameLength));
    // Commit is reached only after both the lookup and the write have run. An exception anywhere
    // below skips it.
    TDBChange change;
    auto find = NewIBSQL();
    // "is not distinct from" matches a null owner against a null parameter, which "=" would not
    // do. This lets a view for everyone be found by its name as well.
    find->SQL = QStringList{"select GRIDVIEW_ID from GRIDVIEW where TBL_ID = :TBL_ID and GRIDVIEW_NAME = :NAME and "
                            "USR_ID is not distinct from :USR_ID"};
    find->ParamByName("TBL_ID").SetAsInteger(AView.TblId);
    find->ParamByName("NAME").SetAsString(name);
    SetOwner(*find, AView.UserId);
    int id = 0;
    {
        TQueryCloser closer(*find, true);
        find->ExecQuery();
        if (!find->Eof())
            id = find->Fields(0).AsLong();
    }
    auto write = NewIBSQL();
    // An existing view gets only its state replaced, and its name, owner and GRIDVIEW_DEF stay as
    // they were. A new view takes an id from the generator and starts as not default.
    if (id) {
        write->SQL = QStringList{"update GRIDVIEW set GRIDVIEW_STATE = :STATE where GRIDVIEW_ID = :ID"};
    } else {
        id = GenId("GRIDVIEW_ID");
        write->SQL = QStringList{"insert into GRIDVIEW (GRIDVIEW_ID, TBL_ID, USR_ID, GRIDVIEW_NAME, GRIDVIEW_DEF, "
                                 "GRIDVIEW_STATE) values (:ID, :TBL_ID, :USR_ID, :NAME, 0, :STATE)"};
        write->ParamByName("TBL_ID").SetAsInteger(AView.TblId);
        SetOwner(*write, AView.UserId);
        write->ParamByName("NAME").SetAsString(name);
    }
    // ID and STATE are bound after the branch because both statements use them.
    write->ParamByName("ID").SetAsInteger(id);
    write->ParamByName("STATE").SetAsString(AView.State.ToText());
    TQueryCloser closer(*write, true);
    write->ExecQuery();
    change.Commit();
    return id;
}

void DeleteView(int AId)
{
    TDBChange change;
    auto q = NewIBSQL();
    q->SQL = QStringList{"delete from GRIDVIEW where GRIDVIEW_ID = :ID"};
    q->ParamByName("ID").SetAsInteger(AId);
    TQueryCloser closer(*q, true);
    // A delete that finds no row runs without error and still commits.
    q->ExecQuery();
    change.Commit();
}

void SetDefaultView(int AId, bool ADefault)
{
    TDBChange change;
    if (ADefault) {
        // The others of the same grid and owner lose the flag.
        auto others = NewIBSQL();
        // Clearing runs before setting and leaves AId out, so afterwards AId alone carries the
        // flag among the views of its grid and owner. For example, with views 5 and 7 of grid 2
        // for user 3 and view 5 as default, SetDefaultView(7, true) sets 5 to 0 and then 7 to 1.
        // Views of other owners, everyone's included, keep their flag.
        others->SQL = QStringList{
            "update GRIDVIEW V set V.GRIDVIEW_DEF = 0 where V.GRIDVIEW_DEF = 1 and V.GRIDVIEW_ID <> :ID and exists (",
            "  select 1 from GRIDVIEW S where S.GRIDVIEW_ID = :SAME and S.TBL_ID = V.TBL_ID and",
            "  S.USR_ID is not distinct from V.USR_ID)"};
        others->ParamByName("ID").SetAsInteger(AId);
        // The same id is bound under a second name for row S, whose grid and owner the cleared
        // rows must share.
        others->ParamByName("SAME").SetAsInteger(AId);
        TQueryCloser closer(*others, true);
        others->ExecQuery();
    }
    auto q = NewIBSQL();
    q->SQL = QStringList{"update GRIDVIEW set GRIDVIEW_DEF = :DEF where GRIDVIEW_ID = :ID"};
    // With ADefault false only this view loses the flag, and no other view is touched.
    q->ParamByName("DEF").SetAsInteger(ADefault ? 1 : 0);
    q->ParamByName("ID").SetAsInteger(AId);
    TQueryCloser closer(*q, true);
    q->ExecQuery();
    change.Commit();
}
