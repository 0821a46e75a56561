#pragma once

// The file an import reads: a CSV text or an Excel workbook, told apart by
// its first bytes (a name that says otherwise is an error), its first row
// taken as the column headings and the rows after it streamed.

#include "CsvReader.h"
#include "Variant.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class TXlsxReader;

// What the user chose; what is left unset is guessed.
struct TImportFileOptions {
    QString Sheet = {};                        // a workbook's sheet; empty: the first
    std::optional<QChar> Separator = {};       // a CSV's separator
    std::optional<TCsvEncoding> Encoding = {}; // a CSV's encoding
};

// One row of data: its line in the file (a sheet's row number) and its
// cells, texts for a CSV, typed values for a workbook.
struct TImportRow {
    qint64 Line = 0;
    std::vector<Variant> Cells;
    // The row has a cell past the headings', or (CSV) fewer cells than they.
    int CellCount = 0;
};

class TImportFile {
public:
    // Opens the file and reads its headings; an empty file, or one that is
    // not what its name says, raises an error.
    TImportFile(const QString& fileName, const TImportFileOptions& options = {});
    ~TImportFile();
    TImportFile(const TImportFile&) = delete;
    TImportFile& operator=(const TImportFile&) = delete;

    const QString& FileName() const { return FFileName; }
    bool IsWorkbook() const { return FXlsx != nullptr; }
    // A CSV's dialect, as guessed or chosen.
    const TCsvDialect& Dialect() const { return FDialect; }
    // A workbook's sheets, the one read, and its merged ranges.
    QStringList SheetNames() const;
    QString Sheet() const;
    QStringList MergedCells() const;

    const QStringList& Headers() const { return FHeaders; }
    // The next data row; false at the end.
    bool ReadRow(TImportRow& row);
    // Back to the first data row.
    void Rewind();
    // How far the reading has come, and the whole, in the same unit (bytes).
    qint64 Position() const;
    qint64 Size() const;

private:
    void Start();

    QString FFileName;
    TImportFileOptions FOptions;
    TCsvDialect FDialect;
    QFile FFile;
    std::unique_ptr<TCsvReader> FCsv;
    std::unique_ptr<TXlsxReader> FXlsx;
    QStringList FHeaders;
    QStringList FCsvCells;  // reused for each row
};

// A value as the user reads it in a preview or a message.
QString CellText(const Variant& value);
