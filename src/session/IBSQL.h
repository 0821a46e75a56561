#pragma once

#include "Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
}
namespace fb {
class TStatus;
}

class TIBDatabase;
class TIBTransaction;
class TIBSQL;

// How a column sits in the fetched row buffer.
struct TColumnLayout {
    unsigned Type = 0;  // SQL type without the nullable bit
    int SubType = 0;
    unsigned Length = 0;
    int Scale = 0;
    unsigned CharSet = 0;
    unsigned Offset = 0;
    unsigned NullOffset = 0;
};

// A parameter or a column of a statement. A column reads the current row;
// a parameter holds the value bound at the next run.
class TIBXSQLVAR {
public:
    const QString& Name() const { return FName; }

    // Reading. A NULL reads as "", as 0 through AsLong, AsShort and
    // AsCurrency, and as a null value through AsVariant.
    bool IsNull() const;
    QString AsString() const;
    int AsLong() const;
    short AsShort() const;
    qint64 AsCurrency() const;  // scaled by 10000
    double AsFloat() const;
    QDate AsDate() const;
    Variant AsVariant() const;

    // Writing (parameters). AsBoolean stores 1 or 0; AsDate a date without
    // time; a null or unassigned value through AsVariant stores NULL.
    void SetAsInteger(int value);
    void SetAsString(const QString& value);
    void SetAsBoolean(bool value);
    void SetAsDate(const QDate& value);
    void SetAsVariant(const Variant& value);
    void SetNull();

private:
    friend class TIBSQL;
    TIBXSQLVAR(const TIBSQL* owner, QString name) : FOwner(owner), FName(std::move(name)) {}
    void CheckParam() const;

    const TIBSQL* FOwner;
    QString FName;
    bool FIsColumn = false;
    int FIndex = 0;    // column position
    Variant FValue;    // parameter value
};

// When set, sees the text of every statement just before it runs (a
// statement monitor for tracing and tests).
extern std::function<void(const QString&)> SqlMonitor;

// A value written as an SQL literal, for reading: null, a number, a quoted
// string (quotes doubled), a date as 'YYYY-MM-DD'.
QString SqlLiteral(const Variant& value);

// A statement with named parameters (":NAME"; the name may be digits). It is
// prepared once per text and runs again with new values after Close.
class TIBSQL {
public:
    explicit TIBSQL(TIBDatabase* database = nullptr, TIBTransaction* transaction = nullptr);
    ~TIBSQL();
    TIBSQL(const TIBSQL&) = delete;
    TIBSQL& operator=(const TIBSQL&) = delete;

    TIBDatabase* Database() const { return FDatabase; }
    void SetDatabase(TIBDatabase* database);
    TIBTransaction* Transaction() const { return FTransaction; }
    void SetTransaction(TIBTransaction* transaction) { FTransaction = transaction; }

    QStringList SQL;  // the statement's lines
    QString Text() const { return SQL.join('\n'); }

    // The text with each parameter's value written in as a literal, for
    // showing what runs; an unassigned parameter reads as null.
    QString TextWithValues() const;

    void Prepare();
    // Runs the statement. A select stands on its first row at once; Eof tells
    // whether there is one.
    void ExecQuery();
    bool Eof() const { return FEof; }
    void Next();
    // Closes the cursor; harmless on a statement that is not open.
    void Close();
    bool Open() const { return FCursor != nullptr; }

    TIBXSQLVAR& ParamByName(const QString& name);
    TIBXSQLVAR& FieldByName(const QString& name);
    TIBXSQLVAR& Fields(int index);
    int FieldCount() const { return int(FColumns.size()); }
    // The current row's value of a column, for loops that read many rows: no
    // look at the text on each call, as Fields does. The text must not have
    // changed since ExecQuery.
    Variant ColumnValue(int index) const;
    // The bytes of a text column of the current row as UTF-8, without making
    // a string of them; false for null, for any other column and for bytes in
    // another character set. Valid until the next fetch.
    bool ColumnUtf8(int index, const char*& data, int& size) const;
    int RecordCount() const { return FRecordCount; }  // rows fetched so far
    qint64 RowsAffected() const;

    // Frees the server's handle; the next run prepares the text again.
    void FreeHandle();

private:
    friend class TIBXSQLVAR;
    friend class TIBDatabase;
    friend class TIBTransaction;

    void ParseParams();
    void CheckReady() const;
    // Raises the status's error, if any, with the statement text (joined
    // only then).
    void Check(const fb::TStatus& status) const;
    void DescribeColumns();
    void BindParams();
    void DropCursor();  // forgets a cursor its transaction has ended

    TIBDatabase* FDatabase = nullptr;
    TIBTransaction* FTransaction = nullptr;

    // One status for the calls of every run and fetch.
    std::unique_ptr<fb::TStatus> FStatus;

    // Named parameters of the text they were parsed from. The lines share
    // their data with SQL until SQL changes, which makes "unchanged" a
    // pointer comparison.
    QStringList FParsedLines;
    QString FPositionalSql;
    std::vector<std::unique_ptr<TIBXSQLVAR>> FParams;
    std::vector<int> FParamOfPosition;  // parameter index for each "?"

    // The prepared statement of FPreparedSql.
    QString FPreparedSql;
    Firebird::IStatement* FStatement = nullptr;
    unsigned FStatementType = 0;
    Firebird::IMessageMetadata* FInMeta = nullptr;   // as the server describes the inputs
    std::vector<TColumnLayout> FInLayouts;
    Firebird::IMessageMetadata* FBindMeta = nullptr; // as the values are sent
    std::vector<unsigned> FBindSignature;
    std::vector<TColumnLayout> FBindLayouts;
    std::vector<unsigned char> FInBuffer;
    Firebird::IMessageMetadata* FOutMeta = nullptr;
    std::vector<unsigned char> FOutBuffer;
    std::vector<TColumnLayout> FLayouts;
    std::vector<std::unique_ptr<TIBXSQLVAR>> FColumns;
    QHash<QString, int> FColumnByName;       // upper-case name -> first column with it
    QHash<QString, int> FColumnByExactName;  // each name as described -> the same column

    Firebird::IResultSet* FCursor = nullptr;
    bool FEof = true;
    bool FHasRow = false;
    int FRecordCount = 0;
};

// While one lives, every statement run through TIBSQL is written down, its
// parameters' values written in as literals: a record of what a change ran.
// One at a time.
class TSqlRecorder {
public:
    struct TEntry {
        QString Text;
        bool Select = false;  // reads only (a select, a sequence drawn by one)
    };

    TSqlRecorder();
    ~TSqlRecorder();
    TSqlRecorder(const TSqlRecorder&) = delete;
    TSqlRecorder& operator=(const TSqlRecorder&) = delete;

    const std::vector<TEntry>& Entries() const { return FEntries; }
    // The texts of the statements that are not selects, in order.
    QStringList Changes() const;
    // The recorder alive, or null.
    static TSqlRecorder* Active();

private:
    friend class TIBSQL;
    std::vector<TEntry> FEntries;
};

// Closes a statement when the scope ends, also when an error leaves it; with
// freeHandle, frees its server handle too (for texts that run once).
class TQueryCloser {
public:
    explicit TQueryCloser(TIBSQL& query, bool freeHandle = false) : FQuery(query), FFreeHandle(freeHandle) {}
    ~TQueryCloser() { FFreeHandle ? FQuery.FreeHandle() : FQuery.Close(); }
    TQueryCloser(const TQueryCloser&) = delete;
    TQueryCloser& operator=(const TQueryCloser&) = delete;

private:
    TIBSQL& FQuery;
    bool FFreeHandle;
};
