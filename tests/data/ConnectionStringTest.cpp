// The connection-string reader.
#include "data/engine/ConnectionString.h"
#include "data/DataError.h"
#include "tests/support/DataTestSupport.h"

#include <algorithm>

namespace {
using KeyValues = std::vector<std::pair<std::string, std::string>>;
// Flattens the parsed fields into pairs in their original order, with key spelling and repeated
// keys kept, so that a test can compare the whole string's content at once.
KeyValues Split(std::string_view text)
{
    KeyValues out;
    // Kept in a named variable so that the result outlives the loop over its Items().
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
    // An unquoted key or value loses the blanks around it, empty parts between semicolons are
    // skipped, and only the first equals sign divides, so A=x=y gives the value x=y. Inside quotes
    // a semicolon is plain text and a doubled quote stands for one.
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
    // A key that is absent gives no value at all, which differs from a key present with an empty
    // value.
    EXPECT_FALSE(f.Find("Mode").has_value());
}

TEST(ConnectionString, RefusesMalformedText)
{
    // In turn: no equals sign, one bad part among good ones, an empty key, a quote never closed,
    // and text after a closing quote. One bad part refuses the whole string.
    const char* cases[] = {"Provider", "A=1;NoEquals;B=2", "=value", "A=\"open", "A=\"closed\" trailing"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseConnectionString(text), DataError);
    }
}

// A file set as the Data Source reads back as exactly that name, whatever it holds, and no name can
// change another field or add one; the other fields read back as they were.
TEST(ConnectionString, AFileSetAsTheDataSourceReadsBackWhateverItsName)
{
    // Holds the file twice, under two spellings of the key, along with a quoted semicolon and an
    // apostrophe in a key, which a careless rewrite would damage.
    const std::string original = "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=db1.mdb;"
                                 "Extended Properties=\"\";Jet OLEDB:Don't Copy=\"a;b\";data source=old.mdb;Mode=1";
    const std::string names[] = {
        "/some/where/Territories 2024.mdb",
        "資料 é.mdb",
        "a;Provider=SQLOLEDB;Data Source=evil.mdb",
        "say \"hi\".mdb",
        "it's.mdb",
        "\"quoted\"",
        "'single'",
        "  blanks at both ends  ",
        "x=y.mdb",
        "tab\there;\".mdb",
        "\"",
    };
    KeyValues others = Split(original);
    // Both spellings are removed, which leaves the five fields that must survive each rewrite.
    std::erase_if(others, [](const auto& kv) { return kv.first == "Data Source" || kv.first == "data source"; });
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string text = WithDataSource(original, name);
        KeyValues fields = Split(text);
        const auto source =
            std::find_if(fields.begin(), fields.end(), [](const auto& kv) { return kv.first == "Data Source"; });
        ASSERT_NE(source, fields.end()) << text;
        EXPECT_EQ(source->second, name);
        // Provider is at 0 and User ID at 1, so the file belongs at 2. This has to come before the
        // erase below, which invalidates the iterator.
        EXPECT_EQ(source - fields.begin(), 2) << "the Data Source keeps its place";
        fields.erase(source);
        // Equality here also means that the second entry, old.mdb, is gone. Left in, it would win,
        // because Find takes the last of a repeated key.
        EXPECT_EQ(fields, others) << text;
        EXPECT_EQ(ParseConnectionString(text).Find("data source"), name);
    }
    // A string without a Data Source gets one.
    EXPECT_EQ(Split(WithDataSource("Provider=P", "f;g.mdb")),
              (KeyValues{{"Provider", "P"}, {"Data Source", "f;g.mdb"}}));
}
