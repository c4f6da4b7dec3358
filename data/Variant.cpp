// Variants: construction, the text the grid shows, comparison, and the conversion to a 32-bit
// integer that the count goes through.
#include "data/Variant.h"

#include "core/Errors.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

// Holds one value as a type tag with an integer, a double and a string slot, and turns it into
// grid text, an equality answer or a 32-bit integer. The factories fill the slot that their type
// uses and leave the others zero or empty, so readers look at the tag before they pick a slot.
// VarToInt32 chooses a conversion by type; numbers and text end in CheckedInt32, which throws when
// a result does not fit.
Variant::Variant(Type type, std::int64_t i, double d, std::string s) : type_(type), i_(i), d_(d), s_(std::move(s)) {}

Variant Variant::Null()
{
    return Variant(Type::Null, 0, 0, {});
}
Variant Variant::SmallInt(std::int16_t x)
{
    return Variant(Type::SmallInt, x, 0, {});
}
Variant Variant::Integer(std::int32_t x)
{
    return Variant(Type::Integer, x, 0, {});
}
Variant Variant::Int64(std::int64_t x)
{
    return Variant(Type::Int64, x, 0, {});
}
Variant Variant::Byte(std::uint8_t x)
{
    return Variant(Type::Byte, x, 0, {});
}
Variant Variant::Boolean(bool x)
{
    return Variant(Type::Boolean, x ? 1 : 0, 0, {});
}
Variant Variant::Double(double x)
{
    return Variant(Type::Double, 0, x, {});
}
Variant Variant::CurrencyScaled(std::int64_t scaled)
{
    // The integer slot holds the amount times 10,000, so 12.5 is kept as 125000 without binary
    // rounding.
    return Variant(Type::Currency, scaled, 0, {});
}
Variant Variant::Text(std::string utf8)
{
    return Variant(Type::Text, 0, 0, std::move(utf8));
}
Variant Variant::Blob(std::string bytes)
{
    return Variant(Type::Blob, 0, 0, std::move(bytes));
}

namespace {

std::string CurrencyText(std::int64_t scaled)
{
    // value × 10,000 -> "-12.345" with the trailing zeros of the fraction dropped.
    bool negative = scaled < 0;
    // Negating in unsigned arithmetic also covers the smallest int64, whose magnitude does not fit
    // a signed one.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    std::string text = std::to_string(magnitude / 10000);
    unsigned fraction = static_cast<unsigned>(magnitude % 10000);
    if (fraction != 0) {
        char digits[5];
        // Filling from the right keeps leading zeros: scaled 10050 leaves fraction 50, the digits
        // become "0050", and the final text is "1.005".
        for (int i = 3; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        int len = 4;
        // The fraction is not zero here, so some digit stops this loop before len reaches 0.
        while (digits[len - 1] == '0')
            --len;
        text += '.';
        text.append(digits, len);
    }
    return negative ? "-" + text : text;
}

std::string DoubleText(double d)
{
    if (std::isnan(d))
        return "NAN";
    if (std::isinf(d))
        return d > 0 ? "INF" : "-INF";
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so 0.1 stays "0.1". It adds no terminator; result.ptr marks the end.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string Variant::DisplayText() const
{
    switch (type_) {
    case Type::Empty:
    case Type::Null:
        return "";
    case Type::SmallInt:
    case Type::Integer:
    case Type::Int64:
    case Type::Byte:
        return std::to_string(i_);
    case Type::Boolean:
        return i_ ? "True" : "False";
    case Type::Double:
        return DoubleText(d_);
    case Type::Currency:
        return CurrencyText(i_);
    case Type::Text:
        return s_;
    case Type::Blob:
        return BlobDisplayText(s_.size());
    }
    return "";
}

std::string Variant::DisplayText(std::size_t maxBytes) const
{
    // Cuts straight from the stored string, so a long text is not copied whole first. The limit
    // counts bytes, not characters.
    if (type_ == Type::Text)
        return s_.substr(0, maxBytes);
    std::string text = DisplayText();
    if (text.size() > maxBytes)
        text.resize(maxBytes);
    return text;
}

std::string Variant::BlobDisplayText(std::size_t bytes)
{
    return "(BLOB " + std::to_string(bytes) + " bytes)";
}

bool operator==(const Variant& a, const Variant& b)
{
    // No conversion between types takes place: SmallInt 1 and Integer 1 are unequal.
    if (a.type_ != b.type_)
        return false;
    switch (a.type_) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        // Two Nulls compare equal here, unlike in SQL.
        return true;
    case Variant::Type::Double:
        return a.d_ == b.d_;
    case Variant::Type::Text:
    case Variant::Type::Blob:
        return a.s_ == b.s_;
    // Currency belongs here too, since both sides carry the same scale.
    default:
        return a.i_ == b.i_;
    }
}

namespace {

const char* TypeName(Variant::Type t)
{
    switch (t) {
    case Variant::Type::Empty:
        return "Empty";
    case Variant::Type::Null:
        return "Null";
    case Variant::Type::SmallInt:
        return "Smallint";
    case Variant::Type::Integer:
        return "Integer";
    case Variant::Type::Int64:
        return "Int64";
    case Variant::Type::Byte:
        return "Byte";
    case Variant::Type::Boolean:
        return "Boolean";
    case Variant::Type::Double:
        return "Double";
    case Variant::Type::Currency:
        return "Currency";
    case Variant::Type::Text:
        return "String";
    case Variant::Type::Blob:
        return "Array Byte";
    }
    return "Unknown";
}

[[noreturn]] void CastError(Variant::Type from)
{
    throw EVariantTypeCastError(std::string("Could not convert variant of type (") + TypeName(from) +
                                ") into type (Integer)");
}

[[noreturn]] void OverflowError(Variant::Type from)
{
    throw EVariantOverflowError(std::string("Overflow while converting variant of type (") + TypeName(from) +
                                ") into type (Integer)");
}

std::int32_t CheckedInt32(std::int64_t v, Variant::Type from)
{
    // Must run before the cast, which would otherwise silently change the value.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        OverflowError(from);
    return static_cast<std::int32_t>(v);
}

// Round half to even, for any finite double; the caller checks the range.
std::int32_t RoundedInt32(double d, Variant::Type from)
{
    // NaN fails every ordered comparison, so without this test the range check below would report
    // it as an overflow.
    if (std::isnan(d))
        CastError(from);
    // Outside these bounds the rounded value cannot fit (2147483647.5 rounds to 2^31, an overflow;
    // -2147483648.5 rounds to the even -2^31, which fits).
    if (!(d >= -2147483648.5 && d < 2147483647.5))
        OverflowError(from);
    double r = std::nearbyint(d); // the default rounding mode: to nearest, ties to even
    return CheckedInt32(static_cast<std::int64_t>(r), from);
}

std::int32_t CurrencyToInt32(std::int64_t scaled)
{
    std::int64_t q = scaled / 10000;
    std::int64_t r = scaled % 10000; // same sign as scaled
    // Ties go to the even neighbour: 25000 (2.5) gives q 2 and stays 2, 35000 (3.5) gives q 3 and
    // becomes 4, and -35000 becomes -4. Division truncates toward zero, so a correction steps away
    // from it.
    if (r > 5000 || (r == 5000 && (q & 1)))
        ++q;
    else if (r < -5000 || (r == -5000 && (q & 1)))
        --q;
    return CheckedInt32(q, Variant::Type::Currency);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::int32_t TextToInt32(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    std::string t = s.substr(b, e - b);
    // from_chars takes no leading plus, so the code below skips one; without this test "+-5" would
    // then read as -5. A lone sign passes here and fails later, when no digits are found.
    if (t.empty() || (t[0] == '+' && t.size() > 1 && (t[1] == '+' || t[1] == '-')))
        CastError(Variant::Type::Text);
    // Plain integers first, exactly (no detour through double).
    std::size_t digitsFrom = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    bool allDigits = t.size() > digitsFrom;
    for (std::size_t i = digitsFrom; i < t.size() && allDigits; ++i)
        allDigits = t[i] >= '0' && t[i] <= '9';
    if (allDigits) {
        std::int64_t v = 0;
        const char* first = t.data() + (t[0] == '+' ? 1 : 0);
        auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), v);
        // Digits beyond the 64-bit range end here; 3000000000 still parses and is refused by
        // CheckedInt32 with the same error.
        if (ec == std::errc::result_out_of_range)
            OverflowError(Variant::Type::Text);
        if (ec != std::errc() || ptr != t.data() + t.size())
            CastError(Variant::Type::Text);
        return CheckedInt32(v, Variant::Type::Text);
    }
    // A decimal number with a fraction or an exponent: rounded like a double. Only the characters
    // of a decimal number are accepted (no hexadecimal, no "inf" or "nan").
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            CastError(Variant::Type::Text);
    double d = 0;
    const char* first = t.data() + (t[0] == '+' ? 1 : 0);
    auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), d, std::chars_format::general);
    if (ec == std::errc::result_out_of_range)
        OverflowError(Variant::Type::Text);
    // The parse must use up the text: "1.5.2" stops after "1.5" and is a cast error.
    if (ec != std::errc() || ptr != t.data() + t.size())
        CastError(Variant::Type::Text);
    // Shares the rounding of doubles, so "2.5" gives 2 and "1e3" gives 1000.
    return RoundedInt32(d, Variant::Type::Text);
}

} // namespace

std::int32_t VarToInt32(const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::SmallInt:
    case Variant::Type::Integer:
    case Variant::Type::Byte:
    case Variant::Type::Int64:
        return CheckedInt32(v.IntValue(), v.type());
    case Variant::Type::Boolean:
        return v.IntValue() ? -1 : 0; // true is all bits set, as the general conversion gives it
    case Variant::Type::Double:
        return RoundedInt32(v.DoubleValue(), v.type());
    case Variant::Type::Currency:
        return CurrencyToInt32(v.IntValue());
    case Variant::Type::Text:
        return TextToInt32(v.TextValue());
    case Variant::Type::Empty:
    case Variant::Type::Null:
    case Variant::Type::Blob:
        break;
    }
    // Empty, Null and Blob throw instead of yielding 0. CastError does not return, so no return
    // statement has to follow.
    CastError(v.type());
}
