/*
 * Reads CSV text from a device in blocks of at most 64 KiB and splits it into rows of cells.
 * GuessCsvDialect looks at the file's first bytes to choose the encoding and the separator.
 * TCsvReader::Fill decodes each block, either through one UTF-8 decoder kept for the whole read or
 * through the Windows-1251 table. ReadRow walks the decoded text one character at a time through
 * PeekChar and NextChar. FLine counts every line break consumed, including those inside quoted
 * fields, so that errors and RowLine name real file lines.
 */
#include "CsvReader.h"

#include "Error.h"

#include <QIODevice>
#include <array>

namespace {

// Bytes 0x80 to 0xBF of Windows-1251; 0xC0 to 0xFF are А to я in order.
constexpr std::array<char16_t, 64> Cp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

constexpr qint64 BlockSize = 64 * 1024;

// Uses a fresh decoder on each call, so the answer depends only on head; the decoded text itself
// is discarded.
bool IsValidUtf8Start(const QByteArray& head)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // A sequence cut at the end of the block is not an error: the decoder
    // keeps it for more bytes.
    const QString text = decoder.decode(head);
    return !decoder.hasError();
}

// Where the first byte that cannot be UTF-8 stands (a sequence cut by the
// block's end is not one); the size when none is found.
qsizetype FirstInvalidUtf8(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The sequence length comes from the lead byte's high bits. For example, 0xD0 >> 5 is 6,
        // giving 2 bytes. A continuation byte (10xxxxxx), or a byte of 0xF8 and above, gives 0 and
        // stops the scan there.
        const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0)
            return i;
        // Only the continuation bytes present in the block are checked, so a sequence cut off by
        // the block's end is skipped over rather than reported.
        for (int k = 1; k < length && i + k < n; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return i;
        i += length;
    }
    return n;
}

}  // namespace

QString FromCp1251(const char* data, qsizetype size)
{
    // There is exactly one character per byte, so the string is allocated at its final size and
    // filled in place.
    QString text(size, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // Bytes below 0x80 keep their value, and 0x80 to 0xBF index the table at b − 0x80. The
        // rest are computed: 0xC0 gives 0x0410 and 0xFF gives 0x0410 + 63 = 0x044F.
        out[i] = b < 0x80 ? QChar(b) : b < 0xC0 ? QChar(Cp1251High[b - 0x80]) : QChar(char16_t(0x0410 + (b - 0xC0)));
    }
    return text;
}

TCsvDialect GuessCsvDialect(const QByteArray& head)
{
    TCsvDialect dialect;
    const bool bom = head.startsWith("\xEF\xBB\xBF");
    // A head of plain ASCII is valid UTF-8, so it is read as UTF-8.
    dialect.Encoding = bom || IsValidUtf8Start(head) ? TCsvEncoding::Utf8 : TCsvEncoding::Cp1251;
    // The header line: the separators outside quotes until its end.
    int semicolons = 0, commas = 0, tabs = 0;
    // A doubled quote toggles this twice and leaves it unchanged, and a line break inside quotes
    // does not end the header line.
    bool quoted = false;
    for (const char c : head) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted) {
            semicolons += c == ';';
            commas += c == ',';
            tabs += c == '\t';
        }
    }
    // Commas must outnumber semicolons and at least equal tabs; tabs must outnumber both.
    // Otherwise the default ';' stays. For example, 3 commas, 3 tabs and 1 semicolon give ','. A
    // line with none of them gives ';'.
    if (commas > semicolons && commas >= tabs)
        dialect.Separator = ',';
    else if (tabs > semicolons && tabs > commas)
        dialect.Separator = '\t';
    return dialect;
}

QString CsvEncodingName(TCsvEncoding encoding)
{
    return encoding == TCsvEncoding::Utf8 ? "UTF-8" : "Windows-1251";
}

QString CsvSeparatorName(QChar separator)
{
    return separator == ';' ? "точка с запятой" : separator == ',' ? "запятая" : separator == '\t' ? "табуляция"
                                                                                                    : QString(separator);
}

// FDecoder lives as long as the reader, so a multi-byte sequence split between two blocks is
// completed by the next block.
TCsvReader::TCsvReader(QIODevice& device, const TCsvDialect& dialect)
    : FDevice(device), FDialect(dialect), FDecoder(QStringDecoder::Utf8)
{
}

bool TCsvReader::Fill()
{
    // Loops because a block can decode to no text at all, for instance one that holds only the
    // start of a multi-byte sequence.
    while (!FEnd) {
        const QByteArray block = FDevice.read(BlockSize);
        if (block.isEmpty()) {
            FEnd = true;
            break;
        }
        FBytesRead += block.size();
        if (FDialect.Encoding == TCsvEncoding::Cp1251) {
            // Replacing FText is possible only because PeekChar calls Fill after every character
            // of the previous block has been consumed.
            FText = FromCp1251(block.constData(), block.size());
        } else {
            FText = FDecoder.decode(block);
            if (FDecoder.hasError()) {
                // The block starts where the rows read so far end.
                const qint64 line = FLine + block.left(FirstInvalidUtf8(block)).count('\n');
                throw Error(QString("Строка %1 файла не читается как UTF-8: выберите кодировку Windows-1251.").arg(line));
            }
        }
        FPos = 0;
        if (!FText.isEmpty())
            return true;
    }
    // After the end, FEnd stays true, so later calls return false at once.
    FText.clear();
    FPos = 0;
    return false;
}

bool TCsvReader::PeekChar(QChar& c)
{
    if (FPos >= FText.size() && !Fill())
        return false;
    // After Fill succeeds, FText is non-empty and FPos is 0, so the index is in range.
    c = FText[FPos];
    return true;
}

bool TCsvReader::NextChar(QChar& c)
{
    if (!PeekChar(c))
        return false;
    ++FPos;
    return true;
}

bool TCsvReader::ReadRow(QStringList& cells)
{
    cells.clear();
    if (!FStarted) {
        FStarted = true;
        // A byte order mark the decoder left (Windows-1251 chosen by hand).
        QChar c;
        if (PeekChar(c) && c == QChar(0xFEFF))
            ++FPos;
    }
    QChar c;
    // Empty lines are skipped.
    for (;;) {
        if (!NextChar(c))
            return false;
        if (c == '\r') {
            QChar next;
            if (PeekChar(next) && next == '\n')
                ++FPos;
        } else if (c != '\n') {
            break;
        }
        ++FLine;
    }
    // FRowLine is taken after the empty lines are skipped, so it is the line of the row's first
    // character.
    FRowLine = FLine;
    QString field;
    bool quoted = false;    // the field began with a quote
    bool inQuotes = false;  // inside that quote now
    // A quote opens a quoted field only at the field's start. After the closing quote, further
    // characters are appended as plain text: "ab"c reads as abc. A quote in the middle of an
    // unquoted field is kept literally.
    for (;;) {
        if (inQuotes) {
            if (c == '"') {
                QChar next;
                if (PeekChar(next) && next == '"') {
                    ++FPos;
                    field += '"';
                } else {
                    inQuotes = false;
                }
            } else {
                // Only LF advances FLine, so a CRLF inside a quoted field counts as one line.
                if (c == '\n')
                    ++FLine;
                field += c;
            }
        } else if (c == FDialect.Separator) {
            cells << field;
            field.clear();
            quoted = false;
        } else if (c == '\n' || c == '\r') {
            QChar next;
            if (c == '\r' && PeekChar(next) && next == '\n')
                ++FPos;
            ++FLine;
            cells << field;
            return true;
        } else if (c == '"' && field.isEmpty() && !quoted) {
            quoted = inQuotes = true;
        } else {
            field += c;
        }
        // At the end of the data, the last field ends the row. "a;b;" therefore gives three cells,
        // the last of them empty, just as "a;b;" followed by a line break does.
        if (!NextChar(c)) {
            if (inQuotes)
                throw Error(QString("В строке %1 файла кавычка открыта и не закрыта до конца файла.").arg(FRowLine));
            cells << field;
            return true;
        }
    }
}
