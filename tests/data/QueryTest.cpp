// What the two statements return: the count, and the cube with every column.
#include "tests/support/DataTestSupport.h"

#include <map>
#include <set>
#include <tuple>

namespace {
// Runs the count command and returns its single value, checking on the way that the answer is one
// record with one field. The type is checked before the conversion, since VarToInt32 hides the
// width the value arrived in.
std::int32_t Count(TADOCommand& command)
{
    _RecordsetPtr rs = command.Execute();
    EXPECT_EQ(rs->RecordCount(), 1u);
    FieldsPtr fields = rs->Fields();
    EXPECT_EQ(fields->Count(), 1);
    const Variant& v = fields->Item(Variant::Integer(0))->Value();
    EXPECT_EQ(v.type(), Variant::Type::Int64); // the engine counts in 64 bits
    return VarToInt32(v);
}
} // namespace

TEST(CountStatement, CountsTheJoinedRowsThatHaveAnEmployee)
{
    struct Case {
        std::int64_t rows, nullEmployees;
        // Only one of the three joined copies needs an employee: 5 rows with 2 nulls give 3 * 25 =
        // 75, where asking it of all three copies would give 27.
        std::int32_t count; // (N - k) * N^2
    };
    const Case cases[] = {{0, 0, 0}, {2, 0, 8}, {5, 2, 75}, {3, 3, 0}, {7, 1, 294}, {49, 0, 117649}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.nullEmployees) + " without employee");
        TempDir dir;
        // The file must exist before the DataModule is made, because the connection opens at load.
        WriteSample(dir / "db1.mdb", c.rows, c.nullEmployees);
        DataModule dm;
        EXPECT_EQ(Count(*dm.command), c.count);
    }
}

TEST(RowQuery, ReturnsTheCubeWithEveryColumnAlsoWhenEmpty)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        // The cube of the table's rows, null employees included: 4 rows with one null still give
        // 64.
        std::int64_t rows;
        // c is the number of table columns, repeated for each of three copies, plus 5 * 5
        // substrings: 2 columns give 31, 3 give 34.
        int columns; // 3 * c + 25
    };
    const Case cases[] = {
        {"empty table", [](const fs::path& p) { WriteSample(p, 0); }, 0, 31},
        {"two rows", [](const fs::path& p) { WriteSample(p, 2); }, 8, 31},
        {"four rows, one without employee", [](const fs::path& p) { WriteSample(p, 4, 1); }, 64, 31},
        {"a third column",
         [](const fs::path& p) {
             RunSql(p,
                    "CREATE TABLE employeeterritories (EmployeeID INTEGER, TerritoryID TEXT, Region TEXT);"
                    "INSERT INTO employeeterritories VALUES (1, '01581', 'East'), (2, '01730', NULL)");
         },
         8, 34},
        {"empty with a third column",
         [](const fs::path& p) { RunSql(p, "CREATE TABLE employeeterritories (EmployeeID, TerritoryID, Region)"); }, 0,
         34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir / "db1.mdb");
        QueueScope qs;
        DataModule dm;
        dm.query->Open(); // synchronous: returns with every row
        EXPECT_EQ(dm.query->RecordCount(), c.rows);
        // Fatal, because the names below are read by indexes computed from this number.
        ASSERT_EQ(dm.query->FieldCount(), c.columns);
        // A set drops duplicates, so its size equals the column count only if no name occurs
        // twice.
        std::set<std::string> names;
        for (int i = 0; i < c.columns; ++i)
            names.insert(dm.query->FieldName(i));
        EXPECT_EQ(names.size(), static_cast<std::size_t>(c.columns)) << "column names are distinct";
        EXPECT_EQ(dm.query->FieldName(0), "A.EmployeeID");
        // Looked up by name because its index moves with the table's width: 5 with two columns, 7
        // with three.
        EXPECT_EQ(names.count("C.TerritoryID"), 1u);
        // The substrings are the last 25 columns, so they start at 6 of 31 or at 9 of 34.
        EXPECT_EQ(dm.query->FieldName(c.columns - 25), "mid(A.TerritoryID,1,1)");
        EXPECT_EQ(dm.query->FieldName(c.columns - 1), "mid(A.TerritoryID,5,5)");
    }
}

TEST(RowQuery, RowsAreEveryCombinationWithTheSubstringsOfTheFirstCopy)
{
    TempDir dir;
    RunSql(dir / "db1.mdb",
           "CREATE TABLE employeeterritories (EmployeeID INTEGER, TerritoryID TEXT);"
           "INSERT INTO employeeterritories VALUES (1, '06897'), (NULL, '19713'), (3, '2581')");
    // The territory codes are distinct, so a code tells which table row a copy shows. That lets
    // the test check the records without relying on their order.
    const std::map<std::string, Variant> employeeOf = {
        {"06897", Variant::Int64(1)}, {"19713", Variant::Null()}, {"2581", Variant::Int64(3)}};
    QueueScope qs;
    DataModule dm;
    dm.query->Open();
    ASSERT_EQ(dm.query->RecordCount(), 27);

    std::set<std::tuple<std::string, std::string, std::string>> combinations;
    for (std::int64_t r = 0; r < 27; ++r) {
        // Each copy takes two columns, employee then territory, so the codes sit at 1, 3 and 5.
        const std::string a = dm.query->Cell(r, 1).TextValue();
        const std::string b = dm.query->Cell(r, 3).TextValue();
        const std::string c = dm.query->Cell(r, 5).TextValue();
        combinations.insert({a, b, c});
        EXPECT_EQ(dm.query->Cell(r, 0), employeeOf.at(a));
        EXPECT_EQ(dm.query->Cell(r, 2), employeeOf.at(b));
        EXPECT_EQ(dm.query->Cell(r, 4), employeeOf.at(c));
        // The substrings follow the 3 * 2 table columns, with the length running fastest: p=3, l=2
        // is column 6 + 10 + 1 = 17.
        int column = 6;
        for (std::size_t p = 1; p <= 5; ++p)
            for (std::size_t l = 1; l <= 5; ++l, ++column) {
                // p counts from 1 and substr from 0. The guard keeps substr from throwing past the
                // end: '2581' at p=5 must give empty text, not null, while p=4, l=5 is cut short
                // to "1".
                const std::string expected = p <= a.size() ? a.substr(p - 1, l) : "";
                EXPECT_EQ(dm.query->Cell(r, column), Variant::Text(expected))
                    << "row " << r << " p=" << p << " l=" << l;
            }
    }
    // 27 different combinations in 27 records means that none is missing and none is repeated.
    EXPECT_EQ(combinations.size(), 27u);
}
