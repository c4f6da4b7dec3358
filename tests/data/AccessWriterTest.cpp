// The Jet 4 writer, read back with mdbtools' own programs (mdb-export, mdb-json, mdb-schema,
// mdb-tables) as an independent reader: every value, NULL and character compared with what was
// written, and the values that do not fit refused.
#include "tests/support/MdbTools.h"
#include "tests/support/TestSupport.h"
#include "tools/AccessWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

namespace {

std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> out;
    std::string::size_type start = 0, at;
    while ((at = s.find('\n', start)) != std::string::npos) {
        out.push_back(s.substr(start, at - start));
        start = at + 1;
    }
    return out;
}

fs::path Write(const std::string& name, const std::vector<AccessTable>& tables)
{
    const fs::path p = fs::current_path() / name;
    WriteAccessFile(p.string(), tables);
    return p;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Nine columns of 255 characters that do not compress: 9 * 510 bytes, more than a page.
AccessTable Wide()
{
    AccessTable t{"T", {}, {{}}};
    std::string text;
    for (int i = 0; i < 255; ++i)
        text += "語";
    for (char name = 'a'; name < 'a' + 9; ++name) {
        t.columns.push_back({std::string(1, name), AccessType::Text, 255});
        t.rows[0].push_back(text);
    }
    return t;
}

AccessValue Null() { return AccessValue(); }
AccessValue I(std::int64_t v) { return AccessValue(v); }
AccessValue S(const std::string& v) { return AccessValue(v); }

} // namespace

TEST(AccessWriter, EveryTypeReadsBackExactly)
{
    TempDir dir;
    AccessTable t{"Types",
                  {{"b", AccessType::Byte},
                   {"i", AccessType::Integer},
                   {"l", AccessType::Long},
                   {"c", AccessType::Currency},
                   {"d", AccessType::Double},
                   {"t", AccessType::DateTime},
                   {"y", AccessType::Boolean},
                   {"s", AccessType::Text, 50},
                   {"m", AccessType::Memo},
                   {"o", AccessType::Ole}},
                  {}};
    using std::string_literals::operator""s;
    t.rows = {
        {I(255), I(-32768), I(-2147483648LL), AccessCurrency{12345678}, 0.15, AccessDate{2024, 2, 29, 13, 45, 7},
         true, S("Ä€"), S("short memo ü"), AccessBytes{"\x01\x02\x00\xFF"s}},
        {Null(), Null(), Null(), Null(), Null(), Null(), false, Null(), Null(), Null()},
        {I(0), I(32767), I(2147483647), AccessCurrency{-5}, -1e300, AccessDate{1900, 1, 1, 0, 0, 0}, true, S("x"),
         S("m"), AccessBytes{""}},
        {I(1), I(-1), I(-1), AccessCurrency{-9223372036854775807LL}, 1.0 / 3, AccessDate{4000, 6, 15, 23, 59, 59},
         false, S("\"a\", 'b'\nc"), S("a\tb"), AccessBytes{"\x7F"}},
        {Null(), I(12), Null(), AccessCurrency{10000}, -2.5e-300, AccessDate{1970, 1, 1, 0, 0, 1}, true, Null(),
         S("memo"), Null()},
    };
    const fs::path file = Write("types.mdb", {t});
    const MdbRows expected = {
        {"255", "-32768", "-2147483648", "1234.5678", "0.15", "2024-02-29 13:45:07", "1", "Ä€", "short memo ü",
         "010200FF"},
        {kMdbNull, kMdbNull, kMdbNull, kMdbNull, kMdbNull, kMdbNull, "0", kMdbNull, kMdbNull, kMdbNull},
        {"0", "32767", "2147483647", "-0.0005", "-1e+300", "1900-01-01 00:00:00", "1", "x", "m", ""},
        {"1", "-1", "-1", "-922337203685477.5807", "0.3333333333333333", "4000-06-15 23:59:59", "0",
         "\"a\", 'b'\nc", "a\tb", "7F"},
        {kMdbNull, "12", kMdbNull, "1.0000", "-2.5e-300", "1970-01-01 00:00:01", "1", kMdbNull, "memo", kMdbNull},
    };
    const MdbRows got = MdbExportRows(file, "Types");
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r)
        for (std::size_t c = 0; c < expected[r].size(); ++c)
            EXPECT_EQ(got[r][c], expected[r][c]) << "row " << r << ", column " << t.columns[c].name;

    // A second reading: JSON keeps numbers as numbers and leaves NULL out.
    const CommandOutput json = RunCommand("mdb-json " + ShellQuoted(file.string()) + " Types");
    ASSERT_EQ(json.status, 0);
    const std::vector<std::string> lines = Lines(json.text);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"b\":255,\"i\":-32768,\"l\":-2147483648,\"c\":1234.5678,\"d\":0.15,"), std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1], "{\"y\":0}");
}

TEST(AccessWriter, DatesFollowAccessDayNumbers)
{
    // Access counts days from 1899-12-30; before it the days count negative while the time of day
    // still counts forwards, so 1899-12-29 06:00 is -1.25 (not -0.75). mdbtools shows dates only
    // from 1900 to 4637, so the stored numbers are checked here.
    struct Case {
        AccessDate date;
        double days;
    };
    for (const Case& c : {Case{{1899, 12, 30, 0, 0, 0}, 0.0}, Case{{1900, 1, 1, 12, 0, 0}, 2.5},
                          Case{{1899, 12, 29, 6, 0, 0}, -1.25}, Case{{1800, 1, 1, 0, 0, 0}, -36522.0},
                          Case{{2000, 2, 29, 18, 0, 0}, 36585.75}, Case{{9999, 12, 31, 0, 0, 0}, 2958465.0},
                          Case{{100, 1, 1, 0, 0, 0}, -657434.0}}) {
        SCOPED_TRACE(std::to_string(c.date.year) + "-" + std::to_string(c.date.month) + "-" +
                     std::to_string(c.date.day));
        AccessTable t{"D", {{"t", AccessType::DateTime}}, {{c.date}}};
        const std::string image = AccessFileImage({t});
        std::string raw(8, '\0');
        std::memcpy(raw.data(), &c.days, 8);
        EXPECT_NE(image.find(raw), std::string::npos);
    }
}

TEST(AccessWriter, TextKeepsEveryCharacterCompressedOrNot)
{
    using std::string_literals::operator""s;
    // The stored form is the format's: compressed (FF FE, one byte per character below U+0100, a 0
    // byte switching to two-byte characters and back) when shorter and when no character has a
    // low byte of 0; plain UCS-2 otherwise. mdbtools 1.0 reads text as UCS-2, so it shows a
    // character beyond U+FFFF (a surrogate pair) as "??"; those are checked as stored only.
    struct Case {
        std::string text;
        std::string stored;
        bool mdbtoolsReadsIt = true;
    };
    const std::vector<Case> cases = {
        {"01000", "\xFF\xFE" "01000"},
        {"Zürich", "\xFF\xFE" "Z\xFCrich"},
        {"東京", "\x71\x67\xAC\x4E"s},
        {"Zürich 東京 Tower", "\xFF\xFE" "Z\xFCrich \0\x71\x67\xAC\x4E\0 Tower"s},
        {"一番 Ichiban", "\x00\x4E\x6A\x75\x20\x00I\0c\0h\0i\0b\0a\0n\0"s},
        {"Ā", "\x00\x01"s},
        {"𝄞 clef", "\xFF\xFE\0\x34\xD8\x1E\xDD\0 clef"s, false},
        {"😀 smile", "\x3D\xD8\x00\xDE\x20\0s\0m\0i\0l\0e\0"s, false},
        {"\"quoted\", with comma\nand a new line", "\xFF\xFE" "\"quoted\", with comma\nand a new line"},
        {std::string(255, 'x'), "\xFF\xFE" + std::string(255, 'x')},
        {std::string(100, 'y') + "語", "\xFF\xFE" + std::string(100, 'y') + "\0\x9E\x8A"s},
    };
    AccessTable t{"Texts", {{"n", AccessType::Long}, {"s", AccessType::Text, 255}, {"m", AccessType::Memo}}, {}};
    for (std::size_t i = 0; i < cases.size(); ++i)
        t.rows.push_back({I(static_cast<std::int64_t>(i)), S(cases[i].text), S(cases[i].text)});
    TempDir dir;
    const fs::path file = Write("texts.mdb", {t});
    const std::string image = FileBytes(file);
    const MdbRows got = MdbExportRows(file, "Texts");
    ASSERT_EQ(got.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].text.substr(0, 40));
        EXPECT_EQ(got[i][0], std::to_string(i));
        if (cases[i].mdbtoolsReadsIt) {
            EXPECT_EQ(got[i][1], cases[i].text);
            EXPECT_EQ(got[i][2], cases[i].text);
        }
        EXPECT_NE(image.find(cases[i].stored), std::string::npos) << Hex(cases[i].stored);
    }
    // The second reader: JSON escapes the new line and the quotes.
    const CommandOutput json = RunCommand("mdb-json " + ShellQuoted(file.string()) + " Texts");
    EXPECT_NE(json.text.find("\"s\":\"Zürich 東京 Tower\""), std::string::npos);
    EXPECT_NE(json.text.find("\"s\":\"\\\"quoted\\\", with comma\\u000aand a new line\""), std::string::npos);

    // mdbtools shows an empty text as it shows NULL, so the rows are checked as stored: an empty
    // text has no bytes and its bit in the null mask set, an empty memo is a header of length 0
    // marked inline, and a NULL has neither bytes nor bit. A row: the column count, the Long, the
    // variable part, its end, the variable columns' offsets (last first), their count, the mask.
    AccessTable e{"E", {{"n", AccessType::Long}, {"s", AccessType::Text}, {"m", AccessType::Memo}},
                  {{I(0x5A5A5A5A), S(""), S("")}, {I(0x3C3C3C3C), Null(), Null()}}};
    const std::string small = AccessFileImage({e});
    EXPECT_NE(small.find("\x03\x00\x5A\x5A\x5A\x5A"
                         "\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00\x00"
                         "\x12\x00\x06\x00\x06\x00\x02\x00\x07"s),
              std::string::npos);
    EXPECT_NE(small.find("\x03\x00\x3C\x3C\x3C\x3C\x06\x00\x06\x00\x06\x00\x02\x00\x01"s), std::string::npos);
}

TEST(AccessWriter, LongMemosAndOleValuesComeBackWhole)
{
    // Inline in the row, alone on a long-value page, and chained over several pages.
    std::vector<std::string> memos;
    std::vector<std::string> blobs;
    for (std::size_t size : {0u, 100u, 600u, 3000u, 20000u}) {
        std::string ascii, cjk, bytes;
        for (std::size_t i = 0; ascii.size() < size; ++i)
            ascii += "line " + std::to_string(i) + "; ";
        for (std::size_t i = 0; cjk.size() < size * 3; ++i)
            cjk += "東京" + std::to_string(i);
        for (std::size_t i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
        memos.push_back(ascii);
        memos.push_back(cjk);
        blobs.push_back(bytes);
        blobs.push_back(bytes);
    }
    AccessTable t{"Long", {{"n", AccessType::Long}, {"m", AccessType::Memo}, {"o", AccessType::Ole}}, {}};
    for (std::size_t i = 0; i < memos.size(); ++i)
        t.rows.push_back({I(static_cast<std::int64_t>(i)), S(memos[i]), AccessBytes{blobs[i]}});
    TempDir dir;
    const fs::path file = Write("long.mdb", {t});
    const MdbRows got = MdbExportRows(file, "Long");
    ASSERT_EQ(got.size(), memos.size());
    for (std::size_t i = 0; i < memos.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + ", " + std::to_string(memos[i].size()) + " bytes");
        EXPECT_EQ(got[i][0], std::to_string(i));
        EXPECT_TRUE(got[i][1] == (memos[i].empty() ? kMdbNull : memos[i])) << got[i][1].substr(0, 80);
        EXPECT_TRUE(got[i][2] == Hex(blobs[i])) << got[i][2].substr(0, 80);
    }
}

TEST(AccessWriter, SeveralTablesEachWithItsOwnRowsAndTypes)
{
    AccessTable a{"EmployeeTerritories",
                  {{"EmployeeID", AccessType::Long}, {"TerritoryID", AccessType::Text, 20}},
                  {{I(1), S("06897")}, {I(2), S("19713")}, {Null(), S("01581")}}};
    AccessTable b{"Employees",
                  {{"EmployeeID", AccessType::Long},
                   {"LastName", AccessType::Text, 20},
                   {"HireDate", AccessType::DateTime},
                   {"Salary", AccessType::Currency},
                   {"Active", AccessType::Boolean},
                   {"Notes", AccessType::Memo}},
                  {{I(1), S("Davolio"), AccessDate{1992, 5, 1}, AccessCurrency{25000000}, true, S("Education")},
                   {I(2), S("Fuller"), Null(), Null(), false, Null()}}};
    AccessTable c{"Small numbers", {{"Flag", AccessType::Byte}, {"Count", AccessType::Integer}, {"Ratio", AccessType::Double}},
                  {}};
    TempDir dir;
    const fs::path file = Write("several.mdb", {a, b, c});

    const CommandOutput tables = RunCommand("mdb-tables -1 " + ShellQuoted(file.string()));
    EXPECT_EQ(tables.text, "EmployeeTerritories\nEmployees\nSmall numbers\n");
    EXPECT_EQ(MdbExportRows(file, "EmployeeTerritories"),
              (MdbRows{{"1", "06897"}, {"2", "19713"}, {kMdbNull, "01581"}}));
    EXPECT_EQ(MdbExportRows(file, "employees"), (MdbRows{{"1", "Davolio", "1992-05-01 00:00:00", "2500.0000", "1", "Education"},
                                              {"2", "Fuller", kMdbNull, kMdbNull, "0", kMdbNull}}));
    EXPECT_EQ(MdbExportRows(file, "Small numbers"), MdbRows{});

    const std::string schema = RunCommand("mdb-schema " + ShellQuoted(file.string())).text;
    for (const char* line : {"[EmployeeID]\t\t\tLong Integer", "[TerritoryID]\t\t\tText (20)",
                             "[LastName]\t\t\tText (20)", "[HireDate]\t\t\tDateTime", "[Salary]\t\t\tCurrency",
                             "[Active]\t\t\tBoolean NOT NULL", "[Notes]\t\t\tMemo/Hyperlink", "[Flag]\t\t\tByte",
                             "[Count]\t\t\tInteger", "[Ratio]\t\t\tDouble"})
        EXPECT_NE(schema.find(line), std::string::npos) << line << "\n" << schema;
}

TEST(AccessWriter, LargeTablesSpanManyDataPages)
{
    // 5,000 short rows fill dozens of pages; 12,000 rows of 200 characters fill more pages than
    // an inline usage map covers (512), so the table's map points to map pages.
    struct Case {
        std::size_t rows;
        std::size_t width;
        std::size_t minPages;
    };
    for (const Case& c : {Case{5000, 5, 20}, Case{12000, 200, 520}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows");
        AccessTable t{"Big", {{"n", AccessType::Long}, {"s", AccessType::Text, 255}}, {}};
        auto text = [&](std::size_t i) {
            std::string s = std::to_string(i * 7919 % 100000);
            return std::string(c.width - std::min(c.width, s.size()), '0') + s;
        };
        for (std::size_t i = 0; i < c.rows; ++i)
            t.rows.push_back({I(static_cast<std::int64_t>(i)), S(text(i))});
        AccessTable after{"After", {{"n", AccessType::Long}}, {{I(42)}}};
        TempDir dir;
        const fs::path file = Write("big.mdb", {t, after});
        EXPECT_GE(fs::file_size(file) / 4096, c.minPages);
        const MdbRows got = MdbExportRows(file, "Big");
        ASSERT_EQ(got.size(), c.rows);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < c.rows; ++i)
            wrong += got[i] != std::vector<std::string>{std::to_string(i), text(i)};
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(MdbExportRows(file, "After"), MdbRows{{"42"}});
    }
}

TEST(AccessWriter, RefusesWhatAnAccessFileCannotHold)
{
    struct Case {
        const char* what;
        std::vector<AccessTable> tables;
        const char* message;
    };
    const std::vector<AccessColumn> one = {{"v", AccessType::Long}};
    const std::vector<Case> cases = {
        {"a Byte of 256", {{"T", {{"v", AccessType::Byte}}, {{I(256)}}}}, "out of range for a Byte column"},
        {"a negative Byte", {{"T", {{"v", AccessType::Byte}}, {{I(-1)}}}}, "out of range"},
        {"an Integer of 32768", {{"T", {{"v", AccessType::Integer}}, {{I(32768)}}}}, "out of range"},
        {"a Long past 32 bits", {{"T", one, {{I(2147483648LL)}}}}, "out of range"},
        {"text in a Long", {{"T", one, {{S("1")}}}}, "not a value for a Long column"},
        {"a number in a Text", {{"T", {{"v", AccessType::Text}}, {{I(1)}}}}, "not a value for a Text column"},
        {"a NULL Yes/No", {{"T", {{"v", AccessType::Boolean}}, {{Null()}}}}, "cannot hold NULL"},
        {"text past its length", {{"T", {{"v", AccessType::Text, 3}}, {{S("東京都庁")}}}}, "longer than the column's 3"},
        {"a Text of 256", {{"T", {{"v", AccessType::Text, 256}}, {}}}, "1 to 255 characters"},
        {"text not UTF-8", {{"T", {{"v", AccessType::Text}}, {{S("\xC3\x28")}}}}, "not UTF-8"},
        {"an encoded surrogate", {{"T", {{"v", AccessType::Memo}}, {{S("\xED\xA0\x80")}}}}, "not UTF-8"},
        {"a cut character", {{"T", {{"v", AccessType::Memo}}, {{S("ab\xE6\x9D")}}}}, "not UTF-8"},
        {"an infinite Double", {{"T", {{"v", AccessType::Double}}, {{1.0 / 0.0}}}}, "no infinity"},
        {"the 30th of February", {{"T", {{"v", AccessType::DateTime}}, {{AccessDate{2023, 2, 29}}}}}, "not a date"},
        {"a row too short", {{"T", {{"a", AccessType::Long}, {"b", AccessType::Long}}, {{I(1)}}}}, "1 values for 2"},
        {"a row wider than a page", {Wide()}, "more than a page holds"},
        {"two tables of one name", {{"Orders", one, {}}, {"ORDERS", one, {}}}, "two tables named"},
        {"a table named as the catalog", {{"msysobjects", one, {}}}, "two tables named"},
        {"two columns of one name", {{"T", {{"a", AccessType::Long}, {"A", AccessType::Text}}, {}}}, "two columns"},
        {"no columns", {{"T", {}, {}}}, "1 to 255 columns"},
        {"an empty name", {{"", one, {}}}, "1 to 64 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string message;
        try {
            AccessFileImage(c.tables);
        } catch (const AccessWriterError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << "message: " << message;
        EXPECT_FALSE(message.empty());
    }
    // What the definition page holds: a password of at most 20 characters, a creation date.
    const std::vector<AccessTable> tables = {{"T", one, {}}};
    EXPECT_THROW(AccessFileImage(tables, nullptr, {AccessDate{2024, 1, 1}, std::string(21, 'p')}), AccessWriterError);
    EXPECT_THROW(AccessFileImage(tables, nullptr, {AccessDate{2024, 1, 1}, "\xC3\x28"}), AccessWriterError);
    EXPECT_THROW(AccessFileImage(tables, nullptr, {AccessDate{2024, 2, 30}, ""}), AccessWriterError);
    EXPECT_NO_THROW(AccessFileImage(tables, nullptr, {AccessDate{2024, 1, 1}, std::string(20, 'p')}));
}

TEST(AccessWriter, DamagedCopiesForTheReadersTests)
{
    // The copies that readers' tests feed to their guards: mdbtools refuses a truncated file and
    // dies of a signal on a flipped usage-map pointer (an unchecked read). The intact file reads.
    AccessTable a{"First", {{"n", AccessType::Long}}, {{I(1)}}};
    AccessTable b{"employeeterritories", {{"EmployeeID", AccessType::Long}, {"TerritoryID", AccessType::Text, 20}},
                  {{I(1), S("06897")}, {I(2), S("19713")}}};
    AccessFileLayout layout;
    const std::string image = AccessFileImage({a, b}, &layout);
    ASSERT_EQ(layout.definitionPages.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(image[layout.definitionPages[1] * kAccessPageSize]), 0x02)
        << "a definition page";
    TempDir dir;
    auto exportStatus = [&](const std::string& bytes) {
        std::ofstream("copy.mdb", std::ios::binary | std::ios::trunc) << bytes;
        // The shell reports a command killed by signal N as status 128 + N.
        return RunCommand("mdb-export copy.mdb employeeterritories").status;
    };
    EXPECT_EQ(exportStatus(image), 0);
    for (std::size_t size : {std::size_t{0}, std::size_t{100}, 3 * kAccessPageSize, image.size() - kAccessPageSize}) {
        SCOPED_TRACE("truncated to " + std::to_string(size));
        EXPECT_EQ(TruncatedCopy(image, size).size(), size);
        EXPECT_EQ(exportStatus(TruncatedCopy(image, size)), 1);
    }
    const std::size_t pointer = layout.definitionPages[1] * kAccessPageSize + kAccessUsageMapPointer;
    const std::string flipped = FlippedCopy(image, {pointer, image.size() + 10});
    EXPECT_EQ(flipped.size(), image.size());
    EXPECT_EQ(static_cast<unsigned char>(flipped[pointer]), static_cast<unsigned char>(image[pointer] ^ 0xFF));
    EXPECT_EQ(flipped.substr(0, pointer), image.substr(0, pointer));
    EXPECT_EQ(flipped.substr(pointer + 1), image.substr(pointer + 1));
    EXPECT_EQ(exportStatus(flipped), 128 + 11);
}
