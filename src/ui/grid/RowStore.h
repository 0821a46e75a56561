#pragma once

// The rows a grid has fetched, kept as compact values: one allocation per
// row, strings as UTF-8, text made only when a cell is painted.

#include "Variant.h"

#include <cstdint>
#include <memory>
#include <vector>

// One stored row: the values of every column in the select's order; column 0
// is the record's key.
class TRow {
public:
    TRow() = default;
    explicit TRow(const std::vector<Variant>& values);

    int Count() const;
    Variant Value(int column) const;  // null past the end
    bool IsEmpty() const { return !FData; }

private:
    friend class TRowWriter;
    const std::uint8_t* Cell(int column) const;
    std::unique_ptr<std::uint8_t[]> FData;
};

// Writes rows one after another into one reused buffer: a row costs one
// allocation, and text read as UTF-8 is copied without becoming a string.
class TRowWriter {
public:
    void Begin(int count);  // a new row of count columns
    void Add(const Variant& value);
    void AddUtf8(const char* data, int size);
    TRow Finish();

private:
    std::vector<std::uint8_t> FOut;
};

// The grid's row store: entry i is the row shown at position i.
class TRowStore {
public:
    int Count() const { return int(FRows.size()); }
    const TRow& operator[](int index) const { return FRows[index]; }
    Variant Value(int row, int column) const { return FRows[row].Value(column); }

    void Append(TRow row) { FRows.push_back(std::move(row)); }
    // Rows from index on move up by one place.
    void Insert(int index, TRow row) { FRows.insert(FRows.begin() + index, std::move(row)); }
    void Set(int index, TRow row) { FRows[index] = std::move(row); }
    // Later rows move down by one place.
    void Remove(int index) { FRows.erase(FRows.begin() + index); }
    void Clear() { FRows.clear(); }

private:
    std::vector<TRow> FRows;
};
