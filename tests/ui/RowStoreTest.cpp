// The row store on its own: values round-trip through the compact rows, and
// rows move as the grid inserts and removes them.

#include "RowStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(RowStore, EveryKindOfValueReadsBackAsStored)
{
    const std::vector<Variant> values = {Variant(42),
                                         Variant(qint64(-9000000000LL)),
                                         Variant::FromCurrency(-123456789),
                                         Variant(2.5e-7),
                                         Variant(QDate(1899, 12, 30)),
                                         Variant(QDate(2026, 12, 11)),
                                         Variant(true),
                                         Variant(false),
                                         Variant(QString()),
                                         Variant(QString("Ёлка – ёжик 🦔")),
                                         Variant::Null(),
                                         Variant()};
    const TRow row(values);
    ASSERT_EQ(row.Count(), int(values.size()));
    for (int i = 0; i < int(values.size()) - 1; ++i) {
        EXPECT_EQ(row.Value(i).Type(), values[i].Type()) << "column " << i;
        EXPECT_TRUE(row.Value(i) == values[i]) << "column " << i;
    }
    EXPECT_TRUE(row.Value(int(values.size()) - 1).IsNull()) << "an unassigned value is stored as null";
    EXPECT_TRUE(row.Value(-1).IsNull());
    EXPECT_TRUE(row.Value(int(values.size())).IsNull());
    EXPECT_EQ(TRow().Count(), 0);
    EXPECT_EQ(TRow(std::vector<Variant>{}).Count(), 0);
}

TEST(RowStore, LongStringsAndManyColumns)
{
    std::vector<Variant> values;
    for (int i = 0; i < 300; ++i)
        values.push_back(i % 2 ? Variant(QString(1000 + i, QChar(0x0416))) : Variant(i));
    const TRow row(values);
    ASSERT_EQ(row.Count(), 300);
    EXPECT_EQ(row.Value(299).AsString().size(), 1299);
    EXPECT_EQ(row.Value(298).AsInteger(), 298);
}

// Values at the edges of the row's encoding: integers of every width and
// sign, dates around the day the encoding counts from, texts around the
// longest one kept in the tag and the varint's steps, and a text longer than
// a page of the store.
const std::vector<Variant>& EdgeValues()
{
    static const std::vector<Variant> values = [] {
        std::vector<Variant> v = {Variant(0),
                                  Variant(1),
                                  Variant(-1),
                                  Variant(63),
                                  Variant(-64),
                                  Variant(64),
                                  Variant(127),
                                  Variant(128),
                                  Variant(-129),
                                  Variant(1000000),
                                  Variant(std::numeric_limits<int>::max()),
                                  Variant(std::numeric_limits<int>::min()),
                                  Variant(std::numeric_limits<qint64>::max()),
                                  Variant(std::numeric_limits<qint64>::min()),
                                  Variant::FromCurrency(0),
                                  Variant::FromCurrency(12345),
                                  Variant::FromCurrency(-1),
                                  Variant::FromCurrency(std::numeric_limits<qint64>::max()),
                                  Variant::FromCurrency(std::numeric_limits<qint64>::min()),
                                  Variant(0.0),
                                  Variant(-0.0),
                                  Variant(0.1),
                                  Variant(-1e308),
                                  Variant(std::numeric_limits<double>::denorm_min()),
                                  Variant(std::numeric_limits<double>::infinity()),
                                  Variant(QDate(2000, 1, 1)),
                                  Variant(QDate(1999, 12, 31)),
                                  Variant(QDate(2000, 1, 2)),
                                  Variant(QDate(1, 1, 1)),
                                  Variant(QDate(-4713, 1, 1)),
                                  Variant(QDate(9999, 12, 31)),
                                  Variant(QDate()),
                                  Variant(true),
                                  Variant(false),
                                  Variant::Null()};
        for (int size : {0, 1, 30, 31, 32, 127, 128, 16383, 16384, 70000})
            v.push_back(Variant(QString(size, QChar('a' + size % 26))));
        v.push_back(Variant(QString(15, QChar(0x0436))));  // 30 bytes of UTF-8
        v.push_back(Variant(QString(16, QChar(0x0436))));  // 32
        v.push_back(Variant(QString("ООО «Клиент 123456»")));
        v.push_back(Variant(QString("+7 (900) 000-1234")));
        v.push_back(Variant(QString("€ ✓ 🦔 \t\n")));
        v.push_back(Variant(QString(QChar(0))));
        return v;
    }();
    return values;
}

// The value's type and value as the test names them on a failure.
std::string Describe(const Variant& v)
{
    const QString text = v.AsString();
    return (Variant::TypeName(v.Type()) + " " + (text.size() > 40 ? text.left(40) + "…" : text)).toStdString();
}

void ExpectSame(const Variant& actual, const Variant& expected, const std::string& where)
{
    EXPECT_EQ(actual.Type(), expected.Type()) << where << ": " << Describe(expected);
    if (expected.Type() == TVarType::Float) {  // -0.0 == 0.0: the sign is checked too
        EXPECT_EQ(std::signbit(actual.AsFloat()), std::signbit(expected.AsFloat())) << where;
    }
    if (expected.Type() == TVarType::Date) {  // two invalid dates compare equal
        EXPECT_EQ(actual.AsDate().isValid(), expected.AsDate().isValid()) << where;
    }
    EXPECT_TRUE(actual == expected) << where << ": " << Describe(expected) << " read back as " << Describe(actual);
}

TEST(RowStore, EdgeValuesRoundTripAloneAndAmongOthers)
{
    const std::vector<Variant>& values = EdgeValues();
    // Each value alone in a row, then all of them in one row: a column is
    // found by stepping over every cell before it.
    for (const Variant& v : values) {
        const TRow row({v});
        ASSERT_EQ(row.Count(), 1);
        ExpectSame(row.Value(0), v, "alone");
    }
    const TRow all(values);
    ASSERT_EQ(all.Count(), int(values.size()));
    TRowStore store;
    store.Append(TRow({Variant(1)}));
    store.Append(all);
    for (int i = 0; i < int(values.size()); ++i) {
        ExpectSame(all.Value(i), values[i], "column " + std::to_string(i));
        ExpectSame(store.Value(1, i), values[i], "stored, column " + std::to_string(i));
    }
}

// Text as it comes from the database, UTF-8 bytes, reads back as Qt decodes
// those bytes, whichever way the row keeps it: Russian text in one byte a
// character, text with a character outside the Cyrillic code page and bytes
// that are not valid UTF-8 as they came.
TEST(RowStore, Utf8FromTheDatabaseReadsBackAsQtDecodesIt)
{
    // Every character of the Windows Cyrillic code page, and the whole
    // Cyrillic block of which the page has only a part.
    QString page;
    for (char16_t c = 1; c < 0x80; ++c)
        page += QChar(c);
    for (char16_t c = u'А'; c <= u'я'; ++c)
        page += QChar(c);
    page += QString::fromUtf16(u"ЁёЂЃѓЉЊЌЋЏђљњќћџЎўЈҐґЄєЇїІіЅѕј«»–—„“”‘’‚…†‡€‰‹›•™¤¦§©¬®°±µ¶·№\u00A0\u00AD");
    QString block;
    for (char16_t c = 0x0400; c < 0x0500; ++c)
        block += QChar(c);
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"Russian", QByteArray("ООО «Клиент 123456»")},
        {"ASCII", QByteArray("+7 (900) 000-1234")},
        {"every character of the code page", page.toUtf8()},
        {"the Cyrillic block", block.toUtf8()},
        {"Russian with a character outside the page", QByteArray("Ёжик 🦔 и ✓")},
        {"Russian longer than a tag holds", QByteArray("Общество с ограниченной ответственностью")},
        {"a sequence cut short", QByteArray("Ёлк\xD0")},
        {"a lone continuation byte", QByteArray("Ёл\x80ка")},
        {"an overlong «", QByteArray("Ёл\xE0\x82\xABка")},
        {"a surrogate", QByteArray("Ёл\xED\xA0\x80ка")},
        {"Latin-1 bytes", QByteArray("Stra\xDF" "e")},
    };
    for (const auto& c : cases) {
        TRowWriter writer;
        writer.Begin(3);
        writer.Add(Variant(1));
        writer.AddUtf8(c.Bytes.constData(), int(c.Bytes.size()));
        writer.Add(Variant(QDate(2026, 1, 2)));
        const TRow row = writer.Finish();
        EXPECT_EQ(row.Value(1).AsString(), QString::fromUtf8(c.Bytes)) << c.Name;
        EXPECT_TRUE(row.Value(2) == Variant(QDate(2026, 1, 2))) << c.Name << ": the next cell";
    }
}

// A row of the customers' grid as the grid reads it (key, name, city,
// phone, the flag as text, date) keeps within its budget of bytes.
TEST(RowStore, CustomersRowIsCompact)
{
    const TRow row({Variant(1000000), Variant(QString("ООО «Клиент 123456»")), Variant(QString("Санкт-Петербург")),
                    Variant(QString("+7 (900) 000-1234")), Variant(QString("да")), Variant(QDate(2026, 3, 1))});
    EXPECT_LE(row.Size(), 65);
}

// A row of the reference with key k: cells of differing kinds and lengths,
// about 2 KB on average.
std::vector<Variant> Sample(int k)
{
    return {Variant(k), Variant(QString(k % 45 * 90, QChar(0x0430 + k % 32))), Variant(QDate(2020, 1, 1).addDays(k)),
            k % 3 ? Variant(k * 0.5) : Variant::Null()};
}

TEST(RowStore, RowsStayIntactAsOthersAreInsertedReplacedAndRemoved)
{
    // The same edits on the store and on plain vectors of values, over
    // enough rows (5 MB) for the first pages and more than one huge block,
    // with a row longer than a page among them.
    std::vector<std::vector<Variant>> expected;
    TRowStore store;
    const auto check = [&](const std::string& step) {
        ASSERT_EQ(store.Count(), int(expected.size())) << step;
        for (int r = 0; r < store.Count(); ++r) {
            ASSERT_EQ(store[r].Count(), int(expected[r].size())) << step << ", row " << r;
            for (int c = 0; c < int(expected[r].size()); ++c)
                ASSERT_TRUE(store.Value(r, c) == expected[r][c]) << step << ", row " << r << ", column " << c;
        }
    };
    for (int k = 0; k < 2500; ++k) {
        expected.push_back(Sample(k));
        store.Append(TRow(expected.back()));
    }
    check("appended");

    enum TOp { Insert, Set, Remove };
    constexpr int Last = -1;  // the end for an insert, the last row otherwise
    struct TEdit {
        const char* Name;
        TOp Op;
        int Index;
        std::vector<Variant> Values;
    };
    const TEdit edits[] = {
        {"insert at the top", Insert, 0, Sample(5000)},
        {"insert in the middle", Insert, 1500, Sample(5001)},
        {"insert a row longer than a page", Insert, 700, {Variant(9), Variant(QString(70000, QChar('x')))}},
        {"insert at the end", Insert, Last, Sample(5002)},
        {"replace the first", Set, 0, Sample(6000)},
        {"replace with a longer row", Set, 10, EdgeValues()},
        {"replace with a row of no columns", Set, 11, {}},
        {"replace the long row", Set, 701, Sample(6001)},
        {"remove the first", Remove, 0, {}},
        {"remove in the middle", Remove, 1200, {}},
        {"remove the last", Remove, Last, {}},
    };
    for (const TEdit& e : edits) {
        const int size = int(expected.size());
        switch (e.Op) {
        case Insert: {
            const int at = e.Index == Last ? size : e.Index;
            expected.insert(expected.begin() + at, e.Values);
            store.Insert(at, TRow(e.Values));
            break;
        }
        case Set:
            expected[e.Index] = e.Values;
            store.Set(e.Index, TRow(e.Values));
            break;
        case Remove: {
            const int at = e.Index == Last ? size - 1 : e.Index;
            expected.erase(expected.begin() + at);
            store.Remove(at);
            break;
        }
        }
        check(e.Name);
    }

    EXPECT_GE(store.Bytes(), std::size_t(5'000'000));
    store.Clear();
    expected.clear();
    check("cleared");
    EXPECT_EQ(store.Bytes(), 0u);
    expected.push_back(Sample(7));
    store.Append(TRow(expected.back()));
    check("appended after the clear");
}

}  // namespace
