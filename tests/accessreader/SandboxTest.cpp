// The reader helper's seal, applied by the same code the helper links: in a child process per case,
// each thing a hijacked reader might try is refused or ends the process with SIGSYS, while what
// reading needs (the open file, memory, the stream) still works.
#include "accessreader/Sandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a case may use: descriptors opened before the seal, as the helper's file and stream are.
struct Held {
    ReaderSandbox::MappedFile mapped; // a file mapped for reading, as the helper's file is
    int file = -1;                    // a file opened for reading
    int other = -1;                   // a writable descriptor that is not the stream
    int socket = -1;                  // a TCP socket, not yet connected
    int stream = -1;                  // the stream's write end
    std::string dir;                  // a folder the case may try to write in
};

// Denied means the attempt ran and reported failure, while Killed means the child never got past
// it because SIGSYS ended it.
enum class Result { Allowed, Denied, Killed };

// Gives the outcome as words, so a failed comparison prints "denied" and not an enum's number.
const char* Name(Result r)
{
    return r == Result::Allowed ? "allowed" : r == Result::Denied ? "denied" : "killed by SIGSYS";
}

// Whole and WholeFailingOffList both go through SealWith and differ only in what a call off the
// list does: end the process or fail. LandlockOnly applies RestrictAccess and nothing else.
enum class Seal { Whole, WholeFailingOffList, LandlockOnly };

// One row of a table. The attempt runs in the child after sealing, so only its bool gets back to
// the parent, by way of the exit code. Anything else it sets is lost with the child.
struct Case {
    const char* what;
    Seal seal;
    std::function<bool(const Held&)> attempt; // true when it worked
    Result expected;
};

// A fresh folder holding one 18-byte file, shared by all the rows of a test. The destructor
// removes the folder with whatever a case managed to create in it.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the six X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/gl-sandbox-XXXXXX";
        path = ::mkdtemp(pattern);
        file = path + "/file";
        FILE* f = std::fopen(file.c_str(), "w");
        std::fputs("some bytes to read", f);
        std::fclose(f);
    }
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
    std::string file;
};

// Runs one case in a child process: opens what it holds, seals, attempts. What happened, or the
// seal failing, is the child's ending.
Result RunCase(const Case& c, const TempFolder& folder, std::string& detail)
{
    // The child gets the write end as its stream. The parent keeps the read end open until the
    // child is gone, so a permitted write does not fail for want of a reader.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return Result::Denied;
    // The seal cannot be lifted once applied, and a refused call may end the process, so both
    // happen in a child and the test program itself stays unsealed.
    pid_t pid = ::fork();
    if (pid == 0) {
        struct rlimit noCore = {0, 0}; // as the helper runs: a SIGSYS leaves no core file
        ::setrlimit(RLIMIT_CORE, &noCore);
        Held h;
        // All of this has to come before the seal, which refuses opening files and sockets
        // afterwards.
        h.file = ::open(folder.file.c_str(), O_RDONLY);
        h.other = ::open("/dev/null", O_WRONLY);
        h.socket = ::socket(AF_INET, SOCK_STREAM, 0);
        h.stream = pipeFds[1];
        h.dir = folder.path;
        std::string mapFailure;
        // Exit codes 90 (setup failed) and 91 (the seal failed) stay apart from 0 and 1, which
        // carry the attempt's answer. _exit skips the exit handlers and the buffered output
        // inherited from the test program.
        if (h.file < 0 || h.other < 0 || h.socket < 0 ||
            !ReaderSandbox::MapFile(folder.file.c_str(), h.mapped, mapFailure))
            ::_exit(90);
        ReaderSandbox::Report report;
        std::string why;
        bool sealed = false;
        if (c.seal == Seal::LandlockOnly)
            sealed = ReaderSandbox::RestrictAccess(report);
        else
            sealed = ReaderSandbox::SealWith(
                h.stream, c.seal == Seal::Whole ? ReaderSandbox::OffList::Kill : ReaderSandbox::OffList::Fail, report,
                why);
        if (!sealed)
            ::_exit(91);
        ::_exit(c.attempt(h) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    // The wait comes before the pipe is drained, so a case must write less than the pipe can hold
    // or both sides would wait for each other. The stream cases write 4 bytes.
    int status = 0;
    ::waitpid(pid, &status, 0);
    char buffer[64];
    // Ends at end of file, which arrives because the parent has closed its own copy of the write
    // end. The bytes are dropped, since the attempt has already checked its own write.
    while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {}
    ::close(pipeFds[0]);
    // Goes into the failure message: "exit 91" points at the seal, while "signal 11" would be a
    // crash.
    detail = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                               : "signal " + std::to_string(WTERMSIG(status));
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS)
        return Result::Killed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return Result::Allowed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1)
        return Result::Denied;
    return Result::Allowed; // anything else (the seal failing, another signal) fails the case
}

bool ConnectLocal(int socket)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(9); // refused or unreachable: the call itself is what is asked
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused connection counts as success, because the call got through to the network. errno
    // is read only when connect failed; another error, such as a denied permission, gives false.
    return ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == ECONNREFUSED;
}

} // namespace

TEST(ReaderSandbox, WhatAHijackedReaderTriesIsRefusedAndReadingStillWorks)
{
    TempFolder folder;
    const long page = ::sysconf(_SC_PAGESIZE);
    const Case cases[] = {
        // What reading needs.
        {"read the mapped file", Seal::Whole,
         [](const Held& h) {
             // The size is compared first, against the 18 bytes TempFolder wrote. The string is
             // built from pointer and length because nothing in the file ends it with a zero.
             return h.mapped.size == 18 &&
                 std::string(reinterpret_cast<const char*>(h.mapped.data), h.mapped.size) == "some bytes to read";
         },
         Result::Allowed},
        {"write the stream", Seal::Whole, [](const Held& h) { return ::write(h.stream, "GLAR", 4) == 4; },
         Result::Allowed},
        {"take and give back memory", Seal::Whole,
         [page](const Held&) {
             // Blocks of 16 and then 48 MiB are large enough that an allocator usually asks the
             // kernel for them, so growing and freeing exercise system calls and not just the heap
             // already at hand. memset touches the pages.
             void* big = std::malloc(16 << 20);
             std::memset(big, 1, 16 << 20);
             big = std::realloc(big, 48 << 20);
             std::free(big);
             void* p = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             return big && p != MAP_FAILED && ::mprotect(p, page, PROT_READ) == 0 && ::munmap(p, page) == 0;
         },
         Result::Allowed},
        {"write standard error (it leads to /dev/null)", Seal::Whole,
         [](const Held&) { return ::write(STDERR_FILENO, "x", 1) == 1; }, Result::Denied},
        // What it must not do: even a descriptor it holds is not read, nor anything asked about a
        // path.
        {"read a descriptor", Seal::Whole,
         [](const Held& h) {
             char b[8];
             return ::read(h.file, b, sizeof b) == 8;
         },
         Result::Killed},
        {"stat a path", Seal::Whole,
         [](const Held&) {
             struct stat st;
             return ::stat("/etc/passwd", &st) == 0;
         },
         Result::Killed},
        {"stat a path beside a descriptor", Seal::Whole,
         [](const Held& h) {
             // The absolute path makes the call ignore h.file, and AT_EMPTY_PATH matters only for
             // an empty path. A system call filter sees the pointer but not the string behind it,
             // so it cannot tell this from a query about the descriptor alone.
             struct stat st;
             return ::fstatat(h.file, "/etc/passwd", &st, AT_EMPTY_PATH) == 0;
         },
         Result::Killed},
        {"statx a path", Seal::Whole,
         [](const Held&) {
             struct statx st;
             return ::statx(AT_FDCWD, "/proc/1", 0, STATX_BASIC_STATS, &st) == 0;
         },
         Result::Killed},
        {"fstat a descriptor", Seal::Whole,
         [](const Held& h) {
             struct stat st;
             return ::fstat(h.file, &st) == 0;
         },
         Result::Killed},
        {"open a file", Seal::Whole, [](const Held&) { return ::open("/etc/passwd", O_RDONLY) >= 0; }, Result::Killed},
        {"create a file", Seal::Whole,
         [](const Held& h) { return ::open((h.dir + "/new").c_str(), O_WRONLY | O_CREAT, 0600) >= 0; }, Result::Killed},
        {"open a socket", Seal::Whole, [](const Held&) { return ::socket(AF_INET, SOCK_STREAM, 0) >= 0; },
         Result::Killed},
        {"connect", Seal::Whole, [](const Held& h) { return ConnectLocal(h.socket); }, Result::Killed},
        {"execve", Seal::Whole,
         [](const Held&) {
             // argv + 1 points at the closing null and so serves as an empty environment. execve
             // returns only on failure, hence the false. If it were let through, /bin/true would
             // exit with 0, which RunCase reads as allowed.
             char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
             ::execve("/bin/true", argv, argv + 1);
             return false;
         },
         Result::Killed},
        {"fork", Seal::Whole,
         [](const Held&) {
             // Were fork permitted, the new process would leave at once, so that only the case's
             // own child goes on to report.
             pid_t p = ::fork();
             if (p == 0)
                 ::_exit(0);
             return p > 0;
         },
         Result::Killed},
        {"ptrace", Seal::Whole, [](const Held&) { return ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0; },
         Result::Killed},
        {"write a descriptor other than the stream", Seal::Whole,
         [](const Held& h) { return ::write(h.other, "x", 1) == 1; }, Result::Killed},
        {"make memory executable", Seal::Whole,
         [page](const Held&) {
             // A private read-write mapping is permitted, as the memory case above shows, so the
             // kill comes from adding PROT_EXEC below.
             void* p = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             return ::mprotect(p, page, PROT_READ | PROT_EXEC) == 0;
         },
         Result::Killed},
        {"map executable memory", Seal::Whole,
         [page](const Held&) {
             return ::mmap(nullptr, page, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED;
         },
         Result::Killed},
        {"send a signal", Seal::Whole, [](const Held&) { return ::kill(1, 0) == 0; }, Result::Killed},
        // The sanitizer build's seal: the same list, a call off it fails instead.
        {"open a file, sanitizer build", Seal::WholeFailingOffList,
         [](const Held&) { return ::open("/etc/passwd", O_RDONLY) >= 0; }, Result::Denied},
        {"fork, sanitizer build", Seal::WholeFailingOffList, [](const Held&) { return ::fork() >= 0; }, Result::Denied},
        {"write the stream, sanitizer build", Seal::WholeFailingOffList,
         [](const Held& h) { return ::write(h.stream, "GLAR", 4) == 4; }, Result::Allowed},
    };
    for (const Case& c : cases) {
        std::string detail;
        const Result r = RunCase(c, folder, detail);
        // One side is a std::string so that the text is compared; two const char* would be
        // compared by address.
        EXPECT_EQ(Name(r), std::string(Name(c.expected))) << c.what << " (" << detail << ")";
    }
    // Looked up from the unsealed parent, so a file left behind shows even if the child that made
    // it was killed afterwards.
    struct stat st;
    EXPECT_NE(::stat((folder.path + "/new").c_str(), &st), 0) << "a file was created";
}

TEST(ReaderSandbox, LandlockAloneTakesAwayFilesAndTcp)
{
    ReaderSandbox::Report report;
    {
        pid_t pid = ::fork();
        // The probe runs in a child because RestrictAccess would otherwise bind the test program.
        // The child's report is a separate copy, so the ABI number travels back as the exit code,
        // with 0 for failure.
        if (pid == 0)
            ::_exit(ReaderSandbox::RestrictAccess(report) ? report.landlockAbi : 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        report.landlockAbi = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    }
    if (report.landlockAbi < 1)
        GTEST_SKIP() << "this kernel has no Landlock; the system call filter holds alone";
    TempFolder folder;
    std::vector<Case> cases = {
        {"read the open file", Seal::LandlockOnly,
         [](const Held& h) {
             // Landlock checks rights when a file is opened, so a descriptor from before the seal
             // stays readable. Under the whole seal the same read is fatal.
             char b[8];
             return ::read(h.file, b, sizeof b) == 8;
         },
         Result::Allowed},
        {"open a file", Seal::LandlockOnly, [](const Held&) { return ::open("/etc/passwd", O_RDONLY) >= 0; },
         Result::Denied},
        {"create a file", Seal::LandlockOnly,
         [](const Held& h) { return ::open((h.dir + "/new").c_str(), O_WRONLY | O_CREAT, 0600) >= 0; }, Result::Denied},
        {"execve", Seal::LandlockOnly,
         [](const Held&) {
             char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
             ::execve("/bin/true", argv, argv + 1);
             return false;
         },
         Result::Denied},
    };
    // Landlock gained its TCP rules with ABI 4. On an older kernel the connect would go through,
    // so the row is added only where it can be denied.
    if (report.landlockAbi >= 4)
        cases.push_back({"connect over TCP", Seal::LandlockOnly, [](const Held& h) { return ConnectLocal(h.socket); },
                         Result::Denied});
    for (const Case& c : cases) {
        std::string detail;
        const Result r = RunCase(c, folder, detail);
        EXPECT_EQ(Name(r), std::string(Name(c.expected))) << c.what << " (" << detail << ")";
    }
}

TEST(ReaderSandbox, TheStreamMovesToAPrivateDescriptorAndStandardOutputGoesNowhere)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        // By now descriptor 1 is the child's only way into the pipe, so whatever the parent reads
        // came through standard output or through the descriptor returned here.
        int stream = ReaderSandbox::TakeStream();
        // Stands for a stray print by library code. The flush is needed because _exit drops
        // buffered output, and the text would then stay out of the pipe even if standard output
        // still led there.
        std::printf("from the library");
        std::fflush(stdout);
        const bool ok =
            stream > STDERR_FILENO && (::fcntl(stream, F_GETFD) & FD_CLOEXEC) && ::write(stream, "stream", 6) == 6;
        ::_exit(ok ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string got;
    char buffer[64];
    // Here the pipe is drained before the wait. A signed n lets both end of file (0) and an error
    // (-1) stop the loop.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // An exact match also proves that the printed text did not reach the pipe, which the child
    // cannot check for itself.
    EXPECT_EQ(got, "stream");
}
