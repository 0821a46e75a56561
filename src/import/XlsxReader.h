#pragma once

// An Excel workbook (.xlsx) read sheet by sheet, the archive opened by the
// system's minizip (zlib's), its XML streamed with QXmlStreamReader: a row at a time, never the whole sheet.
// Cells come as values: shared and inline strings as text, numbers as
// floating point, numbers whose format is a date as dates, booleans, and
// formulas as the value Excel stored with them.

#include "Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QXmlStreamReader;
class TZipEntry;

class TXlsxReader {
public:
    // Opens the workbook and reads its sheet list and styles; a file that is
    // not a workbook raises an error.
    explicit TXlsxReader(const QString& fileName);
    ~TXlsxReader();
    TXlsxReader(const TXlsxReader&) = delete;
    TXlsxReader& operator=(const TXlsxReader&) = delete;

    QStringList SheetNames() const;
    // Starts reading a sheet by its name (empty: the first) from its first
    // row; an unknown name raises an error.
    void OpenSheet(const QString& name);
    const QString& Sheet() const { return FSheet; }
    // The merged ranges of the open sheet ("A1:B2").
    const QStringList& MergedCells() const { return FMerged; }

    // The next row that has a cell; false at the end of the sheet. The cells
    // stand at their columns (A is 0), gaps are unassigned.
    bool ReadRow(std::vector<Variant>& cells);
    // The sheet's number of the last row read (1 for the first).
    qint64 RowLine() const { return FRowLine; }
    // The sheet's XML read so far and in all, uncompressed.
    qint64 Position() const;
    qint64 Size() const { return FSheetSize; }

private:
    struct TSheetRef {
        QString Name;
        QString Path;  // inside the archive
    };

    QByteArray ReadEntry(const QString& path, bool required);
    // Opens an entry of the archive for streaming; only one at a time.
    std::unique_ptr<TZipEntry> OpenEntry(const QString& path);
    void ReadSheetList();
    void ReadStyles();
    void ReadSharedStrings();
    void ScanMergedCells(const QString& path);
    Variant CellValue(const QString& type, int style, const QString& value, const QString& inlineText, bool formula,
                      const QString& ref) const;
    [[noreturn]] void Fail(const QString& problem) const;

    QString FFileName;
    void* FZip = nullptr;  // minizip's unzFile
    std::vector<TSheetRef> FSheets;
    std::vector<bool> FDateStyles;  // per cell format: shows a date
    QStringList FSharedStrings;
    bool FSharedRead = false;

    QString FSheet;
    QStringList FMerged;
    std::unique_ptr<TZipEntry> FSheetFile;
    std::unique_ptr<QXmlStreamReader> FXml;
    qint64 FSheetSize = 0;
    qint64 FRowLine = 0;
};

// The column of a cell reference ("B7" -> 1); -1 when it has none.
int XlsxColumn(const QString& ref);
// Whether a number format shows a date: one of the built-in date formats, or
// a format code with days, months or years outside quotes and brackets.
bool IsDateFormat(int numFmtId, const QString& code);
