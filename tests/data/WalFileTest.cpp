// A database file in write-ahead-log mode: read with every committed change, and nothing created
// beside it (nor beside the file a link leads to), in a folder that may be written or not.
#include "data/DataError.h"
#include "data/engine/Database.h"
#include "data/engine/Statement.h"
#include "tests/support/DataTestSupport.h"

#include <sqlite3.h>

#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

std::int32_t Count(TADOCommand& command)
{
    _RecordsetPtr rs = command.Execute();
    return VarToInt32(rs->Fields()->Item(Variant::Integer(0))->Value());
}

// A sample of `rows` rows in write-ahead-log mode, closed cleanly: no "-wal" or "-shm" beside it.
void WriteWalSample(const fs::path& path, int rows)
{
    WriteSample(path, rows);
    RunSql(path, "PRAGMA journal_mode=WAL");
}

// A program that has the file open for writing, its changes kept in "-wal".
class Writer {
public:
    explicit Writer(const fs::path& p)
    {
        sqlite3_open_v2(p.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        Exec("PRAGMA wal_autocheckpoint=0");
    }
    ~Writer() { sqlite3_close(db_); }
    void Exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

private:
    sqlite3* db_ = nullptr;
};

const char* const kAddRow = "INSERT INTO employeeterritories VALUES (99, '99999')";

// The program's count and the rows of its query, read through the data components from db1.mdb
// in the current folder; "count/rows", or the first failure's message.
std::string CountAndRows()
{
    try {
        QueueScope qs;
        DataModule dm(ProgramDefinitionTexts().connectionString, /*connected=*/false);
        dm.connection->Open();
        const std::int32_t count = Count(*dm.command);
        dm.query->Open();
        return std::to_string(count) + "/" + std::to_string(dm.query->RecordCount());
    } catch (const Exception& e) {
        return e.Message();
    }
}

// The rows of the table read through a connection and through a second one to the same file
// ("rows/rows"), or the first failure's message; no thread is started (it runs in a forked child).
std::string TableRowsTwice(const std::string& path)
{
    try {
        auto first = Database::Open(path);
        auto second = Database::OpenSameFile(*first);
        std::string result;
        for (Database* db : {first.get(), second.get()}) {
            Statement count(*db, "SELECT count(*) FROM employeeterritories");
            if (!count.Step())
                return "no row";
            result += (result.empty() ? "" : "/") + count.Column(0).DisplayText();
        }
        return result;
    } catch (const DataError& e) {
        return e.what();
    }
}

// TableRowsTwice() run by a user who may not write in the file's folder (as root: in a child
// process as the unprivileged user "nobody").
std::string TableRowsTwiceInReadOnlyFolder(const fs::path& folder)
{
    fs::permissions(folder,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    pid_t pid = ::fork();
    if (pid < 0)
        return "no child";
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        std::string m = TableRowsTwice((folder / "db1.mdb").string());
        ssize_t w = ::write(pipeFds[1], m.data(), m.size());
        ::_exit(w == static_cast<ssize_t>(m.size()) ? 0 : 4);
    }
    ::close(pipeFds[1]);
    std::string result;
    char buf[1024];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
        result.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return result;
}

} // namespace

TEST(WalFile, AFileWithNoWalIsReadAloneAndNothingAppearsBesideItOrItsLinksTarget)
{
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through a symbolic link" : "the file itself");
        TempDir dir;
        fs::create_directory(dir / "data");
        fs::create_directory(dir / "app");
        WriteWalSample(dir / "data" / "db1.mdb", 3);
        if (throughLink)
            fs::create_symlink(dir / "data" / "db1.mdb", dir / "app" / "db1.mdb");
        const fs::path folder = throughLink ? dir / "app" : dir / "data";
        const std::uint64_t before = Checksum(FileBytes(dir / "data" / "db1.mdb"));
        fs::current_path(folder);

        EXPECT_EQ(CountAndRows(), "27/27");
        EXPECT_EQ(Listing(dir / "data"), std::set<std::string>{"db1.mdb"});
        EXPECT_EQ(Listing(dir / "app"), throughLink ? std::set<std::string>{"db1.mdb"} : std::set<std::string>{});
        EXPECT_EQ(Checksum(FileBytes(dir / "data" / "db1.mdb")), before);
    }
}

TEST(WalFile, ChangesCommittedByAnotherProgramAreReadAndItsFilesAreLeftToIt)
{
    struct Case {
        const char* name;
        bool writerStaysOpen; // else the files are as a program that ended without closing left them
    };
    for (const Case& c : {Case{"a program has it open", true}, Case{"a program ended without closing it", false}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir / "live");
        WriteWalSample(dir / "live" / "db1.mdb", 3);
        auto writer = std::make_unique<Writer>(dir / "live" / "db1.mdb");
        writer->Exec(kAddRow); // committed, and only in "-wal"
        fs::path folder = dir / "live";
        if (!c.writerStaysOpen) {
            fs::create_directory(dir / "left");
            for (const char* name : {"db1.mdb", "db1.mdb-wal", "db1.mdb-shm"})
                fs::copy_file(dir / "live" / name, dir / "left" / name);
            folder = dir / "left";
        }
        const std::set<std::string> files = Listing(folder);
        ASSERT_EQ(files, (std::set<std::string>{"db1.mdb", "db1.mdb-wal", "db1.mdb-shm"}));
        const std::uint64_t before = Checksum(FileBytes(folder / "db1.mdb"));
        fs::current_path(folder);

        EXPECT_EQ(CountAndRows(), "64/64");
        EXPECT_EQ(Listing(folder), files); // not one removed: another program may be using them
        EXPECT_EQ(Checksum(FileBytes(folder / "db1.mdb")), before);

        // The writer goes on, and when it closes it takes its files with it.
        writer->Exec(kAddRow);
        writer.reset();
        EXPECT_EQ(Listing(dir / "live"), std::set<std::string>{"db1.mdb"});
    }
}

TEST(WalFile, ChangesThatCouldOnlyBeReadByCreatingAFileAreRefusedWithTheReason)
{
    struct Case {
        const char* name;
        bool emptyWal;
        const char* result; // the count and rows, or what the message says
    };
    const Case cases[] = {
        {"an empty -wal and no -shm", true, "27/27"},
        {"changes in -wal and no -shm", false, "changes made to it are still in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir / "live");
        fs::create_directory(dir / "left");
        WriteWalSample(dir / "live" / "db1.mdb", 3);
        {
            Writer writer(dir / "live" / "db1.mdb");
            writer.Exec(kAddRow);
            fs::copy_file(dir / "live" / "db1.mdb", dir / "left" / "db1.mdb");
            if (c.emptyWal)
                std::ofstream(dir / "left" / "db1.mdb-wal").flush();
            else
                fs::copy_file(dir / "live" / "db1.mdb-wal", dir / "left" / "db1.mdb-wal");
        }
        fs::current_path(dir / "left");

        const std::string result = CountAndRows();
        EXPECT_NE(result.find(c.result), std::string::npos) << result;
        if (!c.emptyWal) {
            EXPECT_NE(result.find("'" + (dir / "left" / "db1.mdb").string() + "'"), std::string::npos) << result;
            EXPECT_NE(result.find("db1.mdb-wal'"), std::string::npos) << result;
            EXPECT_NE(result.find("open the file once with a program that may change it"), std::string::npos) << result;
        }
        EXPECT_EQ(Listing(dir / "left"), (std::set<std::string>{"db1.mdb", "db1.mdb-wal"}));
    }
}

TEST(WalFile, AReadOnlyFolderReadsAsAnyOther)
{
    struct Case {
        const char* name;
        bool writerOpen;
        const char* result;
    };
    const Case cases[] = {
        {"no -wal", false, "3/3"},
        {"-wal and -shm of a program that has it open", true, "4/4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir / "ro");
        WriteWalSample(dir / "ro" / "db1.mdb", 3);
        fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        std::unique_ptr<Writer> writer;
        if (c.writerOpen) {
            writer = std::make_unique<Writer>(dir / "ro" / "db1.mdb");
            writer->Exec(kAddRow);
            for (const char* name : {"db1.mdb", "db1.mdb-wal", "db1.mdb-shm"})
                fs::permissions(dir / "ro" / name,
                                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::others_read);
        }
        const std::set<std::string> files = Listing(dir / "ro");

        EXPECT_EQ(TableRowsTwiceInReadOnlyFolder(dir / "ro"), c.result);
        EXPECT_EQ(Listing(dir / "ro"), files);
    }
}

TEST(WalFile, ASideFileTheEngineCannotMakeOrUseIsNamedWithTheReason)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 2);
    auto db = Database::Open((dir / "db1.mdb").string());
    for (int rc : {SQLITE_READONLY_DIRECTORY, SQLITE_READONLY_CANTINIT, SQLITE_READONLY_CANTLOCK}) {
        SCOPED_TRACE(rc);
        const std::string m = db->ErrorMessage(rc);
        EXPECT_EQ(m.rfind("The database file '" + (dir / "db1.mdb").string() + "' cannot be read", 0), 0u) << m;
        EXPECT_NE(m.find("db1.mdb-shm'"), std::string::npos) << m;
        EXPECT_NE(m.find("this program creates and changes nothing in the folder"), std::string::npos) << m;
        EXPECT_EQ(m.find("cannot be changed"), std::string::npos) << m;
    }
}
