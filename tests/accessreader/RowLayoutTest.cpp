// Access files as Access leaves them and as damage leaves them: the layouts Access writes (deleted
// rows, rows moved to another page, rows older or newer than the table's columns, long values in the
// row, on a page of their own and chained) read as the table holds them and as mdb-export reads
// them; damaged copies end as the undamaged rows or as the "damaged" message, within seconds, never
// with rows missing; and the reader's own decoding of decimals, dates and replication ids.
#include "accessreader/RowLayout.h"
#include "core/LittleEndian.h"
#include "data/DataError.h"
#include "data/access/AccessCopy.h"
#include "data/access/AccessReader.h"
#include "tests/support/AccessSurgery.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/MdbTools.h"
#include "tools/AccessWriter.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace {

constexpr std::size_t kPage = kAccessPageSize;

class HelperScope {
public:
    HelperScope() { SetAccessReaderProgramForTests(ACCESS_READER); }
    ~HelperScope() { SetAccessReaderProgramForTests({}); }
};

using LittleEndian::Get16;
using LittleEndian::Get32;
using LittleEndian::Put16;
using LittleEndian::Put32;

// The pages of the only table of a file our writer made, in the file's order.
std::vector<std::uint32_t> DataPages(const AccessFileLayout& layout)
{
    std::vector<std::uint32_t> pages = layout.tables.at(0).dataPages;
    std::sort(pages.begin(), pages.end());
    return pages;
}
std::vector<std::uint32_t> LongValuePages(const AccessFileLayout& layout)
{
    std::vector<std::uint32_t> pages = layout.tables.at(0).longValuePages;
    std::sort(pages.begin(), pages.end());
    return pages;
}

void Write(const fs::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

// A table with every long-value layout: short memos in the row, pictures on a page of their own,
// long memos chained over pages, on several data pages.
AccessTable Sample()
{
    AccessTable t{"Items",
                  {{"Id", AccessType::Long},
                   {"Amount", AccessType::Currency},
                   {"Name", AccessType::Text, 50},
                   {"Notes", AccessType::Memo},
                   {"Picture", AccessType::Ole},
                   {"Extra", AccessType::Text, 20}},
                  {}};
    for (int i = 0; i < 240; ++i) {
        std::string notes = i % 10 == 0 ? std::string(9000 + i, static_cast<char>('a' + i % 26)) // chained
                                        : "note " + std::to_string(i) + std::string(i % 7 * 40, '-');
        AccessValue picture =
            i % 8 == 1 ? AccessValue{AccessBytes{std::string(2500 + i, static_cast<char>(i))}} : AccessValue{};
        t.rows.push_back({std::int64_t(i), AccessCurrency{i * 12345 - 300000},
                          "name " + std::to_string(i) + std::string(i % 40, '.'), std::move(notes), std::move(picture),
                          i % 5 ? AccessValue{"x" + std::to_string(i)} : AccessValue{}});
    }
    return t;
}

// A cell as mdb-export shows it.
std::string AsMdbExport(const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Null:
        return kMdbNull;
    case Variant::Type::Text: {
        std::string s = v.TextValue();
        if (s.empty())
            return kMdbNull; // mdbtools 1.0 shows an empty text as NULL
        return s;
    }
    case Variant::Type::Blob: {
        std::string hex;
        char buffer[3];
        for (unsigned char c : v.TextValue()) {
            std::snprintf(buffer, sizeof buffer, "%02X", c);
            hex += buffer;
        }
        return hex;
    }
    default:
        return std::to_string(v.IntValue());
    }
}

// Currency as mdb-export prints it: four decimals.
std::string Money(std::string s)
{
    if (s == kMdbNull)
        return s;
    std::size_t dot = s.find('.');
    if (dot == std::string::npos) {
        s += ".";
        dot = s.size() - 1;
    }
    while (s.size() - dot - 1 < 4)
        s += '0';
    return s;
}

MdbRows AsMdbRows(const AccessTableRows& t)
{
    MdbRows rows;
    for (std::size_t r = 0; r < t.RowCount(); ++r) {
        std::vector<std::string> row;
        for (std::size_t c = 0; c < t.columns.size(); ++c)
            row.push_back(AsMdbExport(t.cells[r * t.columns.size() + c]));
        row[1] = Money(row[1]);
        rows.push_back(std::move(row));
    }
    return rows;
}

MdbRows Sorted(MdbRows rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The written rows as the reader should give them.
MdbRows Expected(const AccessTable& t)
{
    MdbRows rows;
    for (const auto& r : t.rows) {
        std::vector<std::string> row;
        row.push_back(std::to_string(std::get<std::int64_t>(r[0])));
        row.push_back(Money(RowLayout::CurrencyText(std::get<AccessCurrency>(r[1]).tenThousandths)));
        row.push_back(std::get<std::string>(r[2]));
        row.push_back(std::get<std::string>(r[3]));
        row.push_back(std::holds_alternative<AccessBytes>(r[4])
                          ? AsMdbExport(Variant::Blob(std::get<AccessBytes>(r[4]).bytes))
                          : kMdbNull);
        row.push_back(std::holds_alternative<std::string>(r[5]) ? std::get<std::string>(r[5]) : kMdbNull);
        rows.push_back(std::move(row));
    }
    return rows;
}

struct Outcome {
    bool read = false;
    AccessTableRows rows;
    std::string message;
    double seconds = 0;
};

Outcome ReadItems(const fs::path& file)
{
    Outcome o;
    const auto start = std::chrono::steady_clock::now();
    try {
        o.rows = AccessReader(file.string()).ReadTable("Items");
        o.read = true;
    } catch (const DataError& e) {
        o.message = e.what();
    }
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return o;
}

} // namespace

TEST(RowLayout, EveryLayoutAccessWritesReadsAsTheTableHoldsItAndAsMdbExportReadsIt)
{
    HelperScope helper;
    const AccessTable table = Sample();
    AccessFileLayout layout;
    const std::string good = AccessFileImage({table}, &layout);
    const std::uint32_t def = layout.definitionPages.at(0);
    const std::vector<std::uint32_t> pages = DataPages(layout);
    ASSERT_GE(pages.size(), 3u);
    ASSERT_GE(LongValuePages(layout).size(), 10u);
    const MdbRows all = Expected(table);

    struct Case {
        const char* name;
        std::function<void(std::string&)> patch;
        std::function<void(MdbRows&)> expect; // what the reader gives, from the rows written
        bool mdbExportAgrees;                 // else mdb-export 1.0 gives the rows as written
        bool mdbExportOrder = true;           // else mdb-export gives them in another order
    };
    const std::uint32_t first = pages.front(), last = pages.back();
    const unsigned firstRows = Get16(good, AccessFileOffset(layout, first, layout.dataRowCount));
    const Case cases[] = {
        {"as written", [](std::string&) {}, [](MdbRows&) {}, true},
        // Access marks a deleted row and counts one row less; mdb-export 1.0 reads the row-offset
        // flags the other way round and shows the deleted row.
        {"a deleted row",
         [&](std::string& b) {
             Put16(b, AccessRowEntryOffset(layout, first, 1),
                   Get16(b, AccessRowEntryOffset(layout, first, 1)) | 0x8000);
             Put32(b, AccessFileOffset(layout, def, layout.definitionRowCount),
                   Get32(b, AccessFileOffset(layout, def, layout.definitionRowCount)) - 1);
         },
         [](MdbRows& r) { r.erase(r.begin() + 1); }, false},
        // A row moved to another page: its place holds the row and page it moved to, and the row
        // there is marked so that a scan does not read it twice. mdb-export 1.0 reads it at its new
        // place, after the rows of that page.
        {"a row moved to another page",
         [&](std::string& b) {
             const unsigned n = Get16(b, AccessFileOffset(layout, last, layout.dataRowCount));
             const std::size_t from = AccessRowOffset(b, layout, first, 2),
                               length = AccessRowEndOffset(b, layout, first, 2) - from;
             const std::size_t to = AccessRowOffset(b, layout, last, n - 1) - length;
             ASSERT_GT(to, AccessRowEntryOffset(layout, last, n) + 2) << "no room on the last page";
             b.replace(to, length, b.substr(from, length));
             Put16(b, AccessRowEntryOffset(layout, last, n), static_cast<unsigned>(to - last * kPage) | 0x8000);
             Put16(b, AccessFileOffset(layout, last, layout.dataRowCount), n + 1);
             b.replace(from, 4, AccessRowPointer(last, n));
             Put16(b, AccessRowEntryOffset(layout, first, 2),
                   Get16(b, AccessRowEntryOffset(layout, first, 2)) | 0x4000);
         },
         [](MdbRows&) {}, true, false},
        // Rows written before the last column was added: one column and one variable column less.
        {"rows older than the last column",
         [&](std::string& b) {
             for (unsigned r = 0; r < firstRows; ++r) {
                 const std::size_t s = AccessRowOffset(b, layout, first, r),
                                   e = AccessRowEndOffset(b, layout, first, r);
                 Put16(b, s, Get16(b, s) - 1);
                 Put16(b, e - 1 - 2, Get16(b, e - 1 - 2) - 1);
             }
         },
         [&](MdbRows& r) {
             for (unsigned i = 0; i < firstRows; ++i)
                 r[i][5] = kMdbNull;
         },
         true},
        // Rows written before a column was dropped: one column more than the definition.
        {"rows newer than a dropped column",
         [&](std::string& b) {
             for (unsigned r = 0; r < firstRows; ++r)
                 Put16(b, AccessRowOffset(b, layout, first, r), Get16(b, AccessRowOffset(b, layout, first, r)) + 1);
         },
         [](MdbRows&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string bytes = good;
        c.patch(bytes);
        const fs::path file = dir / "db1.mdb";
        Write(file, bytes);
        MdbRows expected = all;
        c.expect(expected);
        const Outcome o = ReadItems(file);
        ASSERT_TRUE(o.read) << o.message;
        const MdbRows got = AsMdbRows(o.rows);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t r = 0; r < got.size(); ++r)
            EXPECT_EQ(got[r], expected[r]) << "row " << r;
        MdbRows mdb = MdbExportRows(file, "Items");
        for (auto& row : mdb)
            row[1] = Money(row[1]);
        const MdbRows& theirs = c.mdbExportAgrees ? got : all;
        if (c.mdbExportOrder)
            EXPECT_EQ(mdb, theirs);
        else
            EXPECT_EQ(Sorted(mdb), Sorted(theirs));
    }
}

TEST(RowLayout, DamagedCopiesEndAsTheUndamagedRowsOrAsTheDamagedMessageWithinSeconds)
{
    HelperScope helper;
    const AccessTable table = Sample();
    AccessFileLayout layout;
    const std::string good = AccessFileImage({table}, &layout);
    const std::uint32_t def = layout.definitionPages.at(0);
    const std::vector<std::uint32_t> pages = DataPages(layout);
    const std::vector<std::uint32_t> lval = LongValuePages(layout);
    const MdbRows all = Expected(table);
    // The first row of a long-value page whose value goes on: its pointer to the next part.
    std::size_t chainPointer = 0;
    std::uint32_t chainPageRow = 0;
    for (std::uint32_t p : lval) {
        const std::uint32_t next = Get32(good, AccessRowOffset(good, layout, p, 0));
        if (next != 0 && chainPointer == 0) {
            chainPointer = AccessRowOffset(good, layout, p, 0);
            chainPageRow = p << 8;
        }
    }
    ASSERT_NE(chainPointer, 0u);

    enum Expect { Damaged, Either };
    struct Case {
        std::string name;
        std::function<void(std::string&)> damage;
        Expect expect;
    };
    auto block = [&](std::size_t column) { return AccessFileOffset(layout, def, 63 + 25 * column); };
    auto flip = [](std::vector<std::size_t> at) {
        return [at](std::string& b) {
            for (std::size_t i : at)
                b[i] = static_cast<char>(b[i] ^ 0xFF);
        };
    };
    std::vector<Case> cases = {
        {"cut after the header page", [](std::string& b) { b.resize(kPage); }, Damaged},
        {"cut inside the catalog", [](std::string& b) { b.resize(2 * kPage + 100); }, Damaged},
        {"cut inside the data", [&](std::string& b) { b.resize(pages[1] * kPage + 10); }, Damaged},
        {"cut inside the long values", [&](std::string& b) { b.resize(lval[lval.size() / 2] * kPage + 100); }, Damaged},
        {"cut before a data page", [&](std::string& b) { b.resize(pages[1] * kPage); }, Damaged},
        {"cut before a long-value page", [&](std::string& b) { b.resize(lval.back() * kPage); }, Damaged},
        {"catalog's row offsets flipped",
         flip({AccessFileOffset(layout, 2, layout.dataRowCount + 2),
               AccessFileOffset(layout, 2, layout.dataRowCount + 3)}),
         Either},
        {"catalog's row count flipped", flip({AccessFileOffset(layout, 2, layout.dataRowCount)}), Either},
        // More rows than the definition counts: a count Access left behind, not a loss.
        {"definition's row count raised by one",
         [&](std::string& b) {
             const std::size_t at = AccessFileOffset(layout, def, layout.definitionRowCount);
             Put32(b, at, Get32(b, at) + 1);
         },
         Damaged},
        {"definition's row count lowered",
         [&](std::string& b) { Put32(b, AccessFileOffset(layout, def, layout.definitionRowCount), 3); }, Either},
        // A definition that does not agree with itself (column blocks from 63, 25 bytes each: the
        // number at 5, the variable place at 7, the flags at 15, the fixed offset at 21).
        {"a column number beyond the definition's count", [&](std::string& b) { b[block(5) + 5] = 9; }, Damaged},
        {"two columns with one number", [&](std::string& b) { b[block(1) + 5] = 0; }, Damaged},
        {"a Currency column without the fixed flag", [&](std::string& b) { b[block(1) + 15] = 0x02; }, Damaged},
        {"a fixed column on another's bytes", [&](std::string& b) { Put16(b, block(1) + 21, 2); }, Damaged},
        {"two variable columns with one place", [&](std::string& b) { Put16(b, block(3) + 7, 0); }, Damaged},
        {"a variable column beyond the row's places", [&](std::string& b) { Put16(b, block(5) + 7, 7); }, Damaged},
        {"a memo column with the fixed flag", [&](std::string& b) { b[block(3) + 15] = 0x03; }, Damaged},
        {"definition's column count flipped", flip({def * kPage + 45}), Either},
        {"definition's variable column count flipped", flip({def * kPage + 43}), Either},
        {"a data page's type flipped", flip({pages[1] * kPage}), Damaged},
        {"a data page's owner flipped", flip({pages[1] * kPage + 4}), Damaged},
        {"a data page's row count flipped", flip({AccessFileOffset(layout, pages[0], layout.dataRowCount)}), Damaged},
        {"a row offset flipped",
         flip({AccessRowEntryOffset(layout, pages[0], 3), AccessRowEntryOffset(layout, pages[0], 3) + 1}), Damaged},
        {"a row's column count flipped",
         [&](std::string& b) { b[AccessRowOffset(b, layout, pages[0], 4) + 1] ^= 0x7F; }, Damaged},
        {"a row's variable offsets flipped",
         [&](std::string& b) { b[AccessRowEndOffset(b, layout, pages[0], 4) - 4] ^= 0x7F; }, Damaged},
        {"a long value's header flipped",
         [&](std::string& b) {
             // Notes of row 0 (chained): its header's flags.
             const std::size_t s = AccessRowOffset(b, layout, pages[0], 0);
             const unsigned notes = Get16(b, AccessRowEndOffset(b, layout, pages[0], 0) - 1 - 2 - 2 - 2 * 1);
             b[s + notes + 3] ^= 0x40;
         },
         Damaged},
        {"a long-value page's type flipped", flip({lval[0] * kPage}), Damaged},
        {"a long-value page's row offsets flipped", flip({AccessRowEntryOffset(layout, lval[1], 0) + 1}), Damaged},
        {"a chain that points at itself", [&](std::string& b) { Put32(b, chainPointer, chainPageRow); }, Damaged},
        {"a chain that ends early", [&](std::string& b) { Put32(b, chainPointer, 0); }, Damaged},
        {"a row marked deleted but counted",
         [&](std::string& b) {
             Put16(b, AccessRowEntryOffset(layout, pages[0], 5),
                   Get16(b, AccessRowEntryOffset(layout, pages[0], 5)) | 0x8000);
         },
         Damaged},
        {"a row marked moved that was not",
         [&](std::string& b) {
             Put16(b, AccessRowEntryOffset(layout, pages[0], 5),
                   Get16(b, AccessRowEntryOffset(layout, pages[0], 5)) | 0x4000);
         },
         Damaged},
    };
    for (std::uint32_t p : {std::uint32_t(2), def, pages[0], pages.back(), lval[0], lval.back()})
        cases.push_back({"page " + std::to_string(p) + " zeroed",
                         [p](std::string& b) { std::fill_n(b.begin() + p * kPage, kPage, '\0'); }, Damaged});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string bytes = good;
        c.damage(bytes);
        const fs::path file = dir / "db1.mdb";
        Write(file, bytes);
        const Outcome o = ReadItems(file);
        EXPECT_LT(o.seconds, 5.0);
        if (o.read) {
            EXPECT_EQ(c.expect, Either) << "read although damaged";
            EXPECT_EQ(AsMdbRows(o.rows), all) << "other rows than the file's";
            continue;
        }
        EXPECT_NE(o.message.find("'" + file.string() + "'"), std::string::npos) << o.message;
        EXPECT_NE(o.message.find("is damaged"), std::string::npos) << o.message;
        std::printf("  %-45s %.2f s  %s\n", c.name.c_str(), o.seconds, o.message.c_str());
    }
}

TEST(RowLayout, DecimalsDatesAndReplicationIdsAreDecodedExactly)
{
    using namespace RowLayout;
    struct DecimalCase {
        std::vector<unsigned char> bytes; // sign, then four words, the most significant first
        unsigned scale;
        const char* text;
    };
    auto dec = [](bool negative, std::uint32_t w3, std::uint32_t w2, std::uint32_t w1, std::uint32_t w0) {
        std::vector<unsigned char> b(17, 0);
        b[0] = negative ? 0x80 : 0;
        const std::uint32_t words[4] = {w3, w2, w1, w0};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k)
                b[1 + 4 * i + k] = static_cast<unsigned char>(words[i] >> (8 * k));
        return b;
    };
    const DecimalCase decimals[] = {
        {dec(false, 0, 0, 0, 0), 0, "0"},
        {dec(true, 0, 0, 0, 0), 4, "0"},
        {dec(false, 0, 0, 0, 150), 2, "1.5"},
        {dec(true, 0, 0, 0, 5), 3, "-0.005"},
        {dec(false, 0, 0, 1, 0), 0, "4294967296"},
        {dec(false, 0, 0x204FCE5E, 0x3E250261, 0x0FFFFFFF), 0, "9999999999999999999999999999"},
        {dec(true, 0, 0x204FCE5E, 0x3E250261, 0x0FFFFFFF), 28, "-0.9999999999999999999999999999"},
        {dec(false, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), 10, "34028236692093846346337460743.1768211455"},
    };
    for (const DecimalCase& c : decimals) {
        std::string text;
        ASSERT_TRUE(DecimalText(c.bytes.data(), c.scale, text));
        EXPECT_EQ(text, c.text);
    }
    std::string text;
    EXPECT_FALSE(DecimalText(decimals[0].bytes.data(), 29, text));

    struct DateCase {
        double value;
        const char* text; // nullptr: out of range
    };
    const DateCase dates[] = {
        {0, "1899-12-30"},
        {-1.99999999, "1899-12-30"}, // rounded to midnight: the next day, before 1899 too
        {-1.5, "1899-12-29 12:00:00"},
        {-0.25, "1899-12-30 06:00:00"},
        {1.99999999, "1900-01-01"},
        {45351.54524305556, "2024-02-29 13:05:09"},
        {2958465.99999999, nullptr}, // rounds into the year 10000
        {-657434.0, "0100-01-01"},
        {-657435.0, nullptr},
    };
    for (const DateCase& c : dates) {
        SCOPED_TRACE(c.value);
        std::string t;
        EXPECT_EQ(DateText(c.value, t), c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(t, c.text);
        }
    }
    const unsigned char guid[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                    0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(GuidText(guid), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
    EXPECT_EQ(CurrencyText(-1), "-0.0001");
    EXPECT_EQ(CurrencyText(std::numeric_limits<std::int64_t>::min()), "-922337203685477.5808");
}

TEST(RowLayout, ARowIsTakenApartOnlyWithinItsBytes)
{
    using RowLayout::Column;
    using RowLayout::CrackRow;
    using RowField = RowLayout::Field;
    // Jet 4: Id (fixed, 4 bytes), Name (variable 0), Extra (variable 1, added later).
    const std::vector<Column> columns = {{4, true, 0, 0, 0, 4}, {10, false, 1, 0, 0, 0}, {10, false, 2, 1, 0, 0}};
    // 2 columns; Id = 7; Name = "ab"; eod; offsets; 1 variable column; mask 0b11.
    const std::vector<unsigned char> row = {2, 0, 7, 0, 0, 0, 'a', 'b', 8, 0, 6, 0, 1, 0, 0x03};
    std::vector<RowField> fields;
    std::string why;
    ASSERT_TRUE(CrackRow(false, row.data(), row.size(), true, columns, fields, why)) << why;
    EXPECT_TRUE(fields[0].present && fields[0].notNull);
    EXPECT_EQ(fields[0].start, 2u);
    EXPECT_EQ(fields[1].start, 6u);
    EXPECT_EQ(fields[1].size, 2u);
    EXPECT_FALSE(fields[2].present); // the row is older than the column
    // Every cut of the row and every changed byte is refused or stays within the row.
    for (std::size_t n = 0; n < row.size(); ++n) {
        std::vector<unsigned char> cut(row.begin(), row.begin() + n);
        if (!CrackRow(false, cut.data(), cut.size(), true, columns, fields, why))
            continue;
        for (const RowField& f : fields) {
            if (f.present && f.notNull) {
                EXPECT_LE(f.start + f.size, cut.size());
            }
        }
    }
    for (std::size_t i = 0; i < row.size(); ++i)
        for (unsigned char x : {0x01, 0x80, 0xFF}) {
            std::vector<unsigned char> changed = row;
            changed[i] ^= x;
            for (bool jet3 : {false, true}) {
                if (!CrackRow(jet3, changed.data(), changed.size(), true, columns, fields, why))
                    continue;
                for (const RowField& f : fields) {
                    if (f.present && f.notNull) {
                        EXPECT_LE(f.start + f.size, changed.size());
                    }
                }
            }
        }
}

// The limits the helper runs under follow the file: a reader that hangs or spins over a small file
// is stopped within 5 s with the message naming the file, without any limit set by the test.
TEST(RowLayout, AReaderStuckOnASmallFileIsStoppedWithinFiveSeconds)
{
    TempDir dir;
    const fs::path file = dir / "db1.mdb";
    WriteAccessFile(file.string(), {AccessTable{"t", {{"a", AccessType::Long}}, {{std::int64_t(1)}}}});
    for (const char* script : {"exec sleep 60", "while :; do :; done"}) {
        SCOPED_TRACE(script);
        Write(dir / "reader", std::string("#!/bin/sh\n") + script + "\n");
        fs::permissions(dir / "reader", fs::perms::owner_all);
        SetAccessReaderProgramForTests((dir / "reader").string());
        const auto start = std::chrono::steady_clock::now();
        const std::string m = MessageOf([&] { AccessReader(file.string()).ReadTable("t"); });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        SetAccessReaderProgramForTests({});
        EXPECT_LT(seconds, 5.0);
        EXPECT_NE(m.find("'" + file.string() + "' could not be read: the Access file is damaged"), std::string::npos)
            << m;
    }
    // A large file gets time in proportion: 1 GB is read at 8 MB a second and more.
    const ChildLimits small = AccessReaderLimits(8 << 20), large = AccessReaderLimits(std::uint64_t(1) << 30);
    EXPECT_LE(small.wallMilliseconds, 4500);
    EXPECT_GE(large.wallMilliseconds, 128000);
    EXPECT_GE(large.cpuSeconds * 1000, large.wallMilliseconds);
}

namespace {

// A cell as the reader's answer holds it, in one line of text.
std::string Ours(const Variant& v)
{
    char buffer[64];
    switch (v.type()) {
    case Variant::Type::Null:
        return "NULL";
    case Variant::Type::Int64:
        return "I:" + std::to_string(v.IntValue());
    case Variant::Type::Double:
        std::snprintf(buffer, sizeof buffer, "R:%.17g", v.DoubleValue());
        return buffer;
    case Variant::Type::Text:
        return "T:" + v.TextValue();
    default:
        return "B:" + AsMdbExport(v);
    }
}

// What the reader should give for a value the writer was given.
std::string Want(const AccessValue& value, AccessType type)
{
    using namespace RowLayout;
    char buffer[64];
    if (std::holds_alternative<std::monostate>(value))
        return "NULL";
    if (auto* b = std::get_if<bool>(&value))
        return *b ? "I:-1" : "I:0";
    if (auto* i = std::get_if<std::int64_t>(&value))
        return "I:" + std::to_string(*i);
    if (auto* d = std::get_if<double>(&value)) {
        std::snprintf(buffer, sizeof buffer, "R:%.17g", type == AccessType::Single ? double(float(*d)) : *d);
        return buffer;
    }
    if (auto* s = std::get_if<std::string>(&value))
        return "T:" + *s;
    if (auto* c = std::get_if<AccessCurrency>(&value))
        return "T:" + CurrencyText(c->tenThousandths);
    if (auto* b = std::get_if<AccessBytes>(&value))
        return "B:" + AsMdbExport(Variant::Blob(b->bytes));
    if (auto* g = std::get_if<AccessGuid>(&value)) {
        std::string t = g->text;
        for (char& ch : t)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return "T:" + t;
    }
    if (auto* d = std::get_if<AccessDecimal>(&value)) {
        std::string t = d->text;
        if (t.find('.') != std::string::npos) {
            while (t.back() == '0')
                t.pop_back();
            if (t.back() == '.')
                t.pop_back();
        }
        return "T:" + (t == "-0" ? std::string("0") : t);
    }
    std::string text;
    if (auto* d = std::get_if<AccessDays>(&value)) {
        if (!DateText(d->days, text))
            return "NULL";
        return "T:" + text;
    }
    const AccessDate& a = std::get<AccessDate>(value);
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", a.year, a.month, a.day);
    text = buffer;
    if (a.hour || a.minute || a.second) {
        std::snprintf(buffer, sizeof buffer, " %02d:%02d:%02d", a.hour, a.minute, a.second);
        text += buffer;
    }
    return "T:" + text;
}

} // namespace

// Every format Access writes, every type each has, every layout of an edited file, through the
// helper: each value as the writer was given it, moved rows at their place, deleted rows skipped,
// rows older than the added column NULL there, the dropped column's values not shown; a row over
// 256 bytes (Jet 3's jump table).
TEST(RowLayout, EveryFormatTypeAndLayoutReadsAsWritten)
{
    HelperScope helper;
    using std::string_literals::operator""s;
    const std::string longMemo = [] {
        std::string s;
        while (s.size() < (1u << 20) + 5000)
            s += "Zeile " + std::to_string(s.size()) + " – Zürich; ";
        return s;
    }();
    const std::string bigOle(70000, '\xAB');
    for (AccessVersion version :
         {AccessVersion::Access97, AccessVersion::Access2000, AccessVersion::Access2007, AccessVersion::Access2016}) {
        SCOPED_TRACE(static_cast<int>(version));
        const bool jet3 = version == AccessVersion::Access97;
        AccessTable t{"Kinds",
                      {{"b", AccessType::Byte},
                       {"i", AccessType::Integer},
                       {"l", AccessType::Long},
                       {"c", AccessType::Currency},
                       {"f", AccessType::Single},
                       {"d", AccessType::Double},
                       {"t", AccessType::DateTime},
                       {"y", AccessType::Boolean},
                       {"s", AccessType::Text, 50},
                       {"gone", AccessType::Long, 255, 18, 0, true},
                       {"m", AccessType::Memo},
                       {"o", AccessType::Ole},
                       {"g", AccessType::Guid},
                       {"x", AccessType::Binary, 8}},
                      {}};
        t.rows = {
            {std::int64_t(255), std::int64_t(-32768), std::int64_t(-2147483648LL), AccessCurrency{12345678}, 0.1, 0.15,
             AccessDate{2024, 2, 29, 13, 45, 7}, true, "Zürich €"s, std::int64_t(7), "short memo ü"s,
             AccessBytes{"\x01\x02\x00\xFF"s}, AccessGuid{"{6f9619ff-8b86-d011-b42d-00c04fc964ff}"},
             AccessBytes{"\x01\x00\xFF"s}},
            {AccessValue{}, AccessValue{}, AccessValue{}, AccessValue{}, AccessValue{}, AccessValue{}, AccessValue{},
             false, AccessValue{}, AccessValue{}, AccessValue{}, AccessValue{}, AccessValue{}, AccessValue{}},
            {std::int64_t(0), std::int64_t(32767), std::int64_t(2147483647), AccessCurrency{-5}, 0.001, -1e300,
             AccessDays{-1.99999999}, true, ""s, std::int64_t(8), longMemo, AccessBytes{bigOle},
             AccessGuid{"{00000000-0000-0000-0000-000000000001}"}, AccessBytes{""}},
            {std::int64_t(1), std::int64_t(-1), std::int64_t(-1), AccessCurrency{-9223372036854775807LL}, -2.5, 1.0 / 3,
             AccessDays{36524.99999999}, false, "\"a\", 'b'\nc"s, std::int64_t(9), "a\tb" + std::string(300, 'w'),
             AccessBytes{std::string(3000, 'o')}, AccessGuid{"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
             AccessBytes{"\x7F"s}},
            {std::int64_t(2), std::int64_t(2), std::int64_t(2), AccessCurrency{20000}, 2.0, 2.0,
             AccessDate{1850, 1, 1, 6, 0, 0}, true, "deleted"s, std::int64_t(10), "deleted"s, AccessValue{},
             AccessValue{}, AccessValue{}},
        };
        if (!jet3) {
            t.columns.push_back({"n", AccessType::Decimal, 255, 28, 18});
            const std::vector<AccessValue> decimals = {AccessDecimal{"0.123456789012345678"}, AccessValue{},
                                                       AccessDecimal{"-0.000000000000000001"}, AccessDecimal{"0.5"},
                                                       AccessDecimal{"0"}};
            for (std::size_t r = 0; r < t.rows.size(); ++r)
                t.rows[r].push_back(decimals[r]);
        }
        if (version == AccessVersion::Access2016) {
            t.columns.push_back({"big", AccessType::BigInt});
            const std::vector<AccessValue> bigs = {std::int64_t(0x0123456789ABCDEF), AccessValue{}, INT64_MIN,
                                                   INT64_MAX, std::int64_t(0)};
            for (std::size_t r = 0; r < t.rows.size(); ++r)
                t.rows[r].push_back(bigs[r]);
        }
        // The last column was added after row 0 was written; row 3 was moved; row 4 deleted.
        t.columns.push_back({"added", AccessType::Text, 10});
        for (std::size_t r = 0; r < t.rows.size(); ++r)
            if (r != 0)
                t.rows[r].push_back("a" + std::to_string(r));
        t.addedColumns = 1;
        t.rowLayouts = {AccessRowLayout::Normal, AccessRowLayout::Normal, AccessRowLayout::Normal,
                        AccessRowLayout::Overflow, AccessRowLayout::Deleted};

        AccessFileOptions options;
        options.version = version;
        TempDir dir;
        const fs::path file = dir / "db1.mdb";
        WriteAccessFile(file.string(), {t}, options);
        AccessTableRows got;
        ASSERT_NO_THROW(got = AccessReader(file.string()).ReadTable("kinds"));
        std::vector<std::string> names, want, ours;
        for (std::size_t c = 0; c < t.columns.size(); ++c)
            if (!t.columns[c].dropped)
                names.push_back(t.columns[c].name);
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < t.columns.size(); ++c)
                if (!t.columns[c].dropped)
                    want.push_back(c < t.rows[r].size() ? Want(t.rows[r][c], t.columns[c].type) : "NULL");
        for (const Variant& v : got.cells)
            ours.push_back(Ours(v));
        std::vector<std::string> gotNames;
        for (const auto& c : got.columns)
            gotNames.push_back(c.name);
        EXPECT_EQ(gotNames, names);
        ASSERT_EQ(ours.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(ours[i].substr(0, 300), want[i].substr(0, 300))
                << "row " << i / names.size() << ", column " << names[i % names.size()];

        // The same rows stored plainly, cross-read with mdb-export. It shows a Replication ID in a
        // form of its own, cuts a Binary value at its first zero byte, has no case for a Large
        // Number, and shows dates before 1900 as 1900-01-00 and a time rounded up to midnight as
        // 24:00:00 of the day before: those cells are left out.
        AccessTable plain = t;
        plain.rowLayouts.clear();
        plain.addedColumns = 0;
        plain.rows[0].push_back("a0"s);
        for (std::size_t c = plain.columns.size(); c-- > 0;)
            if (plain.columns[c].dropped) {
                plain.columns.erase(plain.columns.begin() + static_cast<std::ptrdiff_t>(c));
                for (auto& row : plain.rows)
                    row.erase(row.begin() + static_cast<std::ptrdiff_t>(c));
            }
        WriteAccessFile(file.string(), {plain}, options);
        got = AccessReader(file.string()).ReadTable("Kinds");
        std::string warnings;
        const MdbRows mdb = MdbExportRows(file, "Kinds", &warnings);
        ASSERT_EQ(mdb.size(), got.RowCount());
        const std::size_t n = got.columns.size();
        for (std::size_t r = 0; r < mdb.size(); ++r) {
            ASSERT_EQ(mdb[r].size(), n);
            for (std::size_t c = 0; c < n; ++c) {
                const AccessType type = plain.columns[c].type;
                const Variant& v = got.cells[r * n + c];
                std::string theirs = mdb[r][c], mine = AsMdbExport(v);
                char buffer[64];
                if (type == AccessType::Guid || type == AccessType::Binary || type == AccessType::BigInt ||
                    theirs.find("1900-01-00") == 0 || theirs.find("24:00:00") != std::string::npos)
                    continue;
                if (type == AccessType::Boolean)
                    mine = v.IntValue() ? "1" : "0";
                else if (type == AccessType::Currency)
                    mine = Money(mine);
                else if (type == AccessType::Single && !v.IsNull())
                    std::snprintf(buffer, sizeof buffer, "%.8g", v.DoubleValue()), mine = buffer;
                else if (type == AccessType::Double && !v.IsNull())
                    std::snprintf(buffer, sizeof buffer, "%.16g", v.DoubleValue()), mine = buffer;
                else if (type == AccessType::DateTime && !v.IsNull() && mine.size() == 10)
                    mine += " 00:00:00";
                else if (type == AccessType::Decimal && !v.IsNull()) {
                    if (mine.find('.') == std::string::npos)
                        mine += '.';
                    while (mine.size() - mine.find('.') - 1 < 18)
                        mine += '0';
                }
                EXPECT_EQ(mine.substr(0, 300), theirs.substr(0, 300))
                    << "mdb-export, row " << r << ", column " << plain.columns[c].name;
            }
        }
    }
}

// A memo longer than the largest value the program reads is that message when the table is copied,
// naming the column and the row: never cut, never left out.
TEST(RowLayout, AValueOverTheLargestValueIsItsMessageWhenTheTableIsCopied)
{
    HelperScope helper;
    TempDir dir;
    const fs::path file = dir / "db1.mdb";
    WriteAccessFile(
        file.string(),
        {AccessTable{"t",
                     {{"id", AccessType::Long}, {"m", AccessType::Memo}},
                     {{std::int64_t(1), std::string(1000, 'a')}, {std::int64_t(2), std::string(3 << 19, 'b')}}}});
    const std::string m = MessageOf([&] { AccessCopy::For(file.string())->Import("t", 1 << 20); });
    EXPECT_NE(m.find("The value of column m in row 2 of the table t of the Access database file '" + file.string() +
                     "' takes 1.5 MB, more than the 1.0 MB that this program reads in one value"),
              std::string::npos)
        << m;
    // Without the cap it comes whole.
    EXPECT_TRUE(AccessCopy::For(file.string())->Import("t", 0));
}

// What files Access edits hold, in the formats that have each: rows deleted with their space taken
// back (both flags, no bytes) first, between live rows and last; fixed-length text (padded with
// spaces, as Access shows it); a row count behind the rows the pages hold; calculated columns of
// each result type; text beyond the Basic Multilingual Plane, compressed and not, and a lone
// surrogate; Access 97 bytes that code page 1252 leaves undefined; Date/Time Extended. Each reads
// as Access shows it, and as mdb-export reads it where mdb-export is right (it reads UTF-16 as
// UCS-2, undefined code-page bytes as '?', calculated values as their wrapper and knows no extended
// dates).
TEST(RowLayout, FilesAsAccessLeavesThemReadAsAccessShowsThem)
{
    HelperScope helper;
    using std::string_literals::operator""s;
    struct Case {
        std::string name;
        AccessVersion version;
        AccessTable table;
        std::vector<std::vector<std::string>> want; // each row's cells as Ours() shows them
        bool mdbExportRight;
    };
    std::vector<Case> cases;
    const std::pair<AccessVersion, const char*> versions[] = {{AccessVersion::Access97, "97"},
                                                              {AccessVersion::Access2000, "2000"},
                                                              {AccessVersion::Access2010, "2010"},
                                                              {AccessVersion::Access2016, "2016"}};
    for (const auto& [version, label] : versions) {
        AccessTable deleted{"t", {{"Id", AccessType::Long}, {"Name", AccessType::Text, 20}}, {}};
        for (int i = 1; i <= 6; ++i)
            deleted.rows.push_back({std::int64_t(i), "row " + std::to_string(i)});
        deleted.rowLayouts = {AccessRowLayout::Reclaimed, AccessRowLayout::Normal, AccessRowLayout::Reclaimed,
                              AccessRowLayout::Reclaimed, AccessRowLayout::Normal, AccessRowLayout::Reclaimed};
        cases.push_back({"deleted rows taken back, Access "s + label,
                         version,
                         deleted,
                         {{"I:2", "T:row 2"}, {"I:5", "T:row 5"}},
                         true});

        AccessTable fixed{"t",
                          {{"Id", AccessType::Long},
                           {"Code", AccessType::Text, 5, 18, 0, false, 0x12, true, true},
                           {"Name", AccessType::Text, 20}},
                          {{std::int64_t(1), "ab"s, "x"s},
                           {std::int64_t(2), AccessValue{}, "y"s},
                           {std::int64_t(3), "äbcdé"s, AccessValue{}}}};
        cases.push_back({"fixed-length text, Access "s + label,
                         version,
                         fixed,
                         {{"I:1", "T:ab   ", "T:x"}, {"I:2", "NULL", "T:y"}, {"I:3", "T:äbcdé", "NULL"}},
                         true});
    }

    AccessTable stale{"t", {{"Id", AccessType::Long}, {"Name", AccessType::Text, 20}}, {}};
    for (int i = 1; i <= 4; ++i)
        stale.rows.push_back({std::int64_t(i), "r" + std::to_string(i)});
    stale.countedRows = 3;
    cases.push_back({"a row count behind the rows",
                     AccessVersion::Access2010,
                     stale,
                     {{"I:1", "T:r1"}, {"I:2", "T:r2"}, {"I:3", "T:r3"}, {"I:4", "T:r4"}},
                     true});

    auto calc = [](const char* name, AccessType type, int length = 255) {
        AccessColumn c{name, type, length};
        c.calculated = true;
        return c;
    };
    const AccessTable calculated{
        "t",
        {{"Id", AccessType::Long},
         calc("Full", AccessType::Text, 60),
         calc("Story", AccessType::Memo),
         calc("B", AccessType::Byte),
         calc("I", AccessType::Integer),
         calc("L", AccessType::Long),
         calc("F", AccessType::Single),
         calc("D", AccessType::Double),
         calc("C", AccessType::Currency),
         calc("T", AccessType::DateTime),
         calc("Y", AccessType::Boolean),
         calc("G", AccessType::Guid)},
        {{std::int64_t(1), "Wayne, Bruce"s, std::string(700, 'm') + "😀", std::int64_t(200), std::int64_t(-12),
          std::int64_t(12), 0.5, 1.0 / 3, AccessCurrency{123456}, AccessDate{2024, 2, 29, 13, 45, 7}, true,
          AccessGuid{"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"}},
         {std::int64_t(2), "龍"s, ""s, std::int64_t(0), std::int64_t(0), std::int64_t(0), 0.0, 0.0, AccessCurrency{0},
          AccessDate{1899, 12, 30}, false, AccessGuid{"{00000000-0000-0000-0000-000000000000}"}},
         {std::int64_t(3), AccessValue{}, AccessValue{}, AccessValue{}, AccessValue{}, AccessValue{}, AccessValue{},
          AccessValue{}, AccessValue{}, AccessValue{}, AccessValue{}, AccessValue{}}}};
    for (AccessVersion version : {AccessVersion::Access2010, AccessVersion::Access2016})
        cases.push_back({"calculated columns",
                         version,
                         calculated,
                         {{"I:1", "T:Wayne, Bruce", "T:" + std::string(700, 'm') + "😀", "I:200", "I:-12", "I:12",
                           "R:0.5", "R:0.33333333333333331", "T:12.3456", "T:2024-02-29 13:45:07", "I:-1",
                           "T:{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
                          {"I:2", "T:龍", "T:", "I:0", "I:0", "I:0", "R:0", "R:0", "T:0", "T:1899-12-30", "I:0",
                           "T:{00000000-0000-0000-0000-000000000000}"},
                          std::vector<std::string>(12, "NULL")},
                         false});
    cases.back().want[2][0] = "I:3";
    cases[cases.size() - 2].want[2][0] = "I:3";

    // "a😀a" is stored plainly (shorter so), as is every text with 😀 (its low surrogate DE00 ends in
    // a 0 byte, which compressed text takes for a switch); row 2's text is compressed, its emoji in
    // two-byte runs.
    const AccessTable astral{"t",
                             {{"Id", AccessType::Long}, {"S", AccessType::Text, 100}, {"M", AccessType::Memo}},
                             {{std::int64_t(1), "a😀a"s, "Ein Brief 😀 mit 𝄞 Noten und 龍"s},
                              {std::int64_t(2), "plain ascii then 🙂 and 𝄞 more ascii"s, "?"s},
                              {std::int64_t(3), u"x\xD800y"s, u"lone low \xDC00 at the end \xD83D"s}}};
    for (AccessVersion version : {AccessVersion::Access2000, AccessVersion::Access2016})
        cases.push_back({"text beyond the Basic Multilingual Plane",
                         version,
                         astral,
                         {{"I:1", "T:a😀a", "T:Ein Brief 😀 mit 𝄞 Noten und 龍"},
                          {"I:2", "T:plain ascii then 🙂 and 𝄞 more ascii", "T:?"},
                          {"I:3", "T:x\uFFFDy", "T:lone low \uFFFD at the end \uFFFD"}},
                         false});

    cases.push_back({"Access 97 bytes code page 1252 leaves undefined",
                     AccessVersion::Access97,
                     AccessTable{"t",
                                 {{"Id", AccessType::Long}, {"S", AccessType::Text, 50}, {"M", AccessType::Memo}},
                                 {{std::int64_t(1), "a\u0081b\u008Dc\u008F\u0090\u009D?"s, "€\u0081"s}}},
                     {{"I:1", "T:a\u0081b\u008Dc\u008F\u0090\u009D?", "T:€\u0081"}},
                     false});

    cases.push_back({"Date/Time Extended",
                     AccessVersion::Access2016,
                     AccessTable{"t",
                                 {{"Id", AccessType::Long}, {"When", AccessType::DateTimeExtended}},
                                 {{std::int64_t(1), AccessExtendedDate{{2024, 2, 29, 13, 45, 7}, 1234567}},
                                  {std::int64_t(2), AccessExtendedDate{{1, 1, 1, 0, 0, 0}, 0}},
                                  {std::int64_t(3), AccessExtendedDate{{9999, 12, 31, 23, 59, 59}, 9999999}},
                                  {std::int64_t(4), AccessValue{}}}},
                     {{"I:1", "T:2024-02-29 13:45:07.1234567"},
                      {"I:2", "T:0001-01-01 00:00:00.0000000"},
                      {"I:3", "T:9999-12-31 23:59:59.9999999"},
                      {"I:4", "NULL"}},
                     false});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + ", version " + std::to_string(static_cast<int>(c.version)));
        TempDir dir;
        const fs::path file = dir / "db1.mdb";
        AccessFileOptions options;
        options.version = c.version;
        WriteAccessFile(file.string(), {c.table}, options);
        AccessTableRows got;
        ASSERT_NO_THROW(got = AccessReader(file.string()).ReadTable("t"));
        const std::size_t n = got.columns.size();
        ASSERT_EQ(n, c.table.columns.size());
        std::vector<std::vector<std::string>> ours(got.RowCount());
        for (std::size_t r = 0; r < got.RowCount(); ++r)
            for (std::size_t k = 0; k < n; ++k)
                ours[r].push_back(Ours(got.cells[r * n + k]));
        EXPECT_EQ(ours, c.want);
        if (!c.mdbExportRight)
            continue;
        MdbRows mine;
        for (std::size_t r = 0; r < got.RowCount(); ++r) {
            mine.emplace_back();
            for (std::size_t k = 0; k < n; ++k)
                mine.back().push_back(AsMdbExport(got.cells[r * n + k]));
        }
        EXPECT_EQ(MdbExportRows(file, "t"), mine) << "mdb-export";
    }
}

// Columns this program does not read are refused by their names, before any row: a field of a kind
// some versions of Access keep but cannot use (types 0x46 and 0x47), attachments and lists of
// several values.
TEST(RowLayout, ColumnsOfKindsThisProgramDoesNotReadAreRefusedByName)
{
    HelperScope helper;
    struct Case {
        AccessColumn column;
        std::string says;
        bool withMemo = false;
    };
    AccessColumn unusable46{"Kept", AccessType::Raw, 4};
    unusable46.rawType = 0x46;
    AccessColumn unusable47{"Kept", AccessType::Raw, 20};
    unusable47.rawType = 0x47;
    unusable47.rawFixed = false;
    AccessColumn attachments{"Files", AccessType::Raw, 4};
    AccessColumn history{"VersionHistory_F7B3E2A1C9D84B6E", AccessType::Raw, 4};
    const Case cases[] = {
        {unusable46, "column Kept of table t is of a kind this program does not read (type 0x46)"},
        {unusable47, "column Kept of table t is of a kind this program does not read (type 0x47)"},
        {attachments, "column Files of table t holds attachments or a list of several values"},
        // An append-only memo keeps its history in a hidden column of its own: the memo is named.
        {history,
         "column Notes of table t keeps the history of its changes (an append-only memo), which this program "
         "does not read",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        TempDir dir;
        const fs::path file = dir / "db1.mdb";
        AccessFileOptions options;
        options.version = AccessVersion::Access2016;
        AccessTable t{"t",
                      {{"Id", AccessType::Long}, c.column},
                      {{std::int64_t(1), AccessBytes{std::string(c.column.rawFixed ? 4 : 3, 'x')}}}};
        if (c.withMemo) {
            t.columns.push_back({"Notes", AccessType::Memo});
            t.rows[0].push_back(std::string("latest"));
        }
        WriteAccessFile(file.string(), {t}, options);
        const std::string message = MessageOf([&] { AccessReader(file.string()).ReadTable("t"); });
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(message.find("damaged"), std::string::npos) << message;
    }
}

// Text as the file stores it, converted by the helper's own code: surrogate pairs whole, also across
// a switch between runs of compressed text; a lone surrogate or a byte left over as U+FFFD.
TEST(RowLayout, TextOfEveryRunBecomesUtf8WithoutAQuestionMark)
{
    using std::string_literals::operator""s;
    const std::pair<std::string, std::string> cases[] = {
        {"a\0=\xD8\0\xDE"s, "a😀"}, // plain UTF-16LE
        {"\xFF\xFE"
         "ab\0"
         "4\xD8\x1E\xDD"
         "\0c"s,
         "ab𝄞c"}, // compressed, the pair in a two-byte run
        {"\xFF\xFE"
         "\0"
         "=\xD8"
         "\0"
         "B\0"
         "\xDE"s,
         "\uFFFDB\uFFFD"}, // a high surrogate, then a one-byte run: no pair; a byte left over
        {"\xFF\xFE"
         "\0"
         "4\xD8"
         "\0\0"
         "\x1E\xDD"s,
         "𝄞"},                         // a pair across an empty one-byte run
        {"x\0\0\xD8y\0"s, "x\uFFFDy"}, // a lone high surrogate
        {"\0\xDC"s, "\uFFFD"},         // a lone low surrogate
        {"a\0b"s, "a\uFFFD"},          // a byte left over
        {"?\0"s, "?"},                 // a question mark is one
        {""s, ""},
    };
    for (const auto& [stored, utf8] : cases) {
        SCOPED_TRACE(utf8);
        EXPECT_EQ(RowLayout::Utf16Text(reinterpret_cast<const unsigned char*>(stored.data()), stored.size()), utf8);
    }
}
