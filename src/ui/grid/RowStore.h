#pragma once

// The rows a grid has fetched, kept compact: a row is one run of bytes (its
// layout is described in RowStore.cpp), and the store keeps these runs one
// after another in large pages, so that a row costs no allocation of its own.
// Text is made only when a cell is painted.

#include "Variant.h"

#include <QVarLengthArray>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// Reads the values of a row from its bytes; the bytes belong to a TRow or to
// a store's page and must outlive the view.
class TRowView {
public:
    explicit TRowView(const std::uint8_t* data = nullptr) : FData(data) {}

    int Count() const;
    Variant Value(int column) const;  // null past the end

private:
    const std::uint8_t* FData;
};

// One row on its own: the values of every column in the select's order;
// column 0 is the record's key.
class TRow {
public:
    TRow() : FData{0} {}  // no columns
    explicit TRow(const std::vector<Variant>& values);

    int Count() const { return View().Count(); }
    Variant Value(int column) const { return View().Value(column); }

    TRowView View() const { return TRowView(FData.constData()); }
    const std::uint8_t* Data() const { return FData.constData(); }
    int Size() const { return int(FData.size()); }

private:
    friend class TRowWriter;
    // A row of the usual width needs no allocation while it is passed on.
    QVarLengthArray<std::uint8_t, 128> FData;
};

// Writes rows one after another into one reused buffer; text read as UTF-8
// is copied without becoming a string.
class TRowWriter {
public:
    void Begin(int count);  // a new row of count columns
    void Add(const Variant& value);
    void AddUtf8(const char* data, int size);
    TRow Finish();

private:
    std::uint8_t* Room(std::size_t size);  // size more bytes at the row's end
    void PutVarint(std::uint64_t value);
    void PutInteger(std::uint8_t kind, std::int64_t value);
    void PutText(std::uint8_t kind, const std::uint8_t* data, int size);

    std::vector<std::uint8_t> FOut;  // the row so far: its first FSize bytes
    std::size_t FSize = 0;
    std::vector<std::uint8_t> FText;  // text recoded for the row
};

// The grid's row store: entry i is the row shown at position i. A row put in
// is copied into the current page; a replaced or removed row leaves its old
// bytes unused in its page until Clear.
class TRowStore {
public:
    int Count() const { return int(FRows.size()); }
    TRowView operator[](int index) const;
    Variant Value(int row, int column) const { return (*this)[row].Value(column); }

    void Append(const TRow& row) { FRows.push_back(Place(row)); }
    // Rows from index on move up by one place.
    void Insert(int index, const TRow& row) { FRows.insert(FRows.begin() + index, Place(row)); }
    void Set(int index, const TRow& row) { FRows[index] = Place(row); }
    // Later rows move down by one place.
    void Remove(int index) { FRows.erase(FRows.begin() + index); }
    void Clear();
    // The memory the store holds: its pages and its index.
    std::size_t Bytes() const { return FPageBytes + FRows.capacity() * sizeof(std::uint32_t); }

private:
    // Copies the row's bytes into a page; returns where they are.
    std::uint32_t Place(const TRow& row);
    void NewPage(int size);  // a page for a row of size bytes
    std::uint8_t* NewBlock(std::size_t size, bool huge);

    struct TFree {
        void operator()(std::uint8_t* block) const { std::free(block); }
    };

    // Where each row's bytes are: the page's number in the high 16 bits, the
    // offset in the page in the low 16.
    std::vector<std::uint32_t> FRows;
    std::vector<std::uint8_t*> FPages;
    int FUsed = 0;  // bytes used in the last page
    // The memory the pages lie in; of the last huge block, the part from
    // FSpare to FSpareEnd is not cut into pages yet.
    std::vector<std::unique_ptr<std::uint8_t, TFree>> FBlocks;
    std::uint8_t* FSpare = nullptr;
    std::uint8_t* FSpareEnd = nullptr;
    std::size_t FPageBytes = 0;  // of all blocks
};
