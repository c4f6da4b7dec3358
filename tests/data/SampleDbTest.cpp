// make-sample-db: the rows it writes, as SQLite and as Access, and how it treats an existing file.
#include "tools/SampleDb.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/MdbTools.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>

namespace {

// Checks the sample database maker both as a function and as a command line tool. ReadTable reads
// a result back through plain SQLite calls, so the checks don't depend on the project's own
// engine, and RunTool runs the built program and gives its exit code. Access files are read with
// the mdb-tools programs instead and compared with a SQLite sample made from the same options. The
// tests pass relative paths and look for the files under the TempDir, so a TempDir must be alive
// before anything is made.
struct TableRows {
    // An employee that is NULL in the table is held as an empty optional, so it stays distinct
    // from a stored 0.
    std::vector<std::pair<std::optional<std::int64_t>, std::string>> rows;
    std::int64_t nulls = 0;
};

// Rows come back in the order SQLite scans them, with no ORDER BY. Comparing two results therefore
// compares order as well as content.
TableRows ReadTable(const fs::path& p)
{
    TableRows t;
    sqlite3* db = nullptr;
    sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "select EmployeeID, TerritoryID, typeof(TerritoryID) from employeeterritories", -1,
                                 &s, nullptr),
              SQLITE_OK);
    // A failed prepare leaves s null. The loop is then skipped, and the caller gets an empty table
    // along with the failure recorded above.
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        std::optional<std::int64_t> e;
        // The type has to be asked first, because sqlite3_column_int64 returns 0 for a NULL.
        if (sqlite3_column_type(s, 0) == SQLITE_NULL)
            ++t.nulls;
        else
            e = sqlite3_column_int64(s, 0);
        // typeof reports how the value is stored. Reading it with sqlite3_column_text alone would
        // turn an integer into text and hide the difference.
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)), "text");
        t.rows.emplace_back(e, reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
    }
    // The statement goes before its connection: sqlite3_close refuses to close while a statement
    // is still unfinalized.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return t;
}

// The shell splits the arguments, so one string can carry several options. The result is the
// tool's exit code, or -1 when the shell did not exit normally.
int RunTool(const std::string& arguments)
{
    int status = std::system((std::string("'") + MAKE_SAMPLE_DB + "' " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(SampleDb, WritesNRowsOfFiveDigitTerritoriesWithKNullEmployees)
{
    struct Case {
        std::int64_t rows, nulls;
    };
    // The cases include an empty table and one whose only row has a NULL employee.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{49, 0}, Case{10, 3}, Case{100, 7}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.nulls) + " nulls");
        TempDir dir;
        WriteSample(dir / "db1.mdb", c.rows, c.nulls);
        TableRows t = ReadTable(dir / "db1.mdb");
        EXPECT_EQ(static_cast<std::int64_t>(t.rows.size()), c.rows);
        EXPECT_EQ(t.nulls, c.nulls);
        std::set<std::string> distinct;
        for (const auto& [employee, territory] : t.rows) {
            EXPECT_TRUE(std::regex_match(territory, std::regex("[0-9]{5}"))) << territory;
            if (employee) {
                EXPECT_TRUE(*employee >= 1 && *employee <= 9);
            }
            distinct.insert(territory);
        }
        EXPECT_EQ(distinct.size(), t.rows.size()) << "territories are distinct";
        // Nothing but the database: no temporary or journal file is left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    }
}

TEST(SampleDb, TheSameSeedGivesTheSameRows)
{
    TempDir dir;
    SampleDbOptions o;
    o.rows = 30;
    o.nullEmployees = 2;
    o.path = "a.mdb";
    MakeSampleDb(o);
    o.path = "b.mdb";
    MakeSampleDb(o);
    o.path = "c.mdb";
    // Only the seed differs for the third file, so any difference in its rows comes from the seed.
    o.seed = 7;
    MakeSampleDb(o);
    EXPECT_EQ(ReadTable(dir / "a.mdb").rows, ReadTable(dir / "b.mdb").rows);
    EXPECT_NE(ReadTable(dir / "a.mdb").rows, ReadTable(dir / "c.mdb").rows);
}

TEST(SampleDb, RefusesToReplaceAFileUnlessForced)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 2);
    // The whole file is kept as bytes, so a refused call that altered anything in it would show.
    const std::string before = FileBytes(dir / "db1.mdb");
    SampleDbOptions o; // 49 rows into ./db1.mdb
    EXPECT_THROW(MakeSampleDb(o), SampleDbError);
    EXPECT_EQ(FileBytes(dir / "db1.mdb"), before);
    o.force = true;
    MakeSampleDb(o);
    EXPECT_EQ(ReadTable(dir / "db1.mdb").rows.size(), 49u);

    SampleDbOptions bad;
    bad.path = "x.mdb";
    // More NULL employees than rows can't be satisfied: 4 are asked of 3.
    bad.rows = 3;
    bad.nullEmployees = 4;
    EXPECT_THROW(MakeSampleDb(bad), SampleDbError);
    bad.rows = -1;
    bad.nullEmployees = 0;
    EXPECT_THROW(MakeSampleDb(bad), SampleDbError);
    EXPECT_FALSE(fs::exists(dir / "x.mdb"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(SampleDb, TheCommandLineTool)
{
    TempDir dir;
    EXPECT_EQ(RunTool(""), 0); // ./db1.mdb with 49 rows
    EXPECT_EQ(ReadTable(dir / "db1.mdb").rows.size(), 49u);
    // Exit code 1 stands for a sample that was refused; the last test expects 2 for arguments the
    // tool can't accept.
    EXPECT_EQ(RunTool("-n 5"), 1); // exists
    EXPECT_EQ(RunTool("-n 5 --null-employee 2 --force"), 0);
    TableRows t = ReadTable(dir / "db1.mdb");
    EXPECT_EQ(t.rows.size(), 5u);
    EXPECT_EQ(t.nulls, 2);
    fs::create_directory(dir / "sub");
    EXPECT_EQ(RunTool("-n 3 -o sub/other.mdb"), 0);
    EXPECT_EQ(ReadTable(dir / "sub" / "other.mdb").rows.size(), 3u);
    for (const char* bad : {"-n", "-n x", "-n 3 --null-employee 4 -o y.mdb", "--bogus", "-n -2 -o z.mdb"})
        EXPECT_NE(RunTool(bad), 0) << bad;
    EXPECT_FALSE(fs::exists(dir / "y.mdb"));
    EXPECT_FALSE(fs::exists(dir / "z.mdb"));
}

TEST(SampleDb, ExtraColumnsWidenTheTableAndLeaveTheFirstTwoAsTheyWere)
{
    TempDir dir;
    SampleDbOptions o;
    o.rows = 12;
    o.nullEmployees = 1;
    o.path = "plain.mdb";
    MakeSampleDb(o);
    o.path = "wide.mdb";
    o.extraColumns = 1998; // with the two, SQLite's limit of 2000 columns
    MakeSampleDb(o);
    // Extra columns must not disturb the seeded values, so the first two columns match the plain
    // file row by row.
    EXPECT_EQ(ReadTable(dir / "wide.mdb").rows, ReadTable(dir / "plain.mdb").rows);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir / "wide.mdb").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select * from employeeterritories", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_column_count(s), 2000);
    // Extra columns follow the two fixed ones, so ExtraN sits at index N + 1: Extra1 at 2 and
    // Extra1998 at 1999.
    EXPECT_STREQ(sqlite3_column_name(s, 2), "Extra1");
    EXPECT_STREQ(sqlite3_column_name(s, 1999), "Extra1998");
    std::int64_t row = 0;
    // The expected digit is the zero-based row plus the column's number, modulo 10. Row 11 of
    // Extra1998 gives 2009 % 10 = 9.
    for (; sqlite3_step(s) == SQLITE_ROW; ++row)
        for (int c : {1, 7, 1998})
            EXPECT_EQ(sqlite3_column_int64(s, 1 + c), (row + c) % 10) << "row " << row << ", Extra" << c;
    // The loop ends on an error as well as at the end of the rows, so the count proves that all 12
    // were read.
    EXPECT_EQ(row, 12);
    sqlite3_finalize(s);
    sqlite3_close(db);

    o.path = "x.mdb";
    // These lie just outside the range on each side: 1999 extra columns and the two fixed ones
    // would make 2001.
    for (int bad : {-1, 1999}) {
        o.extraColumns = bad;
        EXPECT_THROW(MakeSampleDb(o), SampleDbError) << bad;
    }
    EXPECT_FALSE(fs::exists(dir / "x.mdb"));
    EXPECT_EQ(RunTool("-n 2 --extra-columns 3 -o t.mdb"), 0);
    EXPECT_EQ(ReadTable(dir / "t.mdb").rows.size(), 2u);
    EXPECT_NE(RunTool("--extra-columns x -o u.mdb"), 0);
}

TEST(SampleDb, AnAccessSampleHoldsTheSameRowsAsTheSQLiteOne)
{
    struct Case {
        std::int64_t rows, nulls;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{49, 0}, Case{100, 7}, Case{3000, 30}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.nulls) + " nulls");
        TempDir dir;
        SampleDbOptions o;
        o.rows = c.rows;
        o.nullEmployees = c.nulls;
        o.path = "sqlite.mdb";
        MakeSampleDb(o);
        o.path = "access.mdb";
        o.format = SampleDbFormat::Access;
        MakeSampleDb(o);

        const TableRows sqlite = ReadTable(dir / "sqlite.mdb");
        ASSERT_EQ(static_cast<std::int64_t>(sqlite.rows.size()), c.rows);
        // The export gives text, so employees are turned into strings and NULL into the marker
        // kMdbNull. Rows are compared in order.
        MdbRows expected;
        for (const auto& [employee, territory] : sqlite.rows)
            expected.push_back({employee ? std::to_string(*employee) : kMdbNull, territory});
        EXPECT_EQ(MdbExportRows(dir / "access.mdb", "employeeterritories"), expected);
        EXPECT_EQ(RunCommand("mdb-tables -1 access.mdb").text, "employeeterritories\n");
        const std::string schema = RunCommand("mdb-schema access.mdb").text;
        EXPECT_NE(schema.find("[EmployeeID]\t\t\tLong Integer"), std::string::npos) << schema;
        EXPECT_NE(schema.find("[TerritoryID]\t\t\tText (20)"), std::string::npos) << schema;
        EXPECT_EQ(RunCommand("mdb-ver access.mdb").text, "JET4\n");
        // Just the two samples may remain, so the Access writer must leave no working file behind
        // either.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
    }
    // The Access writer builds the file in memory: a sample beyond its limit is refused up front.
    TempDir dir;
    // The path is left at its default, which is why db1.mdb is the file that must not appear.
    SampleDbOptions big;
    big.format = SampleDbFormat::Access;
    big.rows = kMaxAccessSampleRows + 1;
    EXPECT_THROW(MakeSampleDb(big), SampleDbError);
    EXPECT_FALSE(fs::exists(dir / "db1.mdb"));
}

TEST(SampleDb, TheCommandLineToolWritesEitherFormat)
{
    TempDir dir;
    EXPECT_EQ(RunTool("-n 5 --null-employee 1 --format access"), 0);
    EXPECT_EQ(RunCommand("mdb-ver db1.mdb").text, "JET4\n");
    const MdbRows access = MdbExportRows(dir / "db1.mdb", "employeeterritories");
    EXPECT_EQ(access.size(), 5u);
    EXPECT_EQ(std::count_if(access.begin(), access.end(), [](const auto& r) { return r[0] == kMdbNull; }), 1);
    EXPECT_EQ(RunTool("-n 5 --null-employee 1 --format sqlite -o s.mdb"), 0);
    EXPECT_EQ(ReadTable(dir / "s.mdb").rows.size(), 5u);
    // Format names are matched by case: "access" is accepted above, while "Access" is refused as a
    // bad argument.
    for (const char* bad : {"--format", "--format xls -o x.mdb", "--format Access -o y.mdb"})
        EXPECT_EQ(RunTool(bad), 2) << bad;
    // These two command lines are well formed, but the Access format can't hold what they ask for,
    // so the code is 1 and not 2.
    EXPECT_EQ(RunTool("--format access -n 1000001 -o z.mdb"), 1);
    EXPECT_EQ(RunTool("--format access --extra-columns 1 -o w.mdb"), 1);
    EXPECT_FALSE(fs::exists(dir / "w.mdb"));
    EXPECT_FALSE(fs::exists(dir / "x.mdb"));
    EXPECT_FALSE(fs::exists(dir / "y.mdb"));
    EXPECT_FALSE(fs::exists(dir / "z.mdb"));
}
