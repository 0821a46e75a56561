#include "RowStore.h"

#include "Error.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

// Layout of a row: the column count as a varint (7 bits a byte, low bits
// first, the high bit set on every byte but the last), then per column one
// tag byte and its payload. The tag holds the cell's kind in its high 3 bits
// and a small number n in its low 5:
//   null      n = 0, no payload
//   boolean   n = the value, 0 or 1, no payload
//   integer,  n = the payload's length, 0 to 8 bytes: the value zigzagged
//   currency    (0, -1, 1, -2, ... become 0, 1, 2, 3, ...) in little-endian
//             order, without its high zero bytes
//   date      as an integer: the Julian day counted from 1 January 2000
//   float     n = 8: the double's 8 bytes
//   text      UTF-8: n < 31 is its length in bytes, the bytes follow; n = 31
//             means a varint length follows, then the bytes
//   text 1251 the same, one byte a character in the Windows Cyrillic code
//             page: text that is not plain ASCII and has every character in
//             that page, so that Russian text takes half its UTF-8 bytes
// A row of the customers' grid (key, name, city, phone, flag, date) thus
// takes about 60 bytes where a row of variants would take a few hundred.

namespace {

enum TCellKind : std::uint8_t { ckNull, ckBoolean, ckInteger, ckCurrency, ckFloat, ckDate, ckText, ckText1251 };

constexpr int KindShift = 5;
constexpr std::uint8_t SmallMask = 31;
constexpr std::uint8_t LongText = 31;  // n of a text whose length follows as a varint
constexpr std::int64_t DayZero = 2451545;  // Julian day of 1 January 2000

// Pages are 64 KiB; a longer row gets a page of its own. The first pages are
// blocks of their own, so that a small grid stays small; those of a big store
// are cut from 2 MiB blocks that the kernel may back with one huge page each:
// one page fault for 32 pages instead of 512.
constexpr int PageSize = 1 << 16;
constexpr std::size_t MaxPages = 1 << 16;
constexpr std::size_t SmallPages = 32;
constexpr std::size_t HugeBlock = std::size_t(1) << 21;

std::uint8_t Tag(TCellKind kind, unsigned n) { return std::uint8_t(kind << KindShift | n); }

std::uint64_t GetVarint(const std::uint8_t*& p)
{
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = *p++;
        value |= std::uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
    }
}

std::int64_t GetInteger(const std::uint8_t* p, unsigned n)
{
    std::uint64_t zigzag = 0;
    for (unsigned i = 0; i < n; ++i)
        zigzag |= std::uint64_t(p[i]) << (8 * i);
    return std::int64_t(zigzag >> 1) ^ -std::int64_t(zigzag & 1);
}

// The characters of the code page 1251 from 0x80 to 0xBF (0x98 has none);
// 0xC0 to 0xFF are А to я, U+0410 to U+044F, and below 0x80 is ASCII.
constexpr char16_t Cp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

char16_t Cp1251Char(std::uint8_t byte)
{
    if (byte < 0x80)
        return byte;
    return byte >= 0xC0 ? char16_t(0x0410 + byte - 0xC0) : Cp1251High[byte - 0x80];
}

// The page's byte of every character up to its last one, ™ (U+2122); 0
// where the page has none.
using TCp1251Bytes = std::array<std::uint8_t, 0x2123>;
const TCp1251Bytes& Cp1251Bytes()
{
    static const TCp1251Bytes bytes = [] {
        TCp1251Bytes b{};
        for (int i = 1; i < 0x100; ++i)
            if (Cp1251Char(std::uint8_t(i)) < b.size())
                b[Cp1251Char(std::uint8_t(i))] = std::uint8_t(i);
        return b;
    }();
    return bytes;
}

// The UTF-8 text in the code page 1251 into out, when that is shorter: its
// length there, or -1 for plain ASCII, for text with a character the page
// lacks and for bytes that are not valid UTF-8 (kept as they came then).
int ShorterInCp1251(const std::uint8_t* p, int size, std::vector<std::uint8_t>& out)
{
    const std::uint8_t* end = p + size;
    const std::uint8_t* ascii = std::find_if(p, end, [](std::uint8_t b) { return b >= 0x80; });
    if (ascii == end)
        return -1;
    const TCp1251Bytes& bytes = Cp1251Bytes();
    if (out.size() < std::size_t(size))
        out.resize(std::size_t(size));  // never longer than the UTF-8
    std::memcpy(out.data(), p, std::size_t(ascii - p));
    std::uint8_t* o = out.data() + (ascii - p);
    for (p = ascii; p < end;) {
        char32_t c = *p++;
        // Russian letters first: А to п are D0 90 to D0 BF, р to я D1 80 to D1 8F.
        if (c == 0xD0 && p < end && *p >= 0x90 && *p <= 0xBF) {
            *o++ = std::uint8_t(*p++ + 0x30);
            continue;
        }
        if (c == 0xD1 && p < end && *p >= 0x80 && *p <= 0x8F) {
            *o++ = std::uint8_t(*p++ + 0x70);
            continue;
        }
        if (c >= 0x80) {
            // Two- and three-byte sequences only: the page has nothing past U+FFFF.
            const int more = c >= 0xE0 ? 2 : 1;
            if (c < 0xC2 || c >= 0xF0 || end - p < more)
                return -1;
            c &= more == 1 ? 0x1F : 0x0F;
            for (int i = 0; i < more; ++i) {
                if ((*p & 0xC0) != 0x80)
                    return -1;
                c = c << 6 | (*p++ & 0x3F);
            }
            // An overlong sequence is not valid UTF-8.
            if ((more == 2 && c < 0x800) || c >= bytes.size() || !bytes[c])
                return -1;
            c = bytes[c];
        }
        *o++ = std::uint8_t(c);
    }
    return int(o - out.data());
}

QString FromCp1251(const std::uint8_t* p, qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = QChar(Cp1251Char(p[i]));
    return text;
}

// The start of the cell after the one at p.
const std::uint8_t* SkipCell(const std::uint8_t* p)
{
    const std::uint8_t tag = *p++;
    const unsigned n = tag & SmallMask;
    switch (TCellKind(tag >> KindShift)) {
    case ckInteger:
    case ckCurrency:
    case ckDate:
    case ckFloat:
        return p + n;
    case ckText:
    case ckText1251: {
        const std::uint64_t size = n == LongText ? GetVarint(p) : n;  // moves p past the varint
        return p + size;
    }
    default:
        return p;
    }
}

}  // namespace

TRow::TRow(const std::vector<Variant>& values)
{
    TRowWriter writer;
    writer.Begin(int(values.size()));
    for (const Variant& v : values)
        writer.Add(v);
    *this = writer.Finish();
}

void TRowWriter::Begin(int count)
{
    FSize = 0;
    PutVarint(std::uint64_t(count));
}

void TRowWriter::Add(const Variant& v)
{
    switch (v.Type()) {
    case TVarType::Integer:
        PutInteger(ckInteger, v.AsInt64());
        break;
    case TVarType::Currency:
        PutInteger(ckCurrency, v.AsCurrency());
        break;
    case TVarType::Date:
        // Unsigned arithmetic: the invalid date's day (the lowest int64)
        // wraps instead of overflowing, and comes back the same.
        PutInteger(ckDate, std::int64_t(std::uint64_t(v.AsDate().toJulianDay()) - std::uint64_t(DayZero)));
        break;
    case TVarType::Float: {
        const double d = v.AsFloat();
        std::uint8_t* p = Room(1 + sizeof d);
        p[0] = Tag(ckFloat, sizeof d);
        std::memcpy(p + 1, &d, sizeof d);
        break;
    }
    case TVarType::Boolean:
        *Room(1) = Tag(ckBoolean, v.AsBoolean() ? 1 : 0);
        break;
    case TVarType::String: {
        const QByteArray utf8 = v.AsString().toUtf8();
        AddUtf8(utf8.constData(), int(utf8.size()));
        break;
    }
    case TVarType::Unassigned:
    case TVarType::Null:
        *Room(1) = Tag(ckNull, 0);
        break;
    }
}

void TRowWriter::AddUtf8(const char* data, int size)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    const int recoded = ShorterInCp1251(bytes, size, FText);
    if (recoded >= 0)
        PutText(ckText1251, FText.data(), recoded);
    else
        PutText(ckText, bytes, size);
}

TRow TRowWriter::Finish()
{
    TRow row;
    row.FData.clear();
    row.FData.append(FOut.data(), qsizetype(FSize));
    return row;
}

inline std::uint8_t* TRowWriter::Room(std::size_t size)
{
    if (FSize + size > FOut.size()) [[unlikely]]
        FOut.resize(std::max(2 * FOut.size(), FSize + size + 256));
    std::uint8_t* p = FOut.data() + FSize;
    FSize += size;
    return p;
}

void TRowWriter::PutVarint(std::uint64_t value)
{
    while (value >= 0x80) {
        *Room(1) = std::uint8_t(value | 0x80);
        value >>= 7;
    }
    *Room(1) = std::uint8_t(value);
}

void TRowWriter::PutInteger(std::uint8_t kind, std::int64_t value)
{
    const std::uint64_t zigzag = (std::uint64_t(value) << 1) ^ std::uint64_t(value >> 63);
    const unsigned n = unsigned(std::bit_width(zigzag) + 7) / 8;
    std::uint8_t* p = Room(1 + 8);
    p[0] = Tag(TCellKind(kind), n);
    for (unsigned i = 0; i < 8; ++i)
        p[1 + i] = std::uint8_t(zigzag >> (8 * i));
    FSize -= 8 - n;  // the high zero bytes go again
}

void TRowWriter::PutText(std::uint8_t kind, const std::uint8_t* data, int size)
{
    if (size < LongText) {
        *Room(1) = Tag(TCellKind(kind), unsigned(size));
    } else {
        *Room(1) = Tag(TCellKind(kind), LongText);
        PutVarint(std::uint64_t(size));
    }
    std::memcpy(Room(std::size_t(size)), data, std::size_t(size));
}

int TRowView::Count() const
{
    if (!FData)
        return 0;
    const std::uint8_t* p = FData;
    return int(GetVarint(p));
}

Variant TRowView::Value(int column) const
{
    if (!FData || column < 0)
        return Variant::Null();
    const std::uint8_t* p = FData;
    if (column >= int(GetVarint(p)))
        return Variant::Null();
    for (int i = 0; i < column; ++i)
        p = SkipCell(p);
    const std::uint8_t tag = *p++;
    const unsigned n = tag & SmallMask;
    switch (TCellKind(tag >> KindShift)) {
    case ckBoolean:
        return Variant(n != 0);
    case ckInteger:
        return Variant(qint64(GetInteger(p, n)));
    case ckCurrency:
        return Variant::FromCurrency(GetInteger(p, n));
    case ckDate:
        return Variant(QDate::fromJulianDay(qint64(std::uint64_t(GetInteger(p, n)) + std::uint64_t(DayZero))));
    case ckFloat: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return Variant(d);
    }
    case ckText: {
        const std::uint64_t size = n == LongText ? GetVarint(p) : n;
        return Variant(QString::fromUtf8(reinterpret_cast<const char*>(p), qsizetype(size)));
    }
    case ckText1251: {
        const std::uint64_t size = n == LongText ? GetVarint(p) : n;
        return Variant(FromCp1251(p, qsizetype(size)));
    }
    default:
        return Variant::Null();
    }
}

TRowView TRowStore::operator[](int index) const
{
    const std::uint32_t at = FRows[index];
    return TRowView(FPages[at >> 16] + (at & 0xFFFF));
}

std::uint32_t TRowStore::Place(const TRow& row)
{
    const int size = row.Size();
    if (FPages.empty() || FUsed + size > PageSize)
        NewPage(size);  // a row longer than a page fills a page of its own
    const std::uint32_t at = std::uint32_t(FPages.size() - 1) << 16 | std::uint32_t(FUsed);
    std::memcpy(FPages.back() + FUsed, row.Data(), std::size_t(size));
    FUsed += size;
    return at;
}

void TRowStore::NewPage(int size)
{
    if (FPages.size() == MaxPages)
        throw Error("Строки таблицы заняли больше 4 ГБ памяти: прочитайте меньше строк, например с поиском");
    // Room first, so that a failure leaves the store as it was.
    FPages.reserve(FPages.size() + 1);
    FBlocks.reserve(FBlocks.size() + 1);
    std::uint8_t* page;
    if (size <= PageSize && FPages.size() >= SmallPages) {
        if (FSpare == FSpareEnd) {
            FSpare = NewBlock(HugeBlock, true);
            FSpareEnd = FSpare + HugeBlock;
        }
        page = FSpare;
        FSpare += PageSize;
    } else {
        page = NewBlock(std::size_t(std::max(size, PageSize)), false);
    }
    FPages.push_back(page);
    FUsed = 0;
}

std::uint8_t* TRowStore::NewBlock(std::size_t size, bool huge)
{
    void* block = huge ? std::aligned_alloc(HugeBlock, HugeBlock) : std::malloc(size);
    if (!block)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (huge)
        madvise(block, HugeBlock, MADV_HUGEPAGE);  // only advice: the block works the same without
#endif
    FBlocks.emplace_back(static_cast<std::uint8_t*>(block));
    FPageBytes += size;
    return FBlocks.back().get();
}

void TRowStore::Clear()
{
    // The memory goes back at once: a grid read again rarely needs as much.
    std::vector<std::uint32_t>().swap(FRows);
    std::vector<std::uint8_t*>().swap(FPages);
    std::vector<std::unique_ptr<std::uint8_t, TFree>>().swap(FBlocks);
    FSpare = FSpareEnd = nullptr;
    FUsed = 0;
    FPageBytes = 0;
}
