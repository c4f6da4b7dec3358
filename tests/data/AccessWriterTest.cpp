// The Access writer, read back with mdbtools' own programs (mdb-export, mdb-json, mdb-schema,
// mdb-tables) as an independent reader, in each format it writes (Access 97, 2000, 2007, 2016):
// every value, NULL and character compared with what was written, the layouts of edited files,
// and the values that do not fit refused. Where mdb-export 1.0 itself reads a value wrong, the
// test says so and checks the stored bytes.
#include "tools/AccessWriter.h"
#include "tests/support/AccessSurgery.h"
#include "tests/support/MdbTools.h"
#include "tests/support/TestSupport.h"
#include "tools/SampleDb.h"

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

AccessValue Null()
{
    return AccessValue();
}
AccessValue I(std::int64_t v)
{
    return AccessValue(v);
}
AccessValue S(const std::string& v)
{
    return AccessValue(v);
}

struct Version {
    AccessVersion version;
    const char* name;
    const char* mdbVer; // what mdb-ver says of the file
};

const std::vector<Version>& Versions()
{
    static const std::vector<Version> versions = {{AccessVersion::Access97, "Access 97", "JET3"},
                                                  {AccessVersion::Access2000, "Access 2000", "JET4"},
                                                  {AccessVersion::Access2007, "Access 2007", "ACE12"},
                                                  {AccessVersion::Access2016, "Access 2016", "ACE16"}};
    return versions;
}

AccessFileOptions In(AccessVersion version)
{
    AccessFileOptions o;
    o.version = version;
    return o;
}

fs::path Write(const std::string& name, const std::vector<AccessTable>& tables, const AccessFileOptions& options)
{
    const fs::path p = fs::current_path() / name;
    WriteAccessFile(p.string(), tables, options);
    return p;
}

std::string Unhex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// A Decimal as mdb-export 1.0 shows it: the stored (unscaled) digits with the column's scale of
// them after the point, trailing zeros kept.
std::string PointPlacedAt(const std::string& unscaled, int places)
{
    const bool negative = unscaled[0] == '-';
    std::string digits = unscaled.substr(negative);
    if (places == 0)
        return unscaled;
    if (digits.size() < static_cast<std::size_t>(places) + 1)
        digits.insert(0, static_cast<std::size_t>(places) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(places), ".");
    return (negative ? "-" : "") + digits;
}

std::uint32_t PageWord(const std::string& image, std::size_t pageSize, std::uint32_t page, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(image[page * pageSize + at + static_cast<std::size_t>(i)]);
    return v;
}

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
        {I(255), I(-32768), I(-2147483648LL), AccessCurrency{12345678}, 0.15, AccessDate{2024, 2, 29, 13, 45, 7}, true,
         S("Ä€"), S("short memo ü"), AccessBytes{"\x01\x02\x00\xFF"s}},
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
        {"1", "-1", "-1", "-922337203685477.5807", "0.3333333333333333", "4000-06-15 23:59:59", "0", "\"a\", 'b'\nc",
         "a\tb", "7F"},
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
    for (const Case& c :
         {Case{{1899, 12, 30, 0, 0, 0}, 0.0}, Case{{1900, 1, 1, 12, 0, 0}, 2.5}, Case{{1899, 12, 29, 6, 0, 0}, -1.25},
          Case{{1800, 1, 1, 0, 0, 0}, -36522.0}, Case{{2000, 2, 29, 18, 0, 0}, 36585.75},
          Case{{9999, 12, 31, 0, 0, 0}, 2958465.0}, Case{{100, 1, 1, 0, 0, 0}, -657434.0}}) {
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
        {"01000",
         "\xFF\xFE"
         "01000"},
        {"Zürich",
         "\xFF\xFE"
         "Z\xFCrich"},
        {"東京", "\x71\x67\xAC\x4E"s},
        {"Zürich 東京 Tower",
         "\xFF\xFE"
         "Z\xFCrich \0\x71\x67\xAC\x4E\0 Tower"s},
        {"一番 Ichiban", "\x00\x4E\x6A\x75\x20\x00I\0c\0h\0i\0b\0a\0n\0"s},
        {"Ā", "\x00\x01"s},
        {"𝄞 clef", "\xFF\xFE\0\x34\xD8\x1E\xDD\0 clef"s, false},
        {"😀 smile", "\x3D\xD8\x00\xDE\x20\0s\0m\0i\0l\0e\0"s, false},
        {"\"quoted\", with comma\nand a new line",
         "\xFF\xFE"
         "\"quoted\", with comma\nand a new line"},
        {std::string(255, 'x'), "\xFF\xFE" + std::string(255, 'x')},
        {std::string(100, 'y') + "語", "\xFF\xFE" + std::string(100, 'y') + "\0\x9E\x8A"s},
    };
    // Jet 4 and the ACE formats store text alike.
    for (AccessVersion version : {AccessVersion::Access2000, AccessVersion::Access2007, AccessVersion::Access2016}) {
        SCOPED_TRACE(static_cast<int>(version));
        AccessTable t{"Texts", {{"n", AccessType::Long}, {"s", AccessType::Text, 255}, {"m", AccessType::Memo}}, {}};
        for (std::size_t i = 0; i < cases.size(); ++i)
            t.rows.push_back({I(static_cast<std::int64_t>(i)), S(cases[i].text), S(cases[i].text)});
        TempDir dir;
        const fs::path file = Write("texts.mdb", {t}, In(version));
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
    }

    // mdbtools shows an empty text as it shows NULL, so the rows are checked as stored: an empty
    // text has no bytes and its bit in the null mask set, an empty memo is a header of length 0
    // marked inline, and a NULL has neither bytes nor bit. A row: the column count, the Long, the
    // variable part, its end, the variable columns' offsets (last first), their count, the mask.
    AccessTable e{"E",
                  {{"n", AccessType::Long}, {"s", AccessType::Text}, {"m", AccessType::Memo}},
                  {{I(0x5A5A5A5A), S(""), S("")}, {I(0x3C3C3C3C), Null(), Null()}}};
    const std::string small = AccessFileImage({e});
    EXPECT_NE(small.find("\x03\x00\x5A\x5A\x5A\x5A"
                         "\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00\x00"
                         "\x12\x00\x06\x00\x06\x00\x02\x00\x07"s),
              std::string::npos);
    EXPECT_NE(small.find("\x03\x00\x3C\x3C\x3C\x3C\x06\x00\x06\x00\x06\x00\x02\x00\x01"s), std::string::npos);
    // The same in Access 97, whose row keeps its count, offsets and their count in a byte each.
    const std::string jet3 = AccessFileImage({e}, nullptr, In(AccessVersion::Access97));
    EXPECT_NE(jet3.find("\x03\x5A\x5A\x5A\x5A"
                        "\x00\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00\x00"
                        "\x11\x05\x05\x02\x07"s),
              std::string::npos);
    EXPECT_NE(jet3.find("\x03\x3C\x3C\x3C\x3C\x05\x05\x05\x02\x01"s), std::string::npos);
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
    AccessTable c{"Small numbers",
                  {{"Flag", AccessType::Byte}, {"Count", AccessType::Integer}, {"Ratio", AccessType::Double}},
                  {}};
    TempDir dir;
    const fs::path file = Write("several.mdb", {a, b, c});

    const CommandOutput tables = RunCommand("mdb-tables -1 " + ShellQuoted(file.string()));
    EXPECT_EQ(tables.text, "EmployeeTerritories\nEmployees\nSmall numbers\n");
    EXPECT_EQ(MdbExportRows(file, "EmployeeTerritories"),
              (MdbRows{{"1", "06897"}, {"2", "19713"}, {kMdbNull, "01581"}}));
    EXPECT_EQ(MdbExportRows(file, "employees"),
              (MdbRows{{"1", "Davolio", "1992-05-01 00:00:00", "2500.0000", "1", "Education"},
                       {"2", "Fuller", kMdbNull, kMdbNull, "0", kMdbNull}}));
    EXPECT_EQ(MdbExportRows(file, "Small numbers"), MdbRows{});

    const std::string schema = RunCommand("mdb-schema " + ShellQuoted(file.string())).text;
    for (const char* line :
         {"[EmployeeID]\t\t\tLong Integer", "[TerritoryID]\t\t\tText (20)", "[LastName]\t\t\tText (20)",
          "[HireDate]\t\t\tDateTime", "[Salary]\t\t\tCurrency", "[Active]\t\t\tBoolean NOT NULL",
          "[Notes]\t\t\tMemo/Hyperlink", "[Flag]\t\t\tByte", "[Count]\t\t\tInteger", "[Ratio]\t\t\tDouble"})
        EXPECT_NE(schema.find(line), std::string::npos) << line << "\n" << schema;
}

TEST(AccessWriter, LargeTablesSpanManyDataPages)
{
    // 5,000 short rows fill dozens of pages; 12,000 rows of 200 characters fill more pages than
    // an inline usage map covers (512), so the table's map points to map pages (Jet 3's cover
    // fewer pages each, being half the size).
    struct Case {
        std::size_t rows;
        std::size_t width;
        std::size_t minPages;
    };
    for (AccessVersion version : {AccessVersion::Access2000, AccessVersion::Access97}) {
        for (const Case& c : {Case{5000, 5, 20}, Case{12000, 200, 520}}) {
            SCOPED_TRACE(std::to_string(c.rows) + " rows, version " + std::to_string(static_cast<int>(version)));
            AccessTable t{"Big", {{"n", AccessType::Long}, {"s", AccessType::Text, 255}}, {}};
            auto text = [&](std::size_t i) {
                std::string s = std::to_string(i * 7919 % 100000);
                return std::string(c.width - std::min(c.width, s.size()), '0') + s;
            };
            for (std::size_t i = 0; i < c.rows; ++i)
                t.rows.push_back({I(static_cast<std::int64_t>(i)), S(text(i))});
            AccessTable after{"After", {{"n", AccessType::Long}}, {{I(42)}}};
            AccessFileLayout layout;
            const std::string image = AccessFileImage({t, after}, &layout, In(version));
            TempDir dir;
            const fs::path file = fs::current_path() / "big.mdb";
            std::ofstream(file, std::ios::binary) << image;
            EXPECT_GE(layout.tables.at(0).dataPages.size(), c.minPages);
            EXPECT_EQ(layout.mapPages.empty(), c.rows < 10000);
            const MdbRows got = MdbExportRows(file, "Big");
            ASSERT_EQ(got.size(), c.rows);
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < c.rows; ++i)
                wrong += got[i] != std::vector<std::string>{std::to_string(i), text(i)};
            EXPECT_EQ(wrong, 0u);
            EXPECT_EQ(MdbExportRows(file, "After"), MdbRows{{"42"}});
        }
    }
}

TEST(AccessWriter, RefusesWhatAnAccessFileCannotHold)
{
    struct Case {
        const char* what;
        std::vector<AccessTable> tables;
        const char* message;
        AccessVersion version = AccessVersion::Access2000;
    };
    const std::vector<AccessColumn> one = {{"v", AccessType::Long}};
    AccessTable added{"T", {{"a", AccessType::Long}, {"b", AccessType::Long}, {"c", AccessType::Long}}, {{I(1)}}};
    added.addedColumns = 1;
    AccessTable layouts{"T", one, {{I(1)}}};
    layouts.rowLayouts = {AccessRowLayout::Normal, AccessRowLayout::Deleted};
    const std::vector<Case> cases = {
        {"a Byte of 256", {{"T", {{"v", AccessType::Byte}}, {{I(256)}}}}, "out of range for a Byte column"},
        {"a negative Byte", {{"T", {{"v", AccessType::Byte}}, {{I(-1)}}}}, "out of range"},
        {"an Integer of 32768", {{"T", {{"v", AccessType::Integer}}, {{I(32768)}}}}, "out of range"},
        {"a Long past 32 bits", {{"T", one, {{I(2147483648LL)}}}}, "out of range"},
        {"text in a Long", {{"T", one, {{S("1")}}}}, "not a value for a Long column"},
        {"a number in a Text", {{"T", {{"v", AccessType::Text}}, {{I(1)}}}}, "not a value for a Text column"},
        {"a NULL Yes/No", {{"T", {{"v", AccessType::Boolean}}, {{Null()}}}}, "cannot hold NULL"},
        {"text past its length",
         {{"T", {{"v", AccessType::Text, 3}}, {{S("東京都庁")}}}},
         "longer than the column's 3"},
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
        {"a Decimal in Access 97", {{"T", {{"v", AccessType::Decimal}}, {}}}, "no Decimal", AccessVersion::Access97},
        {"a Large Number before Access 2016",
         {{"T", {{"v", AccessType::BigInt}}, {}}},
         "Access 2016",
         AccessVersion::Access2007},
        {"a Decimal of precision 29", {{"T", {{"v", AccessType::Decimal, 255, 29, 0}}, {}}}, "precision of 1 to 28"},
        {"a Decimal past its precision",
         {{"T", {{"v", AccessType::Decimal, 255, 5, 2}}, {{AccessDecimal{"1234.5"}}}}},
         "more than the column's 5 digits"},
        {"a Decimal past its scale",
         {{"T", {{"v", AccessType::Decimal, 255, 5, 2}}, {{AccessDecimal{"1.234"}}}}},
         "more than the column's 2 digits after"},
        {"a Decimal that is no number",
         {{"T", {{"v", AccessType::Decimal}}, {{AccessDecimal{"1e5"}}}}},
         "not a decimal"},
        {"a GUID without its dashes",
         {{"T", {{"v", AccessType::Guid}}, {{AccessGuid{"{6F9619FF8B86D011B42D00C04FC964FF}"}}}}},
         "not a GUID"},
        {"a Binary past its length", {{"T", {{"v", AccessType::Binary, 2}}, {{AccessBytes{"abc"}}}}}, "2 bytes"},
        {"a Single out of range", {{"T", {{"v", AccessType::Single}}, {{1e39}}}}, "out of range for a Single"},
        {"a row shorter than the added columns allow", {added}, "1 values for 3"},
        {"more row layouts than rows", {layouts}, "more row layouts than rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string message;
        try {
            AccessFileImage(c.tables, nullptr, In(c.version));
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
    AccessTable b{"employeeterritories",
                  {{"EmployeeID", AccessType::Long}, {"TerritoryID", AccessType::Text, 20}},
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

TEST(AccessWriter, EveryFormatHoldsEveryTypeItHas)
{
    // One table of every type each format has, read back by mdb-export. mdb-export 1.0 gets three
    // of them wrong, and the stored bytes are checked for those: it has no case for a Large Number
    // (shows it as NULL, with a warning); it cuts a Binary value at its first zero byte; it shows a
    // Replication ID as text in a form of its own, {8-4-4-16} (the usual is {8-4-4-4-12}), which
    // -b hex turns into the hex of that text. It shows a date before 1900 as 1900-01-00, and a time
    // that rounds up to midnight as 24:00:00 of the day before. A Decimal it shows with its scale's
    // digits after the point (PointPlacedAt): a column whose precision and scale differ shows that
    // the two bytes of the definition are where Access keeps them.
    using std::string_literals::operator""s;
    for (const Version& v : Versions()) {
        SCOPED_TRACE(v.name);
        const bool jet3 = v.version == AccessVersion::Access97;
        const bool ace16 = v.version == AccessVersion::Access2016;
        AccessTable t{"Types",
                      {{"b", AccessType::Byte},
                       {"i", AccessType::Integer},
                       {"l", AccessType::Long},
                       {"c", AccessType::Currency},
                       {"f", AccessType::Single},
                       {"d", AccessType::Double},
                       {"t", AccessType::DateTime},
                       {"y", AccessType::Boolean},
                       {"s", AccessType::Text, 50},
                       {"m", AccessType::Memo},
                       {"o", AccessType::Ole},
                       {"g", AccessType::Guid},
                       {"x", AccessType::Binary, 8}},
                      {}};
        std::vector<std::vector<AccessValue>> rows = {
            {I(255), I(-32768), I(-2147483648LL), AccessCurrency{12345678}, 0.1, 0.15,
             AccessDate{2024, 2, 29, 13, 45, 7}, true, S("Zürich €"), S("short memo ü"),
             AccessBytes{"\x01\x02\x00\xFF"s}, AccessGuid{"{6f9619ff-8b86-d011-b42d-00c04fc964ff}"},
             AccessBytes{"\x01\x02\xFF"s}},
            {Null(), Null(), Null(), Null(), Null(), Null(), Null(), false, Null(), Null(), Null(), Null(), Null()},
            {I(0), I(32767), I(2147483647), AccessCurrency{-5}, 0.001, -1e300, AccessDays{-1.99999999}, true, S(""),
             S("m"), AccessBytes{""}, AccessGuid{"{00000000-0000-0000-0000-000000000001}"}, AccessBytes{"A\0B"s}},
            {I(1), I(-1), I(-1), AccessCurrency{-9223372036854775807LL}, -2.5, 1.0 / 3, AccessDays{36524.99999999},
             false, S("\"a\", 'b'\nc"), S("a\tb"), AccessBytes{"\x7F"},
             AccessGuid{"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"}, AccessBytes{""}},
        };
        MdbRows expected = {
            {"255", "-32768", "-2147483648", "1234.5678", "0.1", "0.15", "2024-02-29 13:45:07", "1", "Zürich €",
             "short memo ü", "010200FF", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", "0102FF"},
            {kMdbNull, kMdbNull, kMdbNull, kMdbNull, kMdbNull, kMdbNull, kMdbNull, "0", kMdbNull, kMdbNull, kMdbNull,
             kMdbNull, kMdbNull},
            // -1.99999999 is 1899-12-30 00:00:00 (23:59:59.9991 of the 29th, rounded to the second).
            {"0", "32767", "2147483647", "-0.0005", "0.001", "-1e+300", "1900-01-00 00:00:00", "1", kMdbNull, "m", "",
             "{00000000-0000-0000-0000-000000000001}", "41"},
            // 36524.99999999 is 1999-12-31 00:00:00.
            {"1", "-1", "-1", "-922337203685477.5807", "-2.5", "0.3333333333333333", "1999-12-30 24:00:00", "0",
             "\"a\", 'b'\nc", "a\tb", "7F", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", kMdbNull},
        };
        if (!jet3) {
            t.columns.push_back({"n", AccessType::Decimal, 255, 18, 4});
            t.columns.push_back({"p", AccessType::Decimal, 255, 28, 0});
            const std::vector<std::pair<const char*, const char*>> decimals = {
                {"-12.3456", "9999999999999999999999999999"}, {nullptr, nullptr}, {"0.0001", "-1"}, {"7", "0"}};
            const std::vector<std::pair<const char*, const char*>> unscaled = {
                {"-123456", "9999999999999999999999999999"}, {nullptr, nullptr}, {"1", "-1"}, {"70000", "0"}};
            for (std::size_t r = 0; r < rows.size(); ++r) {
                rows[r].push_back(decimals[r].first ? AccessValue(AccessDecimal{decimals[r].first}) : Null());
                rows[r].push_back(decimals[r].second ? AccessValue(AccessDecimal{decimals[r].second}) : Null());
                expected[r].push_back(unscaled[r].first ? PointPlacedAt(unscaled[r].first, 4) : kMdbNull);
                expected[r].push_back(unscaled[r].second ? PointPlacedAt(unscaled[r].second, 0) : kMdbNull);
            }
        }
        if (ace16) {
            t.columns.push_back({"big", AccessType::BigInt});
            const std::vector<AccessValue> bigs = {I(0x0123456789ABCDEF), Null(), I(INT64_MIN), I(INT64_MAX)};
            for (std::size_t r = 0; r < rows.size(); ++r) {
                rows[r].push_back(bigs[r]);
                expected[r].push_back(kMdbNull);
            }
        }
        t.rows = rows;
        TempDir dir;
        const fs::path file = Write("types.mdb", {t}, In(v.version));
        EXPECT_EQ(RunCommand("mdb-ver " + ShellQuoted(file.string())).text, std::string(v.mdbVer) + "\n");
        std::string warnings;
        MdbRows got = MdbExportRows(file, "Types", &warnings);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t r = 0; r < expected.size(); ++r) {
            ASSERT_EQ(got[r].size(), expected[r].size());
            if (expected[r][11] != kMdbNull) // mdb-export's form of a GUID: without the fourth dash
                expected[r][11].erase(24, 1);
            if (got[r][11] != kMdbNull)
                got[r][11] = Unhex(got[r][11]);
            for (std::size_t c = 0; c < expected[r].size(); ++c)
                EXPECT_EQ(got[r][c], expected[r][c]) << "row " << r << ", column " << t.columns[c].name;
        }
        EXPECT_EQ(warnings.find("unsupported data type 19") != std::string::npos, ace16) << warnings;

        // The stored bytes of the values mdb-export does not show right, and of the decimals.
        const std::string image = FileBytes(file);
        if (!jet3) {
            EXPECT_NE(image.find("\x80\0\0\0\0\0\0\0\0\0\0\0\0\x40\xE2\x01\x00"s), std::string::npos) << "-12.3456";
            EXPECT_NE(image.find("\0\0\0\0\0\x5E\xCE\x4F\x20\x61\x02\x25\x3E\xFF\xFF\xFF\x0F"s), std::string::npos)
                << "28 nines: 0x204FCE5E 3E250261 0FFFFFFF";
        }
        if (ace16) {
            EXPECT_NE(image.find("\xEF\xCD\xAB\x89\x67\x45\x23\x01"s), std::string::npos);
        }
        EXPECT_NE(image.find("A\0B"s), std::string::npos);
        EXPECT_NE(image.find("\xFF\x19\x96\x6F\x86\x8B\x11\xD0\xB4\x2D\x00\xC0\x4F\xC9\x64\xFF"s), std::string::npos);
        const double nearMidnight = -1.99999999;
        EXPECT_NE(image.find(std::string(reinterpret_cast<const char*>(&nearMidnight), 8)), std::string::npos);
    }
}

TEST(AccessWriter, Access97TextIsInTheFilesCodePage)
{
    // Jet 3 stores text, memos and names one byte a character in the code page named on the
    // definition page; mdbtools converts from it. A character the code page lacks is refused.
    struct Case {
        int codePage;
        std::string text;
        std::string stored;
    };
    for (const Case& c :
         {Case{1252, "Zürich € ÿ", "Z\xFCrich \x80 \xFF"},
          Case{1251, "Привет, Ёж", "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6"}, Case{1250, "Łódź", "\xA3\xF3\x64\x9F"}}) {
        SCOPED_TRACE(c.codePage);
        AccessFileOptions o = In(AccessVersion::Access97);
        o.codePage = c.codePage;
        AccessTable t{
            c.text, {{c.text, AccessType::Text, 20}, {"m", AccessType::Memo}}, {{S(c.text), S(c.text + " memo")}}};
        TempDir dir;
        const fs::path file = Write("cp.mdb", {t}, o);
        EXPECT_EQ(RunCommand("mdb-tables -1 " + ShellQuoted(file.string())).text, c.text + "\n");
        EXPECT_EQ(MdbExportRows(file, c.text), (MdbRows{{c.text, c.text + " memo"}}));
        EXPECT_NE(RunCommand("mdb-export " + ShellQuoted(file.string()) + " " + ShellQuoted(c.text))
                      .text.find(c.text + ",m\n"),
                  std::string::npos)
            << "the column's name";
        EXPECT_NE(FileBytes(file).find(c.stored + " memo"), std::string::npos);
    }
    AccessFileOptions o = In(AccessVersion::Access97);
    for (const char* text : {"東京", "Привет"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(AccessFileImage({{"T", {{"s", AccessType::Text}}, {{S(text)}}}}, nullptr, o), AccessWriterError);
    }
    o.codePage = 65001;
    EXPECT_THROW(AccessFileImage({{"T", {{"s", AccessType::Text}}, {}}}, nullptr, o), AccessWriterError);
}

TEST(AccessWriter, Access97RowsOverTwoHundredFiftySixBytesKeepTheirOffsets)
{
    // Jet 3 keeps a row's variable-column offsets in one byte each, with a jump table for rows
    // longer than 256 bytes (one entry per 256 bytes, and a spare one when the row's tail pushes
    // its length past a boundary its data does not reach). Rows of every length from a few bytes
    // to 1,300, with the boundaries falling before, inside and after each column.
    AccessTable t{"Wide",
                  {{"n", AccessType::Long},
                   {"a", AccessType::Text, 255},
                   {"b", AccessType::Text, 255},
                   {"m", AccessType::Memo},
                   {"c", AccessType::Text, 255},
                   {"d", AccessType::Text, 255},
                   {"e", AccessType::Text, 255}},
                  {}};
    MdbRows expected;
    for (int k = 0; k < 400; ++k) {
        std::vector<std::string> cells = {std::to_string(k)};
        std::vector<AccessValue> row = {I(k)};
        for (int col = 0; col < 6; ++col) {
            const std::size_t length = col == 2 ? static_cast<std::size_t>(k % 7) * 30
                                                : static_cast<std::size_t>((k * (col + 3) + col * 17) % 256);
            const std::string text(length, static_cast<char>('a' + (k + col) % 26));
            row.push_back(k % 13 == col ? Null() : S(text));
            cells.push_back(k % 13 == col || text.empty() ? kMdbNull : text);
        }
        t.rows.push_back(row);
        expected.push_back(cells);
    }
    AccessFileOptions o = In(AccessVersion::Access97);
    o.longValues.inlineLimit = 200;
    TempDir dir;
    const fs::path file = Write("wide.mdb", {t}, o);
    const MdbRows got = MdbExportRows(file, "Wide");
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r)
        EXPECT_EQ(got[r], expected[r]) << "row " << r;
}

TEST(AccessWriter, LayoutsOfEditedFiles)
{
    // What Access leaves in a table it has edited: rows moved to another page, deleted rows, rows
    // written before two columns were added, and a dropped column's values in every row. A reader
    // shows rows 0, 1, 3, 4, 5, 6, 7 in that order, NULL in the added columns of rows 0 to 3, and
    // no column "gone".
    //
    // mdb-export 1.0 reads the row-offset flags the other way round (it takes 0x4000 for deleted):
    // it skips the pointers of moved rows, reads the moved rows where they lie (after the others)
    // and shows the deleted row.
    using std::string_literals::operator""s;
    for (const Version& v : Versions()) {
        SCOPED_TRACE(v.name);
        AccessTable t{"Edited",
                      {{"n", AccessType::Long},
                       {"gone", AccessType::Text, 10, 18, 0, true},
                       {"s", AccessType::Text, 100},
                       {"lost", AccessType::Integer, 255, 18, 0, true},
                       {"m", AccessType::Memo},
                       {"added", AccessType::Long},
                       {"note", AccessType::Text, 20}},
                      {}};
        t.addedColumns = 2;
        std::vector<std::vector<std::string>> shown(8);
        for (int i = 0; i < 8; ++i) {
            std::vector<AccessValue> row = {I(i), S("old " + std::to_string(i)), S(std::string(10 * i + 1, 'a' + i)),
                                            I(-i), S("memo " + std::to_string(i))};
            shown[i] = {std::to_string(i), std::string(10 * i + 1, 'a' + i), "memo " + std::to_string(i), kMdbNull,
                        kMdbNull};
            if (i >= 4) {
                row.push_back(I(100 + i));
                row.push_back(S("new"));
                shown[i][3] = std::to_string(100 + i);
                shown[i][4] = "new";
            }
            t.rows.push_back(row);
        }
        t.rowLayouts = {AccessRowLayout::Normal,  AccessRowLayout::Overflow, AccessRowLayout::Deleted,
                        AccessRowLayout::Normal,  AccessRowLayout::Normal,   AccessRowLayout::Normal,
                        AccessRowLayout::Overflow};
        AccessFileLayout layout;
        const std::string image = AccessFileImage({t}, &layout, In(v.version));
        TempDir dir;
        std::ofstream("edited.mdb", std::ios::binary) << image;
        EXPECT_EQ(MdbExportRows(fs::current_path() / "edited.mdb", "Edited"),
                  (MdbRows{shown[0], shown[2], shown[3], shown[4], shown[5], shown[7], shown[1], shown[6]}));
        const std::string schema = RunCommand("mdb-schema edited.mdb").text;
        EXPECT_EQ(schema.find("gone"), std::string::npos) << schema;
        EXPECT_EQ(schema.find("lost"), std::string::npos) << schema;

        // The stored layout: the definition counts the 7 rows; the data page holds 8 entries, the
        // moved rows' entries flagged 0x4000 and pointing at rows flagged 0x8000 on the overflow
        // page, the deleted row's flagged 0x8000.
        ASSERT_EQ(layout.tables.size(), 1u);
        const AccessTableLayout& where = layout.tables[0];
        const std::size_t ps = layout.pageSize;
        EXPECT_EQ(ps, AccessPageSize(v.version));
        EXPECT_EQ(PageWord(image, ps, where.definitionPage, layout.definitionRowCount, 4), 7u);
        ASSERT_EQ(where.dataPages.size(), 1u);
        ASSERT_EQ(where.overflowPages.size(), 1u);
        const std::uint32_t data = where.dataPages[0];
        ASSERT_EQ(PageWord(image, ps, data, layout.dataRowCount, 2), 8u);
        std::vector<std::uint32_t> flags;
        for (std::size_t r = 0; r < 8; ++r)
            flags.push_back(PageWord(image, ps, data, layout.dataRowCount + 2 + 2 * r, 2) & 0xE000);
        EXPECT_EQ(flags, (std::vector<std::uint32_t>{0, 0x4000, 0x8000, 0, 0, 0, 0x4000, 0}));
        for (std::size_t r : {1u, 6u}) {
            const std::uint32_t at = PageWord(image, ps, data, layout.dataRowCount + 2 + 2 * r, 2) & 0x1FFF;
            const std::uint32_t pointer = PageWord(image, ps, data, at, 4);
            EXPECT_EQ(pointer >> 8, where.overflowPages[0]);
            const std::uint32_t target =
                PageWord(image, ps, pointer >> 8, layout.dataRowCount + 2 + 2 * (pointer & 0xFF), 2);
            EXPECT_EQ(target & 0xE000, 0x8000u);
        }
        EXPECT_EQ(PageWord(image, ps, where.overflowPages[0], 4, 4), where.definitionPage) << "the page's owner";
    }
}

TEST(AccessWriter, LongValuesInTheRowOnAPageOfTheirOwnAndChained)
{
    // Every format, every place a long value can be: in the row, alone on a long-value page, and
    // chained over pages, the chain's pieces as large as a page allows or small (many pages for
    // one value). The layout lists the long-value pages, which say LVAL where a data page names
    // its table.
    struct Where {
        const char* what;
        AccessLongValueOptions options;
    };
    for (const Version& v : Versions()) {
        for (const Where& w : {Where{"by size", {}}, Where{"all inline", {2000, 0}}, Where{"all on pages", {0, 0}},
                               Where{"in pieces of 100 bytes", {0, 100}}}) {
            SCOPED_TRACE(std::string(v.name) + ", " + w.what);
            AccessTable t{"Long", {{"n", AccessType::Long}, {"m", AccessType::Memo}, {"o", AccessType::Ole}}, {}};
            std::vector<std::pair<std::string, std::string>> values;
            for (std::size_t size : {1u, 100u, 600u, 1500u, 3000u, 20000u}) {
                if (w.options.inlineLimit == 2000 && size > 1000)
                    continue;
                std::string text, bytes;
                for (std::size_t i = 0; text.size() < size; ++i)
                    text +=
                        (v.version == AccessVersion::Access97 ? "Zürich " : "東京 Zürich ") + std::to_string(i) + "; ";
                for (std::size_t i = 0; i < size; ++i)
                    bytes.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
                values.push_back({text, bytes});
                t.rows.push_back({I(static_cast<std::int64_t>(values.size())), S(text), AccessBytes{bytes}});
            }
            AccessFileOptions o = In(v.version);
            o.longValues = w.options;
            AccessFileLayout layout;
            const std::string image = AccessFileImage({t}, &layout, o);
            TempDir dir;
            std::ofstream("long.mdb", std::ios::binary) << image;
            const MdbRows got = MdbExportRows(fs::current_path() / "long.mdb", "Long");
            ASSERT_EQ(got.size(), values.size());
            for (std::size_t i = 0; i < values.size(); ++i) {
                SCOPED_TRACE("row " + std::to_string(i) + ", " + std::to_string(values[i].second.size()) + " bytes");
                EXPECT_TRUE(got[i][1] == values[i].first) << got[i][1].substr(0, 80);
                EXPECT_TRUE(got[i][2] == Hex(values[i].second)) << got[i][2].substr(0, 80);
            }
            const std::vector<std::uint32_t>& pages = layout.tables[0].longValuePages;
            EXPECT_EQ(pages.empty(), w.options.inlineLimit == 2000);
            if (w.options.chunk == 100) {
                EXPECT_GT(pages.size(), 2 * 20000u / 100);
            }
            for (std::uint32_t p : pages)
                EXPECT_EQ(image.substr(p * layout.pageSize + 4, 4), "LVAL");
        }
    }
}

TEST(AccessWriter, AMemoOverOneMebibyteAndAnOleValueOfAnyLength)
{
    // mdb-export shows a memo only up to its bind size, 200,000 bytes less its terminator; an OLE
    // value it reads whole. The stored memo is checked through its chain's pages.
    std::string memo;
    for (std::size_t i = 0; memo.size() < (1u << 20) + 1000; ++i)
        memo += "Zeile " + std::to_string(i) + "\n";
    std::string ole(3u << 20, '\0');
    for (std::size_t i = 0; i < ole.size(); ++i)
        ole[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    for (const Version& v : Versions()) {
        SCOPED_TRACE(v.name);
        AccessTable t{"Big", {{"m", AccessType::Memo}, {"o", AccessType::Ole}}, {{S(memo), AccessBytes{ole}}}};
        AccessFileLayout layout;
        const std::string image = AccessFileImage({t}, &layout, In(v.version));
        TempDir dir;
        std::ofstream("big.mdb", std::ios::binary) << image;
        const MdbRows got = MdbExportRows(fs::current_path() / "big.mdb", "Big");
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0][0].size(), 199999u);
        EXPECT_TRUE(got[0][0] == memo.substr(0, 199999));
        EXPECT_TRUE(got[0][1] == Hex(ole));
        // The memo's chain, piece by piece: each row starts with the pointer to the next.
        const std::size_t ps = layout.pageSize;
        const bool jet3 = v.version == AccessVersion::Access97;
        std::string stored;
        for (std::uint32_t page = layout.tables[0].longValuePages.front();;) {
            const std::uint32_t start = PageWord(image, ps, page, layout.dataRowCount + 2, 2);
            stored += image.substr(page * ps + start + 4, ps - start - 4);
            const std::uint32_t next = PageWord(image, ps, page, start, 4);
            if (!next)
                break;
            page = next >> 8;
        }
        EXPECT_EQ(stored.size(), jet3 ? memo.size() : 2 * memo.size()) << "Jet 4 memos this long are not compressed";
        if (jet3) {
            EXPECT_TRUE(stored == memo);
        }
    }
}

TEST(AccessWriter, TheSampleDatabaseInEachAccessVersion)
{
    // make-sample-db --format access --access-version V: the same rows in each format.
    TempDir dir;
    MdbRows first;
    for (const Version& v : Versions()) {
        SCOPED_TRACE(v.name);
        SampleDbOptions o;
        o.format = SampleDbFormat::Access;
        o.accessVersion = v.version;
        o.rows = 300;
        o.nullEmployees = 7;
        o.path = (fs::current_path() / "sample.mdb").string();
        o.force = true;
        MakeSampleDb(o);
        EXPECT_EQ(RunCommand("mdb-ver " + ShellQuoted(o.path)).text, std::string(v.mdbVer) + "\n");
        const MdbRows rows = MdbExportRows(o.path, "employeeterritories");
        EXPECT_EQ(rows.size(), 300u);
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r[0] == kMdbNull; }), 7);
        if (first.empty())
            first = rows;
        EXPECT_EQ(rows, first);
    }
}

TEST(AccessWriter, TheLayoutFindsThePlacesOfDamageRecipes)
{
    // A recipe names its place through the layout: here a memo's chain made to point at itself
    // (its second piece's pointer aimed at its own row), and a row-offset entry given the overflow
    // flag. mdb-export bounds a memo's chain by the memo's length, so it ends, with other text.
    using std::string_literals::operator""s;
    std::string memo;
    for (int i = 0; memo.size() < 5000; ++i)
        memo += "piece " + std::to_string(i) + " ";
    for (const Version& v : Versions()) {
        SCOPED_TRACE(v.name);
        AccessTable t{
            "Chain", {{"n", AccessType::Long}, {"m", AccessType::Memo}}, {{I(1), S(memo)}, {I(2), S("short")}}};
        AccessFileOptions o = In(v.version);
        o.longValues = {0, 1000};
        AccessFileLayout layout;
        const std::string image = AccessFileImage({t}, &layout, o);
        const AccessTableLayout& where = layout.tables.at(0);
        ASSERT_GE(where.longValuePages.size(), 5u);
        const std::uint32_t second = where.longValuePages[1];
        const std::size_t row = AccessRowOffset(image, layout, second, 0);
        EXPECT_EQ(image.substr(row, 4), AccessRowPointer(where.longValuePages[2], 0)) << "the chain's order";
        EXPECT_EQ(image.substr(AccessFileOffset(layout, second), 1), "\x01") << "a data page's type";
        const std::string looped = PatchedCopy(image, row, AccessRowPointer(second, 0));
        EXPECT_EQ(looped.size(), image.size());

        // The first row's entry flagged as an overflow pointer: its bytes are then read as one.
        const std::size_t entry = AccessRowEntryOffset(layout, where.dataPages.at(0), 0);
        const std::string moved =
            PatchedCopy(image, entry + 1, std::string(1, static_cast<char>(image[entry + 1] | 0x40)));
        EXPECT_EQ(AccessRowOffset(moved, layout, where.dataPages[0], 0),
                  AccessRowOffset(image, layout, where.dataPages[0], 0));

        TempDir dir;
        std::ofstream("intact.mdb", std::ios::binary) << image;
        std::ofstream("looped.mdb", std::ios::binary) << looped;
        std::ofstream("moved.mdb", std::ios::binary) << moved;
        EXPECT_EQ(MdbExportRows(fs::current_path() / "intact.mdb", "Chain"), (MdbRows{{"1", memo}, {"2", "short"}}));
        const CommandOutput loop = RunCommand("timeout 10 mdb-export -H looped.mdb Chain");
        EXPECT_EQ(loop.status, 0);
        EXPECT_EQ(loop.text.find(memo), std::string::npos);
        EXPECT_NE(loop.text.find("\"short\""), std::string::npos);
        // mdb-export takes the flag for "deleted" and leaves the row out.
        EXPECT_EQ(RunCommand("mdb-export -H moved.mdb Chain").text, "2,\"short\"\n");
    }
}

TEST(AccessWriter, TablesDroppedOrMovedInTheCatalog)
{
    // The catalog has the layouts of any table: a dropped table's row stays, flagged deleted; a
    // row can live on an overflow page. A reader lists Kept, Moved and Last. mdb-tables 1.0, with
    // the flags the other way round, lists the dropped table and the moved row's table last.
    for (const Version& v : Versions()) {
        SCOPED_TRACE(v.name);
        AccessTable kept{"Kept", {{"n", AccessType::Long}}, {{I(1)}}};
        AccessTable dropped{"Dropped", {{"n", AccessType::Long}}, {{I(2)}}};
        dropped.catalogLayout = AccessRowLayout::Deleted;
        AccessTable moved{"Moved", {{"n", AccessType::Long}}, {{I(3)}}};
        moved.catalogLayout = AccessRowLayout::Overflow;
        AccessTable last{"Last", {{"n", AccessType::Long}}, {{I(4)}}};
        AccessFileLayout layout;
        const std::string image = AccessFileImage({kept, dropped, moved, last}, &layout, In(v.version));
        TempDir dir;
        std::ofstream("catalog.mdb", std::ios::binary) << image;
        EXPECT_EQ(RunCommand("mdb-tables -1 catalog.mdb").text, "Kept\nDropped\nLast\nMoved\n");
        EXPECT_EQ(MdbExportRows(fs::current_path() / "catalog.mdb", "Moved"), MdbRows{{"3"}});
        ASSERT_EQ(layout.catalog.dataPages.size(), 1u);
        ASSERT_EQ(layout.catalog.overflowPages.size(), 1u);
        EXPECT_EQ(PageWord(image, layout.pageSize, 2, layout.definitionRowCount, 4), 3u) << "the catalog's rows";
        std::vector<std::uint32_t> flags;
        for (std::size_t r = 0; r < 4; ++r)
            flags.push_back(
                PageWord(image, layout.pageSize, layout.catalog.dataPages[0], layout.dataRowCount + 2 + 2 * r, 2) &
                0xE000);
        EXPECT_EQ(flags, (std::vector<std::uint32_t>{0, 0x8000, 0x4000, 0}));
    }
}

TEST(AccessWriter, ColumnsOfTypesReadersDoNotDecode)
{
    // Attachments and multi-value fields are columns of type 0x12 holding a 4-byte id (mdbtools
    // shows the id); Date/Time Extended is type 0x14, which mdbtools 1.0 does not know (it shows
    // NULL and warns). The writer stores such values as given.
    using std::string_literals::operator""s;
    AccessTable t{"Odd",
                  {{"n", AccessType::Long},
                   {"attachments", AccessType::Raw, 4, 18, 0, false, 0x12, true},
                   {"stamp", AccessType::Raw, 42, 18, 0, false, 0x14, true}},
                  {{I(1), AccessBytes{"\x2A\0\0\0"s}, AccessBytes{std::string(42, '7')}}, {I(2), Null(), Null()}}};
    TempDir dir;
    const fs::path file = Write("odd.mdb", {t}, In(AccessVersion::Access2016));
    std::string warnings;
    EXPECT_EQ(MdbExportRows(file, "Odd", &warnings), (MdbRows{{"1", "42", kMdbNull}, {"2", kMdbNull, kMdbNull}}));
    EXPECT_NE(warnings.find("unsupported data type 20"), std::string::npos) << warnings;
    EXPECT_NE(FileBytes(file).find(std::string(42, '7')), std::string::npos);
    EXPECT_THROW(AccessFileImage({{"T", {{"r", AccessType::Raw, 4}}, {{AccessBytes{"abc"}}}}}), AccessWriterError);
}

TEST(AccessWriter, TheLayoutsOfFilesAccessEditedAreItsBytes)
{
    // A deleted row whose space Access took back: both flags, no bytes, the start of the row before
    // it (the page's end for the first); the definition's count as given; fixed text padded with
    // spaces in the fixed part, never compressed; a calculated column with the extended flags 0xC0
    // and its value wrapped (16 bytes, the length, the result, 3 bytes).
    using std::string_literals::operator""s;
    for (const Version& v : Versions()) {
        SCOPED_TRACE(v.name);
        const bool jet3 = v.version == AccessVersion::Access97;
        AccessColumn code{"code", AccessType::Text, 4};
        code.fixedText = true;
        AccessTable t{"t", {{"n", AccessType::Long}, code}, {{I(1), S("a")}, {I(2), S("b")}, {I(3), S("cd")}}};
        t.rowLayouts = {AccessRowLayout::Reclaimed, AccessRowLayout::Normal, AccessRowLayout::Reclaimed};
        t.countedRows = 7;
        AccessFileLayout layout;
        const std::string image = AccessFileImage({t}, &layout, In(v.version));
        const std::uint32_t page = layout.tables[0].dataPages.at(0);
        auto entry = [&](std::size_t r) {
            return PageWord(image, layout.pageSize, page, layout.dataRowCount + 2 + 2 * r, 2);
        };
        EXPECT_EQ(entry(0), 0xC000 | layout.pageSize);
        EXPECT_EQ(entry(1) & 0xE000, 0u);
        EXPECT_EQ(entry(2), 0xC000 | entry(1));
        EXPECT_EQ(PageWord(image, layout.pageSize, layout.definitionPages[0], layout.definitionRowCount, 4), 7u);
        const std::size_t row = page * layout.pageSize + entry(1);
        const std::string fixed = jet3 ? "b   "s : "b\0 \0 \0 \0"s;
        EXPECT_EQ(image.substr(row + (jet3 ? 1 : 2) + 4, fixed.size()), fixed);
    }
    AccessColumn full{"full", AccessType::Text, 20};
    full.calculated = true;
    AccessFileLayout layout;
    const std::string image =
        AccessFileImage({{"t", {full}, {{S("Wayne, Bruce")}}}}, &layout, In(AccessVersion::Access2016));
    const std::string stored = "\xFF\xFEWayne, Bruce"s;
    EXPECT_NE(image.find(std::string(16, '\0') + static_cast<char>(stored.size()) + "\0\0\0"s + stored + "\0\0\0"s),
              std::string::npos);
    EXPECT_EQ(PageWord(image, layout.pageSize, layout.definitionPages[0], 63 + 15, 2), 0xC102u);

    // What Access does not write: calculated columns before Access 2010 or of a type without a
    // result, fixed text of another type, Date/Time Extended before Access 2016.
    AccessColumn calculatedOle{"o", AccessType::Ole};
    calculatedOle.calculated = true;
    AccessColumn fixedMemo{"m", AccessType::Memo};
    fixedMemo.fixedText = true;
    EXPECT_THROW(AccessFileImage({{"t", {full}, {}}}, nullptr, In(AccessVersion::Access2007)), AccessWriterError);
    EXPECT_THROW(AccessFileImage({{"t", {calculatedOle}, {}}}, nullptr, In(AccessVersion::Access2016)),
                 AccessWriterError);
    EXPECT_THROW(AccessFileImage({{"t", {fixedMemo}, {}}}), AccessWriterError);
    EXPECT_THROW(
        AccessFileImage({{"t", {{"x", AccessType::DateTimeExtended}}, {}}}, nullptr, In(AccessVersion::Access2007)),
        AccessWriterError);
    // Access 97 text: a C1 control whose byte the code page leaves undefined is that byte; one
    // whose byte means another character is refused.
    const std::string jet3 = AccessFileImage({{"t", {{"s", AccessType::Text, 10}}, {{S("x\u0081\u008Dy")}}}}, nullptr,
                                             In(AccessVersion::Access97));
    EXPECT_NE(jet3.find("x\x81\x8Dy"), std::string::npos);
    EXPECT_THROW(
        AccessFileImage({{"t", {{"s", AccessType::Text, 10}}, {{S("\u0080")}}}}, nullptr, In(AccessVersion::Access97)),
        AccessWriterError);
}
