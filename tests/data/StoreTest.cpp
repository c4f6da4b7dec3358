// The client-side store: codes that widen, plain columns, values of every kind, the memory limit,
// and a reader that runs beside the writer.
#include "data/store/ColumnStore.h"
#include "tests/support/DataTestSupport.h"

#include <cmath>
#include <random>
#include <thread>

namespace {
// A text that differs for each i.
std::string Label(std::int64_t i)
{
    return "v" + std::to_string(i);
}
} // namespace

TEST(Store, CodesWidenAsTheDictionaryGrowsAndEveryRowReadsBack)
{
    struct Case {
        std::int64_t distinct; // values 0 .. distinct-1, each repeated, then round again
        std::int64_t repeat;
        std::int64_t rows;
        int width;
    };
    const Case cases[] = {
        {1, 1, 300, 1},        // rows across the first chunk boundary (256)
        {256, 1, 70000, 1},    // the widest dictionary of one-byte codes; rows past 65,536
        {257, 1, 1000, 2},     // one more value: the chunk being written widens
        {65536, 1, 65540, 2},  //
        {65537, 3, 196620, 4}, // many values, but each seen three times: still a dictionary
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.distinct) + " distinct values in " + std::to_string(c.rows) + " rows");
        ColumnStore store(2, 0);
        auto value = [&](std::int64_t r) { return r / c.repeat % c.distinct; };
        for (std::int64_t r = 0; r < c.rows; ++r) {
            store.Put(0, CellRef::OfInteger(value(r)));
            const std::string text = Label(value(r));
            store.Put(1, CellRef::OfText(text));
            store.CommitRow();
        }
        EXPECT_EQ(store.Count(), c.rows);
        EXPECT_EQ(store.CodeWidth(0), c.width);
        EXPECT_EQ(store.CodeWidth(1), c.width);
        EXPECT_FALSE(store.Plain(0));
        for (std::int64_t r = 0; r < c.rows; ++r) {
            ASSERT_EQ(store.Cell(r, 0), Variant::Int64(value(r))) << r;
            ASSERT_EQ(store.Cell(r, 1), Variant::Text(Label(value(r)))) << r;
        }
        EXPECT_TRUE(store.Cell(c.rows, 0).IsEmpty());
        EXPECT_TRUE(store.Cell(-1, 0).IsEmpty());
        EXPECT_TRUE(store.Cell(0, 2).IsEmpty());
    }
}

TEST(Store, AColumnOfMostlyNewValuesTurnsPlainAndKeepsThemAll)
{
    ColumnStore store(2, 0);
    const std::int64_t rows = 200000;
    for (std::int64_t r = 0; r < rows; ++r) {
        const std::string text = Label(r);
        store.Put(0, CellRef::OfText(text));
        store.Put(1, CellRef::OfInteger(r % 3)); // few values: stays a dictionary
        store.CommitRow();
    }
    EXPECT_TRUE(store.Plain(0));
    EXPECT_FALSE(store.Plain(1));
    EXPECT_EQ(store.CodeWidth(1), 1);
    for (std::int64_t r = 0; r < rows; r += 997)
        ASSERT_EQ(store.Cell(r, 0), Variant::Text(Label(r))) << r;
    EXPECT_EQ(store.Cell(rows - 1, 0), Variant::Text(Label(rows - 1)));
}

TEST(Store, KeepsEveryKindOfValueExactly)
{
    const std::string blob("\0\xff\0", 3);
    const std::string longText(100000, 'x'); // longer than a block of the store's text bytes
    const std::vector<std::pair<CellRef, Variant>> cases = {
        {CellRef::OfNull(), Variant::Null()},
        {CellRef::OfInteger(INT64_MIN), Variant::Int64(INT64_MIN)},
        {CellRef::OfInteger(0), Variant::Int64(0)},
        {CellRef::OfFloat(0.0), Variant::Double(0.0)},
        {CellRef::OfFloat(-0.0), Variant::Double(-0.0)},
        {CellRef::OfFloat(1e-300), Variant::Double(1e-300)},
        {CellRef::OfText(""), Variant::Text("")},
        {CellRef::OfText("資料"), Variant::Text("資料")},
        {CellRef::OfBlob(blob), Variant::Blob(blob)},
        {CellRef::OfBlob(""), Variant::Blob("")},
        {CellRef::OfText(longText), Variant::Text(longText)},
        {CellRef::OfInteger(0), Variant::Int64(0)}, // again: the same code
    };
    ColumnStore store(1, 0);
    for (const auto& [in, out] : cases) {
        store.Put(0, in);
        store.CommitRow();
    }
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(store.Cell(static_cast<std::int64_t>(i), 0), cases[i].second) << i;
    // 0.0 and -0.0 are equal numbers but different values: the sign stays.
    EXPECT_TRUE(std::signbit(store.Cell(4, 0).DoubleValue()));
    EXPECT_FALSE(std::signbit(store.Cell(3, 0).DoubleValue()));
    // Text and blob with the same bytes stay apart.
    ColumnStore mixed(1, 0);
    mixed.Put(0, CellRef::OfText("ab"));
    mixed.CommitRow();
    mixed.Put(0, CellRef::OfBlob("ab"));
    mixed.CommitRow();
    EXPECT_EQ(mixed.Cell(0, 0), Variant::Text("ab"));
    EXPECT_EQ(mixed.Cell(1, 0), Variant::Blob("ab"));
}

TEST(Store, TheMemoryLimitStopsAppendsAndKeepsTheCommittedRows)
{
    // The message gives the limit in megabytes and the rows kept with their thousands grouped.
    const struct {
        std::size_t limit;
        const char* shown;
    } cases[] = {{300 * 1024, "0.3 MB"}, {std::size_t(12) << 20, "12 MB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ColumnStore store(3, c.limit);
        std::int64_t committed = 0;
        std::string message;
        try {
            for (;; ++committed) {
                const std::string text = Label(committed);
                store.Put(0, CellRef::OfInteger(committed));
                store.Put(1, CellRef::OfText(text));
                store.Put(2, CellRef::OfNull());
                store.CommitRow();
            }
        } catch (const StoreFull& e) {
            message = e.what();
        }
        std::string grouped = std::to_string(committed);
        for (int at = int(grouped.size()) - 3; at > 0; at -= 3)
            grouped.insert(std::size_t(at), ",");
        EXPECT_GT(committed, 1000);
        EXPECT_EQ(message,
                  "out of memory: the fetched rows reached the memory limit of " + std::string(c.shown) + "; " +
                      grouped + " rows were kept");
        EXPECT_EQ(store.Count(), committed);
        EXPECT_LE(store.BytesUsed(), c.limit);
        for (std::int64_t r = 0; r < committed; r += 101)
            ASSERT_EQ(store.Cell(r, 1), Variant::Text(Label(r)));
        EXPECT_TRUE(store.Cell(committed, 0).IsEmpty()); // the row cut short stays invisible
    }
}

TEST(Store, ACubeOfAHundredRowsTakesUnderOneBytePerCell)
{
    // The row query over a 100-row table: a million rows of 31 columns with at most 100 values each.
    const int columns = 31;
    const std::int64_t rows = 1000000;
    ColumnStore store(columns, 0);
    std::vector<std::string> territories;
    for (int i = 0; i < 100; ++i)
        territories.push_back(std::to_string(10000 + i * 7));
    for (std::int64_t r = 0; r < rows; ++r) {
        const int a = static_cast<int>(r / 10000), b = static_cast<int>(r / 100 % 100), c = static_cast<int>(r % 100);
        store.Put(0, CellRef::OfInteger(a % 9));
        store.Put(1, CellRef::OfText(territories[a]));
        store.Put(2, CellRef::OfInteger(b % 9));
        store.Put(3, CellRef::OfText(territories[b]));
        store.Put(4, CellRef::OfInteger(c % 9));
        store.Put(5, CellRef::OfText(territories[c]));
        for (int k = 6; k < columns; ++k)
            store.Put(k, CellRef::OfText(std::string_view(territories[a]).substr((k - 6) / 5, (k - 6) % 5 + 1)));
        store.CommitRow();
    }
    // Under a byte a cell: the columns of the outer tables and most substrings hold one value over
    // whole chunks. Never under the two bytes a row of the inner table's two columns, which
    // change every row.
    const double perRow = static_cast<double>(store.BytesUsed()) / rows;
    EXPECT_GE(perRow, 2.0);
    EXPECT_LE(perRow, 31.0);
    EXPECT_EQ(store.Cell(987654, 5), Variant::Text(territories[54]));
    EXPECT_EQ(store.Cell(987654, 30), Variant::Text(territories[98].substr(4, 1)));
}

// A chunk (rows 65,536 to 131,071 are one) whose cells hold one value takes no code bytes; the
// first other value, wherever it comes, gives it codes, and every row reads back.
TEST(Store, AChunkOfOneValueTakesNoCodeBytesUntilAnotherValueComes)
{
    constexpr std::int64_t first = 65536, last = 131071;
    struct Case {
        const char* what;
        std::int64_t changeAt; // the row from which the value is another one; 0: never
    };
    const Case cases[] = {{"one value throughout", 0},
                          {"at the chunk's second row", first + 1},
                          {"in the middle", first + 40000},
                          {"at the chunk's last row", last}};
    std::size_t oneValueBytes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Before the chunk, 300 values: the column's codes are two bytes wide.
        auto value = [&](std::int64_t r) { return r < first ? r % 300 : c.changeAt && r >= c.changeAt ? 7 : 5; };
        ColumnStore store(1, 0);
        for (std::int64_t r = 0; r <= last; ++r) {
            store.Put(0, CellRef::OfInteger(value(r)));
            store.CommitRow();
        }
        EXPECT_EQ(store.CodeWidth(0), 2);
        for (std::int64_t r = first - 2; r <= last; ++r)
            ASSERT_EQ(store.Cell(r, 0), Variant::Int64(value(r))) << r;
        if (!c.changeAt)
            oneValueBytes = store.BytesUsed();
        else
            EXPECT_GE(store.BytesUsed(), oneValueBytes + 2 * (last - first + 1));
    }
}

TEST(Store, AReaderBesideTheWriterAlwaysSeesWholeRows)
{
    // The writer widens codes part-way through chunks (new values keep arriving; a third column
    // holds one value over whole chunks, then changes in the middle of one); the reader reads
    // published rows the whole time, without a lock.
    ColumnStore store(3, 0);
    const std::int64_t rows = 150000;
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> checked{0};
    std::thread reader([&] {
        std::mt19937_64 random(7);
        while (!stop.load()) {
            const std::int64_t n = store.Count();
            if (n == 0)
                continue;
            const std::int64_t r = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(n));
            const Variant a = store.Cell(r, 0), b = store.Cell(r, 1), c = store.Cell(r, 2);
            if (a != Variant::Int64(r / 2) || b != Variant::Text(Label(r / 3)) || c != Variant::Int64(r / 100000)) {
                ADD_FAILURE() << "row " << r << " read " << a.DisplayText() << ", " << b.DisplayText();
                return;
            }
            checked.fetch_add(1);
        }
    });
    for (std::int64_t r = 0; r < rows; ++r) {
        const std::string text = Label(r / 3);
        store.Put(0, CellRef::OfInteger(r / 2));
        store.Put(1, CellRef::OfText(text));
        store.Put(2, CellRef::OfInteger(r / 100000));
        store.CommitRow();
    }
    // Let the reader look at the finished store too before it stops.
    const std::int64_t before = checked.load();
    while (checked.load() < before + 1000)
        std::this_thread::yield();
    stop.store(true);
    reader.join();
    EXPECT_GT(checked.load(), 1000);
}

TEST(Store, ACellIsComparedWithTheStoredCopyOfThePreviousOneNotWithTheWritersBuffer)
{
    // The fetch hands over bytes in a buffer that the engine reuses for the next row.
    ColumnStore store(1, 0);
    char buffer[3] = "aa";
    store.Put(0, CellRef::OfText({buffer, 2}));
    store.CommitRow();
    buffer[0] = buffer[1] = 'b';
    store.Put(0, CellRef::OfText({buffer, 2}));
    store.CommitRow();
    store.Put(0, CellRef::OfBlob({buffer, 2}));
    store.CommitRow();
    EXPECT_EQ(store.Cell(0, 0), Variant::Text("aa"));
    EXPECT_EQ(store.Cell(1, 0), Variant::Text("bb"));
    EXPECT_EQ(store.Cell(2, 0), Variant::Blob("bb"));
}

TEST(Store, WhatACellShowsIsCutToTheBytesAskedForAndAgreesWithItsValue)
{
    const std::string huge(5 << 20, 'z');
    const std::string blob("\x00\x01\x02", 3);
    const CellRef cells[] = {CellRef::OfText(huge),        CellRef::OfText("short"), CellRef::OfBlob(blob),
                             CellRef::OfInteger(-1234567), CellRef::OfFloat(0.1),    CellRef::OfNull()};
    ColumnStore store(static_cast<int>(std::size(cells)), 0);
    for (int c = 0; c < static_cast<int>(std::size(cells)); ++c)
        store.Put(c, cells[c]);
    store.CommitRow();
    for (std::size_t maxBytes : {std::size_t(0), std::size_t(4), std::size_t(1025), std::size_t(1) << 30}) {
        for (int c = 0; c < store.ColumnCount(); ++c) {
            SCOPED_TRACE(std::to_string(maxBytes) + " bytes of column " + std::to_string(c));
            const std::string whole = store.Cell(0, c).DisplayText();
            EXPECT_EQ(store.DisplayText(0, c, maxBytes), whole.substr(0, maxBytes));
        }
    }
    // A row not committed and a column out of range show nothing.
    EXPECT_EQ(store.DisplayText(1, 0, 100), "");
    EXPECT_EQ(store.DisplayText(0, 99, 100), "");
}
