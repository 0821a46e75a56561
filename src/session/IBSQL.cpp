/*
 * Runs Firebird statements written with named parameters through the library's object interfaces.
 * The text is turned into positional form, prepared once per distinct text, and bound by building
 * input metadata that follows each value's own type. Rows are then read out of the fetched message
 * buffer through per-column layouts. ExecQuery fixes the order: Prepare (which parses parameters),
 * Close of the previous cursor, BindParams, then the monitor and recorder, then the run. Columns
 * and parameters are TIBXSQLVAR objects owned by the statement; a column reads its owner's current
 * row through ColumnValue. SqlMonitor and the single active TSqlRecorder are process-wide and see
 * every run.
 */
#include "IBSQL.h"

#include "Error.h"
#include "FbApi.h"
#include "IBDatabase.h"
#include "SqlParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ibase.h>
#include <limits>

namespace {

// Firebird counts dates in days from 1858-11-17.
constexpr qint64 FbDateOriginJulianDay = 2400001;
constexpr unsigned CharSetUtf8 = 4;
constexpr unsigned CharSetOctets = 1;
constexpr unsigned MaxVarcharBytes = 32765;

// Multiplies by ten n times; n of zero or below gives 1.
qint64 PowerOf10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// A scaled integer as the variant kind that holds it without loss; a value
// too large for that kind (a NUMERIC(18,2) past 922 trillion) as the nearest
// float rather than a number that overflowed.
Variant ScaledValue(qint64 value, int scale)
{
    // Positive scales become an integer, negative scales down to -4 become currency (units of
    // 1/10000), and the rest become doubles. Example: 12345 at scale -2 is multiplied by 10^(4-2)
    // = 100, giving currency 1234500, which is 123.45; at scale -6 it becomes 12345 / 10^6 as a
    // double.
    qint64 scaled = 0;
    if (scale == 0)
        return Variant(value);
    if (scale > 0)
        return __builtin_mul_overflow(value, PowerOf10(scale), &scaled)
                   ? Variant(double(value) * double(PowerOf10(scale)))
                   : Variant(scaled);
    if (scale >= -4 && !__builtin_mul_overflow(value, PowerOf10(4 + scale), &scaled))
        return Variant::FromCurrency(scaled);
    return Variant(double(value) / double(PowerOf10(-scale)));
}

// Octets keep one character per byte through Latin-1; every other character set is decoded as
// UTF-8.
QString DecodeText(const char* data, unsigned length, unsigned charSet)
{
    if (charSet == CharSetOctets)
        return QString::fromLatin1(data, int(length));
    return QString::fromUtf8(data, int(length));
}

// A value of the message buffer, which need not be aligned for it.
template <typename T>
T Read(const unsigned char* data)
{
    // Copying through memcpy reads a value at any offset without an aligned access.
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

template <typename T>
void Write(unsigned char* data, T value)
{
    std::memcpy(data, &value, sizeof value);
}

bool IsText(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }

// Each metadata call gets a fresh status and throws on failure before the next call. The nullable
// bit is cleared from the type so it compares directly with the SQL_ constants.
TColumnLayout LayoutOf(Firebird::IMessageMetadata* meta, unsigned i, fb::TStatus& st)
{
    const auto get = [&](auto call) {
        const auto value = call(st.Fresh());
        st.Check();
        return value;
    };
    TColumnLayout l;
    l.Type = get([&](auto* s) { return meta->getType(s, i); }) & ~1u;
    l.SubType = get([&](auto* s) { return meta->getSubType(s, i); });
    l.Length = get([&](auto* s) { return meta->getLength(s, i); });
    l.Scale = get([&](auto* s) { return meta->getScale(s, i); });
    l.CharSet = get([&](auto* s) { return meta->getCharSet(s, i); });
    l.Offset = get([&](auto* s) { return meta->getOffset(s, i); });
    l.NullOffset = get([&](auto* s) { return meta->getNullOffset(s, i); });
    return l;
}

// Nulls the pointer, so a second call on the same member does nothing; FreeHandle and BindParams
// rely on this.
void ReleaseMeta(Firebird::IMessageMetadata*& meta)
{
    if (meta)
        meta->release();
    meta = nullptr;
}

// True when b is a copy of a not changed since: the two share their data.
template <typename T>
bool SameData(const T& a, const T& b)
{
    // With Qt's implicit sharing, equal size and the same data pointer mean b was assigned from a
    // and neither was written since. This is cheaper than comparing the contents.
    return a.size() == b.size() && a.constData() == b.constData();
}

}  // namespace

// Called from ExecQuery with the plain statement text after binding and before the statement runs.
std::function<void(const QString&)> SqlMonitor;

namespace {
// Set and cleared only by TSqlRecorder's constructor and destructor; ExecQuery appends to it while
// it is set.
TSqlRecorder* ActiveRecorder = nullptr;
}  // namespace

// Values that do not round-trip exactly are formatted here: doubles use 17 significant digits, and
// booleans are written as 0 or 1.
QString SqlLiteral(const Variant& value)
{
    switch (value.Type()) {
    case TVarType::Unassigned:
    case TVarType::Null: return "null";
    case TVarType::Integer:
    case TVarType::Boolean: return QString::number(value.AsInt64());
    case TVarType::Float: return QString::number(value.AsFloat(), 'g', 17);
    case TVarType::Currency: {
        const qint64 scaled = value.AsCurrency();
        // Division truncates toward zero, so the sign is lost when the whole part is 0. Example:
        // -5000 gives whole 0 and part 5000, and the explicit "-" yields "-0.5000"; -15000 gives
        // "-1.5000".
        const qint64 whole = scaled / 10000, part = std::abs(scaled % 10000);
        return QString("%1%2.%3")
            .arg(scaled < 0 && whole == 0 ? "-" : "")
            .arg(whole)
            .arg(part, 4, 10, QChar('0'));
    }
    case TVarType::Date: return "'" + value.AsDate().toString("yyyy-MM-dd") + "'";
    case TVarType::String: return "'" + value.AsString().replace('\'', "''") + "'";
    }
    return "null";
}

TSqlRecorder::TSqlRecorder()
{
    // A second recorder while one lives throws, so entries never go to two recorders.
    if (ActiveRecorder)
        throw Error("Запись выполняемых операторов уже ведётся");
    ActiveRecorder = this;
}

TSqlRecorder::~TSqlRecorder() { ActiveRecorder = nullptr; }

TSqlRecorder* TSqlRecorder::Active() { return ActiveRecorder; }

// Keeps only entries not flagged as selects, in the order they ran.
QStringList TSqlRecorder::Changes() const
{
    QStringList texts;
    for (const TEntry& e : FEntries)
        if (!e.Select)
            texts << e.Text;
    return texts;
}

// ---------------------------------------------------------------------------
// TIBXSQLVAR

void TIBXSQLVAR::CheckParam() const
{
    // Columns come from the result description and refuse every setter.
    if (FIsColumn)
        throw Error(QString("Column \"%1\" cannot be written").arg(FName));
}

// A column reads its owner's current row, which throws when there is none. A parameter never set
// reads as NULL.
Variant TIBXSQLVAR::AsVariant() const
{
    if (FIsColumn)
        return FOwner->ColumnValue(FIndex);
    return FValue.IsUnassigned() ? Variant::Null() : FValue;
}

bool TIBXSQLVAR::IsNull() const { return AsVariant().IsNull(); }

QString TIBXSQLVAR::AsString() const { return AsVariant().AsString(); }

int TIBXSQLVAR::AsLong() const
{
    const Variant v = AsVariant();
    return v.IsNull() ? 0 : v.AsInteger();
}

// Goes through AsLong and throws rather than truncating a value outside the short range.
short TIBXSQLVAR::AsShort() const
{
    const int v = AsLong();
    if (v < std::numeric_limits<short>::min() || v > std::numeric_limits<short>::max())
        throw Error(QString("Integer overflow: %1").arg(v));
    return short(v);
}

qint64 TIBXSQLVAR::AsCurrency() const
{
    const Variant v = AsVariant();
    return v.IsNull() ? 0 : v.AsCurrency();
}

double TIBXSQLVAR::AsFloat() const
{
    const Variant v = AsVariant();
    return v.IsNull() ? 0 : v.AsFloat();
}

QDate TIBXSQLVAR::AsDate() const
{
    const Variant v = AsVariant();
    return v.IsNull() ? QDate() : v.AsDate();
}

void TIBXSQLVAR::SetAsInteger(int value)
{
    CheckParam();
    FValue = Variant(value);
}

void TIBXSQLVAR::SetAsString(const QString& value)
{
    CheckParam();
    FValue = Variant(value);
}

void TIBXSQLVAR::SetAsBoolean(bool value)
{
    CheckParam();
    FValue = Variant(value ? 1 : 0);
}

void TIBXSQLVAR::SetAsDate(const QDate& value)
{
    CheckParam();
    // An invalid date, such as a default QDate, is stored as NULL.
    FValue = value.isValid() ? Variant(value) : Variant::Null();
}

void TIBXSQLVAR::SetAsVariant(const Variant& value)
{
    CheckParam();
    FValue = value.IsUnassigned() ? Variant::Null() : value;
}

void TIBXSQLVAR::SetNull()
{
    CheckParam();
    FValue = Variant::Null();
}

// ---------------------------------------------------------------------------
// TIBSQL

TIBSQL::TIBSQL(TIBDatabase* database, TIBTransaction* transaction)
    : FTransaction(transaction), FStatus(std::make_unique<fb::TStatus>())
{
    // FDatabase starts null, so SetDatabase registers the statement in the database's list unless
    // database is null.
    SetDatabase(database);
}

TIBSQL::~TIBSQL()
{
    // The handle is freed while FDatabase still points at its connection, and only then is the
    // statement removed from that database's list.
    FreeHandle();
    if (FDatabase)
        FDatabase->FStatements.erase(
            std::remove(FDatabase->FStatements.begin(), FDatabase->FStatements.end(), this),
            FDatabase->FStatements.end());
}

// The same database is a no-op. Otherwise the handle prepared on the old connection is freed
// before the statement moves to the new one.
void TIBSQL::SetDatabase(TIBDatabase* database)
{
    if (database == FDatabase)
        return;
    FreeHandle();
    if (FDatabase)
        FDatabase->FStatements.erase(
            std::remove(FDatabase->FStatements.begin(), FDatabase->FStatements.end(), this),
            FDatabase->FStatements.end());
    FDatabase = database;
    if (FDatabase)
        FDatabase->FStatements.push_back(this);
}

// The first check catches an unchanged SQL that still shares its data. The second catches an equal
// text held in other memory and shares it again, so later checks stay cheap.
void TIBSQL::ParseParams()
{
    if (!FParsedLines.isEmpty() && SameData(SQL, FParsedLines))
        return;
    if (!FParsedLines.isEmpty() && SQL == FParsedLines) {
        FParsedLines = SQL;  // shared again: the next check is a pointer comparison
        return;
    }
    // Reparsing destroys the old parameter objects, so values bound before the text changed are
    // lost and references from an earlier ParamByName no longer refer to live objects.
    const TParsedSql parsed = ParseNamedParams(Text());
    FParams.clear();
    FParamOfPosition.clear();
    // Names match case-insensitively, and a repeated name reuses one parameter. Example: ":A, :b,
    // :a" gives parameters [A, b] and positions [0, 1, 0]. The first spelling is kept as the name.
    for (const QString& name : parsed.Positions) {
        const QString key = name.toUpper();
        auto it = std::find_if(FParams.begin(), FParams.end(),
                               [&](const auto& p) { return p->FName.toUpper() == key; });
        if (it == FParams.end()) {
            FParams.push_back(std::unique_ptr<TIBXSQLVAR>(new TIBXSQLVAR(this, name)));
            it = FParams.end() - 1;
        }
        FParamOfPosition.push_back(int(it - FParams.begin()));
    }
    FPositionalSql = parsed.Sql;
    FParsedLines = SQL;
}

void TIBSQL::Check(const fb::TStatus& status) const
{
    if (status.Failed())
        status.Raise(Text());
}

// Prepare runs this check even when nothing needs preparing, so FieldByName and Fields also need
// an open connection and an active transaction.
void TIBSQL::CheckReady() const
{
    if (!FDatabase || !FDatabase->Connected())
        throw Error("Database not open");
    if (!FTransaction || !FTransaction->InTransaction())
        throw Error("Transaction not active");
}

void TIBSQL::Prepare()
{
    CheckReady();
    ParseParams();
    // Reuse depends only on the positional text, so a change of SQL that yields the same
    // positional text keeps the prepared statement.
    if (FStatement && SameData(FPreparedSql, FPositionalSql))
        return;
    if (FStatement && FPreparedSql == FPositionalSql) {
        FPreparedSql = FPositionalSql;  // shared again, as above
        return;
    }
    if (FPositionalSql.trimmed().isEmpty())
        throw Error("Empty query");
    // Closes any cursor and releases the old statement, metadata and layouts, so FInLayouts starts
    // empty before the loop below appends to it.
    FreeHandle();

    fb::TStatus st;
    const QByteArray sql = FPositionalSql.toUtf8();
    Firebird::IStatement* stmt = FDatabase->Handle()->prepare(
        st.Fresh(), FTransaction->Handle(), unsigned(sql.size()), sql.constData(), SQL_DIALECT_V6,
        Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    // On failure FStatement stays null, because the old handle was already freed.
    Check(st);
    FStatement = stmt;
    FPreparedSql = FPositionalSql;
    // If anything fails after the handle is stored, FreeHandle drops the partly described
    // statement so the next Prepare starts again.
    try {
        FStatementType = FStatement->getType(st.Fresh());
        Check(st);
        FInMeta = FStatement->getInputMetadata(st.Fresh());
        Check(st);
        const unsigned inputs = FInMeta->getCount(st.Fresh());
        Check(st);
        for (unsigned i = 0; i < inputs; ++i)
            FInLayouts.push_back(LayoutOf(FInMeta, i, st));
        FOutMeta = FStatement->getOutputMetadata(st.Fresh());
        Check(st);
        DescribeColumns();
    } catch (...) {
        FreeHandle();
        throw;
    }
}

// The output buffer is sized to the full message and zeroed. Each column becomes a TIBXSQLVAR
// marked as a column, holding its index into FLayouts and FColumns.
void TIBSQL::DescribeColumns()
{
    fb::TStatus st;
    FLayouts.clear();
    FColumns.clear();
    FColumnByName.clear();
    FColumnByExactName.clear();
    const unsigned count = FOutMeta->getCount(st.Fresh());
    st.Check();
    FOutBuffer.assign(FOutMeta->getMessageLength(st.Fresh()), 0);
    st.Check();
    for (unsigned i = 0; i < count; ++i) {
        FLayouts.push_back(LayoutOf(FOutMeta, i, st));
        const QString name = QString::fromUtf8(FOutMeta->getAlias(st.Fresh(), i));
        st.Check();
        auto column = std::unique_ptr<TIBXSQLVAR>(new TIBXSQLVAR(this, name));
        column->FIsColumn = true;
        column->FIndex = int(i);
        FColumns.push_back(std::move(column));
    }
    // Backwards, so that a repeated name maps to its first column.
    for (int i = int(count) - 1; i >= 0; --i)
        FColumnByName.insert(FColumns[i]->FName.toUpper(), i);
    // Each alias as described maps to the same column as its upper-case form. Example: aliases
    // "ID" and "Id" both map to column 0, so both lookups agree.
    for (const auto& column : FColumns)
        FColumnByExactName.insert(column->FName, FColumnByName.value(column->FName.toUpper()));
}

// Uses the shared FStatus. With no inputs, it drops the bind metadata and empties the buffer, so
// ExecQuery passes null for both.
void TIBSQL::BindParams()
{
    fb::TStatus& st = *FStatus;
    const unsigned count = FInMeta->getCount(st.Fresh());
    st.Check();
    if (count == 0) {
        ReleaseMeta(FBindMeta);
        FInBuffer.clear();
        return;
    }
    if (count != FParamOfPosition.size())
        throw Error(QString("Parameter count mismatch: the statement has %1, the text names %2")
                        .arg(count)
                        .arg(FParamOfPosition.size()));

    // How each value is sent: its own type where it has one, the declared
    // type for NULL. The server converts to the parameter's type.
    std::vector<unsigned> signature;
    // Four entries per position: type, length, scale (stored as unsigned) and character set.
    signature.reserve(count * 4);
    std::vector<QByteArray> texts(count);
    for (unsigned i = 0; i < count; ++i) {
        const Variant& v = FParams[FParamOfPosition[i]]->FValue;
        const TColumnLayout& in = FInLayouts[i];
        const unsigned declared = in.Type;
        // A character set is kept only for declared text types; every other declared type gets 0.
        unsigned type = declared, length = in.Length, charSet = IsText(declared) ? in.CharSet : 0;
        int scale = in.Scale;
        switch (v.Type()) {
        case TVarType::Unassigned:
        case TVarType::Null: break;
        case TVarType::Integer:
        case TVarType::Boolean:
        case TVarType::Currency:
            // Integers and booleans go as BOOLEAN only to a declared BOOLEAN. Everything else goes
            // as INT64. Currency uses scale -4, so 12.5 held as 125000 arrives as 12.5000.
            if (declared == SQL_BOOLEAN && v.Type() != TVarType::Currency) {
                type = SQL_BOOLEAN, length = 1, scale = 0;
            } else {
                type = SQL_INT64, length = 8, scale = v.Type() == TVarType::Currency ? -4 : 0;
            }
            charSet = 0;
            break;
        case TVarType::Float: type = SQL_DOUBLE, length = 8, scale = 0, charSet = 0; break;
        case TVarType::Date: type = SQL_TYPE_DATE, length = 4, scale = 0, charSet = 0; break;
        case TVarType::String: {
            if (declared == SQL_BLOB || declared == SQL_ARRAY)
                throw Error(QString("Parameter \"%1\": BLOB parameters are not supported")
                                .arg(FParams[FParamOfPosition[i]]->FName));
            // The UTF-8 bytes are kept per position and reused when the buffer is filled below.
            texts[i] = v.AsString().toUtf8();
            const unsigned bytes = unsigned(texts[i].size());
            if (bytes > MaxVarcharBytes)
                throw Error(QString("Parameter \"%1\": the text is longer than %2 bytes")
                                .arg(FParams[FParamOfPosition[i]]->FName)
                                .arg(MaxVarcharBytes));
            // A declared text parameter keeps at least its declared length and grows to fit.
            if (IsText(declared)) {
                length = std::max(length, bytes);
            } else {
                // A text sent to a non-text parameter goes as UTF-8 with its length rounded up to
                // a multiple of 64, at least 64 (70 bytes give 128, 0 give 64). Values of similar
                // length therefore give the same signature and reuse the built metadata.
                length = std::max(64u, (bytes + 63) / 64 * 64);
                charSet = CharSetUtf8;
            }
            type = SQL_VARYING, scale = 0;
            break;
        }
        }
        signature.insert(signature.end(), {type, length, unsigned(scale), charSet});
    }

    // Metadata is rebuilt only when none exists yet or some position's type, length, scale or
    // character set differs from the last binding.
    if (!FBindMeta || signature != FBindSignature) {
        Firebird::IMetadataBuilder* builder = FInMeta->getBuilder(st.Fresh());
        st.Check();
        // Releases the builder on every exit, including the throws from the checks inside the
        // loop.
        struct TRelease {
            Firebird::IMetadataBuilder* B;
            ~TRelease() { B->release(); }
        } release{builder};
        for (unsigned i = 0; i < count; ++i) {
            const unsigned* s = &signature[i * 4];
            // The nullable bit is set on every position so each can carry a NULL indicator.
            builder->setType(st.Fresh(), i, s[0] | 1u);
            st.Check();
            builder->setLength(st.Fresh(), i, s[1]);
            st.Check();
            builder->setScale(st.Fresh(), i, int(s[2]));
            st.Check();
            if (IsText(s[0])) {
                builder->setCharSet(st.Fresh(), i, s[3]);
                st.Check();
            }
        }
        Firebird::IMessageMetadata* meta = builder->getMetadata(st.Fresh());
        st.Check();
        // The new metadata is obtained before the old one is released. A failure before this point
        // therefore leaves the old metadata and its signature consistent.
        ReleaseMeta(FBindMeta);
        FBindMeta = meta;
        FBindSignature = signature;
        // The buffer is zeroed and the layouts are read back from the built metadata, because
        // offsets depend on the lengths chosen above.
        FInBuffer.assign(FBindMeta->getMessageLength(st.Fresh()), 0);
        st.Check();
        FBindLayouts.clear();
        for (unsigned i = 0; i < count; ++i)
            FBindLayouts.push_back(LayoutOf(FBindMeta, i, st));
    }

    unsigned char* buf = FInBuffer.data();
    for (unsigned i = 0; i < count; ++i) {
        const Variant& v = FParams[FParamOfPosition[i]]->FValue;
        const TColumnLayout& l = FBindLayouts[i];
        const bool isNull = v.IsUnassignedOrNull();
        // Every position gets its indicator written, -1 for NULL and 0 otherwise, because the
        // buffer is reused between runs.
        Write<short>(buf + l.NullOffset, isNull ? -1 : 0);
        if (isNull)
            continue;
        unsigned char* data = buf + l.Offset;
        switch (l.Type) {
        case SQL_INT64: Write<qint64>(data, v.Type() == TVarType::Currency ? v.AsCurrency() : v.AsInt64()); break;
        case SQL_BOOLEAN: *data = v.AsInt64() != 0 ? 1 : 0; break;
        case SQL_DOUBLE: Write<double>(data, v.AsFloat()); break;
        // Converts a Qt Julian day into Firebird's day count by subtracting the origin.
        case SQL_TYPE_DATE: Write<ISC_DATE>(data, ISC_DATE(v.AsDate().toJulianDay() - FbDateOriginJulianDay)); break;
        case SQL_VARYING:
            // A VARYING value is a two-byte length followed by the bytes. The earlier limit keeps
            // the length within an unsigned short, and the layout's length is at least the byte
            // count.
            Write<unsigned short>(data, static_cast<unsigned short>(texts[i].size()));
            std::memcpy(data + 2, texts[i].constData(), size_t(texts[i].size()));
            break;
        default: break;
        }
    }
}

// Close comes after Prepare and before binding, so a cursor left from the previous run is closed
// even when the text was not prepared again.
void TIBSQL::ExecQuery()
{
    Prepare();
    Close();
    BindParams();
    if (SqlMonitor)
        SqlMonitor(Text());
    if (ActiveRecorder)
        ActiveRecorder->FEntries.push_back(
            {TextWithValues(),
             FStatementType == isc_info_sql_stmt_select || FStatementType == isc_info_sql_stmt_select_for_upd});
    // Reset before the run, so a failure leaves Eof true and no current row.
    FRecordCount = 0;
    FEof = true;
    FHasRow = false;

    fb::TStatus& st = *FStatus;
    // Null when there are no inputs, matching the released bind metadata.
    void* in = FInBuffer.empty() ? nullptr : FInBuffer.data();
    if (FStatementType == isc_info_sql_stmt_select || FStatementType == isc_info_sql_stmt_select_for_upd) {
        Firebird::IResultSet* cursor = FStatement->openCursor(st.Fresh(), FTransaction->Handle(), FBindMeta,
                                                              in, FOutMeta, 0);
        Check(st);
        FCursor = cursor;
        Next();
    } else {
        // A non-select with output columns delivers its single row straight into FOutBuffer, and
        // that row becomes current.
        const bool hasOutput = !FColumns.empty();
        FStatement->execute(st.Fresh(), FTransaction->Handle(), FBindMeta, in, hasOutput ? FOutMeta : nullptr,
                            hasOutput ? FOutBuffer.data() : nullptr);
        Check(st);
        if (hasOutput) {
            FHasRow = true;
            FEof = false;
            FRecordCount = 1;
        }
    }
}

// Without a cursor, as after a non-select, it simply reports the end. Only RESULT_OK counts as a
// row, and each row fetched adds to RecordCount.
void TIBSQL::Next()
{
    if (!FCursor) {
        FHasRow = false;
        FEof = true;
        return;
    }
    const int result = FCursor->fetchNext(FStatus->Fresh(), FOutBuffer.data());
    Check(*FStatus);
    FHasRow = result == Firebird::IStatus::RESULT_OK;
    FEof = !FHasRow;
    if (FHasRow)
        ++FRecordCount;
}

// A successful close ends the cursor object itself, so release is needed only when close fails.
void TIBSQL::Close()
{
    if (FCursor) {
        fb::TStatus& st = *FStatus;
        FCursor->close(st.Fresh());
        if (st.Failed())
            FCursor->release();  // the cursor is gone on the server side already
        FCursor = nullptr;
    }
    FEof = true;
    FHasRow = false;
}

// Releases the cursor object without asking the server to close it.
void TIBSQL::DropCursor()
{
    if (FCursor)
        FCursor->release();
    FCursor = nullptr;
    FEof = true;
    FHasRow = false;
}

// The cursor is closed first, then the metadata and the statement are released. Parameters and
// their values are kept, while columns are cleared so the next Fields or FieldByName prepares
// again.
void TIBSQL::FreeHandle()
{
    Close();
    ReleaseMeta(FBindMeta);
    ReleaseMeta(FInMeta);
    ReleaseMeta(FOutMeta);
    FBindSignature.clear();
    FBindLayouts.clear();
    FInLayouts.clear();
    if (FStatement) {
        fb::TStatus st;
        FStatement->free(st.Fresh());
        if (st.Failed())
            FStatement->release();
        FStatement = nullptr;
    }
    FPreparedSql.clear();
    FLayouts.clear();
    FColumns.clear();
    FColumnByName.clear();
    FColumnByExactName.clear();
}

QString TIBSQL::TextWithValues() const
{
    // Each name is looked up among the parsed parameters, and a name not found is written as null.
    return ReplaceNamedParams(Text(), [this](const QString& name) {
        for (const auto& p : FParams)
            if (p->FName == name)
                return SqlLiteral(p->FValue);
        return QString("null");
    });
}

TIBXSQLVAR& TIBSQL::ParamByName(const QString& name)
{
    // Parses first, so a name from SQL set since the last run is found. The lookup ignores case.
    ParseParams();
    const QString key = name.toUpper();
    for (const auto& p : FParams)
        if (p->FName.toUpper() == key)
            return *p;
    throw Error(QString("Parameter \"%1\" not found").arg(name));
}

TIBXSQLVAR& TIBSQL::FieldByName(const QString& name)
{
    Prepare();  // the columns of the current text
    // Callers mostly write a name as the server describes it: found without
    // upper-casing it.
    auto it = FColumnByExactName.constFind(name);
    if (it == FColumnByExactName.constEnd()) {
        it = FColumnByName.constFind(name.toUpper());
        if (it == FColumnByName.constEnd())
            throw Error(QString("Field \"%1\" not found").arg(name));
    }
    return *FColumns[*it];
}

TIBXSQLVAR& TIBSQL::Fields(int index)
{
    Prepare();  // the columns of the current text
    if (index < 0 || index >= FieldCount())
        throw Error(QString("Column index %1 out of range").arg(index));
    return *FColumns[index];
}

qint64 TIBSQL::RowsAffected() const
{
    // Zero without a prepared statement; otherwise the server's count for the last run.
    if (!FStatement)
        return 0;
    fb::TStatus st;
    const ISC_UINT64 n = FStatement->getAffectedRecords(st.Fresh());
    st.Check();
    return qint64(n);
}

bool TIBSQL::ColumnUtf8(int index, const char*& data, int& size) const
{
    if (!FHasRow || index < 0 || index >= int(FLayouts.size()))
        return false;
    const TColumnLayout& l = FLayouts[index];
    const unsigned char* buf = FOutBuffer.data();
    // A nonzero indicator means NULL. Octets are refused, and any other character set is treated
    // as UTF-8, just as DecodeText does.
    if (l.CharSet == CharSetOctets || Read<short>(buf + l.NullOffset))
        return false;
    const unsigned char* p = buf + l.Offset;
    if (l.Type == SQL_VARYING) {
        data = reinterpret_cast<const char*>(p + 2);
        size = Read<unsigned short>(p);
        return true;
    }
    if (l.Type == SQL_TEXT) {
        unsigned n = l.Length;
        while (n > 0 && p[n - 1] == ' ')
            --n;  // as ColumnValue: without the padding
        data = reinterpret_cast<const char*>(p);
        size = int(n);
        return true;
    }
    return false;
}

Variant TIBSQL::ColumnValue(int index) const
{
    // There is no bounds check on index here; callers pass indices below FieldCount.
    if (!FHasRow)
        throw Error(QString("Field \"%1\": no current row").arg(FColumns[index]->FName));
    const TColumnLayout& l = FLayouts[index];
    const unsigned char* buf = FOutBuffer.data();
    if (Read<short>(buf + l.NullOffset))
        return Variant::Null();
    const unsigned char* data = buf + l.Offset;
    switch (l.Type) {
    case SQL_VARYING:
        return Variant(DecodeText(reinterpret_cast<const char*>(data + 2), Read<unsigned short>(data), l.CharSet));
    case SQL_TEXT: {
        unsigned n = l.Length;
        while (n > 0 && data[n - 1] == ' ')
            --n;  // CHAR columns come padded with blanks
        return Variant(DecodeText(reinterpret_cast<const char*>(data), n, l.CharSet));
    }
    case SQL_SHORT: return ScaledValue(Read<short>(data), l.Scale);
    case SQL_LONG: return ScaledValue(Read<ISC_LONG>(data), l.Scale);
    case SQL_INT64: return ScaledValue(Read<ISC_INT64>(data), l.Scale);
    case SQL_FLOAT: return Variant(double(Read<float>(data)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return Variant(Read<double>(data));
    case SQL_TYPE_DATE:
    // A TIMESTAMP begins with its date part, so only the day is read and the time of day is
    // dropped.
    case SQL_TIMESTAMP: return Variant(QDate::fromJulianDay(qint64(Read<ISC_DATE>(data)) + FbDateOriginJulianDay));
    // ISC_TIME counts 1/10000 seconds, so noon, 432000000, gives 0.5.
    case SQL_TYPE_TIME: return Variant(double(Read<ISC_TIME>(data)) / (86400.0 * 10000.0));  // a fraction of a day
    case SQL_BOOLEAN: return Variant(*data != 0);
    default: break;
    }
    // Any other type throws with its type number rather than returning a guess.
    throw Error(QString("Field \"%1\": column type %2 is not supported").arg(FColumns[index]->FName).arg(l.Type));
}
