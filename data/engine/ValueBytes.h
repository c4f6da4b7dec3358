// The bytes of a text or blob value on the row a statement stands on, with the engine's one rule
// for the null pointer it may hand back: the value is an empty blob (which has no bytes to point
// at), or the engine ran out of memory converting or copying the value, and then its error code
// says so. The fetch and Statement both read values through this.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <optional>
#include <string_view>

// A null pointer came: empty, or nothing when the engine ran out of memory.
[[gnu::cold, gnu::noinline]] inline std::optional<std::string_view> NullValueBytes(sqlite3_stmt* stmt)
{
    if (sqlite3_errcode(sqlite3_db_handle(stmt)) == SQLITE_NOMEM)
        return std::nullopt;
    return std::string_view();
}

// Column i as UTF-8 text (type SQLITE_TEXT) or as a blob (any other type); nothing when the
// engine ran out of memory reading it.
inline std::optional<std::string_view> ValueBytes(sqlite3_stmt* stmt, int i, int type)
{
    const void* p =
        type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(stmt, i)) : sqlite3_column_blob(stmt, i);
    if (!p) [[unlikely]]
        return NullValueBytes(stmt);
    return std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
}
