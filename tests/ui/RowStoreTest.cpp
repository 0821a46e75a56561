// The row store on its own: values round-trip through the compact rows, and
// rows move as the grid inserts and removes them.

#include "RowStore.h"

#include <gtest/gtest.h>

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

// The key column of each row, in store order.
std::vector<int> Keys(const TRowStore& store)
{
    std::vector<int> keys;
    for (int i = 0; i < store.Count(); ++i)
        keys.push_back(store.Value(i, 0).AsInteger());
    return keys;
}

TRow Key(int k) { return TRow({Variant(k), Variant(QString("r%1").arg(k))}); }

TEST(RowStore, InsertRemoveAndReplaceKeepTheOrder)
{
    TRowStore store;
    for (int k : {1, 2, 3})
        store.Append(Key(k));
    store.Insert(0, Key(10));
    store.Insert(2, Key(20));
    store.Insert(store.Count(), Key(30));
    EXPECT_EQ(Keys(store), (std::vector<int>{10, 1, 20, 2, 3, 30}));
    store.Remove(0);
    store.Remove(store.Count() - 1);
    store.Remove(1);
    EXPECT_EQ(Keys(store), (std::vector<int>{1, 2, 3}));
    store.Set(1, Key(7));
    EXPECT_EQ(Keys(store), (std::vector<int>{1, 7, 3}));
    EXPECT_EQ(store.Value(1, 1).AsString(), "r7");
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
}

}  // namespace
