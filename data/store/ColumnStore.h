// The client-side store of a row set: written by the fetch's worker, read by the user-interface
// thread without a lock. Cells are kept by column; each column is dictionary-encoded (codes of 1, 2
// or 4 bytes as its dictionary grows, none for a chunk whose cells all hold one value) while its
// distinct values stay few, plain otherwise. Rows go
// into append-only chunks that never move once published; a chunk whose codes must widen is
// replaced by a widened copy, published through an atomic pointer, the old copy kept until the
// store dies. Rows become visible through one published count.
#pragma once

#include "core/Rules.h"
#include "data/Variant.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A cell value on its way into the store; text and blob bytes are only borrowed.
struct CellRef {
    enum Kind : std::uint8_t { Null, Integer, Float, Text, Blob };
    Kind kind = Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes;

    static CellRef OfNull() { return {}; }
    static CellRef OfInteger(std::int64_t v) { return {Integer, v, 0, {}}; }
    static CellRef OfFloat(double v) { return {Float, 0, v, {}}; }
    static CellRef OfText(std::string_view s) { return {Text, 0, 0, s}; }
    static CellRef OfBlob(std::string_view s) { return {Blob, 0, 0, s}; }
};

// An append that would take the store past its memory limit, or an allocation that failed.
class StoreFull : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ColumnStore {
public:
    // memoryLimit: bytes the store may take, 0 for no limit.
    ColumnStore(int columns, std::size_t memoryLimit);
    ~ColumnStore();
    ColumnStore(const ColumnStore&) = delete;
    ColumnStore& operator=(const ColumnStore&) = delete;

    int ColumnCount() const { return static_cast<int>(columns_.size()); }

    // ---- The writer: one thread (the first that puts) writes the store.
    // Puts a cell of the next row (row Count()); the row becomes visible with CommitRow. Every row
    // puts every column, each once. Both rules are checked where rules are (core/Rules.h). Throws StoreFull when the memory limit would be passed (the rows
    // committed so far stay readable).
    void Put(int column, const CellRef& value);
    // The same for a value of a kind known to the caller (the fetch's loop).
    void PutInteger(int column, std::int64_t value);
    void PutText(int column, std::string_view value);
    void CommitRow();

    // ---- Readers: any thread, no lock.
    std::int64_t Count() const { return count_.load(std::memory_order_seq_cst); }
    // The cell of a committed row; Empty for a row not (yet) committed or a column out of range.
    Variant Cell(std::int64_t row, int column) const;
    // What the cell shows (Variant::DisplayText) up to its first maxBytes bytes; of a long text
    // only those bytes are copied. "" where Cell is Empty.
    std::string DisplayText(std::int64_t row, int column, std::size_t maxBytes) const;
    std::size_t BytesUsed() const { return bytesPublished_.load(std::memory_order_relaxed); }
    // How new codes of a column are written: 1, 2 or 4 bytes; and whether it stopped
    // dictionary-encoding.
    int CodeWidth(int column) const;
    bool Plain(int column) const;

    // A column becomes plain once its dictionary holds more than this many values and most of the
    // values seen were new.
    static constexpr std::uint32_t kDictionaryLimit = 1u << 16;

    struct Column;

private:
    // The stored value (a StoredValue) of a committed row's cell; null where Cell is Empty.
    const void* StoredCell(std::int64_t row, int column) const;

    // The writer's view of a column's previous cell: its value (text and blob bytes are the
    // stored copy, which never moves), its code, and where the codes of the chunk being written
    // are. A cell equal to the previous one in the same chunk (in a cross join most cells are)
    // costs a comparison and the store of its code, inline.
    struct Previous {
        // The previous cell's kind + 1; 0 when the next cell goes the long way (the first of a
        // column, or of a chunk).
        std::uint8_t live = 0;
        std::uint8_t width = 1; // of the chunk's codes (0: the chunk holds one value so far)
        std::uint32_t code = 0;
        std::uint32_t size = 0; // text and blob
        std::int64_t bits = 0;  // the integer, or the float's bit pattern
        const char* bytes = nullptr;
        unsigned char* codes = nullptr;

        static constexpr std::uint8_t Live(CellRef::Kind kind) { return static_cast<std::uint8_t>(kind + 1); }
        bool SameBytes(std::string_view s) const;
        bool Holds(const CellRef& v) const;
    };
    void WriteCode(const Previous& p);
    // Where chunks of codes are cut from. Every chunk lives as long as the store (a chunk replaced
    // by a wider copy too, for readers that still hold it), so chunks are cut from large blocks and
    // never freed one by one.
    class BlockMemory {
    public:
        BlockMemory() = default;
        ~BlockMemory();
        BlockMemory(const BlockMemory&) = delete;
        BlockMemory& operator=(const BlockMemory&) = delete;
        void* Allocate(std::size_t bytes); // std::bad_alloc when the system has no memory
    private:
        std::vector<void*> blocks_;
        char* next_ = nullptr;
        std::size_t left_ = 0;
        std::size_t nextBlock_ = 0;
    };

    void PutChanged(int column, const CellRef& value);
    // The rules' bookkeeping, called only where rules are checked: column's first put in the row
    // being written; the row has put every column (and the next row starts with none put).
    bool FirstPutInRow(int column);
    bool RowPutEveryColumn();
    void Charge(std::size_t bytes);
    const char* CopyBytes(std::string_view s);
    std::uint32_t Encode(Column& c, const CellRef& v);
    std::uint32_t AddValue(Column& c, const CellRef& v);

    BlockMemory chunkMemory_;
    std::vector<std::unique_ptr<Column>> columns_;
    std::vector<Previous> previous_;
    std::atomic<std::int64_t> count_{0};
    std::int64_t rows_ = 0; // the writer's row (committed count)
    // Where row rows_ lies: its chunk and its place in it.
    std::size_t rowChunk_ = 0;
    std::uint32_t rowOffset_ = 0;
    std::uint32_t rowCapacity_ = 0;
    std::size_t limit_;
    std::size_t bytes_ = 0; // the writer's tally
    std::atomic<std::size_t> bytesPublished_{0};
    // The rules' state: the writing thread, and the columns the row being written has put.
    SoleThread writer_;
    std::vector<bool> putInRow_;
    std::size_t putsInRow_ = 0;
    // Text and blob bytes: blocks that never move.
    std::vector<std::unique_ptr<char[]>> arena_;
    std::size_t arenaLeft_ = 0;
    char* arenaNext_ = nullptr;
};

inline bool ColumnStore::Previous::SameBytes(std::string_view s) const
{
    if (s.size() != size)
        return false;
    // Short values (most of a row query's) by a few loads that cover them, overlapping: a call to
    // memcmp costs more than the comparison.
    const char* a = s.data();
    const char* b = bytes;
    auto load = [](const char* p, auto word) {
        std::memcpy(&word, p, sizeof word);
        return word;
    };
    if (size < 4)
        return size == 0 || (a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1]);
    if (size < 8)
        return load(a, std::uint32_t()) == load(b, std::uint32_t()) &&
            load(a + size - 4, std::uint32_t()) == load(b + size - 4, std::uint32_t());
    if (size <= 16)
        return load(a, std::uint64_t()) == load(b, std::uint64_t()) &&
            load(a + size - 8, std::uint64_t()) == load(b + size - 8, std::uint64_t());
    return std::memcmp(a, b, size) == 0;
}

inline bool ColumnStore::Previous::Holds(const CellRef& v) const
{
    if (Live(v.kind) != live)
        return false;
    switch (v.kind) {
    case CellRef::Integer:
        return v.integer == bits;
    case CellRef::Float: {
        std::int64_t b;
        std::memcpy(&b, &v.real, sizeof b);
        return b == bits;
    }
    case CellRef::Text:
    case CellRef::Blob:
        return SameBytes(v.bytes);
    case CellRef::Null:
    default:
        return true;
    }
}

inline void ColumnStore::WriteCode(const Previous& p)
{
    if (p.width == 0)
        return; // a chunk of one value: the previous cell's code is every cell's
    if (p.width == 1) {
        p.codes[rowOffset_] = static_cast<unsigned char>(p.code);
    } else if (p.width == 2) {
        const auto v = static_cast<std::uint16_t>(p.code);
        std::memcpy(p.codes + 2 * std::size_t(rowOffset_), &v, 2);
    } else {
        std::memcpy(p.codes + 4 * std::size_t(rowOffset_), &p.code, 4);
    }
}

inline bool ColumnStore::FirstPutInRow(int column)
{
    if (column < 0 || column >= ColumnCount() || putInRow_[static_cast<std::size_t>(column)])
        return false;
    putInRow_[static_cast<std::size_t>(column)] = true;
    ++putsInRow_;
    return true;
}

inline bool ColumnStore::RowPutEveryColumn()
{
    const bool all = putsInRow_ == columns_.size();
    putInRow_.assign(columns_.size(), false);
    putsInRow_ = 0;
    return all;
}

// Each put states the writer's rules first; they cost nothing where rules are not checked.
#define GL_STORE_WRITER_RULES(column)                        \
    GL_RULE(writer_.IsCaller(), "the store has one writer"); \
    GL_RULE(FirstPutInRow(column), "every row puts every column of the store, each once")

inline void ColumnStore::Put(int column, const CellRef& value)
{
    GL_STORE_WRITER_RULES(column);
    const Previous& p = previous_[static_cast<std::size_t>(column)];
    if (p.Holds(value))
        WriteCode(p);
    else
        PutChanged(column, value);
}

inline void ColumnStore::PutInteger(int column, std::int64_t value)
{
    GL_STORE_WRITER_RULES(column);
    const Previous& p = previous_[static_cast<std::size_t>(column)];
    if (p.live == Previous::Live(CellRef::Integer) && p.bits == value)
        WriteCode(p);
    else
        PutChanged(column, CellRef::OfInteger(value));
}

inline void ColumnStore::PutText(int column, std::string_view value)
{
    GL_STORE_WRITER_RULES(column);
    const Previous& p = previous_[static_cast<std::size_t>(column)];
    if (p.live == Previous::Live(CellRef::Text) && p.SameBytes(value))
        WriteCode(p);
    else
        PutChanged(column, CellRef::OfText(value));
}

#undef GL_STORE_WRITER_RULES
