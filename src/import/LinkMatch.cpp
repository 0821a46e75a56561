/*
 * Resolves a link field's cell to a key of the referenced object's table. The constructor picks
 * the column to match (the main field, or the key when there is none) and prepares one
 * parameterised query for it. Match converts the cell with that field's type through
 * ImportFieldValue, runs Lookup, caches the result under the cell's trimmed text and turns "none"
 * (0) or "several" (-1) into a message.
 */
#include "LinkMatch.h"

#include "Error.h"
#include "Format.h"
#include "ImportFile.h"
#include "ImportValue.h"
#include "Obj.h"
#include "Session.h"
#include "SqlName.h"

namespace {

// Distinct texts kept before the cache starts afresh.
constexpr int CacheLimit = 50000;
// Caps the size of Unmatched; texts past the first 100 are not listed.
constexpr int UnmatchedListed = 100;

}  // namespace

TLinkMatcher::TLinkMatcher(const TFld& linkFld, TLinkBy by) : FFld(linkFld), FBy(by), FQuery(NewIBSQL())
{
    const TObj* parent = linkFld.FKObj;
    if (!parent)
        throw Error(QString("Поле \"%1\" не ссылается на объект.").arg(FieldCaption(linkFld)));
    const TFld* pk = parent->FldList->GetPKFld();
    const TFld* main = parent->FldList->GetMainFld(false);
    // A virtual main field has no column to compare, so matching falls back to the key as it does
    // when there is no main field.
    if (!main || main->Virt)
        FBy = TLinkBy::Key;
    FMatchFld = FBy == TLinkBy::Key ? pk : main;
    if (!pk || !FMatchFld)
        throw Error(QString("У объекта «%1» нет первичного ключа.").arg(parent->Capt));
    // These names are pasted into the SQL text rather than bound, so each must pass IsPlainSqlName
    // first.
    for (const QString& name : {parent->Table, pk->Field, FMatchFld->Field})
        if (!IsPlainSqlName(name))
            throw Error(QString("Недопустимое имя \"%1\" в каталоге.").arg(name));
    // Two rows are enough to tell one match from several.
    FQuery->SQL = QStringList{Format("select first 2 %s from %s where %s = :V", {pk->Field, parent->Table,
                                                                                  FMatchFld->Field})};
}

TLinkMatcher::~TLinkMatcher() = default;

int TLinkMatcher::Lookup(const Variant& value)
{
    FQuery->ParamByName("V").SetAsVariant(value);
    // The closer closes the query when this scope ends, an exception included, so the next Lookup
    // can run it again.
    TQueryCloser closer(*FQuery);
    FQuery->ExecQuery();
    if (FQuery->Eof())
        return 0;
    const int key = FQuery->Fields(0).AsLong();
    FQuery->Next();
    return FQuery->Eof() ? key : -1;
}

Variant TLinkMatcher::Match(const Variant& cell, QString& problem)
{
    problem.clear();
    const QString text = CellText(cell).trimmed();
    if (text.isEmpty())
        return Variant::Null();
    auto found = FCache.constFind(text);
    int key = 0;
    if (found != FCache.constEnd()) {
        key = *found;
    } else {
        QString valueProblem;
        const Variant value = ImportFieldValue(*FMatchFld, cell, valueProblem);
        // A text the match field cannot hold, such as "abc" for an integer key, counts as no
        // record without running the query.
        key = valueProblem.isEmpty() ? Lookup(value) : 0;
        // At 50000 texts the whole cache is dropped, and later texts are queried again.
        if (FCache.size() >= CacheLimit)
            FCache.clear();
        FCache.insert(text, key);
        if (key == 0 && FUnmatched.size() < UnmatchedListed && !FUnmatched.contains(text))
            FUnmatched << text;
    }
    const TObj* parent = FFld.FKObj;
    if (key == 0) {
        problem = FBy == TLinkBy::Key
                      ? QString("Поле \"%1\": в объекте «%2» нет записи с ключом «%3».").arg(FieldCaption(FFld), parent->Capt, text)
                      : QString("Поле \"%1\": в объекте «%2» нет записи «%3».").arg(FieldCaption(FFld), parent->Capt, text);
        return {};
    }
    // Cached results repeat their message on every later cell with the same text.
    if (key < 0) {
        problem = QString("Поле \"%1\": в объекте «%2» несколько записей «%3», какую взять, неясно.")
                      .arg(FieldCaption(FFld), parent->Capt, text);
        return {};
    }
    return Variant(key);
}
