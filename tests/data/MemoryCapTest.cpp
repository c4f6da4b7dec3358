// The memory cap: reading the machine's and the control group's figures from their texts and
// folders, sharing them out, and a fetch that meets the cap (an injected one, and the one the
// program computes inside a memory-limited control group) ending with the out-of-memory error;
// the largest value a fetch reads, named by its column when passed.
#include "tests/support/DataTestSupport.h"

#include "data/engine/MemoryCap.h"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A mountinfo line for a cgroup hierarchy mounted at point (root: the hierarchy's folder shown
// there).
std::string MountLine(const std::string& root, const fs::path& point, bool v2)
{
    std::string escaped;
    for (char ch : point.string())
        escaped += ch == ' ' ? std::string("\\040") : std::string(1, ch);
    return "35 31 0:32 " + root + " " + escaped + " rw,relatime - " +
        (v2 ? "cgroup2 cgroup2 rw\n" : "cgroup cgroup rw,memory\n");
}

// Puts a cap in force for the scope's duration; connections opened inside take its limits.
class CapScope {
public:
    explicit CapScope(const MemoryCap& cap) { ApplyMemoryCap(cap); }
    ~CapScope() { ApplyMemoryCap(MemoryCap{}); }
};

// A table of rows territories, each a distinct text of valueBytes bytes: the cube's C column
// brings a new one on every row.
void WriteBigValues(const fs::path& file, int rows, int valueBytes)
{
    RunSql(file,
           "CREATE TABLE employeeterritories (EmployeeID INTEGER, TerritoryID TEXT);"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
               std::to_string(rows) +
               ") INSERT INTO employeeterritories SELECT i, printf('%05d', i) || printf('%.*c', " +
               std::to_string(valueBytes - 5) + ", 'x') FROM n");
}

constexpr HRESULT kOutOfMemory = E_OUTOFMEMORY;

// Opens the program's row query asynchronously and pumps until its completion.
void FetchToTheEnd(DataModule& dm, FetchLog& log, QueueScope& qs)
{
    Record(*dm.query, log);
    dm.query->SetExecuteOptions({eoAsyncFetchNonBlocking});
    dm.query->Open();
    ASSERT_TRUE(qs.PumpUntil([&] { return log.Completed(); }));
}

} // namespace

TEST(MemoryCap, MemTotalIsReadInBytes)
{
    const struct {
        const char* text;
        std::optional<std::uint64_t> bytes;
    } cases[] = {
        {"MemTotal:       16318864 kB\nMemFree:         1234 kB\n", std::uint64_t(16318864) * 1024},
        {"MemFree:         1234 kB\nMemTotal:  2048 kB\n", std::uint64_t(2048) * 1024},
        {"MemFree:         1234 kB\n", std::nullopt},
        {"MemTotal:  lots\n", std::nullopt},
        {"MemTotal:  12 MB\n", std::nullopt},
        {"MemTotal:  18446744073709551615 kB\n", std::nullopt}, // overflows as bytes
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemTotalFromMeminfo(c.text), c.bytes) << c.text;
}

TEST(MemoryCap, ALimitFileIsANumberOfBytesOrNoLimit)
{
    const struct {
        const char* text;
        std::optional<std::uint64_t> bytes;
    } cases[] = {
        {"536870912\n", 512 * kMiB},
        {"0\n", 0},
        {"max\n", std::nullopt},                 // v2: no limit
        {"9223372036854771712\n", std::nullopt}, // v1: no limit
        {"", std::nullopt},
        {"12abc\n", std::nullopt},
        {"-1\n", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LimitFromFile(c.text), c.bytes) << c.text;
}

TEST(MemoryCap, TheControlGroupsLimitIsTheLowestOnTheWayToTheRoot)
{
    TempDir dir;
    const fs::path v2 = dir.Path() / "unified";
    const fs::path v1 = dir.Path() / "with space" / "memory";
    WriteFile(v2 / "memory.max", "max\n"); // the root's file: never a limit in practice
    WriteFile(v2 / "user.slice" / "memory.max", "1073741824\n");
    WriteFile(v2 / "user.slice" / "app" / "memory.max", "max\n");
    WriteFile(v1 / "memory.limit_in_bytes", "9223372036854771712\n");
    WriteFile(v1 / "box" / "memory.limit_in_bytes", "268435456\n");
    WriteFile(v1 / "box" / "job" / "memory.limit_in_bytes", "9223372036854771712\n");
    const std::string escapedV1 = (dir.Path() / "with\\040space" / "memory").string();
    const std::string v2Mount = "41 31 0:38 / " + v2.string() + " rw,relatime shared:9 - cgroup2 cgroup2 rw\n";
    const std::string v1Mount = "35 31 0:32 / " + escapedV1 + " rw,relatime - cgroup cgroup rw,memory\n";
    const std::string otherV1 = "32 31 0:29 / /nowhere/cpu rw,relatime - cgroup cgroup rw,cpu\n";

    const struct {
        const char* what;
        std::string cgroup, mountinfo;
        std::optional<std::uint64_t> limit;
    } cases[] = {
        {"v2: a parent's limit holds for its children", "0::/user.slice/app\n", v2Mount, 1 * kGiB},
        {"v2: no limit anywhere", "0::/\n", v2Mount, std::nullopt},
        {"v1: the memory controller's hierarchy, its mount point escaped", "4:memory:/box/job\n3:cpu:/\n",
         otherV1 + v1Mount, 256 * kMiB},
        {"hybrid: the lower of both", "4:memory:/box\n0::/user.slice/app\n", v1Mount + v2Mount, 256 * kMiB},
        {"a group the mount does not show: the mount point's own limit", "0::/elsewhere/gone\n",
         MountLine("/", v2 / "user.slice", true), 1 * kGiB},
        {"a mount of a sub-tree: the group's path below that root", "4:memory:/box/job\n",
         MountLine("/box", v1 / "box", false), 256 * kMiB},
        {"a group outside the mount's root: the mount point's own limit", "4:memory:/other\n",
         MountLine("/box", v1 / "box", false), 256 * kMiB},
        {"the controller is not mounted", "4:memory:/box\n", otherV1, std::nullopt},
        {"no groups at all", "", v1Mount + v2Mount, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ControlGroupMemoryLimit(c.cgroup, c.mountinfo), c.limit) << c.what;
}

TEST(MemoryCap, ItsSharesLeaveHeadroomAndGrowWithTheMemory)
{
    const std::uint64_t sizes[] = {64 * kMiB, 256 * kMiB, 1 * kGiB, 2 * kGiB, 8 * kGiB, 64 * kGiB, 1024 * kGiB};
    MemoryCap previous;
    for (std::uint64_t usable : sizes) {
        const MemoryCap cap = MemoryCapFor(usable);
        SCOPED_TRACE(usable / kMiB);
        EXPECT_EQ(cap.usable, usable);
        EXPECT_GT(cap.store, 0u);
        EXPECT_GT(cap.engineHeap, 0u);
        // The window and the code keep at least a sixteenth (and 128 MB on a real machine).
        EXPECT_LE(cap.store + cap.engineHeap, usable - usable / 16);
        if (usable >= 1 * kGiB) {
            EXPECT_GE(usable - cap.store - cap.engineHeap, 128 * kMiB);
        }
        // Twice the largest value, and the copies the engine makes of it, fit in its heap.
        EXPECT_LE(4 * cap.largestValue, cap.engineHeap);
        EXPECT_LE(2 * cap.largestValue, std::uint64_t(INT_MAX));
        EXPECT_GE(cap.store, previous.store);
        EXPECT_GE(cap.largestValue, previous.largestValue);
        previous = cap;
    }
}

TEST(MemoryCap, PutInForceItLimitsTheStoreTheEngineAndItsConnections)
{
    const MemoryCap cap = MemoryCapFor(256 * kMiB);
    {
        CapScope scope(cap);
        EXPECT_EQ(StoreBytes(), cap.store);
        EXPECT_EQ(sqlite3_hard_heap_limit64(-1), static_cast<sqlite3_int64>(cap.engineHeap));
        EXPECT_EQ(LargestValueBytes(), cap.largestValue);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        ApplyEngineLimits(db);
        EXPECT_EQ(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1), static_cast<int>(2 * cap.largestValue));
        sqlite3_close(db);
    }
    EXPECT_EQ(StoreBytes(), 0u);
    EXPECT_EQ(sqlite3_hard_heap_limit64(-1), 0);
}

// 150 territories of 400 KB each, distinct: the cube's rows bring 60 MB of distinct values, more
// than a store capped from a 128 MB control group may keep.
TEST(MemoryCap, AResultPastAnInjectedCapEndsWithTheOutOfMemoryErrorAndKeepsItsRows)
{
    TempDir dir;
    WriteBigValues(dir / "db1.mdb", 150, 400000);
    TempDir groups;
    WriteFile(groups / "memory" / "job" / "memory.limit_in_bytes", std::to_string(128 * kMiB) + "\n");
    const auto limit = ControlGroupMemoryLimit("4:memory:/job\n", MountLine("/", groups / "memory", false));
    ASSERT_EQ(limit, 128 * kMiB);
    fs::current_path(dir.Path());
    CapScope scope(MemoryCapFor(*limit));

    QueueScope qs;
    DataModule dm;
    FetchLog log;
    FetchToTheEnd(dm, log, qs);
    const FetchLog::Note& done = log.notes.back();
    EXPECT_EQ(done.kind, "complete");
    EXPECT_EQ(done.error.rfind("out of memory", 0), 0u) << done.error;
    EXPECT_EQ(done.errorNumber, kOutOfMemory);
    const std::int64_t kept = dm.query->RecordCount();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 150 * 150);
    EXPECT_EQ(dm.query->Cell(kept - 1, 0).type(), Variant::Type::Int64);
    // The rows kept can be read, and the next open starts afresh.
    EXPECT_EQ(dm.query->Cell(0, 3).TextValue().substr(0, 5), "00001");
    dm.query->Close();
    FetchLog again;
    FetchToTheEnd(dm, again, qs);
    EXPECT_EQ(again.notes.back().error.rfind("out of memory", 0), 0u);
}

// The row query over a view whose territory code is built by the engine, bytes long (printf would
// not do: past the engine's limit it gives an empty text, where zeroblob and hex fail).
TEST(MemoryCap, AValueOverTheLargestEndsTheFetchNamingItsColumn)
{
    MemoryCap cap = MemoryCapFor(4 * kGiB);
    cap.largestValue = 1 * kMiB;
    CapScope scope(cap);
    const struct {
        int bytes;
        const char* where; // what the message names
    } cases[] = {
        {1 << 20, nullptr},                                                             // the largest itself passes
        {(1 << 20) + 2, "column A.TerritoryID in row 1"},                               // over it: the store refuses it
        {3 << 20, "A value in row 1 is longer than the 2.0 MB that the engine builds"}, // the engine does
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        TempDir dir;
        RunSql(dir / "db1.mdb",
               "CREATE TABLE t (EmployeeID INTEGER);"
               "INSERT INTO t VALUES (1);"
               "CREATE VIEW employeeterritories AS SELECT EmployeeID, hex(zeroblob(" +
                   std::to_string(c.bytes / 2) + ")) AS TerritoryID FROM t");
        QueueScope qs;
        DataModule dm;
        FetchLog log;
        FetchToTheEnd(dm, log, qs);
        const std::string& error = log.notes.back().error;
        if (!c.where) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(dm.query->RecordCount(), 1);
            EXPECT_EQ(dm.query->Cell(0, 1).TextValue().size(), std::size_t(c.bytes));
            continue;
        }
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
        EXPECT_NE(error.find("0 rows were kept"), std::string::npos) << error;
        EXPECT_EQ(dm.query->RecordCount(), 0);
    }
}

// The child's half of the control-group test: run by the test below inside a memory-limited group,
// with the cap the program computes for itself.
TEST(MemoryCapChild, DISABLED_FetchInsideTheGroup)
{
    if (!std::getenv("GL_MEMORY_CAP_CHILD"))
        GTEST_SKIP() << "run by ControlGroup.AFetchInsideAMemoryLimitedGroupEndsWithTheOutOfMemoryError";
    ApplyMemoryCap(SystemMemoryCap());
    QueueScope qs;
    DataModule dm;
    FetchLog log;
    FetchToTheEnd(dm, log, qs);
    EXPECT_EQ(log.notes.back().error.rfind("out of memory", 0), 0u) << log.notes.back().error;
    EXPECT_GT(dm.query->RecordCount(), 0);
}

namespace {

// A child memory group made for the test, removed afterwards; empty when the machine lets none
// be made.
class MemoryGroup {
public:
    explicit MemoryGroup(std::uint64_t limit)
    {
        const std::string name = "gl-test-" + std::to_string(::getpid());
        // cgroup v1's memory controller, then a v2 hierarchy whose root hands the controller down.
        const std::pair<fs::path, const char*> tries[] = {{"/sys/fs/cgroup/memory", "memory.limit_in_bytes"},
                                                          {"/sys/fs/cgroup/unified", "memory.max"},
                                                          {"/sys/fs/cgroup", "memory.max"}};
        for (const auto& [root, file] : tries) {
            std::error_code ec;
            const fs::path group = root / name;
            if (!fs::create_directory(group, ec))
                continue;
            if (fs::exists(group / file) && (std::ofstream(group / file) << limit).flush()) {
                if (LimitFromFile(Read(group / file)) == limit) {
                    path_ = group;
                    return;
                }
            }
            fs::remove(group, ec);
        }
    }
    ~MemoryGroup()
    {
        std::error_code ec;
        if (!path_.empty())
            fs::remove(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    static std::string Read(const fs::path& p)
    {
        std::ifstream in(p);
        std::string s;
        std::getline(in, s);
        return s;
    }
    fs::path path_;
};

} // namespace

// Without a cap the uncapped store and engine outgrow a 128 MB group and the kernel kills the
// process; with the program's own cap the fetch ends with the out-of-memory error.
TEST(ControlGroup, AFetchInsideAMemoryLimitedGroupEndsWithTheOutOfMemoryError)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "under ThreadSanitizer the sanitizer's own memory, several times the program's, counts "
                    "against the group's limit";
#endif
    MemoryGroup group(128 * kMiB);
    if (group.Path().empty())
        GTEST_SKIP() << "this machine lets the test make no memory-limited control group";
    TempDir dir;
    WriteBigValues(dir / "db1.mdb", 150, 400000);

    const std::string procs = (group.Path() / "cgroup.procs").string();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--gtest_filter=MemoryCapChild.DISABLED_FetchInsideTheGroup",
                                     "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"GL_MEMORY_CAP_CHILD=1"};
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
        // Only calls that are safe after fork: join the group, then become the test program.
        char pid[24];
        int n = 0;
        for (long v = ::getpid(); v > 0; v /= 10)
            pid[n++] = static_cast<char>('0' + v % 10);
        char text[24];
        for (int i = 0; i < n; ++i)
            text[i] = pid[n - 1 - i];
        const int fd = ::open(procs.c_str(), O_WRONLY);
        if (fd < 0 || ::write(fd, text, static_cast<std::size_t>(n)) != n)
            ::_exit(3);
        ::close(fd);
        ::execve(self.c_str(), argv.data(), envp.data());
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the child was killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's fetch did not end with the out-of-memory error";
}
