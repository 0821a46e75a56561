// Arbitrary bytes through the streaming CSV reader of the import, in the
// dialect the first byte picks (separator, encoding).
//
// Invariants:
// - the reader ends, either at the end of the bytes (having read them all)
//   or with an error (an unclosed quote, bytes that are not UTF-8);
// - a row has at least one cell and begins on a line at or after the last
//   row's;
// - the rows written back with every cell quoted (quotes doubled) read back
//   as the same rows.

#include "CsvReader.h"
#include "Error.h"
#include "FuzzCheck.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Reads every row; false when the reader raised.
bool ReadAll(QByteArray bytes, const TCsvDialect& dialect, std::vector<QStringList>& rows, bool checkLines)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TCsvReader reader(buffer, dialect);
    QStringList cells;
    qint64 line = 0;
    try {
        while (reader.ReadRow(cells)) {
            FUZZ_CHECK(!cells.isEmpty());
            if (checkLines) {
                FUZZ_CHECK(reader.RowLine() >= 1 && reader.RowLine() >= line);
                line = reader.RowLine();
            }
            rows.push_back(cells);
        }
    } catch (const Error&) {
        return false;
    }
    FUZZ_CHECK(reader.BytesRead() == bytes.size());
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QChar separators[] = {';', ',', '\t'};
    TCsvDialect dialect{separators[data[0] % 3], (data[0] & 4) ? TCsvEncoding::Cp1251 : TCsvEncoding::Utf8};
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    GuessCsvDialect(bytes);

    std::vector<QStringList> rows;
    if (!ReadAll(bytes, dialect, rows, true))
        return 0;

    QString written;
    for (const QStringList& row : rows) {
        QStringList quoted;
        for (QString cell : row)
            quoted << '"' + cell.replace('"', "\"\"") + '"';
        written += quoted.join(dialect.Separator) + "\r\n";
    }
    std::vector<QStringList> again;
    FUZZ_CHECK(ReadAll(written.toUtf8(), {dialect.Separator, TCsvEncoding::Utf8}, again, false));
    FUZZ_CHECK(again == rows);
    return 0;
}
