// gridloader-access-reader: reads a Microsoft Access file with mdbtools' library and writes one
// table's columns and rows to standard output in the stream that data/access/AccessStream.h describes, or,
// when the file has no such table, the names of the tables it has. The program runs it as a
// guarded child process, since the library is not safe on damaged files.
//
//   gridloader-access-reader table FILE NAME     (NAME compared without regard to case)
//
// Values are decoded from the row itself, not through the library's locale-formatted strings:
// integers stay integers, currency is exact decimal text, dates are ISO 8601 text, Yes/No is -1/0,
// text and memo are UTF-8, OLE and binary are blobs, and NULL stays NULL.
#include "accessreader/RowLayout.h"
#include "accessreader/Sandbox.h"
#include "data/access/AccessStream.h"

#include <glib.h> // before mdbtools.h, which uses glib's types without including them in C++

#include <mdbtools.h>

#include <cerrno>
#include <cinttypes>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// In a sanitizer build: a fault in the library ends the helper with its own signal, as it does for
// users; an error found in our code aborts it (the program then says the file is damaged, and the
// tests that read values fail). Leaks are left to the process's end.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0:detect_leaks=0:abort_on_error=1";
}
extern "C" const char* __ubsan_default_options()
{
    return "abort_on_error=1:print_stacktrace=1";
}
#endif

namespace {

// Types newer than the library's names for them: Large Number (64-bit) and the extended date and
// time of Access 2019 and later.
constexpr int kBigInt = 0x13;
constexpr int kExtendedDateTime = 0x14;

std::string out;
int stream = STDOUT_FILENO; // a private descriptor once the file is open
// Once the table's columns are written a failure ends the rows instead of the whole answer; out
// then keeps only the whole rows before it.
bool headerWritten = false;
std::size_t rowsEnd = 0;

// The one place the answer is written.
void Flush()
{
    for (std::size_t done = 0; done < out.size();) {
        ssize_t n = ::write(stream, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::_Exit(3);
        done += static_cast<std::size_t>(n);
    }
    out.clear();
    rowsEnd = 0;
}
void U8(std::uint8_t v)
{
    out.push_back(static_cast<char>(v));
}
void Le(std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Bytes(const void* p, std::size_t n)
{
    Le(n, 4);
    out.append(static_cast<const char*>(p), n);
}
void String(const std::string& s)
{
    Bytes(s.data(), s.size());
}
void Header(AccessStream::Status status)
{
    out.append(AccessStream::kMagic, 4);
    U8(AccessStream::kVersion);
    U8(status);
}
void Trailer()
{
    out.append(AccessStream::kTrailer, 4);
    Flush();
}
[[noreturn]] void Fail(AccessStream::Reason reason, const std::string& detail)
{
    if (headerWritten) {
        out.resize(rowsEnd);
        U8(AccessStream::kRowsFailed);
    } else {
        out.clear();
        Header(AccessStream::kFailed);
    }
    U8(reason);
    String(detail);
    Trailer();
    std::_Exit(0); // as every ending here: without exit handlers, which have nothing to save
}

char Affinity(int type)
{
    switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case kBigInt:
        return 'I';
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return 'R';
    case MDB_BINARY:
    case MDB_OLE:
        return 'B';
    default: // text, memo, currency, decimal, date, replication id
        return 'T';
    }
}

// The bytes each fixed column type takes in a row.
unsigned FixedSize(int type)
{
    switch (type) {
    case MDB_BOOL:
        return 0;
    case MDB_BYTE:
        return 1;
    case MDB_INT:
        return 2;
    case MDB_LONGINT:
    case MDB_FLOAT:
    case MDB_COMPLEX:
        return 4;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case kBigInt:
        return 8;
    case MDB_REPID:
        return 16;
    case MDB_NUMERIC:
        return 17;
    default:
        return 0;
    }
}

// One table read from its data pages: every row the pages list, in their order, rows Access moved
// to another page read there, deleted rows skipped; all of it checked against the file.
class TableReader {
public:
    TableReader(MdbHandle* mdb, MdbTableDef* table, std::string name, std::uint64_t fileSize)
        : mdb_(mdb),
          table_(table),
          name_(std::move(name)),
          pageSize_(static_cast<std::size_t>(mdb->fmt->pg_size)),
          rowCountAt_(mdb->fmt->row_count_offset),
          jet3_(IS_JET3(mdb)),
          fileSize_(fileSize),
          page_(pageSize_),
          moved_(pageSize_),
          other_(pageSize_)
    {
        filePages_ = (fileSize_ + pageSize_ - 1) / pageSize_;
        for (unsigned i = 0; i < table->num_cols; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
            columns_.push_back(col);
            AccessLayout::Column c;
            c.type = col->col_type;
            c.fixed = col->is_fixed != 0;
            c.number = static_cast<unsigned>(col->col_num);
            c.varIndex = col->var_col_num;
            c.fixedOffset = static_cast<unsigned>(col->fixed_offset);
            c.size = FixedSize(col->col_type);
            layout_.push_back(c);
        }
    }

    // Refuses, naming it, a column whose values this reader cannot give as they are; a column of
    // a type Access does not have, or without a name, is damage.
    void CheckColumns() const
    {
        for (const MdbColumn* col : columns_) {
            const int type = col->col_type;
            if (!col->name[0] || type < MDB_BOOL || type > kExtendedDateTime || type == 0x0D || type == 0x0E ||
                type == 0x11)
                Damaged("a column of table " + name_ + " is of no type Access has (" + std::to_string(type) + ")");
            if (type == MDB_COMPLEX || type == kExtendedDateTime)
                Fail(
                    AccessStream::kUnsupportedColumn,
                    std::string("column ") + col->name + " of table " + name_ + " holds " +
                        (type == MDB_COMPLEX ? "attachments or a list of several values" : "extended dates and times") +
                        ", which this program does not read");
            if (col->is_fixed && type != MDB_BOOL && FixedSize(type) == 0)
                Damaged("its column " + std::string(col->name) + " is of a kind never stored in the fixed part");
        }
    }

    // Writes every row; the rows must be as many as the definition counts.
    void Rows()
    {
        std::uint64_t delivered = 0;
        mdb_rewind_table(table_);
        table_->cur_pg_num = 1;
        while (mdb_read_next_dpg(table_)) {
            std::memcpy(page_.data(), mdb_->pg_buf, pageSize_);
            const unsigned rows = AccessLayout::U16Le(page_.data() + rowCountAt_);
            if (rowCountAt_ + 2 + 2 * std::size_t(rows) > pageSize_)
                Damaged("a data page of table " + name_ + " lists more rows than it can hold");
            for (unsigned r = 0; r < rows; ++r) {
                std::size_t start = 0, end = 0;
                unsigned flags = 0;
                if (!RowBounds(page_.data(), r, start, end, flags))
                    Damaged("a row of table " + name_ + " lies outside its page");
                if (flags & kDeletedRow)
                    continue; // deleted, or moved: then read where its pointer leads
                const unsigned char* row = page_.data() + start;
                std::size_t length = end - start;
                for (int hops = 0; flags & kMovedRow; ++hops) {
                    if (length < 4 || hops == 4)
                        Damaged("a moved row of table " + name_ + " cannot be followed");
                    const std::uint32_t target = AccessLayout::U32Le(row) >> 8;
                    const unsigned targetRow = row[0];
                    if (!ReadPage(target, moved_) || moved_[0] != MDB_PAGE_DATA ||
                        AccessLayout::U32Le(moved_.data() + 4) != table_->entry->table_pg ||
                        !RowBounds(moved_.data(), targetRow, start, end, flags))
                        Damaged("a moved row of table " + name_ + " is not where its pointer leads");
                    row = moved_.data() + start;
                    length = end - start;
                }
                Row(row, length);
                rowsEnd = out.size();
                ++delivered;
                if (out.size() > (1u << 20))
                    Flush();
            }
        }
        // A page or row the library could not read and skipped shows here. An improperly closed
        // file may count no rows at all: then the rows found stand.
        if (table_->num_rows != 0 && delivered != table_->num_rows)
            Damaged("table " + name_ + " has " + std::to_string(table_->num_rows) + " rows, of which " +
                    std::to_string(delivered) + " can be read");
    }

private:
    static constexpr unsigned kDeletedRow = 0x8000;
    static constexpr unsigned kMovedRow = 0x4000;
    static constexpr unsigned kOffsetMask = 0x1FFF;

    [[noreturn]] void Damaged(const std::string& what) const { Fail(AccessStream::kDamaged, what); }

    // A page beside the one being scanned.
    bool ReadPage(std::uint32_t number, std::vector<unsigned char>& into)
    {
        if (number == 0 || number >= filePages_ || mdb_read_alt_pg(mdb_, number) != static_cast<ssize_t>(pageSize_))
            return false;
        std::memcpy(into.data(), mdb_->alt_pg_buf, pageSize_);
        return true;
    }

    // Where a page's row lies: from its offset to the previous row's offset (the page's end for
    // the first row), after the row offsets.
    bool RowBounds(const unsigned char* page, unsigned row, std::size_t& start, std::size_t& end, unsigned& flags) const
    {
        const unsigned rows = AccessLayout::U16Le(page + rowCountAt_);
        const std::size_t directoryEnd = rowCountAt_ + 2 + 2 * std::size_t(rows);
        if (row >= rows || directoryEnd > pageSize_)
            return false;
        const unsigned entry = AccessLayout::U16Le(page + rowCountAt_ + 2 + 2 * row);
        flags = entry & ~kOffsetMask;
        start = entry & kOffsetMask;
        end = row == 0 ? pageSize_ : AccessLayout::U16Le(page + rowCountAt_ + 2 * row) & kOffsetMask;
        return start >= directoryEnd && start < end && end <= pageSize_;
    }

    // One row's values, in the definition's column order.
    void Row(const unsigned char* row, std::size_t length)
    {
        std::string why;
        if (!AccessLayout::CrackRow(jet3_, row, length, table_->num_var_cols > 0, layout_, fields_, why))
            Damaged("a row of table " + name_ + " cannot be read: " + why);
        U8(1);
        for (std::size_t i = 0; i < columns_.size(); ++i)
            Value(*columns_[i], fields_[i], row);
    }

    void Value(const MdbColumn& col, const AccessLayout::Field& f, const unsigned char* row)
    {
        const int type = col.col_type;
        if (type == MDB_BOOL) { // held in the null mask alone: set is Yes; a row older than the column: No
            U8(AccessStream::kInt64);
            Le(static_cast<std::uint64_t>(f.notNull ? -1 : 0), 8);
            return;
        }
        if (!f.present || !f.notNull) {
            U8(AccessStream::kNull);
            return;
        }
        const unsigned char* p = row + f.start;
        const std::size_t size = f.size;
        auto needs = [&](std::size_t n) {
            if (size < n)
                Damaged(std::string("a value of column ") + col.name + " of table " + name_ + " is cut short");
        };
        switch (type) {
        case MDB_BYTE:
            needs(1);
            U8(AccessStream::kInt64);
            Le(p[0], 8);
            return;
        case MDB_INT:
            needs(2);
            U8(AccessStream::kInt64);
            Le(static_cast<std::uint64_t>(AccessLayout::SignedLe(p, 2)), 8);
            return;
        case MDB_LONGINT:
            needs(4);
            U8(AccessStream::kInt64);
            Le(static_cast<std::uint64_t>(AccessLayout::SignedLe(p, 4)), 8);
            return;
        case kBigInt:
            needs(8);
            U8(AccessStream::kInt64);
            Le(static_cast<std::uint64_t>(AccessLayout::SignedLe(p, 8)), 8);
            return;
        case MDB_MONEY:
            needs(8);
            U8(AccessStream::kText);
            String(AccessLayout::CurrencyText(AccessLayout::SignedLe(p, 8)));
            return;
        case MDB_NUMERIC: {
            needs(17);
            // The library's col_prec holds the definition's scale byte (and col_scale the precision).
            std::string text;
            if (!AccessLayout::DecimalText(p, static_cast<unsigned>(col.col_prec), text))
                Damaged(std::string("column ") + col.name + " of table " + name_ + " has a scale out of range");
            U8(AccessStream::kText);
            String(text);
            return;
        }
        case MDB_FLOAT: {
            needs(4);
            float v;
            std::memcpy(&v, p, 4);
            double d = v;
            std::uint64_t bits;
            std::memcpy(&bits, &d, 8);
            U8(AccessStream::kDouble);
            Le(bits, 8);
            return;
        }
        case MDB_DOUBLE:
            needs(8);
            U8(AccessStream::kDouble);
            Le(static_cast<std::uint64_t>(AccessLayout::SignedLe(p, 8)), 8);
            return;
        case MDB_DATETIME: {
            needs(8);
            double v;
            std::memcpy(&v, p, 8);
            std::string text;
            if (!AccessLayout::DateText(v, text)) {
                U8(AccessStream::kNull);
                return;
            }
            U8(AccessStream::kText);
            String(text);
            return;
        }
        case MDB_REPID:
            needs(16);
            U8(AccessStream::kText);
            String(AccessLayout::GuidText(p));
            return;
        case MDB_BINARY:
            U8(AccessStream::kBlob);
            Bytes(p, size);
            return;
        case MDB_OLE: {
            const std::string value = LongValue(col, p, size);
            U8(AccessStream::kBlob);
            String(value);
            return;
        }
        case MDB_MEMO: {
            const std::string value = LongValue(col, p, size);
            U8(AccessStream::kText);
            String(Utf8(col, reinterpret_cast<const unsigned char*>(value.data()), value.size()));
            return;
        }
        case MDB_TEXT:
        default:
            U8(AccessStream::kText);
            String(Utf8(col, p, size));
            return;
        }
    }

    // Text as the file stores it (UCS-2, compressed Unicode or the file's code page) in UTF-8.
    std::string Utf8(const MdbColumn& col, const unsigned char* p, std::size_t size) const
    {
        if (size == 0)
            return {};
        // Every stored byte gives three UTF-8 bytes at most; one more for the terminator.
        std::string text(3 * size + 16, '\0');
        const int n = mdb_unicode2ascii(mdb_, reinterpret_cast<const char*>(p), size, text.data(), text.size());
        if (n < 0 || static_cast<std::size_t>(n) >= text.size() - 1)
            Damaged(std::string("a text of column ") + col.name + " of table " + name_ + " cannot be converted");
        text.resize(static_cast<std::size_t>(n));
        return text;
    }

    // A memo's or OLE object's whole bytes: in the row, in a row of a long-value page of its own,
    // or chained over such rows. The chain is bounded by the length its header declares and by the
    // file's pages, so a chain that loops ends at once.
    std::string LongValue(const MdbColumn& col, const unsigned char* field, std::size_t size)
    {
        const std::string where = std::string("a long value of column ") + col.name + " of table " + name_;
        AccessLayout::LongValue v;
        std::string why;
        if (!AccessLayout::ParseLongValue(field, size, v, why))
            Damaged(where + " cannot be read: " + why);
        if (v.kind == AccessLayout::LongValue::Inline)
            return std::string(reinterpret_cast<const char*>(field + 12), v.length);
        if (v.length > fileSize_)
            Damaged(where + " declares more bytes than the file holds");
        std::string value;
        std::size_t start = 0, end = 0;
        if (v.kind == AccessLayout::LongValue::SinglePage) {
            if (!LongValueRow(v.pageRow, start, end) || end - start < v.length)
                Damaged(where + " is not where its header says");
            return std::string(reinterpret_cast<const char*>(other_.data() + start), v.length);
        }
        value.reserve(v.length);
        std::uint32_t next = v.pageRow;
        for (std::uint64_t visited = 0; next != 0; ++visited) {
            if (visited >= filePages_)
                Damaged(where + " loops");
            if (!LongValueRow(next, start, end) || end - start < 4)
                Damaged(where + " is not where its chain says");
            next = AccessLayout::U32Le(other_.data() + start);
            const std::size_t chunk = end - start - 4;
            if (chunk > v.length - value.size())
                Damaged(where + " is longer than its header says");
            value.append(reinterpret_cast<const char*>(other_.data() + start + 4), chunk);
        }
        if (value.size() != v.length)
            Damaged(where + " is shorter than its header says");
        return value;
    }

    bool LongValueRow(std::uint32_t pageRow, std::size_t& start, std::size_t& end)
    {
        unsigned flags = 0;
        return ReadPage(pageRow >> 8, other_) && other_[0] == MDB_PAGE_DATA &&
            std::memcmp(other_.data() + 4, "LVAL", 4) == 0 &&
            RowBounds(other_.data(), pageRow & 0xFF, start, end, flags);
    }

    MdbHandle* mdb_;
    MdbTableDef* table_;
    std::string name_;
    std::size_t pageSize_;
    std::size_t rowCountAt_;
    bool jet3_;
    std::uint64_t fileSize_ = 0;
    std::uint64_t filePages_ = 0;
    std::vector<unsigned char> page_;  // the data page being scanned
    std::vector<unsigned char> moved_; // the page a moved row lies on
    std::vector<unsigned char> other_; // a long value's page
    std::vector<MdbColumn*> columns_;
    std::vector<AccessLayout::Column> layout_;
    std::vector<AccessLayout::Field> fields_;
};

MdbCatalogEntry* FindTable(MdbHandle* mdb, const char* name)
{
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && !mdb_is_system_table(e) && strcasecmp(e->object_name, name) == 0)
            return e;
    }
    return nullptr;
}

[[noreturn]] void NoSuchTable(MdbHandle* mdb, const char* name)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && !mdb_is_system_table(e) && e->object_name[0])
            names.push_back(e->object_name);
    }
    Header(AccessStream::kNoSuchTable);
    String(name);
    Le(names.size(), 4);
    for (const std::string& n : names)
        String(n);
    Trailer();
    std::_Exit(0);
}

int Table(MdbHandle* mdb, const char* name, std::uint64_t fileSize)
{
    MdbCatalogEntry* entry = FindTable(mdb, name);
    if (!entry)
        NoSuchTable(mdb, name);
    MdbTableDef* table = mdb_read_table(entry);
    if (!table || !mdb_read_columns(table))
        Fail(AccessStream::kDamaged, std::string("the definition of table ") + name + " cannot be read");
    const unsigned n = table->num_cols;
    if (n == 0 || n > 255 || table->columns->len != n)
        Fail(AccessStream::kDamaged, std::string("table ") + name + " has no usable columns");
    TableReader reader(mdb, table, entry->object_name, fileSize);
    reader.CheckColumns();
    Header(AccessStream::kOk);
    String(entry->object_name);
    Le(n, 4);
    for (unsigned i = 0; i < n; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        String(col->name);
        U8(static_cast<std::uint8_t>(Affinity(col->col_type)));
    }
    headerWritten = true;
    rowsEnd = out.size();
    reader.Rows();
    U8(0);
    Trailer();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ReaderSandbox::FixLibraryOptions();
    if (argc != 4 || std::strcmp(argv[1], "table") != 0 || !argv[3][0])
        Fail(AccessStream::kUsage, "usage: gridloader-access-reader table FILE NAME");
    // All that needs the system by path or loads from disk happens here, before the seal and
    // before the library reads a byte of the file: the file mapped (its descriptor closed again),
    // the converter its text needs loaded, stdio's buffering fixed, the stream moved to a
    // descriptor of its own.
    ReaderSandbox::MappedFile file;
    std::string why;
    if (!ReaderSandbox::MapFile(argv[2], file, why))
        Fail(AccessStream::kDamaged, why);
    ReaderSandbox::LoadConverters(file);
    ReaderSandbox::FixStdioBuffering();
    stream = ReaderSandbox::TakeStream();
    if (stream < 0)
        std::_Exit(3);
    ReaderSandbox::Report sealed;
    if (!ReaderSandbox::Seal(stream, sealed, why))
        std::_Exit(4); // never read unsealed
#ifdef GL_READER_TEST_PAUSE
    ReaderSandbox::PauseForTests();
#endif
    // The library reads the file from memory: no system call reaches the file from here on.
    MdbHandle* mdb = mdb_open_buffer(const_cast<unsigned char*>(file.data), file.size, MDB_NOFLAGS);
    if (!mdb)
        Fail(AccessStream::kDamaged, "the library cannot open it");
    // Access writes whole pages: a file cut inside a page lost what came after (and the library
    // would read the missing part as zeros, looping over it in the catalog of some files).
    if (file.size % mdb->fmt->pg_size != 0)
        Fail(AccessStream::kDamaged, "it ends inside a page: it was cut short");
    if (!mdb_read_catalog(mdb, MDB_ANY))
        Fail(AccessStream::kDamaged, "its catalog cannot be read");
    // The catalog's rows the library skipped: its definition (page 2) counts them. The library
    // reads deleted catalog rows as well, so only fewer rows than counted are damage.
    if (mdb_read_alt_pg(mdb, 2) == mdb->fmt->pg_size) {
        const unsigned char* definition = mdb->alt_pg_buf;
        const std::uint32_t counted = AccessLayout::U32Le(definition + mdb->fmt->tab_num_rows_offset);
        if (counted != 0 && mdb->num_catalog < counted)
            Fail(AccessStream::kDamaged,
                 "its catalog counts " + std::to_string(counted) + " objects, of which " +
                     std::to_string(mdb->num_catalog) + " can be read");
    }
    int rc = Table(mdb, argv[3], file.size);
    // The process ends here: what the library holds goes with it.
    std::_Exit(rc);
}
