// The client-side store. One writer (the fetch's worker) appends; readers take no lock:
// - rows are published by one count (the writer's last store of a row, the readers' first load);
// - chunks of codes never move: a chunk that must hold wider codes is copied, the copy published
//   through the chunk's atomic pointer, and the old one kept until the store dies;
// - each column's values (its dictionary, or its plain values) live in segments that never move.
#include "data/store/ColumnStore.h"

#include "data/LayerMessage.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

#include <sys/mman.h>

namespace {

// ---- Chunks of codes ---------------------------------------------------------------------------
//
// Rows 0..255 are chunk 0; then chunks double (256, 512, ... 32768 rows) up to row 65535; from
// there every chunk holds 65536 rows. A short result so takes little room, a long one no copying.

constexpr std::int64_t kSmallRows = 256;
constexpr int kFullShift = 16;
constexpr std::int64_t kFullRows = std::int64_t(1) << kFullShift;

struct Place {
    std::size_t chunk;
    std::uint32_t offset;
    std::uint32_t capacity;
};

inline Place Locate(std::int64_t row)
{
    const auto r = static_cast<std::uint64_t>(row);
    if (r < static_cast<std::uint64_t>(kSmallRows))
        return {0, static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(kSmallRows)};
    if (r < static_cast<std::uint64_t>(kFullRows)) {
        const int bits = std::bit_width(r); // 9 .. 16
        const std::uint64_t start = std::uint64_t(1) << (bits - 1);
        return {static_cast<std::size_t>(bits - 8), static_cast<std::uint32_t>(r - start),
                static_cast<std::uint32_t>(start)};
    }
    return {static_cast<std::size_t>(8 + (r >> kFullShift)), static_cast<std::uint32_t>(r & (kFullRows - 1)),
            static_cast<std::uint32_t>(kFullRows)};
}

// A chunk's codes: 1, 2 or 4 bytes each; or none at all (width 0) while every cell of the chunk
// holds one value, its code kept in the header. A chunk starts so and widens at its first
// different value; in a cross join the columns of the outer tables change only every few
// thousand rows, so most of their chunks never take a byte a cell.
struct CodeArray {
    std::uint32_t capacity;
    std::uint8_t width;     // 0, 1, 2 or 4 bytes a code
    std::uint32_t constant; // the code of every cell, when width is 0
    // The codes follow the header.
    unsigned char* Data() { return reinterpret_cast<unsigned char*>(this + 1); }
    const unsigned char* Data() const { return reinterpret_cast<const unsigned char*>(this + 1); }

    static std::size_t SizeFor(std::uint32_t capacity, int width)
    {
        return sizeof(CodeArray) + std::size_t(capacity) * width;
    }
    template <typename Memory>
    static CodeArray* Make(Memory& memory, std::uint32_t capacity, int width, std::uint32_t constant = 0)
    {
        return new (memory.Allocate(SizeFor(capacity, width)))
            CodeArray{capacity, static_cast<std::uint8_t>(width), constant};
    }

    std::uint32_t Get(std::uint32_t i) const
    {
        switch (width) {
        case 0:
            return constant;
        case 1:
            return Data()[i];
        case 2: {
            std::uint16_t v;
            std::memcpy(&v, Data() + 2 * std::size_t(i), 2);
            return v;
        }
        default: {
            std::uint32_t v;
            std::memcpy(&v, Data() + 4 * std::size_t(i), 4);
            return v;
        }
        }
    }
    // For width 0, only the chunk's constant code (nothing to write).
    void Set(std::uint32_t i, std::uint32_t code)
    {
        switch (width) {
        case 0:
            break;
        case 1:
            Data()[i] = static_cast<std::uint8_t>(code);
            break;
        case 2: {
            auto v = static_cast<std::uint16_t>(code);
            std::memcpy(Data() + 2 * std::size_t(i), &v, 2);
            break;
        }
        default:
            std::memcpy(Data() + 4 * std::size_t(i), &code, 4);
            break;
        }
    }
};

inline int WidthFor(std::uint32_t code)
{
    return code < 0x100 ? 1 : code < 0x10000 ? 2 : 4;
}

// ---- Append-only arrays ------------------------------------------------------------------------
//
// Element i lives in segment k = bit_width(i + kBase) - 1 - log2(kBase), of kBase << k elements;
// segments never move. One writer grows the array; readers only look at elements that a
// published count covers.

template <typename T, std::size_t kBase> class SegmentedArray {
public:
    static_assert(std::has_single_bit(kBase));
    ~SegmentedArray()
    {
        for (auto& s : segments_)
            delete[] s.load(std::memory_order_relaxed);
    }
    // The writer: makes element i addressable; returns the bytes newly allocated (0 if none).
    template <typename ChargeFn> void Reserve(std::size_t i, ChargeFn charge)
    {
        const std::size_t k = Segment(i);
        if (segments_[k].load(std::memory_order_relaxed))
            return;
        const std::size_t n = kBase << k;
        charge(n * sizeof(T));
        segments_[k].store(new T[n](), std::memory_order_release);
    }
    T& operator[](std::size_t i)
    {
        const std::size_t k = Segment(i);
        return segments_[k].load(std::memory_order_acquire)[i + kBase - (kBase << k)];
    }
    const T& operator[](std::size_t i) const
    {
        const std::size_t k = Segment(i);
        return segments_[k].load(std::memory_order_acquire)[i + kBase - (kBase << k)];
    }

private:
    static std::size_t Segment(std::size_t i)
    {
        return static_cast<std::size_t>(std::bit_width(i + kBase)) - 1 - std::countr_zero(kBase);
    }
    std::atomic<T*> segments_[48] = {};
};

// A value of a column: 16 bytes; text and blob bytes live in the store's arena.
struct StoredValue {
    CellRef::Kind kind = CellRef::Null;
    std::uint32_t size = 0;
    union {
        std::int64_t integer;
        double real;
        const char* bytes;
    };
    StoredValue() : integer(0) {}

    std::string_view Bytes() const { return {bytes, size}; }
    bool Same(const CellRef& v) const
    {
        if (kind != v.kind)
            return false;
        switch (kind) {
        case CellRef::Null:
            return true;
        case CellRef::Integer:
            return integer == v.integer;
        case CellRef::Float:
            return std::memcmp(&real, &v.real, sizeof real) == 0;
        default:
            return Bytes() == v.bytes;
        }
    }
};

struct BytesHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Rough bytes a hash-map entry takes (node, key, code, bucket), for the memory tally.
constexpr std::size_t kMapEntryBytes = 48;

constexpr std::uint32_t kNoCode = UINT32_MAX;

constexpr std::uint32_t kSuccessorLimit = 1u << 16;

} // namespace

struct ColumnStore::Column {
    SegmentedArray<std::atomic<CodeArray*>, 16> chunks;
    SegmentedArray<StoredValue, 64> values;

    // The writer's state.
    std::uint32_t valueCount = 0;
    int width = 1;
    bool plain = false;
    CodeArray* current = nullptr; // the chunk being written
    bool hasLast = false;
    std::uint32_t lastCode = 0; // the previous row's code: a value that repeats costs no lookup
    std::unordered_map<std::int64_t, std::uint32_t> integers;
    std::unordered_map<std::uint64_t, std::uint32_t> reals; // by bit pattern
    std::unordered_map<std::string_view, std::uint32_t, BytesHash, std::equal_to<>> texts, blobs;
    std::int64_t nullCode = -1;
    // successors[k]: the code that followed code k the last time the value changed from k (for
    // the first kSuccessorLimit codes of a dictionary).
    std::vector<std::uint32_t> successors;

    std::uint32_t Successor() const { return hasLast && lastCode < successors.size() ? successors[lastCode] : kNoCode; }

    // For CodeWidth/Plain from other threads.
    std::atomic<int> publishedWidth{1};
    std::atomic<bool> publishedPlain{false};
};

// ---- Blocks for the chunks ------------------------------------------------------------------
//
// Blocks double from 64 KiB to 2 MiB. A block of 2 MiB is aligned to 2 MiB and offered to the
// kernel as a transparent huge page: one page fault where there would be 512 (the codes of a
// million rows of 31 columns take 15 such blocks). A short result stays in a small block.

namespace {
constexpr std::size_t kFirstBlock = std::size_t(64) << 10;
constexpr std::size_t kHugeBlock = std::size_t(2) << 20;
} // namespace

ColumnStore::BlockMemory::~BlockMemory()
{
    for (void* b : blocks_)
        std::free(b);
}

void* ColumnStore::BlockMemory::Allocate(std::size_t bytes)
{
    bytes = (bytes + 15) & ~std::size_t(15);
    if (bytes > left_) {
        nextBlock_ = nextBlock_ ? std::min(2 * nextBlock_, kHugeBlock) : kFirstBlock;
        const std::size_t size = std::max(nextBlock_, bytes);
        blocks_.reserve(blocks_.size() + 1);
        void* block = size == kHugeBlock ? std::aligned_alloc(kHugeBlock, size) : std::malloc(size);
        if (!block)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        if (size == kHugeBlock)
            ::madvise(block, size, MADV_HUGEPAGE); // advice only: without huge pages all still works
#endif
        blocks_.push_back(block);
        next_ = static_cast<char*>(block);
        left_ = size;
    }
    void* p = next_;
    next_ += bytes;
    left_ -= bytes;
    return p;
}

ColumnStore::ColumnStore(int columns, std::size_t memoryLimit) : limit_(memoryLimit)
{
    columns_.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i)
        columns_.push_back(std::make_unique<Column>());
    previous_.resize(static_cast<std::size_t>(columns));
    putInRow_.assign(static_cast<std::size_t>(columns), false);
    const Place p = Locate(0);
    rowChunk_ = p.chunk;
    rowOffset_ = p.offset;
    rowCapacity_ = p.capacity;
}

ColumnStore::~ColumnStore() = default;

void ColumnStore::Charge(std::size_t bytes)
{
    if (limit_ && bytes_ + bytes > limit_)
        throw StoreFull(RowsKept(Translation::Fill(TRANSLATE("ColumnStore",
                                                             "out of memory: the fetched rows reached "
                                                             "the memory limit of %1"),
                                                   {Megabytes(limit_)}),
                                 rows_));
    bytes_ += bytes;
    bytesPublished_.store(bytes_, std::memory_order_relaxed);
}

const char* ColumnStore::CopyBytes(std::string_view s)
{
    if (s.empty())
        return "";
    if (s.size() > arenaLeft_) {
        const std::size_t block = std::max<std::size_t>(s.size(), 64 * 1024);
        Charge(block);
        arena_.push_back(std::unique_ptr<char[]>(new char[block]));
        arenaNext_ = arena_.back().get();
        arenaLeft_ = block;
    }
    char* p = arenaNext_;
    std::memcpy(p, s.data(), s.size());
    arenaNext_ += s.size();
    arenaLeft_ -= s.size();
    return p;
}

std::uint32_t ColumnStore::AddValue(Column& c, const CellRef& v)
{
    if (c.valueCount == UINT32_MAX)
        throw StoreFull(RowsKept(TRANSLATE("ColumnStore",
                                           "out of memory: a column holds more values than the "
                                           "store can count"),
                                 rows_));
    const std::uint32_t code = c.valueCount;
    c.values.Reserve(code, [this](std::size_t n) { Charge(n); });
    StoredValue& s = c.values[code];
    s.kind = v.kind;
    switch (v.kind) {
    case CellRef::Integer:
        s.integer = v.integer;
        break;
    case CellRef::Float:
        s.real = v.real;
        break;
    case CellRef::Text:
    case CellRef::Blob:
        if (v.bytes.size() > UINT32_MAX)
            throw StoreFull(
                Translation::Fill(TRANSLATE("ColumnStore", "out of memory: a value of %1 bytes is too long"),
                                  {Translation::Number(std::int64_t(v.bytes.size()))}));
        s.bytes = CopyBytes(v.bytes);
        s.size = static_cast<std::uint32_t>(v.bytes.size());
        break;
    case CellRef::Null:
        break;
    }
    ++c.valueCount;
    return code;
}

std::uint32_t ColumnStore::Encode(Column& c, const CellRef& v)
{
    if (c.hasLast && c.values[c.lastCode].Same(v))
        return c.lastCode;
    std::uint32_t code;
    if (c.plain) {
        code = AddValue(c, v);
    } else if (const std::uint32_t guess = c.Successor(); guess != kNoCode && c.values[guess].Same(v)) {
        // The value that followed the previous one the last time it changed: a column of a cross
        // join goes round its values in the same order, so this guess saves the lookup.
        code = guess;
    } else {
        // Look the value up; add it to the dictionary when it is new.
        auto lookup = [&](auto& map, auto key, auto keyOf) {
            auto it = map.find(key);
            if (it != map.end())
                return it->second;
            Charge(kMapEntryBytes);
            std::uint32_t added = AddValue(c, v);
            map.emplace(keyOf(added), added);
            return added;
        };
        switch (v.kind) {
        case CellRef::Null:
            if (c.nullCode < 0) {
                c.nullCode = AddValue(c, v);
            }
            code = static_cast<std::uint32_t>(c.nullCode);
            break;
        case CellRef::Integer:
            code = lookup(c.integers, v.integer, [&](std::uint32_t) { return v.integer; });
            break;
        case CellRef::Float: {
            std::uint64_t bits;
            std::memcpy(&bits, &v.real, sizeof bits);
            code = lookup(c.reals, bits, [&](std::uint32_t) { return bits; });
            break;
        }
        case CellRef::Text:
            // The key is the stored copy of the bytes, which never moves.
            code = lookup(c.texts, v.bytes, [&](std::uint32_t added) { return c.values[added].Bytes(); });
            break;
        case CellRef::Blob:
        default:
            code = lookup(c.blobs, v.bytes, [&](std::uint32_t added) { return c.values[added].Bytes(); });
            break;
        }
        if (c.hasLast && c.lastCode < kSuccessorLimit) {
            if (c.lastCode >= c.successors.size()) {
                const std::size_t size =
                    std::min<std::size_t>(kSuccessorLimit, std::max<std::size_t>(64, 2 * std::size_t(c.lastCode)));
                Charge((size - c.successors.size()) * sizeof(std::uint32_t));
                c.successors.resize(size, kNoCode);
            }
            c.successors[c.lastCode] = code;
        }
        // Most values new and the dictionary large: stop looking values up.
        if (c.valueCount > kDictionaryLimit && std::int64_t(c.valueCount) * 2 > rows_ + 1) {
            c.plain = true;
            bytes_ -= std::min(bytes_,
                               (c.integers.size() + c.reals.size() + c.texts.size() + c.blobs.size()) * kMapEntryBytes +
                                   c.successors.size() * sizeof(std::uint32_t));
            c.integers = {};
            c.reals = {};
            c.texts = {};
            c.blobs = {};
            c.successors = {};
            c.publishedPlain.store(true, std::memory_order_relaxed);
        }
    }
    c.hasLast = true;
    c.lastCode = code;
    return code;
}

// A cell that differs from its column's previous one, or the first of a chunk.
void ColumnStore::PutChanged(int column, const CellRef& value)
{
    Column& c = *columns_[static_cast<std::size_t>(column)];
    const std::uint32_t code = Encode(c, value);
    const int need = WidthFor(code);
    if (need > c.width) {
        c.width = need;
        c.publishedWidth.store(need, std::memory_order_relaxed);
    }
    const Place p{rowChunk_, rowOffset_, rowCapacity_};
    if (p.offset == 0) {
        // A new chunk: every cell of it this one's value, until another comes.
        c.chunks.Reserve(p.chunk, [this](std::size_t n) { Charge(n); });
        Charge(CodeArray::SizeFor(p.capacity, 0));
        CodeArray* a = CodeArray::Make(chunkMemory_, p.capacity, 0, code);
        c.chunks[p.chunk].store(a, std::memory_order_release);
        c.current = a;
    } else if (c.current->width == 0 ? code != c.current->constant : need > c.current->width) {
        // The chunk's codes are too narrow: publish a widened copy; readers still holding the old
        // one read the rows it has. A chunk of one value takes the column's present width.
        const int width = c.current->width == 0 ? c.width : need;
        Charge(CodeArray::SizeFor(p.capacity, width));
        CodeArray* old = c.current;
        CodeArray* wide = CodeArray::Make(chunkMemory_, p.capacity, width);
        for (std::uint32_t i = 0; i < p.offset; ++i)
            wide->Set(i, old->Get(i));
        c.chunks[p.chunk].store(wide, std::memory_order_release);
        c.current = wide;
    }
    c.current->Set(p.offset, code);

    Previous& last = previous_[static_cast<std::size_t>(column)];
    const StoredValue& stored = c.values[code];
    last.live = Previous::Live(stored.kind);
    last.code = code;
    last.codes = c.current->Data();
    last.width = c.current->width;
    last.size = 0;
    last.bits = 0;
    last.bytes = nullptr;
    switch (stored.kind) {
    case CellRef::Integer:
        last.bits = stored.integer;
        break;
    case CellRef::Float:
        std::memcpy(&last.bits, &stored.real, sizeof last.bits);
        break;
    case CellRef::Text:
    case CellRef::Blob:
        last.bytes = stored.bytes;
        last.size = stored.size;
        break;
    case CellRef::Null:
        break;
    }
}

void ColumnStore::CommitRow()
{
    GL_RULE(writer_.IsCaller(), "the store has one writer");
    GL_RULE(RowPutEveryColumn(), "every row puts every column of the store");
    ++rows_;
    count_.store(rows_, std::memory_order_seq_cst);
    if (++rowOffset_ == rowCapacity_) {
        const Place p = Locate(rows_);
        rowChunk_ = p.chunk;
        rowOffset_ = p.offset;
        rowCapacity_ = p.capacity;
        for (Previous& last : previous_)
            last.live = 0; // a new chunk: each column's first cell goes the long way
    }
}

const void* ColumnStore::StoredCell(std::int64_t row, int column) const
{
    // The count first: the chunk pointer loaded after it holds every row it covers.
    if (row < 0 || row >= count_.load(std::memory_order_seq_cst) || column < 0 || column >= ColumnCount())
        return nullptr;
    const Column& c = *columns_[static_cast<std::size_t>(column)];
    const Place p = Locate(row);
    const CodeArray* a = c.chunks[p.chunk].load(std::memory_order_acquire);
    return &c.values[a->Get(p.offset)];
}

Variant ColumnStore::Cell(std::int64_t row, int column) const
{
    const auto* v = static_cast<const StoredValue*>(StoredCell(row, column));
    if (!v)
        return Variant();
    switch (v->kind) {
    case CellRef::Integer:
        return Variant::Int64(v->integer);
    case CellRef::Float:
        return Variant::Double(v->real);
    case CellRef::Text:
        return Variant::Text(std::string(v->Bytes()));
    case CellRef::Blob:
        return Variant::Blob(std::string(v->Bytes()));
    case CellRef::Null:
    default:
        return Variant::Null();
    }
}

std::string ColumnStore::DisplayText(std::int64_t row, int column, std::size_t maxBytes) const
{
    const auto* v = static_cast<const StoredValue*>(StoredCell(row, column));
    if (!v)
        return {};
    switch (v->kind) {
    case CellRef::Text:
        return std::string(v->Bytes().substr(0, maxBytes));
    case CellRef::Blob:
        return Variant::BlobDisplayText(v->size).substr(0, maxBytes);
    default:
        return Cell(row, column).DisplayText(maxBytes);
    }
}

int ColumnStore::CodeWidth(int column) const
{
    return columns_[static_cast<std::size_t>(column)]->publishedWidth.load(std::memory_order_relaxed);
}

bool ColumnStore::Plain(int column) const
{
    return columns_[static_cast<std::size_t>(column)]->publishedPlain.load(std::memory_order_relaxed);
}
