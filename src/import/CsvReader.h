#pragma once

// A CSV file read row by row, never whole: the separator (';', ',' or tab)
// and the encoding (UTF-8 with or without a byte order mark, or Windows-1251)
// are guessed from the first bytes and can be changed; quoted fields may hold
// separators, doubled quotes and line breaks; lines end in LF or CRLF.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

class QIODevice;

enum class TCsvEncoding { Utf8, Cp1251 };

struct TCsvDialect {
    QChar Separator = ';';
    TCsvEncoding Encoding = TCsvEncoding::Utf8;
};

// The dialect the first bytes of a file suggest: UTF-8 when they carry its
// byte order mark or read as valid UTF-8, else Windows-1251; the separator
// that occurs most often outside quotes in the first line (';' on a tie).
TCsvDialect GuessCsvDialect(const QByteArray& head);

// "UTF-8", "Windows-1251"; "точка с запятой", "запятая", "табуляция".
QString CsvEncodingName(TCsvEncoding encoding);
QString CsvSeparatorName(QChar separator);

// Windows-1251 bytes as text.
QString FromCp1251(const char* data, qsizetype size);

class TCsvReader {
public:
    // Reads the device from where it stands; a byte order mark at the start
    // is skipped.
    TCsvReader(QIODevice& device, const TCsvDialect& dialect);

    // The next row's cells; false at the end. Empty lines are skipped. An
    // unclosed quote at the end, or bytes that are not UTF-8 when the file is
    // read as UTF-8, raise an error that names the line.
    bool ReadRow(QStringList& cells);
    // The line of the file the last row began on (1 for the first line).
    qint64 RowLine() const { return FRowLine; }
    // Bytes taken from the device so far.
    qint64 BytesRead() const { return FBytesRead; }

private:
    bool Fill();  // decodes the next block into FText; false at the end
    bool NextChar(QChar& c);
    bool PeekChar(QChar& c);

    QIODevice& FDevice;
    TCsvDialect FDialect;
    QStringDecoder FDecoder;
    QString FText;
    qsizetype FPos = 0;
    qint64 FLine = 1;
    qint64 FRowLine = 0;
    qint64 FBytesRead = 0;
    bool FStarted = false;
    bool FEnd = false;
};
