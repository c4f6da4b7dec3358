// The connection string and the two statement texts, byte for byte, as program/Unit1.dfm stores them.
#include "data/engine/ConnectionString.h"
#include "tests/support/DataTestSupport.h"

#include <regex>

// Pins the program's stored texts character by character, so that an accidental change of a space,
// a comma or a line break fails here. ProgramDefinitionTexts supplies the connection string, the
// lines of the row query and the count statement. The tests rebuild each text from its parts or
// measure its layout, and the connection string is also parsed back into fields. The last test
// follows the texts into a DataModule to see that its query and command carry them unchanged.
TEST(Statements, ConnectionStringIsTheEighteenFieldsJoinedBySemicolons)
{
    const std::string& connectionString = ProgramDefinitionTexts().connectionString;
    EXPECT_EQ(connectionString.size(), 547u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Provider", "Microsoft.Jet.OLEDB.4.0"},
        {"User ID", "Admin"},
        {"Data Source", "db1.mdb"},
        {"Mode", "Share Deny None"},
        {"Extended Properties", "\"\""},
        {"Jet OLEDB:System database", "\"\""},
        {"Jet OLEDB:Registry Path", "\"\""},
        {"Jet OLEDB:Database Password", "\"\""},
        {"Jet OLEDB:Engine Type", "5"},
        {"Jet OLEDB:Database Locking Mode", "1"},
        {"Jet OLEDB:Global Partial Bulk Ops", "2"},
        {"Jet OLEDB:Global Bulk Transactions", "1"},
        {"Jet OLEDB:New Database Password", "\"\""},
        {"Jet OLEDB:Create System Database", "False"},
        {"Jet OLEDB:Encrypt Database", "False"},
        {"Jet OLEDB:Don't Copy Locale on Compact", "False"},
        {"Jet OLEDB:Compact Without Replica Repair", "False"},
        {"Jet OLEDB:SFP", "False"},
    };
    std::string joined;
    // The semicolon goes before every field but the first, so the string neither starts nor ends
    // with one.
    for (const auto& [key, value] : expected)
        joined += (joined.empty() ? "" : ";") + key + "=" + value;
    EXPECT_EQ(connectionString, joined);

    // And the reader gives the same fields back, the empty ones as empty values.
    ConnectionStringFields fields = ParseConnectionString(connectionString);
    ASSERT_EQ(fields.Items().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fields.Items()[i].key, expected[i].first);
        // A pair of quotes in the stored string means an empty value, so the parser must drop the
        // quotes themselves.
        EXPECT_EQ(fields.Items()[i].value, expected[i].second == "\"\"" ? "" : expected[i].second);
    }
}

TEST(Statements, RowQueryLinesFollowTheirLayout)
{
    const std::vector<std::string>& lines = ProgramDefinitionTexts().rowQueryLines;
    ASSERT_EQ(lines.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        std::string_view line = lines[i];
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_NE(line.back(), ' ');
        // Each mid(...) term is 22 characters long. The first eight lines hold a 10-character
        // start, three terms, two ", " separators and a closing comma: 10 + 66 + 4 + 1 = 81.
        if (i < 8) {
            EXPECT_EQ(line.size(), 81u);
            EXPECT_EQ(line.back(), ',');
        }
        // The second to ninth lines are indented by exactly ten spaces, the width of "select *, ",
        // so the terms line up under the first one.
        if (i >= 1 && i <= 8) {
            EXPECT_EQ(line.substr(0, 10), "          ");
            EXPECT_NE(line[10], ' ');
        }
    }
    // The ninth line holds the one term left of 25 after eight lines of three: 10 + 22 = 32.
    EXPECT_EQ(lines[8].size(), 32u);
    EXPECT_EQ(lines[9], "from employeeterritories A, employeeterritories b, employeeterritories C");
    EXPECT_EQ(lines[9].size(), 72u);
    EXPECT_EQ(lines[0].substr(0, 10), "select *, ");
}

TEST(Statements, RowQueryTakesTheTwentyFiveSubstringsInOrder)
{
    const std::string text = ProgramDefinitionTexts().RowQueryText();
    // Eight lines of 81, one of 32 and one of 72 make 752, and a two-character break after each of
    // the ten lines makes 772.
    EXPECT_EQ(text.size(), 772u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    std::vector<std::string> found;
    std::regex mid(R"(mid\(A\.TerritoryID,\d,\d\))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), mid); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    std::vector<std::string> expected;
    // The start position is the outer loop and the length the inner one, so the order runs 1,1 to
    // 1,5, then 2,1, and ends at 5,5.
    for (int p = 1; p <= 5; ++p)
        for (int l = 1; l <= 5; ++l)
            expected.push_back("mid(A.TerritoryID," + std::to_string(p) + "," + std::to_string(l) + ")");
    EXPECT_EQ(found, expected);

    // Only the separators and line breaks stand between them.
    std::string rest = std::regex_replace(text, mid, "M");
    EXPECT_EQ(rest,
              "select *, M, M, M,\r\n          M, M, M,\r\n          M, M, M,\r\n          M, M, M,\r\n"
              "          M, M, M,\r\n          M, M, M,\r\n          M, M, M,\r\n          M, M, M,\r\n"
              "          M\r\nfrom employeeterritories A, employeeterritories b, employeeterritories C\r\n");
}

TEST(Statements, CountTextIsTwoLinesWithoutAFinalLineBreak)
{
    const std::string& countText = ProgramDefinitionTexts().countText;
    EXPECT_EQ(countText.size(), 100u);
    EXPECT_EQ(countText,
              "select count(A.EmployeeID)\r\n"
              "from employeeterritories A, employeeterritories b, employeeterritories C");
}

TEST(Statements, QueryJoinsItsSqlLinesIntoTheCommandText)
{
    const ProgramTexts& texts = ProgramDefinitionTexts();
    // The module is built unconnected, since comparing texts needs no database file.
    DataModule dm(texts.connectionString, /*connected=*/false);
    EXPECT_EQ(dm.query->SourceText(), kRowQueryCommandText);
    EXPECT_EQ(dm.command->CommandText(), texts.countText);
}
