#pragma once

// Import of a CSV file or an Excel sheet into an object: the file's columns
// mapped to the object's fields (proposed by caption, then by field name),
// link fields matched by the referenced record's main field or key, three
// modes (add; update by a chosen field; add or update), a check that runs
// everything in a transaction it rolls back and lists each refused line with
// the reason, and the load, all or nothing in one transaction. Rows are
// streamed; progress goes to a callback that can stop the work.

#include "ImportFile.h"
#include "LinkMatch.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TFld;
class TObj;

enum class TImportMode { Add, Update, Upsert };

// Where a file column goes: a field, or nowhere.
struct TImportColumn {
    TFld* Fld = nullptr;
    TLinkBy LinkBy = TLinkBy::MainText;  // for a link field
};

struct TImportRefusal {
    qint64 Line = 0;  // the file's line (a sheet's row number)
    QString Reason;
};

struct TImportProgress {
    qint64 Rows = 0;      // data rows done
    qint64 Position = 0;  // bytes of the file read
    qint64 Size = 0;      // of the whole file
};
// Called every ImportProgressBatch rows and at the end; false stops.
using TImportProgressFn = std::function<bool(const TImportProgress&)>;
constexpr int ImportProgressBatch = 1000;

// Refused lines listed in a result; the count goes on past them.
constexpr int ImportRefusalsListed = 1000;

struct TImportResult {
    qint64 Rows = 0;
    qint64 Added = 0;
    qint64 Updated = 0;
    qint64 Refused = 0;
    std::vector<TImportRefusal> Refusals;  // the first ImportRefusalsListed
    // Per link field matched by text: "Caption: text, text, ...".
    QStringList Unmatched;
    bool Cancelled = false;
    bool Written = false;
};

class TImport {
public:
    // Proposes the mapping for the file's headings.
    TImport(TObj& obj, TImportFile& file);
    ~TImport();

    TObj& Obj() const { return FObj; }
    TImportFile& File() const { return FFile; }

    std::vector<TImportColumn> Columns;  // one per heading
    TImportMode Mode = TImportMode::Add;
    TFld* KeyFld = nullptr;  // what Update and Upsert find records by

    // The fields a column may go to: those with a column of their own that
    // the database does not keep by itself (totals).
    static std::vector<TFld*> MappableFields(const TObj& obj);
    // A field per heading: the one whose caption, else whose name, is the
    // heading without regard to case and blanks; each field once.
    static std::vector<TImportColumn> ProposeMapping(const TObj& obj, const QStringList& headers);
    // A field by its name or caption (without regard to case and blanks).
    static TFld* FindField(const TObj& obj, const QString& nameOrCaption);

    // What keeps the mapping from running (no column mapped, a required
    // field without a column, a key field that is not mapped, ...); empty
    // when it can run.
    QStringList MappingProblems() const;

    // The headings and the first rows' cells as texts.
    std::vector<QStringList> Preview(int rows);

    // Runs everything in a transaction that is rolled back.
    TImportResult Check(const TImportProgressFn& progress = {});
    // Writes every row in one transaction, committed only when no row was
    // refused and the work was not stopped.
    TImportResult Load(const TImportProgressFn& progress = {});

private:
    class TRun;
    TImportResult Run(bool write, const TImportProgressFn& progress);

    TObj& FObj;
    TImportFile& FFile;
};

// "Добавление", "Обновление", "Добавление и обновление".
QString ImportModeName(TImportMode mode);
