// The readers of stored settings.
#include "core/PropValue.h"

#include "core/Component.h"
#include "core/Errors.h"

#include <cstdint>

// Checks the kind of a stored value before handing out the field that belongs to it, without
// converting between kinds: a number is not taken as a string, nor True as an identifier. A
// mismatch goes to InvalidPropertyValue, which throws, so the readers return only matching values.
void InvalidPropertyValue(const TComponent& c, const std::string& property, const std::string& expected)
{
    throw EReadError("Error reading " + c.Name() + "." + property + ": Invalid property value (" + expected +
                     " expected)");
}

int IntegerValue(const TComponent& c, const std::string& property, const TPropValue& value)
{
    // Stored numbers have 64 bits, so the range is tested before the cast: 2147483647 passes and
    // 2147483648 is refused.
    if (value.kind != TPropValue::Integer || value.integer < INT32_MIN || value.integer > INT32_MAX)
        InvalidPropertyValue(c, property, "a 32-bit integer");
    return static_cast<int>(value.integer);
}

bool BooleanValue(const TComponent& c, const std::string& property, const TPropValue& value)
{
    if (value.kind != TPropValue::Boolean)
        InvalidPropertyValue(c, property, "True or False");
    return value.boolean;
}

// The result refers into value and is valid only as long as value is; the same holds for the two
// readers below.
const std::string& StringValue(const TComponent& c, const std::string& property, const TPropValue& value)
{
    if (value.kind != TPropValue::String)
        InvalidPropertyValue(c, property, "a string");
    return value.text;
}

const std::string& IdentValue(const TComponent& c, const std::string& property, const TPropValue& value)
{
    if (value.kind != TPropValue::Ident)
        InvalidPropertyValue(c, property, "an identifier");
    return value.text;
}

const std::vector<std::string>& StringListValue(const TComponent& c, const std::string& property,
                                                const TPropValue& value)
{
    if (value.kind != TPropValue::StringList)
        InvalidPropertyValue(c, property, "a list of strings");
    return value.items;
}
