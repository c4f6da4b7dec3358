// A setting as a window definition stores it, and the readers that take one as a component's
// property. Every failure is an EReadError that names the component and the property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TComponent;

struct TPropValue {
    enum Kind { Integer, Boolean, String, Ident, StringList, Set };
    Kind kind = Integer;
    std::int64_t integer = 0;
    bool boolean = false;
    std::string text;               // String (UTF-8) or Ident (an enum value or a component's name)
    std::vector<std::string> items; // StringList lines, or the members of a Set
};

[[noreturn]] void InvalidPropertyValue(const TComponent& c, const std::string& property, const std::string& expected);
// A 32-bit integer.
int IntegerValue(const TComponent& c, const std::string& property, const TPropValue& value);
bool BooleanValue(const TComponent& c, const std::string& property, const TPropValue& value);
const std::string& StringValue(const TComponent& c, const std::string& property, const TPropValue& value);
const std::string& IdentValue(const TComponent& c, const std::string& property, const TPropValue& value);
const std::vector<std::string>& StringListValue(const TComponent& c, const std::string& property,
                                                const TPropValue& value);

// An identifier among the names of an enumeration, in the enumeration's order.
template <typename E, std::size_t N>
E EnumValue(const TComponent& c, const std::string& property, const TPropValue& value, const char* const (&names)[N])
{
    const std::string& ident = IdentValue(c, property, value);
    for (std::size_t i = 0; i < N; ++i)
        if (ident == names[i])
            return static_cast<E>(i);
    InvalidPropertyValue(c, property, "one of " + std::string(names[0]) + " .. " + names[N - 1]);
}
