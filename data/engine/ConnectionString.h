// The connection-string reader: "key=value;key=value" with quoted values, keys compared without
// regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ConnectionStringField {
    std::string key;   // as written, blanks around it removed
    std::string value; // unquoted: "" stands for the empty value
};

class ConnectionStringFields {
public:
    explicit ConnectionStringFields(std::vector<ConnectionStringField> fields) : fields_(std::move(fields)) {}
    const std::vector<ConnectionStringField>& Items() const { return fields_; }
    // The value of the last field with this key (any case); nothing when the key is absent.
    std::optional<std::string> Find(std::string_view key) const;

private:
    std::vector<ConnectionStringField> fields_;
};

// Splits a connection string into its fields, in order. A value may be enclosed in double or
// single quotes, inside which ";" is plain text and a doubled quote stands for one quote; an
// unquoted value runs to the next ";" and loses its surrounding blanks. Empty segments (";;",
// a trailing ";") are skipped. DataError for a field without "=", an empty key or an
// unterminated quote.
ConnectionStringFields ParseConnectionString(std::string_view text);

// The connection string with its Data Source set to this file: every field kept in order, the
// first Data Source field (any case) given the file and later ones dropped, or one appended when
// there is none. The file is written as a double-quoted value, so that no name (";", "=", quotes,
// blanks at either end) can end the field or add another; the other fields are written back
// quoted where their value needs it. DataError when the text is malformed.
std::string WithDataSource(std::string_view text, std::string_view file);
