// The connection-string reader.
#include "data/engine/ConnectionString.h"
#include "tests/support/DataTestSupport.h"

namespace {
using KeyValues = std::vector<std::pair<std::string, std::string>>;
KeyValues Split(std::string_view text)
{
    KeyValues out;
    const ConnectionStringFields parsed = ParseConnectionString(text);
    for (const auto& f : parsed.Items())
        out.emplace_back(f.key, f.value);
    return out;
}
} // namespace

TEST(ConnectionString, ReadsQuotedEmptyAndPlainValues)
{
    struct Case {
        const char* text;
        KeyValues fields;
    };
    const Case cases[] = {
        {"A=1;B=2", {{"A", "1"}, {"B", "2"}}},
        {"A=\"\";B=''", {{"A", ""}, {"B", ""}}},
        {"Data Source=\"my;file.mdb\";X=1", {{"Data Source", "my;file.mdb"}, {"X", "1"}}},
        {"A=\"say \"\"hi\"\"\"", {{"A", "say \"hi\""}}},
        {"A='it''s'", {{"A", "it's"}}},
        {"  Key One  =  spaced value  ; B = x ", {{"Key One", "spaced value"}, {"B", "x"}}},
        {"A=1;;B=2;", {{"A", "1"}, {"B", "2"}}},
        {"A=x=y", {{"A", "x=y"}}},
        {"A=", {{"A", ""}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Split(c.text), c.fields);
    }
}

TEST(ConnectionString, FindsKeysInAnyCaseAndTakesTheLastOfARepeatedKey)
{
    auto f = ParseConnectionString("Provider=One;data source=a.mdb;PROVIDER=Two");
    EXPECT_EQ(f.Find("provider"), "Two");
    EXPECT_EQ(f.Find("Data Source"), "a.mdb");
    EXPECT_FALSE(f.Find("Mode").has_value());
}

TEST(ConnectionString, RefusesMalformedText)
{
    const char* cases[] = {"Provider", "A=1;NoEquals;B=2", "=value", "A=\"open", "A=\"closed\" trailing"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseConnectionString(text), EOleException);
    }
}
