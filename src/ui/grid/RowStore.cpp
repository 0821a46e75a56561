#include "RowStore.h"

#include <cstring>

// Layout of a row: a 16-bit column count, then per column one type byte and
// its payload: 8 bytes for integers, currency and floats, 4 for dates (Julian
// day), 1 for booleans, a 32-bit length and UTF-8 bytes for strings, nothing
// for null.

namespace {

template <typename T>
void Put(std::vector<std::uint8_t>& out, T value)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

template <typename T>
T Get(const std::uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

std::size_t PayloadSize(const std::uint8_t* cell)
{
    switch (TVarType(cell[0])) {
    case TVarType::Integer:
    case TVarType::Currency:
    case TVarType::Float:
        return 8;
    case TVarType::Date:
        return 4;
    case TVarType::Boolean:
        return 1;
    case TVarType::String:
        return 4 + Get<std::uint32_t>(cell + 1);
    default:
        return 0;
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
    FOut.clear();
    Put<std::uint16_t>(FOut, std::uint16_t(count));
}

void TRowWriter::Add(const Variant& v)
{
    const TVarType type = v.Type() == TVarType::Unassigned ? TVarType::Null : v.Type();
    if (type == TVarType::String) {
        const QByteArray utf8 = v.AsString().toUtf8();
        AddUtf8(utf8.constData(), int(utf8.size()));
        return;
    }
    FOut.push_back(std::uint8_t(type));
    switch (type) {
    case TVarType::Integer:
        Put<qint64>(FOut, v.AsInt64());
        break;
    case TVarType::Currency:
        Put<qint64>(FOut, v.AsCurrency());
        break;
    case TVarType::Float:
        Put<double>(FOut, v.AsFloat());
        break;
    case TVarType::Date:
        Put<std::int32_t>(FOut, std::int32_t(v.AsDate().toJulianDay()));
        break;
    case TVarType::Boolean:
        FOut.push_back(v.AsBoolean() ? 1 : 0);
        break;
    default:
        break;
    }
}

void TRowWriter::AddUtf8(const char* data, int size)
{
    FOut.push_back(std::uint8_t(TVarType::String));
    Put<std::uint32_t>(FOut, std::uint32_t(size));
    FOut.insert(FOut.end(), data, data + size);
}

TRow TRowWriter::Finish()
{
    TRow row;
    row.FData.reset(new std::uint8_t[FOut.size()]);
    std::memcpy(row.FData.get(), FOut.data(), FOut.size());
    return row;
}

int TRow::Count() const { return FData ? Get<std::uint16_t>(FData.get()) : 0; }

const std::uint8_t* TRow::Cell(int column) const
{
    if (column < 0 || column >= Count())
        return nullptr;
    const std::uint8_t* p = FData.get() + 2;
    for (int i = 0; i < column; ++i)
        p += 1 + PayloadSize(p);
    return p;
}

Variant TRow::Value(int column) const
{
    const std::uint8_t* cell = Cell(column);
    if (!cell)
        return Variant::Null();
    const std::uint8_t* data = cell + 1;
    switch (TVarType(cell[0])) {
    case TVarType::Integer:
        return Variant(Get<qint64>(data));
    case TVarType::Currency:
        return Variant::FromCurrency(Get<qint64>(data));
    case TVarType::Float:
        return Variant(Get<double>(data));
    case TVarType::Date:
        return Variant(QDate::fromJulianDay(Get<std::int32_t>(data)));
    case TVarType::Boolean:
        return Variant(data[0] != 0);
    case TVarType::String:
        return Variant(QString::fromUtf8(reinterpret_cast<const char*>(data + 4), Get<std::uint32_t>(data)));
    default:
        return Variant::Null();
    }
}
