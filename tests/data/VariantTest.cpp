// The conversion of a variant to a 32-bit integer, and the text the grid shows.
#include "tests/support/DataTestSupport.h"

#include <cmath>
#include <limits>

// Fractions round to the nearest integer and ties go to the even one, so 2.5 gives 2, 3.5 gives 4
// and -0.7 gives -1. Text is read as a number first, with blanks around it and a sign allowed, and
// then rounds the same way.
TEST(VarToInt32, ConvertsWhatItCan)
{
    struct Case {
        const char* name;
        Variant value;
        std::int32_t expected;
    };
    // The range applies to the rounded value: 2147483647.4 still fits, and -2147483648.5 is a tie
    // that lands on the even lower bound. Currency is given in ten-thousandths, so 15001 is
    // 1.5001, just past the tie, and gives 2. The lower bound is written as a subtraction because
    // the literal 2147483648 does not fit a 32-bit int.
    const Case cases[] = {
        {"Int64 count", Variant::Int64(117649), 117649},
        {"Int64 upper bound", Variant::Int64(2147483647), 2147483647},
        {"Int64 lower bound", Variant::Int64(-2147483647 - 1), -2147483647 - 1},
        {"Integer", Variant::Integer(-5), -5},
        {"SmallInt sign-extended", Variant::SmallInt(-32768), -32768},
        {"Byte zero-extended", Variant::Byte(255), 255},
        {"Boolean true", Variant::Boolean(true), -1},
        {"Boolean false", Variant::Boolean(false), 0},
        {"Double 2.5 to even", Variant::Double(2.5), 2},
        {"Double 3.5 to even", Variant::Double(3.5), 4},
        {"Double -2.5 to even", Variant::Double(-2.5), -2},
        {"Double 0.5 to even", Variant::Double(0.5), 0},
        {"Double 2.4999", Variant::Double(2.4999), 2},
        {"Double -0.7", Variant::Double(-0.7), -1},
        {"Double just below the top", Variant::Double(2147483647.4), 2147483647},
        {"Double -2^31 - 0.5 to even", Variant::Double(-2147483648.5), -2147483647 - 1},
        {"Currency 2.5 to even", Variant::CurrencyScaled(25000), 2},
        {"Currency 3.5 to even", Variant::CurrencyScaled(35000), 4},
        {"Currency -2.5 to even", Variant::CurrencyScaled(-25000), -2},
        {"Currency 1.5001", Variant::CurrencyScaled(15001), 2},
        {"Currency -1.4999", Variant::CurrencyScaled(-14999), -1},
        {"Text integer", Variant::Text("8"), 8},
        {"Text with blanks and sign", Variant::Text("  -42 "), -42},
        {"Text plus sign", Variant::Text("+7"), 7},
        {"Text decimal to even", Variant::Text("2.5"), 2},
        {"Text exponent", Variant::Text("1e3"), 1000},
        {"Text the top", Variant::Text("2147483647"), 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VarToInt32(c.value), c.expected);
    }
}

// Text must be a number as a whole: the leading 12 of "12abc" does not count, and neither
// hexadecimal nor "nan" is accepted. A NaN double is refused as a type error, whereas an infinity
// counts as overflow.
TEST(VarToInt32, RefusesWhatIsNoNumber)
{
    struct Case {
        Variant value;
        const char* type;
    };
    const Case cases[] = {
        {Variant::Null(), "Null"},
        {Variant(), "Empty"},
        {Variant::Blob("\x01"), "Array Byte"},
        {Variant::Text("abc"), "String"},
        {Variant::Text(""), "String"},
        {Variant::Text("12abc"), "String"},
        {Variant::Text("+-5"), "String"},
        {Variant::Text("0x10"), "String"},
        {Variant::Text("nan"), "String"},
        {Variant::Double(std::nan("")), "Double"},
    };
    for (const Case& c : cases) {
        // Null and Empty both display as nothing, so the type name is what tells their traces
        // apart.
        SCOPED_TRACE(c.type + std::string(" ") + c.value.DisplayText());
        try {
            VarToInt32(c.value);
            // Reached only when the conversion returns; without it such a case would pass, since
            // the message is checked only in the handler.
            ADD_FAILURE() << "converted";
        } catch (const EVariantTypeCastError& e) {
            EXPECT_EQ(e.Message(),
                      std::string("Could not convert variant of type (") + c.type + ") into type (Integer)");
        }
    }
}

TEST(VarToInt32, ReportsOverflowBeyondThirtyTwoBits)
{
    // Text with more digits than 64 bits can hold is still a number, so it must report overflow
    // and not a failed cast.
    const Variant cases[] = {
        Variant::Int64(2147483648LL),
        Variant::Int64(-2147483649LL),
        Variant::Int64(std::numeric_limits<std::int64_t>::max()),
        Variant::Double(2147483647.5), // rounds to 2^31
        Variant::Double(-2147483649.0),
        Variant::Double(1e300),
        Variant::Double(-std::numeric_limits<double>::infinity()),
        Variant::CurrencyScaled(21474836475000LL), // 2147483647.5
        Variant::Text("2147483648"),
        Variant::Text("99999999999999999999999"),
        Variant::Text("3e9"),
    };
    for (const Variant& v : cases) {
        SCOPED_TRACE(v.DisplayText());
        EXPECT_THROW(VarToInt32(v), EVariantOverflowError);
    }
}

TEST(Variant, DisplayTextAndEquality)
{
    struct Case {
        Variant value;
        const char* text;
    };
    // Currency drops trailing zeros, so -50000 shows as -5, while -5 keeps its sign before a zero
    // whole part. The blob's length is passed explicitly because its first byte is zero.
    const Case cases[] = {
        {Variant::Null(), ""},
        {Variant(), ""},
        {Variant::Int64(-12), "-12"},
        {Variant::Double(0.1), "0.1"},
        {Variant::Double(1e21), "1e+21"},
        {Variant::CurrencyScaled(12345), "1.2345"},
        {Variant::CurrencyScaled(-50000), "-5"},
        {Variant::CurrencyScaled(-5), "-0.0005"},
        {Variant::Text("資料"), "資料"},
        {Variant::Blob(std::string("\0\1\2", 3)), "(BLOB 3 bytes)"},
        {Variant::Boolean(true), "True"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.DisplayText(), c.text);

    // Unlike in SQL, Null equals Null here.
    EXPECT_EQ(Variant::Null(), Variant::Null());
    EXPECT_FALSE(Variant::Null() == Variant());
    EXPECT_FALSE(Variant::Int64(1) == Variant::Integer(1)); // the type is part of the value
    EXPECT_FALSE(Variant::Text("a") == Variant::Blob("a"));
    EXPECT_EQ(Variant::Text("a"), Variant::Text("a"));
}
