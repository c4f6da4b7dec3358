// The wording of the data-access layer's failures.
#include "data/LayerMessage.h"

#include "data/DataError.h"

#include <cstdio>

// Composes the failure texts of the data-access layer by filling translated templates, and throws
// them as DataError. Paths pass through QuotedPath, sizes through Megabytes and row numbers
// through Translation::Number before they go into a template. The composing functions return their
// text untrimmed; the trimming happens in LayerMessage, which ThrowLayerError applies just before
// it throws.
std::string LayerMessage(std::string text)
{
    // The tail characters may come in any mix, so "disk full. \r\n" becomes "disk full". The empty
    // test must come first, because back() needs a character; a text of nothing but such
    // characters ends up empty.
    while (
        !text.empty() &&
        (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string Megabytes(std::uint64_t bytes)
{
    const double mb = double(bytes) / (1 << 20);
    char text[32];
    // The unrounded value picks the format: 300,000 bytes give "0.3 MB", and a size of 9.96 MB
    // prints as "10.0 MB". Even the largest 64-bit count fits the buffer.
    std::snprintf(text, sizeof text, mb < 10 ? "%.1f MB" : "%.0f MB", mb);
    return text;
}

std::string RowsKept(const std::string& message, std::int64_t rows)
{
    return Translation::Fill(TRANSLATE("LayerMessage", "%1; %2 rows were kept"), {message, Translation::Number(rows)});
}

std::string ValueTooLargeMessage(const ValuePlace& place, std::uint64_t bytes, std::uint64_t largest)
{
    const std::string row = Translation::Number(place.row);
    // An empty table name selects the short wording, and place.file is then ignored.
    if (place.table.empty())
        return Translation::Fill(TRANSLATE("LayerMessage",
                                           "The value of column %1 in row %2 takes %3, more than the %4 "
                                           "that this program reads in one value"),
                                 {place.column, row, Megabytes(bytes), Megabytes(largest)});
    return Translation::Fill(
        TRANSLATE("LayerMessage",
                  "The value of column %1 in row %2 of the table %3 of the Access "
                  "database file %4 takes %5, more than the %6 that this program "
                  "reads in one value"),
        {place.column, row, place.table, QuotedPath(place.file), Megabytes(bytes), Megabytes(largest)});
}

std::string CannotOpen(const std::string& path, const std::string& reason)
{
    return Translation::Fill(TRANSLATE("Database", "The database file %1 cannot be opened: %2"),
                             {QuotedPath(path), reason});
}

std::string CouldNotRead(const std::string& path, const std::string& reason)
{
    return Translation::Fill(TRANSLATE("Database", "The database file %1 could not be read: %2"),
                             {QuotedPath(path), reason});
}

std::string NoSuchTable(const std::string& path, const std::string& table, const std::vector<std::string>& tables,
                        bool access)
{
    std::string names;
    // The separator goes before each name but the first, giving "A, B".
    for (const std::string& t : tables)
        names += (names.empty() ? "" : ", ") + t;
    const std::string missing =
        Translation::Fill(access ? TRANSLATE("LayerMessage", "The Access database file %1 has no table %2")
                                 : TRANSLATE("LayerMessage", "The database file %1 has no table %2"),
                          {QuotedPath(path), table});
    if (names.empty())
        return Translation::Fill(TRANSLATE("LayerMessage", "%1 (it holds no tables)"), {missing});
    return Translation::Fill(TRANSLATE("LayerMessage", "%1 (its tables: %2)"), {missing, names});
}

std::string QuotedPath(const std::string& path)
{
    return "'" + path + "'";
}

void ThrowLayerError(const std::string& message)
{
    throw DataError(LayerMessage(message));
}
