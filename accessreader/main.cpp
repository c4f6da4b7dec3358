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
#include "data/access/AccessStream.h"

#include <glib.h> // before mdbtools.h, which uses glib's types without including them in C++

#include <mdbtools.h>

#include <cinttypes>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

std::string out;

void Flush()
{
    if (!out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size())
        std::_Exit(3);
    out.clear();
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
    out.clear();
    Header(AccessStream::kFailed);
    U8(reason);
    String(detail);
    Trailer();
    std::fflush(stdout);
    std::_Exit(0); // as every ending here: without exit handlers, which have nothing to save
}

std::int64_t SignedLe(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    if (bytes < 8 && (v >> (8 * bytes - 1)) & 1)
        v |= ~0ull << (8 * bytes);
    return static_cast<std::int64_t>(v);
}

// Currency: a 64-bit count of ten-thousandths, as exact decimal text without trailing zeros.
std::string Currency(std::int64_t scaled)
{
    bool negative = scaled < 0;
    std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%s%" PRIu64 ".%04" PRIu64, negative ? "-" : "", m / 10000, m % 10000);
    std::string s = buffer;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

// A date: days since 1899-12-30, the fraction's magnitude the time of day (also before 1899).
bool IsoDate(double v, std::string& text)
{
    if (!std::isfinite(v) || v < -657434.0 || v > 2958466.0) // years 100 to 9999, as Access allows
        return false;
    double whole = std::trunc(v);
    long long seconds = std::llround(std::fabs(v - whole) * 86400.0);
    long long days = static_cast<long long>(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += v < 0 ? -1 : 1;
    }
    // Civil date from days since 1970-01-01 (1899-12-30 is day -25569).
    long long z = days - 25569 + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long d = doy - (153 * mp + 2) / 5 + 1;
    long long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
    char buffer[128];
    if (seconds == 0)
        std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", y, m, d);
    else
        std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d, seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
    text = buffer;
    return true;
}

char Affinity(int type)
{
    switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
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

std::string TakeString(char* s)
{
    std::string text = s ? s : "";
    g_free(s);
    return text;
}

void Value(MdbHandle* mdb, MdbColumn* col, const MdbField& f, unsigned char* page)
{
    const int type = col->col_type;
    if (type == MDB_BOOL) { // held in the null mask alone: present is Yes
        U8(AccessStream::kInt64);
        Le(static_cast<std::uint64_t>(f.is_null ? 0 : -1), 8);
        return;
    }
    if (f.is_null) {
        U8(AccessStream::kNull);
        return;
    }
    const unsigned char* p = page + f.start;
    const int size = f.siz;
    auto needs = [&](int n) {
        if (size < n)
            Fail(AccessStream::kDamaged, std::string("a value of column ") + col->name + " is cut short");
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
        Le(static_cast<std::uint64_t>(SignedLe(p, 2)), 8);
        return;
    case MDB_LONGINT:
    case MDB_COMPLEX:
        needs(4);
        U8(AccessStream::kInt64);
        Le(static_cast<std::uint64_t>(SignedLe(p, 4)), 8);
        return;
    case MDB_MONEY:
        needs(8);
        U8(AccessStream::kText);
        String(Currency(SignedLe(p, 8)));
        return;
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
        Le(static_cast<std::uint64_t>(SignedLe(p, 8)), 8);
        return;
    case MDB_DATETIME: {
        needs(8);
        double v;
        std::memcpy(&v, p, 8);
        std::string text;
        if (!IsoDate(v, text)) {
            U8(AccessStream::kNull);
            return;
        }
        U8(AccessStream::kText);
        String(text);
        return;
    }
    case MDB_BINARY:
        U8(AccessStream::kBlob);
        Bytes(p, static_cast<std::size_t>(size));
        return;
    case MDB_OLE: {
        // The long value's whole bytes, read through the column's bound header.
        std::vector<unsigned char> header(MDB_MEMO_OVERHEAD + 1, 0);
        std::memcpy(header.data(), p, std::min(size, MDB_MEMO_OVERHEAD));
        void* saved = col->bind_ptr;
        col->bind_ptr = header.data();
        std::size_t length = 0;
        void* data = size >= MDB_MEMO_OVERHEAD ? mdb_ole_read_full(mdb, col, &length) : nullptr;
        col->bind_ptr = saved;
        U8(AccessStream::kBlob);
        Bytes(data ? data : "", data ? length : 0);
        std::free(data);
        return;
    }
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_NUMERIC:
    case MDB_REPID:
    default:
        U8(AccessStream::kText);
        String(TakeString(mdb_col_to_string(mdb, page, f.start, type, size)));
        return;
    }
}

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
    std::fflush(stdout);
    std::_Exit(0);
}

int Table(MdbHandle* mdb, const char* name)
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
    Header(AccessStream::kOk);
    String(entry->object_name);
    Le(n, 4);
    for (unsigned i = 0; i < n; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        String(col->name);
        U8(static_cast<std::uint8_t>(Affinity(col->col_type)));
    }
    std::vector<MdbField> fields(n + 1);
    std::vector<unsigned char> page(mdb->fmt->pg_size);
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) {
        int start = 0;
        size_t length = 0;
        if (table->cur_row == 0 || mdb_find_row(mdb, static_cast<int>(table->cur_row) - 1, &start, &length) != 0)
            Fail(AccessStream::kDamaged, std::string("a row of table ") + name + " cannot be found");
        std::memcpy(page.data(), mdb->pg_buf, page.size());
        int cracked = mdb_crack_row(table, start, length, fields.data());
        if (cracked != static_cast<int>(n))
            Fail(AccessStream::kDamaged, std::string("a row of table ") + name + " cannot be read");
        U8(1);
        std::vector<const MdbField*> byColumn(n, nullptr);
        for (unsigned i = 0; i < n; ++i)
            if (fields[i].colnum >= 0 && static_cast<unsigned>(fields[i].colnum) < n)
                byColumn[fields[i].colnum] = &fields[i];
        for (unsigned i = 0; i < n; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
            if (!byColumn[i])
                Fail(AccessStream::kDamaged, std::string("a row of table ") + name + " lacks a column");
            Value(mdb, col, *byColumn[i], page.data());
        }
        if (out.size() > (1u << 20))
            Flush();
    }
    U8(0);
    Trailer();
    mdb_free_tabledef(table);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C.UTF-8");
    if (argc != 4 || std::strcmp(argv[1], "table") != 0 || !argv[3][0])
        Fail(AccessStream::kUsage, "usage: gridloader-access-reader table FILE NAME");
    MdbHandle* mdb = mdb_open(argv[2], MDB_NOFLAGS);
    if (!mdb)
        Fail(AccessStream::kDamaged, "the library cannot open it");
    mdb_set_bind_size(mdb, 1u << 20);
    if (!mdb_read_catalog(mdb, MDB_ANY))
        Fail(AccessStream::kDamaged, "its catalog cannot be read");
    int rc = Table(mdb, argv[3]);
    std::fflush(stdout);
    // The process ends here: what the library holds goes with it.
    std::_Exit(rc);
}
