// mid(text, start, length) as the engine runs it.
#include "data/engine/Database.h"
#include "tests/support/DataTestSupport.h"

#include <sqlite3.h>

#include <optional>

namespace {

// Runs "select mid(...)" with the arguments bound; nullopt for a Null result.
struct MidResult {
    // Stays nullopt after an error as well as for a Null result, so a test tells the two apart by
    // error. An empty text is a value, not nullopt.
    std::optional<std::string> text;
    std::string error;
};

// SQLite has no mid of its own, so the statements run on a connection from Database::Open. Each
// test gets a new fixture, with its own folder and connection.
class MidTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteSample(dir / "db1.mdb", 1);
        db = Database::Open((dir / "db1.mdb").string());
    }

    // Builds one placeholder per argument, so Mid("98052", 3) runs "select mid(?, ?)"; the types
    // of the arguments pick the Bind overloads.
    template <typename... Args> MidResult Mid(Args... args)
    {
        std::string sql = "select mid(?";
        for (std::size_t i = 1; i < sizeof...(args); ++i)
            sql += ", ?";
        sql += ")";
        sqlite3_stmt* stmt = nullptr;
        // Even a call with too few arguments has to prepare: its error is expected from the step
        // below.
        EXPECT_EQ(sqlite3_prepare_v2(db->Handle(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
        // SQLite numbers parameters from 1, and the comma fold runs left to right, so each
        // argument meets its own placeholder.
        int i = 0;
        (Bind(stmt, ++i, args), ...);
        MidResult r;
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            if (sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
                // Checked before the text is read, because sqlite3_column_text may convert the
                // value. A number passed in must come back as text too.
                EXPECT_EQ(sqlite3_column_type(stmt, 0), SQLITE_TEXT);
                // Copied here, since the engine's pointer is no longer valid once the statement is
                // finalized.
                r.text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            }
        } else {
            r.error = sqlite3_errmsg(db->Handle());
        }
        sqlite3_finalize(stmt);
        return r;
    }

    static void Bind(sqlite3_stmt* s, int i, const char* v) { sqlite3_bind_text(s, i, v, -1, SQLITE_TRANSIENT); }
    static void Bind(sqlite3_stmt* s, int i, int v) { sqlite3_bind_int(s, i, v); }
    static void Bind(sqlite3_stmt* s, int i, double v) { sqlite3_bind_double(s, i, v); }
    static void Bind(sqlite3_stmt* s, int i, std::nullptr_t) { sqlite3_bind_null(s, i); }

    // Declared before db, so the connection is destroyed before the folder.
    TempDir dir;
    std::unique_ptr<Database> db;
};

} // namespace

// Positions count characters, not bytes: in "héllo" the é takes two bytes, yet start 2 and length
// 3 give "éll". A start past the end gives an empty text, and a length past it gives what is left.
TEST_F(MidTest, CutsByCharacterPositionFromOne)
{
    struct Case {
        const char* text;
        int start, length;
        const char* expected;
    };
    const Case cases[] = {
        {"98052", 1, 1, "9"},
        {"98052", 1, 5, "98052"},
        {"98052", 2, 3, "805"},
        {"98052", 5, 5, "2"},
        {"98052", 5, 1, "2"},
        {"98052", 6, 1, ""},
        {"98052", 99, 3, ""},
        {"98052", 3, 0, ""},
        {"", 1, 1, ""},
        {"héllo", 2, 3, "éll"},
        {"資料已捉完!!", 3, 3, "已捉完"},
        {"😀ab", 2, 1, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.start) + " " + std::to_string(c.length));
        MidResult r = Mid(c.text, c.start, c.length);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.text, c.expected);
    }
}

TEST_F(MidTest, NumbersAreCutAsTheirTextAndNullGivesNull)
{
    EXPECT_EQ(Mid(12345, 2, 2).text, "23");
    EXPECT_EQ(Mid(1.5, 1, 3).text, "1.5");
    EXPECT_EQ(Mid("98052", 3).text, "052"); // without a length: to the end
    EXPECT_EQ(Mid("98052", 2.0, 2).text, "80");
    EXPECT_EQ(Mid(nullptr, 1, 1).text, std::nullopt);
    EXPECT_EQ(Mid("98052", nullptr, 1).text, std::nullopt);
    EXPECT_EQ(Mid("98052", 1, nullptr).text, std::nullopt);
    EXPECT_EQ(Mid(nullptr, 0, -1).text, std::nullopt); // Null wins over a bad position
}

TEST_F(MidTest, BadPositionsAndLengthsAreErrorsNamingMid)
{
    struct Case {
        MidResult result;
        const char* says;
    };
    // Every call runs while this array is built; each result holds its own copy of the message, so
    // later statements can't change it.
    const Case cases[] = {
        {Mid("98052", 0, 1), "start position must be 1 or more"},
        {Mid("98052", -3, 1), "start position must be 1 or more"},
        {Mid("98052", 1, -1), "length must not be negative"},
        {Mid("98052", "x", 1), "start position is not a number"},
        {Mid("98052", 1, "y"), "length is not a number"},
        {Mid("98052"), "two or three arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        EXPECT_EQ(c.result.text, std::nullopt);
        EXPECT_NE(c.result.error.find("mid"), std::string::npos) << c.result.error;
        EXPECT_NE(c.result.error.find(c.says), std::string::npos) << c.result.error;
    }
}
