// mid(text, start[, length]) for SQLite: the substring of text from the start-th character (counting
// from 1, in code points), length characters long or to the end; Null when an argument is Null.
#include "data/engine/MidFunction.h"

#include "core/Translation.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

void Refuse(sqlite3_context* ctx, const std::string& message)
{
    sqlite3_result_error(ctx, message.c_str(), -1);
}

// An argument that must be a whole number: an integer, or a number rounded half to even. type is
// the argument's sqlite3_value_type, already asked for.
bool WholeNumber(sqlite3_value* v, int type, std::int64_t& out)
{
    if (type == SQLITE_INTEGER) { // the common case, without asking the type again
        out = sqlite3_value_int64(v);
        return true;
    }
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_INTEGER:
        out = sqlite3_value_int64(v);
        return true;
    case SQLITE_FLOAT: {
        double d = std::nearbyint(sqlite3_value_double(v));
        if (!(d >= -9.2e18 && d <= 9.2e18))
            return false;
        out = static_cast<std::int64_t>(d);
        return true;
    }
    default:
        return false;
    }
}

void MidFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 2 && argc != 3) {
        Refuse(ctx, TRANSLATE("Database", "mid takes two or three arguments: mid(text, start, length)"));
        return;
    }
    int types[3] = {};
    for (int i = 0; i < argc; ++i) {
        types[i] = sqlite3_value_type(argv[i]);
        if (types[i] == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    std::int64_t start = 0, length = -1;
    if (!WholeNumber(argv[1], types[1], start)) {
        Refuse(ctx, TRANSLATE("Database", "mid: the start position is not a number"));
        return;
    }
    if (argc == 3 && !WholeNumber(argv[2], types[2], length)) {
        Refuse(ctx, TRANSLATE("Database", "mid: the length is not a number"));
        return;
    }
    if (start < 1) {
        Refuse(ctx,
               Translation::Fill(TRANSLATE("Database", "mid: the start position must be 1 or more, not %1"),
                                 {std::to_string(start)}));
        return;
    }
    if (argc == 3 && length < 0) {
        Refuse(ctx,
               Translation::Fill(TRANSLATE("Database", "mid: the length must not be negative, not %1"),
                                 {std::to_string(length)}));
        return;
    }
    // A number is cut as its text; positions count characters (code points), not bytes.
    const unsigned char* s = sqlite3_value_text(argv[0]);
    if (!s) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    const std::size_t n = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
    auto advance = [&](std::size_t pos, std::int64_t count) {
        while (count > 0 && pos < n) {
            ++pos;
            while (pos < n && (s[pos] & 0xC0) == 0x80)
                ++pos;
            --count;
        }
        return pos;
    };
    const std::size_t from = advance(0, start - 1);
    const std::size_t to = argc == 3 ? advance(from, length) : n;
    const char* cut = reinterpret_cast<const char*>(s + from);
    const std::size_t size = to - from;
    // Handed back with its terminating NUL (length -1), so that the engine marks the result as
    // terminated: a reader's sqlite3_column_text then takes it as it is, where a result of a given
    // length would be reallocated on every row to add the terminator. A cut holding a NUL byte
    // keeps its length.
    char small[64];
    bool nul = size >= sizeof small;
    for (std::size_t i = 0; i < size && !nul; ++i)
        nul = (small[i] = cut[i]) == '\0';
    if (!nul) {
        small[size] = '\0';
        sqlite3_result_text(ctx, small, -1, SQLITE_TRANSIENT);
    } else {
        sqlite3_result_text64(ctx, cut, size, SQLITE_TRANSIENT, SQLITE_UTF8);
    }
}

} // namespace

int RegisterMidFunction(sqlite3* db)
{
    return sqlite3_create_function_v2(db, "mid", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                      &MidFunction, nullptr, nullptr, nullptr);
}
