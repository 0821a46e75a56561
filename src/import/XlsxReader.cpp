/*
 * Reads an .xlsx workbook through minizip. The constructor opens the archive, builds the sheet
 * list from the relationships and workbook.xml, and records which cell styles are dates. OpenSheet
 * picks a sheet, loads the shared strings once, scans the sheet's merged ranges in a byte pass,
 * then opens the sheet again as a streaming entry for QXmlStreamReader. ReadRow pulls one
 * non-empty <row> at a time, turning each <c> into a typed Variant through CellValue and placing
 * it at its column. minizip keeps one current entry per handle, so OpenSheet drops FXml and
 * FSheetFile before opening any other entry.
 */
#include "XlsxReader.h"

#include "Error.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <unzip.h>

// The entry of the archive minizip has open, as a device that reads it
// decompressed, for QXmlStreamReader to stream from.
class TZipEntry : public QIODevice {
public:
    // The entry must already be current and opened with unzOpenCurrentFile; the device is opened
    // here so it can be read at once.
    TZipEntry(unzFile zip, qint64 size) : FZip(zip), FSize(size) { open(QIODevice::ReadOnly); }
    ~TZipEntry() override { Finish(); }
    // Sequential: the data can only be decompressed forward, so Qt must not seek or rely on a
    // size.
    bool isSequential() const override { return true; }
    qint64 Done() const { return FDone; }
    qint64 Size() const { return FSize; }
    // Closes the entry; false when its data was damaged (a CRC mismatch is
    // found at the end).
    bool Finish()
    {
        // A second call does nothing and returns true; afterwards readData returns -1.
        if (!FZip)
            return true;
        const int rc = unzCloseCurrentFile(FZip);
        FZip = nullptr;
        return rc == UNZ_OK && !FFailed;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (!FZip)
            return -1;
        // Each read is capped at 1 GiB, so the length fits the unsigned count that
        // unzReadCurrentFile takes.
        const int n = unzReadCurrentFile(FZip, data, unsigned(std::min<qint64>(maxSize, 1 << 30)));
        if (n < 0) {
            // Remembered so Finish reports the entry damaged even when the XML reader only saw an
            // end of data.
            FFailed = true;
            return -1;
        }
        // FDone counts decompressed bytes; Position reports it against the entry's uncompressed
        // size.
        FDone += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    unzFile FZip;
    qint64 FSize;
    qint64 FDone = 0;
    bool FFailed = false;
};

namespace {

// Day 0 of the workbook's dates (the 1900 system with its leap year 1900).
const QDate XlsxEpoch(1899, 12, 30);

QString FileName(const QString& path) { return QFileInfo(path).fileName(); }

// A relationship's target as a path inside the archive: relative to xl/,
// or absolute from the archive's root.
QString EntryPath(const QString& target)
{
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml"; "/xl/worksheets/sheet2.xml"
    // loses its leading slash.
    return target.startsWith('/') ? target.mid(1) : "xl/" + target;
}

}  // namespace

// Reads the leading capital letters base 26 with A as 1 and returns the column counted from 0:
// "A1" gives 0, "Z5" 25, "AA3" 26. No letters, lower case or more than three letters give -1.
int XlsxColumn(const QString& ref)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : ref) {
        const char16_t u = c.unicode();
        if (u < 'A' || u > 'Z')
            break;
        if (++letters > 3)
            return -1;
        column = column * 26 + (u - 'A' + 1);
    }
    return letters == 0 ? -1 : column - 1;
}

bool IsDateFormat(int numFmtId, const QString& code)
{
    // These built-in format ids are taken as dates whatever code they carry.
    if ((numFmtId >= 14 && numFmtId <= 17) || numFmtId == 22 || (numFmtId >= 27 && numFmtId <= 36) ||
        (numFmtId >= 50 && numFmtId <= 58))
        return true;
    if (code.isEmpty())
        return false;
    // Texts in quotes, escaped characters and [colour] or [$-419] sections
    // do not count.
    static const QRegularExpression literal(R"("[^"]*"|\\.|\[[^\]]*\])");
    // Literals are stripped before looking for d or y: "[$-419]dd.mm.yyyy" is a date, "0.00\"d\""
    // is not.
    QString bare = code;
    bare.remove(literal);
    bare = bare.toLower();
    return bare.contains('d') || bare.contains('y');
}

TXlsxReader::TXlsxReader(const QString& fileName) : FFileName(fileName)
{
    FZip = unzOpen64(QFile::encodeName(fileName).constData());
    if (!FZip)
        Fail("файл не является книгой Excel (.xlsx) или повреждён");
    ReadSheetList();
    ReadStyles();
}

// The XML reader and the entry go first, because the entry's destructor closes the current file on
// the handle closed below.
TXlsxReader::~TXlsxReader()
{
    FXml.reset();
    FSheetFile.reset();
    unzClose(FZip);
}

// Always throws, so no caller continues after it.
void TXlsxReader::Fail(const QString& problem) const
{
    throw Error(QString("Книга Excel «%1»: %2.").arg(FileName(FFileName), problem));
}

std::unique_ptr<TZipEntry> TXlsxReader::OpenEntry(const QString& path)
{
    constexpr int CaseInsensitive = 2;
    // A missing entry gives null for the caller to judge; an entry that exists but cannot be
    // opened throws.
    if (unzLocateFile(FZip, path.toUtf8().constData(), CaseInsensitive) != UNZ_OK)
        return nullptr;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(FZip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(FZip) != UNZ_OK)
        Fail(QString("часть %1 не читается").arg(path));
    return std::make_unique<TZipEntry>(FZip, qint64(info.uncompressed_size));
}

QByteArray TXlsxReader::ReadEntry(const QString& path, bool required)
{
    std::unique_ptr<TZipEntry> entry = OpenEntry(path);
    if (!entry) {
        if (required)
            Fail(QString("в файле нет части %1, это не книга Excel (.xlsx)").arg(path));
        return {};
    }
    const QByteArray data = entry->readAll();
    // The CRC is checked only when the entry is closed, so damage shows after readAll has returned
    // data.
    if (!entry->Finish())
        Fail(QString("часть %1 повреждена").arg(path));
    return data;
}

void TXlsxReader::ReadSheetList()
{
    QHash<QString, QString> targets;  // relationship id -> path
    {
        QXmlStreamReader xml(ReadEntry("xl/_rels/workbook.xml.rels", true));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"Relationship")
                targets.insert(xml.attributes().value("Id").toString(),
                               EntryPath(xml.attributes().value("Target").toString()));
        }
    }
    QXmlStreamReader xml(ReadEntry("xl/workbook.xml", true));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"sheet")
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        QString id;
        // Matched by local name, so the relationship id is found whatever namespace prefix the
        // file uses.
        for (const QXmlStreamAttribute& attr : a)
            if (attr.name() == u"id")  // r:id, whatever its prefix
                id = attr.value().toString();
        // A sheet whose id has no relationship keeps an empty path; OpenSheet refuses it only if
        // it is chosen.
        FSheets.push_back({a.value("name").toString(), targets.value(id)});
    }
    if (xml.hasError())
        Fail("список листов повреждён: " + xml.errorString());
    if (FSheets.empty())
        Fail("в книге нет листов");
}

void TXlsxReader::ReadStyles()
{
    // Without styles, FDateStyles stays empty and no number is read as a date.
    const QByteArray styles = ReadEntry("xl/styles.xml", false);
    if (styles.isEmpty())
        return;
    QHash<int, QString> codes;
    QXmlStreamReader xml(styles);
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"numFmt") {
            // Codes are looked up as each xf is met, so only numFmt elements read before it count.
            codes.insert(xml.attributes().value("numFmtId").toInt(), xml.attributes().value("formatCode").toString());
        } else if (xml.isStartElement() && xml.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
            inCellXfs = false;
        } else if (inCellXfs && xml.isStartElement() && xml.name() == u"xf") {
            const int id = xml.attributes().value("numFmtId").toInt();
            FDateStyles.push_back(IsDateFormat(id, codes.value(id)));
        }
    }
    if (xml.hasError())
        Fail("стили повреждены: " + xml.errorString());
}

void TXlsxReader::ReadSharedStrings()
{
    // Loaded once per reader, even when OpenSheet is called again for another sheet.
    if (FSharedRead)
        return;
    FSharedRead = true;
    const QByteArray data = ReadEntry("xl/sharedStrings.xml", false);
    if (data.isEmpty())
        return;
    QXmlStreamReader xml(data);
    QString text;
    int phonetic = 0;  // inside <rPh>: a reading aid, not the text
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"si")
                text.clear();
            else if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            // Added at the end of each <si>, even when empty, so list positions stay equal to the
            // indexes cells refer to.
            if (xml.name() == u"si")
                FSharedStrings << text;
            else if (xml.name() == u"rPh")
                --phonetic;
        }
    }
    if (xml.hasError())
        Fail("общие строки повреждены: " + xml.errorString());
}

QStringList TXlsxReader::SheetNames() const
{
    QStringList names;
    for (const TSheetRef& s : FSheets)
        names << s.Name;
    return names;
}

void TXlsxReader::ScanMergedCells(const QString& path)
{
    // The ranges stand after the rows; a byte search finds them without
    // parsing the rows twice.
    FMerged.clear();
    std::unique_ptr<TZipEntry> file = OpenEntry(path);
    if (!file)
        Fail(QString("нет части %1").arg(path));
    // The trailing space keeps "mergeCells", the container element, from matching.
    static const QByteArray tag = "mergeCell ";
    static const QRegularExpression ref("ref=\"([A-Z]+[0-9]+:[A-Z]+[0-9]+)\"");
    QByteArray carry;
    for (;;) {
        // The entry is read in 256 KiB blocks, so memory stays flat whatever the sheet's size.
        const QByteArray more = file->read(256 * 1024);
        if (more.isEmpty())
            break;
        const QByteArray block = carry + more;
        qsizetype at = 0, done = 0;
        while ((at = block.indexOf(tag, at)) >= 0) {
            const qsizetype end = block.indexOf('>', at);
            // The tag's '>' is in a later block; at stays on the tag so the carry below keeps it.
            if (end < 0)
                break;
            const QRegularExpressionMatch m = ref.match(QString::fromLatin1(block.mid(at, end - at)));
            if (m.hasMatch())
                FMerged << m.captured(1);
            at = done = end + 1;
        }
        // A tag cut by the block's end is looked at again with the next one.
        carry = at >= 0 ? block.mid(at) : block.mid(std::max(done, block.size() - tag.size()));
        // A carry past 4096 bytes is cut to its last tag-length bytes, so a '>' that never arrives
        // cannot make it grow; that tag is lost.
        if (carry.size() > 4096)
            carry = carry.right(tag.size());
    }
    if (!file->Finish())
        Fail(QString("часть %1 повреждена").arg(path));
    FMerged.removeDuplicates();
}

void TXlsxReader::OpenSheet(const QString& name)
{
    const TSheetRef* sheet = nullptr;
    for (const TSheetRef& s : FSheets)
        if (name.isEmpty() ? !sheet : s.Name == name)
            sheet = &s;
    if (!sheet)
        Fail(QString("нет листа «%1» (листы: %2)").arg(name, SheetNames().join(", ")));
    if (sheet->Path.isEmpty())
        Fail(QString("не найдено содержимое листа «%1»").arg(sheet->Name));
    // Dropped before the shared strings and merged ranges open their entries, since the handle has
    // one current entry.
    FXml.reset();
    FSheetFile.reset();
    ReadSharedStrings();
    ScanMergedCells(sheet->Path);
    FSheet = sheet->Name;
    FRowLine = 0;
    FSheetFile = OpenEntry(sheet->Path);
    if (!FSheetFile)
        Fail(QString("нет части %1").arg(sheet->Path));
    FSheetSize = FSheetFile->Size();
    FXml = std::make_unique<QXmlStreamReader>(FSheetFile.get());
}

qint64 TXlsxReader::Position() const { return FSheetFile ? FSheetFile->Done() : 0; }

Variant TXlsxReader::CellValue(const QString& type, int style, const QString& value, const QString& inlineText,
                               bool formula, const QString& ref) const
{
    if (type == "inlineStr")
        return Variant(inlineText);
    // A null value means the cell had no <v>; ReadRow turns an empty <v> into "", so only a true
    // absence reaches here.
    if (value.isNull()) {
        if (formula)
            Fail(QString("в ячейке %1 листа «%2» формула без сохранённого значения; откройте книгу в Excel и "
                         "сохраните её, чтобы значения формул были вычислены")
                     .arg(ref, FSheet));
        // An unassigned result makes ReadRow skip the cell.
        return Variant();
    }
    if (type == "s") {
        bool ok = false;
        const int index = value.toInt(&ok);
        if (!ok || index < 0 || index >= FSharedStrings.size())
            Fail(QString("ячейка %1 листа «%2» ссылается на несуществующую строку").arg(ref, FSheet));
        return Variant(FSharedStrings[index]);
    }
    if (type == "str" || type == "e")
        return Variant(value);
    if (type == "b")
        return Variant(value.trimmed() == "1");
    // Only the first ten characters are parsed as an ISO date, so any time part is dropped; an
    // unreadable value stays text.
    if (type == "d") {
        const QDate date = QDate::fromString(value.left(10), Qt::ISODate);
        return date.isValid() ? Variant(date) : Variant(value);
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return Variant(value);
    // A number in a date style from 0 up to 3e6 becomes a day count from the epoch with its
    // fraction dropped: 45000.75 is day 45000; negative or larger numbers stay numbers.
    if (style >= 0 && style < int(FDateStyles.size()) && FDateStyles[style] && number >= 0 && number < 3e6)
        return Variant(XlsxEpoch.addDays(qint64(number)));
    return Variant(number);
}

bool TXlsxReader::ReadRow(std::vector<Variant>& cells)
{
    cells.clear();
    // Reading without OpenSheet first opens the first sheet.
    if (!FXml)
        OpenSheet(QString());
    QXmlStreamReader& xml = *FXml;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"row")
            continue;
        const qint64 number = xml.attributes().value("r").toLongLong();
        // Without a usable r attribute the row takes the previous number plus one.
        FRowLine = number > 0 ? number : FRowLine + 1;
        int nextColumn = 0;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"c") {
                xml.skipCurrentElement();
                continue;
            }
            const QXmlStreamAttributes a = xml.attributes();
            const QString ref = a.value("r").toString();
            const QString type = a.value("t").toString();
            const int style = a.hasAttribute("s") ? a.value("s").toInt() : -1;
            // A cell without a reference goes to the column after the last cell placed.
            int column = ref.isEmpty() ? nextColumn : XlsxColumn(ref);
            if (column < 0)
                Fail(QString("неверная ссылка на ячейку «%1» в строке %2").arg(ref).arg(FRowLine));
            QString value, inlineText;
            bool formula = false;
            while (xml.readNextStartElement()) {
                if (xml.name() == u"v") {
                    value = xml.readElementText();
                    // An empty <v> is made "" so CellValue sees a value that is present but empty.
                    if (value.isNull())
                        value = "";
                } else if (xml.name() == u"f") {
                    formula = true;
                    xml.skipCurrentElement();
                } else if (xml.name() == u"is") {
                    inlineText = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                } else {
                    xml.skipCurrentElement();
                }
            }
            const Variant cell = CellValue(type, style, value, inlineText, formula, ref);
            // A skipped cell does not move nextColumn.
            if (cell.IsUnassigned())
                continue;
            // The vector grows to the furthest column: cells in A and D give 4 entries, B and C
            // unassigned.
            if (column >= int(cells.size()))
                cells.resize(column + 1);
            cells[column] = cell;
            nextColumn = column + 1;
        }
        if (xml.hasError())
            break;
        // A row whose cells were all skipped is passed over, and the loop moves to the next <row>.
        if (!cells.empty())
            return true;
    }
    // An XML error stops the loop at either break and is raised here with the last row number.
    if (xml.hasError())
        Fail(QString("лист «%1» повреждён (строка %2): %3").arg(FSheet).arg(FRowLine).arg(xml.errorString()));
    return false;
}
