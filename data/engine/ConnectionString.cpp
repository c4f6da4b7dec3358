// The connection-string reader.
#include "data/engine/ConnectionString.h"

#include "core/CaseInsensitive.h"
#include "core/Translation.h"
#include "data/DataError.h"

namespace {

// Reads a connection string into ordered key and value fields, and writes one back with its data
// source replaced. ParseConnectionString makes a single pass with one index, and each malformed
// spot leaves through Malformed as a DataError. WithDataSource parses first and then rebuilds the
// text field by field, with ValueText choosing the quoting so that the reader gets the same values
// again.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

[[noreturn]] void Malformed(std::size_t at, const std::string& what)
{
    // Positions are counted from 0 in the code and from 1 in the message: a fault at index 4 is
    // reported as character 5.
    throw DataError(Translation::Fill(TRANSLATE("Database", "The connection string is malformed at character %1: %2"),
                                      {std::to_string(at + 1), what}));
}

} // namespace

std::optional<std::string> ConnectionStringFields::Find(std::string_view key) const
{
    // Searched from the back, so the last of several equal keys wins: "A=1;a=2" gives 2 for "A".
    for (auto it = fields_.rbegin(); it != fields_.rend(); ++it)
        if (EqualNoCase(it->key, key))
            return it->value;
    return std::nullopt;
}

ConnectionStringFields ParseConnectionString(std::string_view text)
{
    std::vector<ConnectionStringField> fields;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        // Key: up to "=".
        std::size_t keyStart = i;
        // Stops at ";" as well, so that in "abc;d=1" the key "abc" is reported as lacking "=" and
        // does not swallow the next field.
        while (i < n && text[i] != '=' && text[i] != ';')
            ++i;
        std::string_view key = Trim(text.substr(keyStart, i - keyStart));
        if (i == n || text[i] == ';') {
            if (!key.empty())
                Malformed(
                    keyStart,
                    Translation::Fill(TRANSLATE("Database", "the field \"%1\" has no \"=\""), {std::string(key)}));
            // At the end of the text this moves i to n + 1, which still ends the loop.
            ++i; // an empty segment
            continue;
        }
        if (key.empty())
            Malformed(keyStart, "a field has no key");
        ++i; // "="
        // Value.
        while (i < n && IsBlank(text[i]))
            ++i;
        std::string value;
        // A quote counts only as the first character after the blanks; in a value such as ab"c it
        // is plain text.
        if (i < n && (text[i] == '"' || text[i] == '\'')) {
            const char quote = text[i];
            // The opening quote's position is kept because an unclosed value is noticed only at
            // the end of the text.
            const std::size_t quoteAt = i++;
            for (;;) {
                if (i == n)
                    Malformed(quoteAt,
                              Translation::Fill(TRANSLATE("Database", "the quoted value of \"%1\" is not closed"),
                                                {std::string(key)}));
                if (text[i] == quote) {
                    // Tested before the closing quote is accepted: "a""b" yields a"b, where
                    // otherwise the value would end after a. The other kind of quote needs no
                    // doubling.
                    if (i + 1 < n && text[i + 1] == quote) { // a doubled quote
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            while (i < n && IsBlank(text[i]))
                ++i;
            if (i < n && text[i] != ';')
                Malformed(i,
                          Translation::Fill(TRANSLATE("Database", "text follows the quoted value of \"%1\""),
                                            {std::string(key)}));
        } else {
            std::size_t valueStart = i;
            // Only ";" ends the value, so "a=b=c" gives the key a and the value b=c.
            while (i < n && text[i] != ';')
                ++i;
            value = std::string(Trim(text.substr(valueStart, i - valueStart)));
        }
        if (i < n)
            ++i; // ";"
        fields.push_back({std::string(key), std::move(value)});
    }
    return ConnectionStringFields(std::move(fields));
}

namespace {

// A value as the reader reads it back: plain when that is unambiguous, else double-quoted with
// its double quotes doubled.
std::string ValueText(std::string_view value, bool alwaysQuoted)
{
    // Each condition guards against a misreading: outer blanks would be trimmed, a leading quote
    // would open a quoted value, and ";" would end the field.
    const bool plain = !alwaysQuoted && !value.empty() && !IsBlank(value.front()) && !IsBlank(value.back()) &&
        value.front() != '"' && value.front() != '\'' && value.find(';') == std::string_view::npos;
    if (plain)
        return std::string(value);
    std::string quoted = "\"";
    for (char c : value) {
        // The quote is written once here and again below, so a;b"c becomes "a;b""c".
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

} // namespace

std::string WithDataSource(std::string_view text, std::string_view file)
{
    const char* const kKey = "Data Source";
    std::string out;
    bool written = false;
    const ConnectionStringFields fields = ParseConnectionString(text);
    for (const ConnectionStringField& f : fields.Items()) {
        const bool source = EqualNoCase(f.key, kKey);
        // Only the first data source field is rewritten, in its own place and with its key as
        // spelled; dropping the rest matters because Find would prefer the last one.
        if (source && written)
            continue;
        out += f.key + "=" + (source ? ValueText(file, true) : ValueText(f.value, false)) + ";";
        written = written || source;
    }
    // Every field written above ends in ";", so this one can follow directly: "x=1" with file f
    // becomes x=1;Data Source="f"; and an empty text gives the data source alone.
    if (!written)
        out += std::string(kKey) + "=" + ValueText(file, true) + ";";
    return out;
}
