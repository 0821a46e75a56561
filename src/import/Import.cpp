/*
 * Maps a file's columns to an object's fields and runs the import. TImport holds the mapping
 * (Columns, Mode, KeyFld), which ProposeMapping suggests and MappingProblems validates. Check and
 * Load both go through Run, which builds a TRun for that one call. TRun::Go validates the mapping,
 * prepares parameterized SQL once, and passes every row through Process: Convert, then FindRecord,
 * then Write. Refusals accumulate in the result. All writes share one TDBChange, and Commit is
 * called only when writing with no refused row; otherwise it is never committed.
 */
#include "Import.h"

#include "Error.h"
#include "Format.h"
#include "ImportValue.h"
#include "Obj.h"
#include "Session.h"
#include "SqlName.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace {

// A heading or caption without blanks, in lower case.
QString Squeezed(const QString& text)
{
    // For example, "Unit Price" and "unit  price" both become "unitprice", which is how headings
    // are compared with captions and names.
    QString out;
    for (const QChar c : text)
        if (!c.isSpace())
            out += c.toLower();
    return out;
}

// A message of several lines (the server's) as one.
QString OneLine(const QString& message)
{
    // For example, "a\r\n  b \n\n" becomes "a; b": blank lines are dropped and each line is
    // trimmed.
    QStringList parts;
    for (const QString& line : message.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            parts << line.trimmed();
    return parts.join("; ");
}

// Table and field names are spliced into the SQL text by Format rather than bound as parameters,
// so each one is checked before use; a name that fails raises an error.
void CheckSqlName(const QString& name)
{
    if (!IsPlainSqlName(name))
        throw Error(QString("Недопустимое имя \"%1\" в каталоге.").arg(name));
}

// A field can take a column unless Virt or AgrObjLink is set.
bool Mappable(const TFld& fld) { return !fld.Virt && !fld.AgrObjLink; }

// The value a new card gives a field it does not show; unassigned when the
// field has no default the client can express (the table's default holds).
Variant DefaultValue(const TFld& fld)
{
    const QString& def = fld.Def;
    if (def.isEmpty())
        return {};
    // A default that does not convert yields unassigned rather than an error. Date defaults other
    // than "today", and every key, yield unassigned too.
    switch (fld.FldType) {
    case ftString: return Variant(def);
    case ftFK:
        // "current" on USR_ID means the session's user, and unassigned when UserId is 0. Any other
        // link default is converted like a number.
        if (fld.Field == "USR_ID" && def == "current")
            return UserId ? Variant(UserId) : Variant();
        [[fallthrough]];
    case ftInteger:
    case ftNum134:
    case ftNum143:
    case ftNum152:
    case ftBoolean: {
        QString problem;
        const Variant v = ImportFieldValue(fld, Variant(def), problem);
        return problem.isEmpty() ? v : Variant();
    }
    case ftDate: return def == "today" ? Variant(QDate::currentDate()) : Variant();
    case ftPK: return {};
    }
    return {};
}

}  // namespace

QString ImportModeName(TImportMode mode)
{
    switch (mode) {
    case TImportMode::Add: return "Добавление";
    case TImportMode::Update: return "Обновление";
    case TImportMode::Upsert: return "Добавление и обновление";
    }
    return {};
}

// ---------------------------------------------------------------------------
// One pass over the file: the statements prepared once, each row converted,
// checked and written with parameters.

class TImport::TRun {
public:
    TRun(TImport& import, bool write, const TImportProgressFn& progress)
        : FImport(import), FObj(import.FObj), FWrite(write), FProgress(progress)
    {
    }

    // The mapping and merged cells are checked before any SQL is prepared. A return on cancel
    // leaves the change uncommitted.
    TImportResult Go()
    {
        if (const QStringList problems = FImport.MappingProblems(); !problems.isEmpty())
            throw Error(problems.join('\n'));
        if (const QStringList merged = FImport.FFile.MergedCells(); !merged.isEmpty())
            throw Error(QString("На листе «%1» есть объединённые ячейки (%2): разъедините их, чтобы у каждой строки "
                                "были свои значения.")
                            .arg(FImport.FFile.Sheet(), merged.mid(0, 5).join(", ") + (merged.size() > 5 ? ", …" : "")));
        Prepare();
        TDBChange change;
        TImportFile& file = FImport.FFile;
        // Preview or an earlier run may have moved the file, so reading starts from the top.
        file.Rewind();
        TImportRow row;
        // Reports once before the first row, so the callback can stop the work at 0 rows.
        if (!Report())
            return FResult;
        while (file.ReadRow(row)) {
            ++FResult.Rows;
            Process(row);
            // With a batch of 1000, reports come after rows 1000, 2000 and so on; the report after
            // the loop covers the remainder.
            if (FResult.Rows % ImportProgressBatch == 0 && !Report())
                return FResult;
        }
        if (FResult.Rows == 0)
            throw Error(QString("В файле «%1» нет строк с данными: только заголовок.")
                            .arg(QFileInfo(file.FileName()).fileName()));
        for (const auto& t : FTargets)
            if (t.Matcher && !t.Matcher->Unmatched().isEmpty())
                FResult.Unmatched << FieldCaption(*t.Fld) + ": " + t.Matcher->Unmatched().join(", ");
        if (!Report())
            return FResult;
        // Check never commits, even with no refusals. Load commits only when every row was
        // accepted.
        if (FWrite && FResult.Refused == 0) {
            change.Commit();
            FResult.Written = true;
        }
        return FResult;
    }

private:
    // One target per mapped column, in column order. Its index is shared with FValues, and Param
    // is the bind name for that index.
    struct TTarget {
        int Column = 0;
        TFld* Fld = nullptr;
        std::unique_ptr<TLinkMatcher> Matcher;
        QString Param;
    };

    // False when the callback asks to stop: the result says so and the
    // transaction is rolled back.
    bool Report()
    {
        if (!FProgress)
            return true;
        const TImportFile& file = FImport.FFile;
        if (FProgress({FResult.Rows, file.Position(), file.Size()}))
            return true;
        FResult.Cancelled = true;
        return false;
    }

    void Prepare()
    {
        // A primary key is required: inserts must supply it, and updates address the row by it
        // through :R.
        const TFld* pk = FObj.FldList->GetPKFld();
        if (!pk)
            throw Error(QString("У объекта «%1» нет первичного ключа.").arg(FObj.Capt));
        FPk = pk;
        CheckSqlName(FObj.Table);
        for (int c = 0; c < int(FImport.Columns.size()); ++c) {
            const TImportColumn& column = FImport.Columns[c];
            if (!column.Fld)
                continue;
            CheckSqlName(column.Fld->Field);
            TTarget t;
            t.Column = c;
            t.Fld = column.Fld;
            // Params are numbered by target, not by column, so they stay contiguous. If columns 0
            // and 2 are mapped, they get P0 and P1.
            t.Param = QString("P%1").arg(FTargets.size());
            if (column.Fld->FldType == ftFK)
                t.Matcher = std::make_unique<TLinkMatcher>(*column.Fld, column.LinkBy);
            // FKeyTarget stays -1 when KeyFld is not mapped, which MappingProblems allows only in
            // Add mode.
            if (column.Fld == FImport.KeyFld)
                FKeyTarget = int(FTargets.size());
            FTargets.push_back(std::move(t));
        }
        FValues.resize(FTargets.size());
        // Upsert prepares both the insert and the update.
        if (FImport.Mode != TImportMode::Update)
            PrepareInsert();
        if (FImport.Mode != TImportMode::Add)
            PrepareUpdate();
    }

    void PrepareInsert()
    {
        QStringList fields, values;
        bool pkMapped = false;
        for (const TTarget& t : FTargets) {
            fields << t.Fld->Field;
            values << ':' + t.Param;
            pkMapped = pkMapped || t.Fld == FPk;
        }
        // When no column feeds the key, the key's sequence generates it inside the insert.
        if (!pkMapped) {
            CheckSqlName(FObj.KeySeq());
            fields.prepend(FPk->Field);
            values.prepend(Format("gen_id(%s, 1)", {FObj.KeySeq()}));
        }
        std::vector<std::pair<QString, Variant>> defaults;
        // Unmapped fields that have an expressible default become D parameters. These are bound
        // once here, since they are the same for every row.
        for (const auto& f : *FObj.FldList) {
            const bool mapped = std::any_of(FTargets.begin(), FTargets.end(), [&](const TTarget& t) { return t.Fld == f.get(); });
            if (mapped || !Mappable(*f) || f.get() == FPk)
                continue;
            const Variant def = DefaultValue(*f);
            if (def.IsUnassigned())
                continue;
            CheckSqlName(f->Field);
            const QString param = QString("D%1").arg(defaults.size());
            fields << f->Field;
            values << ':' + param;
            defaults.emplace_back(param, def);
        }
        FInsert = NewIBSQL();
        FInsert->SQL = QStringList{Format("insert into %s (%s)", {FObj.Table, fields.join(", ")}),
                                   Format("values (%s)", {values.join(", ")})};
        for (const auto& [param, value] : defaults)
            FInsert->ParamByName(param).SetAsVariant(value);
    }

    // The key field and the primary key are left out of the set list: the key only finds the
    // record, and the primary key addresses it through :R. MappingProblems requires some other
    // mapped field that is not ftPK.
    void PrepareUpdate()
    {
        CheckSqlName(FImport.KeyFld->Field);
        QStringList sets;
        for (const TTarget& t : FTargets)
            if (t.Fld != FPk && t.Fld != FImport.KeyFld)
                sets << Format("%s = :%s", {t.Fld->Field, t.Param});
        FUpdate = NewIBSQL();
        FUpdate->SQL = QStringList{Format("update %s set %s", {FObj.Table, sets.join(", ")}),
                                   Format("where %s = :R", {FPk->Field})};
        FFind = NewIBSQL();
        // "first 2" is enough to tell one match from several without reading every match.
        FFind->SQL = QStringList{Format("select first 2 %s from %s where %s = :K",
                                        {FPk->Field, FObj.Table, FImport.KeyFld->Field})};
    }

    // The key of the record whose key field holds the value: 0 none, -1 several.
    int Find(const Variant& key)
    {
        FFind->ParamByName("K").SetAsVariant(key);
        // The closer ties the query's close to this scope, so every return path closes it.
        TQueryCloser closer(*FFind);
        FFind->ExecQuery();
        if (FFind->Eof())
            return 0;
        const int id = FFind->Fields(0).AsLong();
        FFind->Next();
        return FFind->Eof() ? id : -1;
    }

    void Convert(const TImportRow& row, QStringList& reasons)
    {
        for (size_t i = 0; i < FTargets.size(); ++i) {
            const TTarget& t = FTargets[i];
            QString problem;
            const Variant& cell = row.Cells[t.Column];
            // A failed conversion is reported in place of the required-value check. The primary
            // key is never reported as required here.
            FValues[i] = t.Matcher ? t.Matcher->Match(cell, problem) : ImportFieldValue(*t.Fld, cell, problem);
            if (!problem.isEmpty())
                reasons << problem;
            else if (FValues[i].IsNull() && ImportNeedsValue(*t.Fld) && t.Fld != FPk)
                reasons << RequiredProblem(*t.Fld);
        }
    }

    // Update and add or update: the record the key names (0: none).
    int FindRecord(const TImportRow& row, QStringList& reasons)
    {
        // Without a mapped key field, every row is an insert.
        if (FKeyTarget < 0)
            return 0;
        const TFld& keyFld = *FTargets[FKeyTarget].Fld;
        const Variant& key = FValues[FKeyTarget];
        // In Add mode an empty key is allowed and the row is simply inserted; in the other modes
        // the row is refused.
        if (key.IsNull()) {
            if (FImport.Mode != TImportMode::Add)
                reasons << QString("Не заполнено поле \"%1\", по которому ищется запись.").arg(FieldCaption(keyFld));
            return 0;
        }
        const QString text = CellText(key);
        // A key repeated within the file is refused in every mode, and the reason names the line
        // where it first appeared.
        if (const auto seen = FKeysSeen.constFind(text); seen != FKeysSeen.constEnd()) {
            reasons << QString("Значение «%1» поля \"%2\" уже было в строке %3 файла.")
                           .arg(text, FieldCaption(keyFld))
                           .arg(*seen);
            return 0;
        }
        // The key is recorded before the database lookup. A row later refused (not found, or
        // rejected by the database) still marks its key as seen.
        FKeysSeen.insert(text, row.Line);
        if (FImport.Mode == TImportMode::Add)
            return 0;
        const int id = Find(key);
        // Any returned id with a reason leads Process to refuse the row. In Upsert mode, 0 without
        // a reason means insert.
        if (id < 0)
            reasons << QString("Записей со значением «%1» поля \"%2\" несколько: какую обновить, неясно.")
                           .arg(text, FieldCaption(keyFld));
        else if (id == 0 && FImport.Mode == TImportMode::Update)
            reasons << QString("Запись со значением «%1» поля \"%2\" не найдена.").arg(text, FieldCaption(keyFld));
        return id;
    }

    void Write(int id)
    {
        // The update's SQL has no parameter for the primary key or the key field, so neither is
        // bound when id is positive.
        TIBSQL& q = id > 0 ? *FUpdate : *FInsert;
        for (size_t i = 0; i < FTargets.size(); ++i)
            if (id == 0 || (FTargets[i].Fld != FPk && FTargets[i].Fld != FImport.KeyFld))
                q.ParamByName(FTargets[i].Param).SetAsVariant(FValues[i]);
        if (id > 0)
            q.ParamByName("R").SetAsInteger(id);
        q.ExecQuery();
        q.Close();
        ++(id > 0 ? FResult.Updated : FResult.Added);
    }

    void Process(const TImportRow& row)
    {
        QStringList reasons;
        const int headings = int(FImport.FFile.Headers().size());
        // Convert indexes row.Cells by column, so it runs only when the cell count matches the
        // heading count.
        if (row.CellCount != headings)
            reasons << QString("В строке %1 ячеек, а столбцов в заголовке %2.").arg(row.CellCount).arg(headings);
        if (reasons.isEmpty())
            Convert(row, reasons);
        const int id = reasons.isEmpty() ? FindRecord(row, reasons) : 0;
        if (reasons.isEmpty()) {
            // Only Error is caught here; any other exception ends the run.
            try {
                Write(id);
            } catch (const Error& e) {
                // The database's own refusal (a check, a unique key) is the
                // line's reason; the transaction goes on.
                reasons << "База данных не приняла строку: " + OneLine(e.Message());
            }
        }
        if (reasons.isEmpty())
            return;
        ++FResult.Refused;
        // Rows past the listed limit are still counted in Refused.
        if (FResult.Refusals.size() < size_t(ImportRefusalsListed))
            FResult.Refusals.push_back({row.Line, reasons.join(' ')});
    }

    TImport& FImport;
    TObj& FObj;
    bool FWrite;
    // A reference to the caller's callback; TRun lives only for the duration of Run's call.
    const TImportProgressFn& FProgress;
    const TFld* FPk = nullptr;
    std::vector<TTarget> FTargets;
    std::vector<Variant> FValues;
    int FKeyTarget = -1;
    QHash<QString, qint64> FKeysSeen;  // key text -> line it was first in
    std::unique_ptr<TIBSQL> FInsert, FUpdate, FFind;
    TImportResult FResult;
};

// ---------------------------------------------------------------------------

TImport::TImport(TObj& obj, TImportFile& file)
    : Columns(ProposeMapping(obj, file.Headers())), FObj(obj), FFile(file)
{
}

TImport::~TImport() = default;

std::vector<TFld*> TImport::MappableFields(const TObj& obj)
{
    std::vector<TFld*> fields;
    for (const auto& f : *obj.FldList)
        if (Mappable(*f))
            fields.push_back(f.get());
    return fields;
}

std::vector<TImportColumn> TImport::ProposeMapping(const TObj& obj, const QStringList& headers)
{
    // Fills the mapping in two passes over all headings: captions first, then field names for the
    // columns still free. Each field leaves the free list once taken, so none is proposed twice.
    // Empty headings stay unmapped. For example, if "Name" is field A's caption and field B's
    // name, A gets the column.
    std::vector<TImportColumn> columns(headers.size());
    std::vector<TFld*> free = MappableFields(obj);
    const auto take = [&](auto&& text) {
        for (int c = 0; c < headers.size(); ++c) {
            const QString heading = Squeezed(headers[c]);
            if (columns[c].Fld || heading.isEmpty())
                continue;
            const auto it = std::find_if(free.begin(), free.end(), [&](TFld* f) { return Squeezed(text(*f)) == heading; });
            if (it == free.end())
                continue;
            columns[c].Fld = *it;
            free.erase(it);
        }
    };
    take([](const TFld& f) { return f.Capt; });
    take([](const TFld& f) { return f.Field; });
    return columns;
}

// Unlike ProposeMapping, this tries field names before captions.
TFld* TImport::FindField(const TObj& obj, const QString& nameOrCaption)
{
    const QString wanted = Squeezed(nameOrCaption);
    for (const auto& f : *obj.FldList)
        if (Squeezed(f->Field) == wanted)
            return f.get();
    for (const auto& f : *obj.FldList)
        if (Squeezed(f->Capt) == wanted)
            return f.get();
    return nullptr;
}

QStringList TImport::MappingProblems() const
{
    QStringList problems;
    std::vector<const TFld*> mapped;
    for (const TImportColumn& c : Columns) {
        if (!c.Fld)
            continue;
        // Every mapped column is pushed, duplicates included, so a field mapped to three columns
        // is reported twice.
        if (std::find(mapped.begin(), mapped.end(), c.Fld) != mapped.end())
            problems << QString("Поле \"%1\" сопоставлено нескольким столбцам файла.").arg(FieldCaption(*c.Fld));
        else if (!Mappable(*c.Fld))
            problems << QString("Поле \"%1\" не загружается: его значение ведёт база данных.").arg(FieldCaption(*c.Fld));
        mapped.push_back(c.Fld);
    }
    const auto isMapped = [&](const TFld* f) { return std::find(mapped.begin(), mapped.end(), f) != mapped.end(); };
    if (mapped.empty())
        problems << "Ни один столбец файла не сопоставлен полю объекта.";
    if (Mode != TImportMode::Update && FObj.NoAdd)
        problems << QString("В объект «%1» нельзя добавлять записи.").arg(FObj.Capt);
    // The key checks form one chain, so only the first problem found about the key is reported.
    if (Mode != TImportMode::Add) {
        if (!KeyFld)
            problems << "Не выбрано поле, по которому искать записи для обновления.";
        else if (!isMapped(KeyFld))
            problems << QString("Полю \"%1\", по которому ищутся записи, не сопоставлен столбец файла.").arg(FieldCaption(*KeyFld));
        else if (KeyFld->FldType == ftFK || KeyFld->FldType == ftBoolean)
            problems << QString("По полю \"%1\" записи не ищутся: выберите поле с номером, кодом или названием.")
                            .arg(FieldCaption(*KeyFld));
        else if (std::none_of(mapped.begin(), mapped.end(), [&](const TFld* f) { return f != KeyFld && f->FldType != ftPK; }))
            problems << "Кроме поля, по которому ищутся записи, не сопоставлено ни одного поля: обновлять нечего.";
    }
    // Insert modes need every required field other than a key to have either a column or an
    // expressible default.
    if (Mode != TImportMode::Update)
        for (const auto& f : *FObj.FldList)
            if (f->FldType != ftPK && ImportNeedsValue(*f) && !isMapped(f.get()) && DefaultValue(*f).IsUnassigned())
                problems << QString("Поле \"%1\" обязательно, но ему не сопоставлен столбец файла.").arg(FieldCaption(*f));
    return problems;
}

std::vector<QStringList> TImport::Preview(int rows)
{
    std::vector<QStringList> preview{FFile.Headers()};
    FFile.Rewind();
    TImportRow row;
    // The list starts with the headings, so the loop reads up to rows data rows. For example, rows
    // = 3 gives 4 lists. The file is rewound on both sides, so a later run starts at the top.
    while (int(preview.size()) <= rows && FFile.ReadRow(row)) {
        QStringList texts;
        for (const Variant& cell : row.Cells)
            texts << CellText(cell);
        preview.push_back(texts);
    }
    FFile.Rewind();
    return preview;
}

TImportResult TImport::Run(bool write, const TImportProgressFn& progress)
{
    // A new TRun per call, so Check leaves no state behind for Load.
    return TRun(*this, write, progress).Go();
}

TImportResult TImport::Check(const TImportProgressFn& progress) { return Run(false, progress); }
TImportResult TImport::Load(const TImportProgressFn& progress) { return Run(true, progress); }
