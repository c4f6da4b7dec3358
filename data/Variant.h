// A value as the data-access layer hands it out: a field's value, a cell of the grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Variant {
public:
    enum class Type { Empty, Null, SmallInt, Integer, Int64, Byte, Boolean, Double, Currency, Text, Blob };

    Variant() = default;
    static Variant Null();
    static Variant SmallInt(std::int16_t v);
    static Variant Integer(std::int32_t v);
    static Variant Int64(std::int64_t v);
    static Variant Byte(std::uint8_t v);
    static Variant Boolean(bool v);
    static Variant Double(double v);
    // Currency: a fixed-point number held as value × 10,000.
    static Variant CurrencyScaled(std::int64_t scaled);
    static Variant Text(std::string utf8);
    static Variant Blob(std::string bytes);

    Type type() const { return type_; }
    bool IsNull() const { return type_ == Type::Null; }
    bool IsEmpty() const { return type_ == Type::Empty; }
    std::int64_t IntValue() const { return i_; } // integer kinds, Boolean (0/1), Currency (scaled)
    double DoubleValue() const { return d_; }
    const std::string& TextValue() const { return s_; } // Text and Blob

    // What the grid shows: "" for Null and Empty, numbers in their shortest exact form, text as it
    // is, a blob as "(BLOB n bytes)".
    std::string DisplayText() const;
    // The same up to its first maxBytes bytes; of a text only those bytes are copied.
    std::string DisplayText(std::size_t maxBytes) const;
    // What the grid shows for a blob of that many bytes.
    static std::string BlobDisplayText(std::size_t bytes);

    friend bool operator==(const Variant& a, const Variant& b);

private:
    Variant(Type type, std::int64_t i, double d, std::string s);
    Type type_ = Type::Empty;
    std::int64_t i_ = 0;
    double d_ = 0;
    std::string s_;
};

// The conversion of a variant to a 32-bit signed integer: integer kinds as they are,
// floating-point and currency rounded to nearest (ties to even), text through the general
// conversion (a decimal number); Null, Empty, a blob or unconvertible text raise
// EVariantTypeCastError; a value outside the 32-bit range raises EVariantOverflowError.
std::int32_t VarToInt32(const Variant& v);
