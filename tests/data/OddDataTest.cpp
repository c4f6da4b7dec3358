// Whatever a person keeps in their db1.mdb: territory codes that are null, numbers, longer than
// five characters or not ASCII; further columns of other types; and a file that another program
// changes between the count and the fetch.
#include "data/engine/Database.h"
#include "tests/support/DataTestSupport.h"

#include <sqlite3.h>

namespace {

// The substring the row query shows for mid(A.TerritoryID, p, l) of a code given as code points.
std::string Expected(const std::u32string& code, std::size_t p, std::size_t l)
{
    std::u32string cut = p <= code.size() ? code.substr(p - 1, l) : std::u32string();
    std::string out;
    for (char32_t c : cut) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

TEST(OddData, TerritoryCodesOfEveryKindAreCutByCharacters)
{
    struct Case {
        const char* name;
        const char* value; // SQL literal
        bool isNull;
        std::u32string asText; // what mid cuts, as code points
    };
    const Case cases[] = {
        {"null", "NULL", true, U""},
        {"a number", "98052", false, U"98052"},
        {"a real number", "1.5", false, U"1.5"},
        {"longer than five", "'0123456789'", false, U"0123456789"},
        {"shorter than five", "'12'", false, U"12"},
        {"not ASCII", "'臺北市大安區'", false, U"臺北市大安區"},
        {"outside the basic plane", "'😀é1'", false, U"😀é1"},
        {"empty", "''", false, U""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RunSql(dir / "db1.mdb",
               std::string("CREATE TABLE employeeterritories (EmployeeID INTEGER, TerritoryID);"
                           "INSERT INTO employeeterritories VALUES (7, ") +
                   c.value + ")");
        QueueScope qs;
        DataModule dm;
        dm.query->Open();
        ASSERT_EQ(dm.query->RecordCount(), 1);
        int column = 6;
        for (std::size_t p = 1; p <= 5; ++p)
            for (std::size_t l = 1; l <= 5; ++l, ++column) {
                const Variant cell = dm.query->Cell(0, column);
                if (c.isNull)
                    EXPECT_TRUE(cell.IsNull()) << "p=" << p << " l=" << l;
                else
                    EXPECT_EQ(cell, Variant::Text(Expected(c.asText, p, l))) << "p=" << p << " l=" << l;
            }
    }
}

TEST(OddData, FurtherColumnsOfOtherTypesComeThroughWithTheirValues)
{
    TempDir dir;
    const std::string longText(100000, 'x');
    RunSql(dir / "db1.mdb",
           "CREATE TABLE employeeterritories (EmployeeID INTEGER, TerritoryID TEXT, Ratio REAL,"
           " Photo BLOB, Notes TEXT);"
           "INSERT INTO employeeterritories VALUES (1, '01581', 0.25, x'00FF10', '" +
               longText + "')");
    QueueScope qs;
    DataModule dm;
    dm.query->Open();
    ASSERT_EQ(dm.query->FieldCount(), 3 * 5 + 25);
    ASSERT_EQ(dm.query->RecordCount(), 1);
    EXPECT_EQ(dm.query->FieldName(2), "A.Ratio");
    EXPECT_EQ(dm.query->FieldName(8), "b.Photo");
    EXPECT_EQ(dm.query->Cell(0, 2), Variant::Double(0.25));
    EXPECT_EQ(dm.query->Cell(0, 2).DisplayText(), "0.25");
    EXPECT_EQ(dm.query->Cell(0, 3), Variant::Blob(std::string("\x00\xff\x10", 3)));
    EXPECT_EQ(dm.query->Cell(0, 3).DisplayText(), "(BLOB 3 bytes)");
    EXPECT_EQ(dm.query->Cell(0, 4).TextValue().size(), longText.size());
}

TEST(OddData, RowsAddedBetweenTheCountAndTheFetchAreFetched)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 3);
    QueueScope qs;
    DataModule dm;
    {
        _RecordsetPtr rs = dm.command->Execute();
        EXPECT_EQ(VarToInt32(rs->Fields()->Item(Variant::Integer(0))->Value()), 27);
    }
    // Another program adds a row while the count's answer is on its way to the bar.
    RunSql(dir / "db1.mdb", "INSERT INTO employeeterritories VALUES (99, '99999')");

    FetchLog log;
    dm.query->OnFetchComplete = [&](TCustomADODataSet*, const Error* e, TEventStatus&) {
        EXPECT_EQ(e, nullptr);
        ++log.completions;
    };
    dm.query->SetExecuteOptions({eoAsyncFetchNonBlocking});
    dm.query->Open();
    ASSERT_TRUE(qs.PumpUntil([&] { return log.Completed(); }));
    EXPECT_EQ(dm.query->RecordCount(), 64); // what the file holds now, past the count
}

// A file whose table is a virtual one (full-text search, R-tree), or a view reaching one or calling
// a function that is not the engine's own: the statement stops at once with a message naming the file and what it
// holds, and no code of the virtual table's kind runs on the file's data.
TEST(OddData, VirtualTablesAndTheirFunctionsAreRefusedByName)
{
    struct Case {
        const char* kind;
        const char* schema;
        const char* named; // what the message must name
    };
    const Case cases[] = {
        {"fts5",
         "CREATE VIRTUAL TABLE employeeterritories USING fts5(EmployeeID, TerritoryID);"
         "INSERT INTO employeeterritories VALUES (1, '01581')",
         "employeeterritories is a virtual table (fts5)"},
        {"fts3",
         "CREATE VIRTUAL TABLE employeeterritories USING fts3(EmployeeID, TerritoryID);"
         "INSERT INTO employeeterritories VALUES (1, '01581')",
         "employeeterritories is a virtual table (fts3)"},
        {"rtree",
         "CREATE VIRTUAL TABLE employeeterritories USING rtree(EmployeeID, TerritoryID, x1);"
         "INSERT INTO employeeterritories VALUES (1, 2, 3)",
         "employeeterritories is a virtual table (rtree)"},
        {"view over fts5",
         "CREATE VIRTUAL TABLE /* a comment */ \"Words\" USING fts5(t);"
         "CREATE VIEW employeeterritories AS SELECT rowid AS EmployeeID, t AS TerritoryID FROM Words",
         "Words is a virtual table (fts5)"},
        // (An extension's function in a view is refused by the engine already: the schema is not
        // trusted.)
        {"view calling a function that is not the engine's own",
         "CREATE VIEW employeeterritories AS SELECT 1 AS EmployeeID, sqlite_compileoption_used('X') AS TerritoryID",
         "its view employeeterritories calls the function sqlite_compileoption_used, which this program does not "
         "run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        RunSql(dir / "db1.mdb", c.schema);
        QueueScope qs;
        DataModule dm;
        const std::string m = MessageOf([&] { dm.command->Execute(); });
        EXPECT_NE(m.find((dir / "db1.mdb").string()), std::string::npos) << m;
        EXPECT_NE(m.find(c.named), std::string::npos) << m;
        const std::string q = MessageOf([&] { dm.query->Open(); });
        EXPECT_NE(q.find(c.named), std::string::npos) << q;
    }
}

TEST(OddData, VirtualTableModulesAreReadFromTheSchemaText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"CREATE TABLE t (a)", ""},
        {"CREATE VIRTUAL TABLE t USING fts5(a)", "fts5"},
        {"create  virtual\ttable if not exists main.\"t u\" using FTS4 (a)", "FTS4"},
        {"CREATE -- x\n VIRTUAL TABLE [using] USING rtree(id, a, b)", "rtree"},
        {"CREATE VIRTUAL TABLE", "of an unknown kind"},
    };
    for (const auto& [sql, module] : cases)
        EXPECT_EQ(VirtualTableModule(sql), module) << sql;
}
