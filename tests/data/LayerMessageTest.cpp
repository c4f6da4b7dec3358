// The layer's messages in the user's language: templates filled once, numbers grouped, and the
// sentences that several places share built by one builder each, through the hooks that the user
// interface installs.
#include "data/LayerMessage.h"
#include "core/Translation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// A translator that marks what it translated, and a locale that groups with dots.
std::string Bracketed(const char* context, const char* text)
{
    return std::string("[") + context + ": " + text + "]";
}

std::string Dotted(std::int64_t n) // n >= 0
{
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += '.';
        grouped += digits[i];
    }
    return grouped;
}

struct Hooks {
    Hooks() { Translation::SetHooks(Bracketed, Dotted); }
    ~Hooks() { Translation::SetHooks(nullptr, nullptr); }
};

} // namespace

TEST(Translation, FillPutsEachArgumentInOnceAndTheDefaultGroupsByThree)
{
    const struct {
        const char* text;
        std::initializer_list<std::string> arguments;
        const char* expected;
    } fills[] = {
        {"%1 and %2", {"a", "b"}, "a and b"},
        {"%2 before %1", {"a", "b"}, "b before a"},
        {"%1", {"%2"}, "%2"},               // an argument is not filled in again
        {"100% of %1", {"x"}, "100% of x"}, // a lone percent sign stays
        {"%1 %3", {"a"}, "a %3"},           // a missing argument leaves its mark
        {"%", {}, "%"},
    };
    for (const auto& f : fills)
        EXPECT_EQ(Translation::Fill(f.text, f.arguments), f.expected) << f.text;

    const struct {
        std::int64_t n;
        const char* expected;
    } numbers[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {15860000, "15,860,000"},
        {-1234567, "-1,234,567"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(Translation::Number(c.n), c.expected);
}

// Without hooks the sentences are English with grouped numbers; with them, every template goes
// through the translator and every count through the locale, while names stay as they are.
TEST(LayerMessage, SharedSentencesGoThroughTheTranslatorAndTheLocale)
{
    const std::string place = "'/d/資料 1.mdb'";
    const struct {
        bool hooks;
        std::string message;
        std::string expected;
    } cases[] = {
        {false, RowsKept("out of memory", 15860000), "out of memory; 15,860,000 rows were kept"},
        {false,
         ValueTooLargeMessage({.column = "A.TerritoryID", .row = 12345, .table = {}, .file = {}}, 3 << 20, 1 << 20),
         "The value of column A.TerritoryID in row 12,345 takes 3.0 MB, more than the 1.0 MB that this program "
         "reads in one value"},
        {false,
         ValueTooLargeMessage({.column = "Notes", .row = 2, .table = "t", .file = "/d/資料 1.mdb"}, 3 << 20, 1 << 20),
         "The value of column Notes in row 2 of the table t of the Access database file " + place +
             " takes 3.0 MB, more than the 1.0 MB that this program reads in one value"},
        {false, NoSuchTable("/d/資料 1.mdb", "employeeterritories", {"a", "B"}, false),
         "The database file " + place + " has no table employeeterritories (its tables: a, B)"},
        {false, NoSuchTable("/d/資料 1.mdb", "x", {}, true),
         "The Access database file " + place + " has no table x (it holds no tables)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, c.expected);

    Hooks hooks;
    EXPECT_EQ(RowsKept("out of memory", 15860000), "[LayerMessage: out of memory; 15.860.000 rows were kept]");
    EXPECT_EQ(ValueTooLargeMessage({.column = "c", .row = 1234567, .table = {}, .file = {}}, 1, 1),
              "[LayerMessage: The value of column c in row 1.234.567 takes 0.0 MB, more than the 0.0 MB that this "
              "program reads in one value]");
    EXPECT_EQ(NoSuchTable("/f", "x", {"y"}, false),
              "[LayerMessage: [LayerMessage: The database file '/f' has no table x] (its tables: y)]");
    EXPECT_EQ(CannotOpen("/f", "why"), "[Database: The database file '/f' cannot be opened: why]");
}
