// Access files: written by our own writer, read through the guarded helper into the in-memory copy.
// Every value comes back as the table holds it; the cube is the SQLite file's cube; only the tables
// a statement reads are copied; the file is never changed; damaged files, a crashing, hanging or
// babbling reader and a missing reader each end in a message that names the file.
#include "data/access/AccessReader.h"
#include "data/access/AccessStream.h"
#include "data/engine/DatabaseFileCheck.h"
#include "data/engine/MemoryCap.h"
#include "tests/support/AccessSurgery.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/MdbTools.h"
#include "tools/AccessWriter.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class HelperScope {
public:
    explicit HelperScope(const std::string& program = ACCESS_READER) { SetAccessReaderProgramForTests(program); }
    ~HelperScope() { SetAccessReaderProgramForTests({}); }
};

class LimitsScope {
public:
    explicit LimitsScope(int wallMs)
    {
        ChildLimits limits = AccessReaderLimits();
        limits.wallMilliseconds = wallMs;
        SetAccessReaderLimitsForTests(&limits);
    }
    ~LimitsScope() { SetAccessReaderLimitsForTests(nullptr); }
};

// TMPDIR set for the test's duration.
class TmpDirScope {
public:
    explicit TmpDirScope(const fs::path& dir)
    {
        if (const char* p = std::getenv("TMPDIR"))
            saved_ = p;
        ::setenv("TMPDIR", dir.c_str(), 1);
    }
    ~TmpDirScope()
    {
        if (saved_)
            ::setenv("TMPDIR", saved_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> saved_;
};

void WriteText(const fs::path& p, const std::string& text, bool executable = false)
{
    std::ofstream(p, std::ios::binary) << text;
    if (executable)
        ::chmod(p.c_str(), 0755);
}

// The rows of the SQLite sample at path, as an Access table named name.
AccessTable SampleAsAccess(const fs::path& sqlitePath, const std::string& name)
{
    AccessTable t;
    t.name = name;
    t.columns = {{"EmployeeID", AccessType::Long}, {"TerritoryID", AccessType::Text, 20}};
    sqlite3* db = nullptr;
    sqlite3_open_v2(sqlitePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT EmployeeID, TerritoryID FROM employeeterritories ORDER BY rowid", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::vector<AccessValue> row;
        row.push_back(sqlite3_column_type(s, 0) == SQLITE_NULL ? AccessValue{}
                                                               : AccessValue{std::int64_t(sqlite3_column_int64(s, 0))});
        row.push_back(sqlite3_column_type(s, 1) == SQLITE_NULL
                          ? AccessValue{}
                          : AccessValue{std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)))});
        t.rows.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return t;
}

struct Rows {
    std::vector<std::string> names;
    std::vector<std::vector<Variant>> cells;
};

Rows Execute(TADOCommand& command, const std::string& sql)
{
    command.SetCommandText(sql);
    _RecordsetPtr rs = command.Execute();
    Rows r;
    for (; !rs->Eof(); rs->MoveNext()) {
        FieldsPtr fields = rs->Fields();
        std::vector<Variant> cells;
        for (int i = 0; i < fields->Count(); ++i) {
            if (r.cells.empty())
                r.names.push_back(fields->Item(Variant::Integer(i))->Name());
            cells.push_back(fields->Item(Variant::Integer(i))->Value());
        }
        r.cells.push_back(std::move(cells));
    }
    return r;
}

std::string Describe(const Variant& v)
{
    std::ostringstream os;
    PrintTo(v, &os);
    return os.str();
}

} // namespace

TEST(AccessFile, EveryKindOfValueReadsAsTheTableHoldsIt)
{
    HelperScope helper;
    TempDir dir;
    const std::string longMemo = [] {
        std::string s;
        for (int i = 0; i < 3000; ++i)
            s += "Zeile " + std::to_string(i) + " – 東京; ";
        return s;
    }();
    AccessTable t;
    t.name = "Kinds";
    t.columns = {{"Id", AccessType::Long},         {"Small", AccessType::Integer}, {"Tiny", AccessType::Byte},
                 {"Amount", AccessType::Currency}, {"Ratio", AccessType::Double},  {"When", AccessType::DateTime},
                 {"Done", AccessType::Boolean},    {"Name", AccessType::Text, 50}, {"Notes", AccessType::Memo},
                 {"Picture", AccessType::Ole}};
    t.rows = {
        {std::int64_t(-2147483647 - 1), std::int64_t(-32768), std::int64_t(255), AccessCurrency{15000}, 0.15,
         AccessDate{2024, 2, 29, 13, 5, 9}, true, std::string("Zoë 東京"), std::string("short"),
         AccessBytes{std::string("\x00\x01\xFF", 3)}},
        {std::int64_t(7), AccessValue{}, AccessValue{}, AccessCurrency{-1}, -1e300, AccessDate{1850, 1, 1, 6, 0, 0},
         false, std::string(""), longMemo, AccessValue{}},
        {AccessValue{}, std::int64_t(32767), std::int64_t(0), AccessCurrency{922337203685477580}, AccessValue{},
         AccessValue{}, false, AccessValue{}, AccessValue{}, AccessValue{}},
    };
    WriteAccessFile((dir / "db1.mdb").string(), {t});

    DataModule dm;
    ASSERT_TRUE(dm.connection->Connected());
    Rows r = Execute(*dm.command, "SELECT * FROM kinds ORDER BY rowid");
    EXPECT_EQ(r.names,
              (std::vector<std::string>{"kinds.Id", "kinds.Small", "kinds.Tiny", "kinds.Amount", "kinds.Ratio",
                                        "kinds.When", "kinds.Done", "kinds.Name", "kinds.Notes", "kinds.Picture"}));
    const Variant N = Variant::Null();
    const std::vector<std::vector<Variant>> expected = {
        {Variant::Int64(-2147483648LL), Variant::Int64(-32768), Variant::Int64(255), Variant::Text("1.5"),
         Variant::Double(0.15), Variant::Text("2024-02-29 13:05:09"), Variant::Int64(-1), Variant::Text("Zoë 東京"),
         Variant::Text("short"), Variant::Blob(std::string("\x00\x01\xFF", 3))},
        {Variant::Int64(7), N, N, Variant::Text("-0.0001"), Variant::Double(-1e300),
         Variant::Text("1850-01-01 06:00:00"), Variant::Int64(0), Variant::Text(""), Variant::Text(longMemo), N},
        {N, Variant::Int64(32767), Variant::Int64(0), Variant::Text("92233720368547.758"), N, N, Variant::Int64(0), N,
         N, N},
    };
    ASSERT_EQ(r.cells.size(), expected.size());
    for (std::size_t row = 0; row < expected.size(); ++row)
        for (std::size_t c = 0; c < expected[row].size(); ++c) {
            SCOPED_TRACE("row " + std::to_string(row) + ", " + r.names[c]);
            EXPECT_EQ(Describe(r.cells[row][c]), Describe(expected[row][c]));
            EXPECT_EQ(r.cells[row][c].type(), expected[row][c].type());
            if (r.cells[row][c].type() == Variant::Type::Text || r.cells[row][c].type() == Variant::Type::Blob) {
                EXPECT_EQ(r.cells[row][c].TextValue(), expected[row][c].TextValue());
            }
        }
}

TEST(AccessFile, TheProgramsStatementsGiveWhatTheSameRowsGiveFromAnSQLiteFile)
{
    // In every format Access writes: 97, 2000-2003, 2007 and 2016, with rows deleted in Access.
    HelperScope helper;
    TempDir dir;
    fs::create_directory(dir / "sqlite");
    WriteSample(dir / "sqlite" / "db1.mdb", 6, 1);
    const ProgramTexts texts = ProgramDefinitionTexts();
    fs::current_path(dir / "sqlite");
    Rows sqliteCount, sqliteRows;
    {
        DataModule dm;
        ASSERT_TRUE(dm.connection->Connected());
        sqliteCount = Execute(*dm.command, texts.countText);
        sqliteRows = Execute(*dm.command, texts.RowQueryText());
    }
    for (AccessVersion version :
         {AccessVersion::Access97, AccessVersion::Access2000, AccessVersion::Access2007, AccessVersion::Access2016}) {
        const std::string name = "access" + std::to_string(static_cast<int>(version));
        SCOPED_TRACE(name);
        fs::create_directory(dir / name);
        AccessFileOptions options;
        options.version = version;
        // The file spells the table as Access users do; the statements say employeeterritories.
        // Rows were deleted from it as Access deletes them, their space taken back (a row of no
        // bytes, both flags): the first, some between live rows and the last.
        const AccessTable sample = SampleAsAccess(dir / "sqlite" / "db1.mdb", "EmployeeTerritories");
        AccessTable edited = sample;
        edited.rows.clear();
        for (std::size_t r = 0; r < sample.rows.size(); ++r) {
            if (r % 7 == 0) {
                edited.rows.push_back({std::int64_t(9999), std::string("gone")});
                edited.rowLayouts.resize(edited.rows.size(), AccessRowLayout::Normal);
                edited.rowLayouts.back() = AccessRowLayout::Reclaimed;
            }
            edited.rows.push_back(sample.rows[r]);
        }
        edited.rows.push_back({std::int64_t(9998), std::string("gone too")});
        edited.rowLayouts.resize(edited.rows.size(), AccessRowLayout::Normal);
        edited.rowLayouts.back() = AccessRowLayout::Reclaimed;
        WriteAccessFile((dir / name / "db1.mdb").string(), {edited}, options);
        fs::current_path(dir / name);
        DataModule dm;
        ASSERT_TRUE(dm.connection->Connected());
        const Rows count = Execute(*dm.command, texts.countText);
        const Rows rows = Execute(*dm.command, texts.RowQueryText());
        EXPECT_EQ(count.cells[0][0].IntValue(), 5 * 36);
        EXPECT_EQ(count.cells, sqliteCount.cells);
        EXPECT_EQ(rows.names, sqliteRows.names);
        ASSERT_EQ(rows.cells.size(), 216u);
        for (std::size_t row = 0; row < rows.cells.size(); ++row)
            for (std::size_t c = 0; c < rows.names.size(); ++c)
                ASSERT_EQ(Describe(rows.cells[row][c]), Describe(sqliteRows.cells[row][c]))
                    << "row " << row << ", " << rows.names[c];
    }
}

TEST(AccessFile, OnlyTheTablesAStatementReadsAreCopiedAndEachOnce)
{
    TempDir dir;
    // A reader that notes each request, then does it.
    const fs::path log = dir / "requests.log";
    WriteText(dir / "reader", "#!/bin/sh\necho \"$1 $3\" >> '" + log.string() + "'\nexec '" ACCESS_READER "' \"$@\"\n",
              true);
    HelperScope helper((dir / "reader").string());
    struct LogWriteScope { // the helper may write no file; the wrapper's log needs to
        LogWriteScope()
        {
            ChildLimits limits = AccessReaderLimits();
            limits.mayWriteFiles = true;
            SetAccessReaderLimitsForTests(&limits);
        }
        ~LogWriteScope() { SetAccessReaderLimitsForTests(nullptr); }
    } logWrites;
    AccessTable big{"Orders", {{"Id", AccessType::Long}, {"Note", AccessType::Text, 100}}, {}};
    for (int i = 0; i < 5000; ++i)
        big.rows.push_back({std::int64_t(i), std::string("order number ") + std::to_string(i)});
    AccessTable small{"EmployeeTerritories",
                      {{"EmployeeID", AccessType::Long}, {"TerritoryID", AccessType::Text, 20}},
                      {{std::int64_t(1), std::string("06897")}, {std::int64_t(2), std::string("19713")}}};
    WriteAccessFile((dir / "db1.mdb").string(), {big, small});

    const ProgramTexts texts = ProgramDefinitionTexts();
    {
        DataModule dm;
        ASSERT_TRUE(dm.connection->Connected());
        EXPECT_FALSE(fs::exists(log)) << "the reader ran at connect";
        EXPECT_EQ(Execute(*dm.command, texts.countText).cells[0][0].IntValue(), 8);
        QueueScope queue;
        dm.query->Open(); // the fetch's own connection to the same copy
        EXPECT_EQ(dm.query->RecordCount(), 8);
        dm.query->Close();
        EXPECT_EQ(Execute(*dm.command, "SELECT count(*) FROM orders").cells[0][0].IntValue(), 5000);
        EXPECT_EQ(Execute(*dm.command, "SELECT count(*) FROM ORDERS").cells[0][0].IntValue(), 5000);
        const std::string missing = MessageOf([&] { Execute(*dm.command, "SELECT * FROM nowhere"); });
        EXPECT_NE(missing.find("'" + (dir / "db1.mdb").string() +
                               "' has no table nowhere (its tables: Orders, "
                               "EmployeeTerritories)"),
                  std::string::npos)
            << missing;
    }
    std::ifstream in(log);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    // One run for each table, the missing one's included: its answer lists the file's tables.
    EXPECT_EQ(all, "table employeeterritories\ntable orders\ntable nowhere\n");
}

TEST(AccessFile, TheFileIsNeverChangedAndNothingIsWrittenBesideItOrInTheTemporaryFolder)
{
    HelperScope helper;
    TempDir dir;
    TempDir data;
    fs::create_directory(dir / "tmp");
    TmpDirScope tmp(dir / "tmp");
    const fs::path file = data / "db1.mdb";
    WriteAccessFile(file.string(),
                    {AccessTable{"employeeterritories",
                                 {{"EmployeeID", AccessType::Long}, {"TerritoryID", AccessType::Text}},
                                 {{std::int64_t(1), std::string("01581")}}}});
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    ::chmod(file.c_str(), 0444);
    const std::string before = FileBytes(file);
    {
        DataModule dm;
        EXPECT_EQ(Execute(*dm.command, ProgramDefinitionTexts().countText).cells[0][0].IntValue(), 1);
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(FileBytes(file), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(data.Path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

TEST(AccessFile, DamagedCopiesEndInAMessageThatNamesTheFileAndTheProgramGoesOn)
{
    HelperScope helper;
    LimitsScope limits(5000);
    AccessTable t{"employeeterritories",
                  {{"EmployeeID", AccessType::Long}, {"TerritoryID", AccessType::Text}, {"Notes", AccessType::Memo}},
                  {}};
    for (int i = 0; i < 200; ++i)
        t.rows.push_back({std::int64_t(i), std::string("T") + std::to_string(i), std::string(300 + i, 'm')});
    const std::string good = AccessFileImage({t});
    const std::size_t page = 4096;
    struct Case {
        const char* name;
        std::string bytes;
        const char* says; // what the message says; nullptr: the damage may also leave the table readable
    };
    std::vector<Case> cases = {
        {"cut after the header page", TruncatedCopy(good, page), "is damaged and cannot be read"},
        {"cut inside the catalog", TruncatedCopy(good, 2 * page + 100), "is damaged and cannot be read"},
        {"cut inside the data", TruncatedCopy(good, good.size() - page - 10), nullptr},
        {"catalog definition flipped", FlippedCopy(good, {2 * page + 8, 2 * page + 9, 2 * page + 45, 2 * page + 46}),
         nullptr},
        // The library reads through a pointer taken from this byte of the catalog's definition.
        {"catalog's column count flipped", FlippedCopy(good, {2 * page + 55}),
         "the Access file is damaged (the reader stopped with signal 11"},
        {"page types flipped", FlippedCopy(good, {3 * page, 4 * page, 5 * page}), nullptr},
        {"row offsets flipped", FlippedCopy(good, {good.size() - page + 14, good.size() - page + 15}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteText(dir / "db1.mdb", c.bytes);
        std::string message;
        try {
            DataModule dm(ProgramDefinitionTexts().connectionString, false);
            message = MessageOf([&] { Execute(*dm.command, ProgramDefinitionTexts().countText); });
        } catch (...) {
            ADD_FAILURE() << "an exception escaped";
        }
        if (c.says) {
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
        if (message.empty())
            continue;
        EXPECT_NE(message.find("'" + (dir / "db1.mdb").string() + "'"), std::string::npos) << message;
    }
}

// A database password keeps the file closed to the program, although mdbtools would read it; a file
// without one opens, whatever its creation date (the password's mask comes from it).
TEST(AccessFile, AFileProtectedByAPasswordIsRefusedWithAMessageNamingTheFile)
{
    HelperScope helper;
    const AccessTable t{"employeeterritories",
                        {{"EmployeeID", AccessType::Long}, {"TerritoryID", AccessType::Text}},
                        {{std::int64_t(1), std::string("01581")}, {std::int64_t(2), std::string("東京")}}};
    struct Case {
        const char* name;
        AccessFileOptions options;
        bool refused;
    };
    const Case cases[] = {
        {"password", {AccessDate{2024, 1, 1}, "geheim"}, true},
        {"one character", {AccessDate{1997, 6, 30, 12, 0, 0}, "x"}, true},
        {"twenty characters, beyond ASCII", {AccessDate{2003, 3, 3}, "Пароль-東京-пароль-78"}, true},
        {"creation date 1899-12-30 (no mask)", {AccessDate{1899, 12, 30}, "pw"}, true},
        {"none", {AccessDate{2024, 1, 1}, ""}, false},
        {"none, another creation date", {AccessDate{1995, 7, 4, 23, 59, 59}, ""}, false},
        {"none, created before 1899", {AccessDate{1850, 1, 1}, ""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "db1.mdb";
        WriteAccessFile(file.string(), {t}, c.options);
        // mdbtools reads the file either way: it is a sound file, only closed by its password.
        EXPECT_EQ(MdbExportRows(file, "employeeterritories"), (MdbRows{{"1", "01581"}, {"2", "東京"}}));
        DataModule dm(ProgramDefinitionTexts().connectionString, false);
        const char* count = "SELECT count(*) FROM employeeterritories";
        if (c.refused) {
            const std::string message = MessageOf([&] { Execute(*dm.command, count); });
            EXPECT_NE(message.find("'" + file.string() +
                                   "' is protected by a password (Access 2000-2003 (Jet 4)), "
                                   "and this program cannot open it"),
                      std::string::npos)
                << message;
        } else {
            EXPECT_EQ(Execute(*dm.command, count).cells[0][0].IntValue(), 2);
        }
    }

    // From Access 2007 on a database password encrypts the file: the header's key tells it, and the
    // message says so as it does for the Jet 4 password. A key of 0 is a file without one.
    for (AccessVersion version : {AccessVersion::Access2007, AccessVersion::Access2010, AccessVersion::Access2016})
        for (std::uint32_t key : {0u, 0x1234ABCDu}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(version)) + ", key " + std::to_string(key));
            TempDir dir;
            const fs::path file = dir / "db1.accdb";
            AccessFileOptions options;
            options.version = version;
            options.databaseKey = key;
            WriteAccessFile(file.string(), {t}, options);
            if (key == 0) {
                EXPECT_EQ(CheckDatabaseFile(file.string()), DatabaseFileKind::Access);
                continue;
            }
            const std::string message = MessageOf([&] { CheckDatabaseFile(file.string()); });
            const std::string named = version == AccessVersion::Access2007 ? "Access 2007"
                : version == AccessVersion::Access2010                     ? "Access 2010"
                                                                           : "Access 2016";
            EXPECT_NE(message.find("'" + file.string() + "' is encrypted with a password (" + named +
                                   "), and this program cannot open it; remove the database password in Access first"),
                      std::string::npos)
                << message;
        }

    // Jet 3 keeps the password without a mask: a creation date of day 0 leaves this writer's field
    // plain, and the format code made 0 gives the same header as Access 97 writes.
    for (const char* password : {"", "a", "geheim"}) {
        SCOPED_TRACE(std::string("Jet 3, password \"") + password + "\"");
        TempDir dir;
        const fs::path file = dir / "db1.mdb";
        std::string image = AccessFileImage({t}, nullptr, {AccessDate{1899, 12, 30}, password});
        image[0x14] = 0;
        WriteText(file, image);
        if (*password) {
            const std::string message = MessageOf([&] { CheckDatabaseFile(file.string()); });
            EXPECT_NE(message.find("'" + file.string() + "' is protected by a password (Access 97 (Jet 3))"),
                      std::string::npos)
                << message;
        } else {
            EXPECT_EQ(CheckDatabaseFile(file.string()), DatabaseFileKind::Access);
        }
    }
}

namespace {

// A file with an Access header that the program accepts, served by a fake reader.
struct FakeReaderFile {
    FakeReaderFile(const std::string& script)
    {
        WriteAccessFile(file.string(), {AccessTable{"t", {{"a", AccessType::Long}}, {}}});
        WriteText(dir / "reader", "#!/bin/sh\n" + script + "\n", true);
    }
    TempDir dir;
    fs::path file = dir / "db1.mdb";
};

} // namespace

TEST(AccessReader, ACrashHangGarbageOrMissingReaderIsAMessageNamingTheFile)
{
    LimitsScope limits(400);
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"crash", "printf GLAR; kill -SEGV $$", {"the Access file is damaged", "signal 11"}},
        {"hang", "exec sleep 30", {"was stopped"}},
        {"garbage", "printf 'hello, world'", {"answer is not valid", "stream header"}},
        {"cut short", "printf 'GLAR\\003\\000\\002\\000\\000'", {"answer is not valid", "ends early"}},
        {"failure status", "printf 'GLAR\\001\\000'; exit 4", {"exited with status 4"}},
        {"out of memory", "exit 5", {"could not be read: the Access reader ran out of memory"}},
        {"another table's rows",
         "printf 'GLAR\\003\\000\\001\\000\\000\\000u\\001\\000\\000\\000\\001\\000\\000\\000aI\\000GLAE'",
         {"answer is not valid", "another table, u"}},
        {"another table missing",
         "printf 'GLAR\\003\\002\\001\\000\\000\\000u\\000\\000\\000\\000GLAE'",
         {"answer is not valid", "another table, u"}},
        {"damage reported",
         "printf 'GLAR\\003\\001\\001\\004\\000\\000\\000boomGLAE'",
         {"is damaged and cannot be read (boom)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeReaderFile f(c.script);
        HelperScope helper((f.dir / "reader").string());
        const std::string m = MessageOf([&] { AccessReader(f.file.string()).ReadTable("t"); });
        EXPECT_NE(m.find("'" + f.file.string() + "'"), std::string::npos) << m;
        for (const std::string& s : c.says)
            EXPECT_NE(m.find(s), std::string::npos) << m;
    }
    FakeReaderFile f("exit 0");
    HelperScope missing((f.dir / "no-such-reader").string());
    const std::string m = MessageOf([&] { AccessReader(f.file.string()).ReadTable("t"); });
    EXPECT_NE(m.find("could not be started"), std::string::npos) << m;
    EXPECT_NE(m.find("no-such-reader"), std::string::npos) << m;
}

// The helper running out of memory (its address space bounded) ends with the memory message, not
// with a signal that would call the file damaged. A sanitizer's shadow memory needs more address
// space than any bound a test could set.
TEST(AccessReader, AReaderOutOfMemoryIsTheMemoryMessage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit a bounded address space";
#else
    HelperScope helper;
    TempDir dir;
    const fs::path file = dir / "db1.mdb";
    WriteAccessFile(file.string(),
                    {AccessTable{"t",
                                 {{"id", AccessType::Long}, {"m", AccessType::Memo}},
                                 {{std::int64_t(1), std::string(12 << 20, 'm')}}}});
    ChildLimits limits = AccessReaderLimits();
    limits.addressSpaceBytes = std::size_t(32) << 20; // the helper itself takes under 16 MB
    SetAccessReaderLimitsForTests(&limits);
    const std::string m = MessageOf([&] { AccessReader(file.string()).ReadTable("t"); });
    SetAccessReaderLimitsForTests(nullptr);
    EXPECT_NE(
        m.find("'" + file.string() + "' could not be read: the Access reader ran out of memory (it may use 32 MB)"),
        std::string::npos)
        << m;
    EXPECT_EQ(AccessReader(file.string()).ReadTable("t").RowCount(), 1u); // within its usual bound it reads
#endif
}

TEST(AccessStream, EveryCutOrChangedByteOfAnAnswerIsRefusedOrDecodedWhole)
{
    // The helper's own answer for a small table, then every prefix of it and every byte changed.
    HelperScope helper;
    TempDir dir;
    WriteAccessFile(
        (dir / "db1.mdb").string(),
        {AccessTable{"t",
                     {{"a", AccessType::Long}, {"b", AccessType::Text}, {"c", AccessType::Double}},
                     {{std::int64_t(1), std::string("x"), 2.5}, {AccessValue{}, std::string("é"), AccessValue{}}}}});
    ChildOutcome o = RunChildProcess(ACCESS_READER, {"table", (dir / "db1.mdb").string(), "T"}, {});
    ASSERT_TRUE(o.Succeeded());
    auto whole = DecodeAccessTable(o.output);
    ASSERT_TRUE(std::holds_alternative<AccessTableRows>(whole));
    const AccessTableRows& t = std::get<AccessTableRows>(whole);
    EXPECT_EQ(t.name, "t");
    ASSERT_EQ(t.RowCount(), 2u);
    EXPECT_EQ(Describe(t.cells[4]), Describe(Variant::Text("é")));
    EXPECT_EQ(t.cells[3].type(), Variant::Type::Null);

    // A table the file lacks: the answer names the file's tables.
    ChildOutcome m = RunChildProcess(ACCESS_READER, {"table", (dir / "db1.mdb").string(), "nowhere"}, {});
    ASSERT_TRUE(m.Succeeded());
    auto missing = DecodeAccessTable(m.output);
    ASSERT_TRUE(std::holds_alternative<AccessMissingTable>(missing));
    EXPECT_EQ(std::get<AccessMissingTable>(missing).name, "nowhere");
    EXPECT_EQ(std::get<AccessMissingTable>(missing).tables, std::vector<std::string>{"t"});

    for (const std::string* answer : {&o.output, &m.output}) {
        for (std::size_t n = 0; n < answer->size(); ++n)
            EXPECT_THROW(DecodeAccessTable(answer->substr(0, n)), AccessStreamError) << n;
        EXPECT_THROW(DecodeAccessTable(*answer + "x"), AccessStreamError);
    }
    // The previous version of the stream, and a missing-table answer whose count runs past its end.
    std::string older = o.output;
    older[4] = 1;
    EXPECT_THROW(DecodeAccessTable(older), AccessStreamError);
    std::string overlong = m.output;
    overlong[6 + 4 + 7] = '\x7F';
    EXPECT_THROW(DecodeAccessTable(overlong), AccessStreamError);
    // A changed byte is refused, or changes a value only: never a crash or an over-read.
    for (std::size_t i = 0; i < o.output.size(); ++i) {
        std::string changed = o.output;
        changed[i] = static_cast<char>(changed[i] ^ 0x80);
        try {
            auto answer = DecodeAccessTable(changed);
            if (auto* rows = std::get_if<AccessTableRows>(&answer)) {
                EXPECT_EQ(rows->cells.size(), rows->RowCount() * rows->columns.size());
            }
        } catch (const AccessStreamError&) {
        }
    }
}

// A reader that hangs when the count first reads the table: the queue keeps running meanwhile, and
// when the program is asked to end the reader is stopped at once and the statement ends with the
// silent EAbort, long before the reader's own time limit.
TEST(AccessReader, AHangingReaderNeverHoldsTheQueueAndStopsWhenTheProgramEnds)
{
    FakeReaderFile f("exec sleep 60");
    HelperScope helper((f.dir / "reader").string());
    QueueScope scope;
    DataModule dm("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + f.file.string(), false);
    dm.command->SetCommandText("select count(*) from t");
    int ticks = 0;
    std::chrono::steady_clock::time_point endAsked;
    std::thread user([&] {
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            scope.queue.Post([&] { ++ticks; });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        endAsked = std::chrono::steady_clock::now();
        scope.queue.RequestEnd();
    });
    EXPECT_THROW(dm.command->Execute(), EAbort);
    const auto returned = std::chrono::steady_clock::now();
    user.join();
    EXPECT_EQ(ticks, 5);
    EXPECT_LT(returned - endAsked, std::chrono::seconds(5));
}

// A file longer than any Access writes is refused at once, naming the limit; a sparse file of a
// length Access allows gets the limits of the little it stores, so a reader that finds nothing in
// it is stopped within seconds.
TEST(AccessFile, OversizedAndSparseFilesGetAMessageWithinSeconds)
{
    HelperScope helper;
    const AccessTable t{"employeeterritories",
                        {{"EmployeeID", AccessType::Long}, {"TerritoryID", AccessType::Text, 20}},
                        {{std::int64_t(1), std::string("01581")}}};
    struct Case {
        const char* name;
        AccessVersion version;
        std::uint64_t length;
        const char* says;
    };
    const Case cases[] = {
        {"Jet 4, 1 GB", AccessVersion::Access2000, std::uint64_t(1) << 30, "is damaged"},
        {"Jet 4, 3 GB", AccessVersion::Access2000, std::uint64_t(3) << 30,
         "takes 3072 MB, more than the 2 GB that an Access database of Access 2000 or later can hold"},
        {"ACE, 2 GB and a page", AccessVersion::Access2016, (std::uint64_t(2) << 30) + 4096,
         "more than the 2 GB that an Access database of Access 2000 or later can hold"},
        {"Jet 3, 1.5 GB", AccessVersion::Access97, std::uint64_t(3) << 29,
         "takes 1536 MB, more than the 1 GB that an Access database of Access 97 (Jet 3) can hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir / "db1.mdb";
        AccessFileOptions options;
        options.version = c.version;
        // The header page alone, then nothing but a hole up to the length.
        WriteText(file, AccessFileImage({t}, nullptr, options).substr(0, AccessPageSize(c.version)));
        ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(c.length)), 0);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        ASSERT_LT(std::uint64_t(st.st_blocks) * 512, std::uint64_t(1) << 20) << "the file system keeps no holes";
        const auto start = std::chrono::steady_clock::now();
        std::string message;
        {
            DataModule dm(ProgramDefinitionTexts().connectionString, false);
            message = MessageOf([&] { Execute(*dm.command, ProgramDefinitionTexts().countText); });
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_NE(message.find("'" + file.string() + "'"), std::string::npos) << message;
    }
}

namespace {

// The answer of a reader for table t of 255 text columns: rows rows of nulls.
std::string NullRowsAnswer(std::size_t rows)
{
    std::string a = "GLAR";
    auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            a += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    a += static_cast<char>(AccessStream::kVersion);
    a += static_cast<char>(AccessStream::kOk);
    le32(1);
    a += "t";
    le32(255);
    for (int c = 1; c <= 255; ++c) {
        char name[8];
        std::snprintf(name, sizeof name, "c%03d", c);
        le32(4);
        a += name;
        a += 'T';
    }
    std::string row(256, char(AccessStream::kNull));
    row[0] = char(AccessStream::kRow);
    a.reserve(a.size() + rows * row.size() + 5);
    for (std::size_t r = 0; r < rows; ++r)
        a += row;
    a += char(AccessStream::kEndOfRows);
    return a + "GLAE";
}

} // namespace

// A reader whose answer is more than the program may hold ends the copy with the memory message
// (never a failed allocation), and one whose answer is more than its file can hold is refused as
// damaged; an answer within both is copied whole.
TEST(AccessReader, AnAnswerLargerThanTheMemoryCapOrTheFileEndsWithAMessage)
{
    TempDir dir;
    WriteAccessFile((dir / "db1.mdb").string(), {AccessTable{"t", {{"a", AccessType::Long}}, {{std::int64_t(1)}}}});
    struct Case {
        const char* name;
        std::size_t rows;
        bool fileBoundLifted; // the limit that follows the file lifted, so only the memory cap holds
        const char* says;     // nullptr: copied
    };
    const Case cases[] = {
        {"64 MB under a 16 MB cap", 256 << 10, true, "out of memory"},
        {"64 MB from a small file", 256 << 10, false, "the Access file is damaged or too large"},
        {"1 MB", 4 << 10, true, nullptr},
    };
    MemoryCap cap = MemoryCapInForce();
    MemoryCap small = cap;
    small.store = 16u << 20;
    ApplyMemoryCap(small);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(dir / "answer", NullRowsAnswer(c.rows));
        WriteText(dir / "reader", "#!/bin/sh\nexec cat '" + (dir / "answer").string() + "'\n", true);
        HelperScope helper((dir / "reader").string());
        ChildLimits lifted = AccessReaderLimits();
        lifted.maxOutputBytes = std::size_t(1) << 30;
        if (c.fileBoundLifted)
            SetAccessReaderLimitsForTests(&lifted);
        std::string message;
        std::int64_t count = -1;
        {
            DataModule dm(ProgramDefinitionTexts().connectionString, false);
            try {
                count = Execute(*dm.command, "select count(*) from t").cells[0][0].IntValue();
            } catch (const std::exception& e) {
                message = e.what();
            }
        }
        SetAccessReaderLimitsForTests(nullptr);
        if (c.says) {
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
            if (std::string(c.says) == "out of memory")
                EXPECT_EQ(message.rfind(c.says, 0), 0u) << message;
            EXPECT_EQ(message.find("bad_alloc"), std::string::npos) << message;
        } else {
            EXPECT_EQ(message, "");
            EXPECT_EQ(count, std::int64_t(c.rows));
        }
    }
    ApplyMemoryCap(cap);
}
