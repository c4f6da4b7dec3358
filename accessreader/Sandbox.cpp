// The reader helper's seal: fixed library options, the stream on a private descriptor, Landlock and
// the seccomp allow-list. The list was measured with strace on the helper reading Access files of
// each version: after the file is open, mdbtools reads pages with lseek/read and checks the file's
// size with fstat; glibc's allocator takes memory with brk, mmap, mremap and madvise and gives it
// back with munmap; the helper writes its stream and ends with exit_group.
#include "accessreader/Sandbox.h"

#include <cerrno>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ReaderSandbox {
namespace {

// The kernel's Landlock interface, declared here as its documentation gives it: the installed
// headers may be older than the running kernel.
struct RulesetAttr {
    std::uint64_t handledAccessFs;
    std::uint64_t handledAccessNet; // ABI 4
    std::uint64_t scoped;           // ABI 6
};
constexpr unsigned kCreateRulesetVersion = 1u << 0;
constexpr std::uint64_t kFsAbi1 = (1ull << 13) - 1;     // execute ... make_sym
constexpr std::uint64_t kFsRefer = 1ull << 13;          // ABI 2
constexpr std::uint64_t kFsTruncate = 1ull << 14;       // ABI 3
constexpr std::uint64_t kFsIoctlDev = 1ull << 15;       // ABI 5
constexpr std::uint64_t kNetBindTcp = 1ull << 0;        // ABI 4
constexpr std::uint64_t kNetConnectTcp = 1ull << 1;     // ABI 4
constexpr std::uint64_t kScopeAbstractUnix = 1ull << 0; // ABI 6
constexpr std::uint64_t kScopeSignal = 1ull << 1;       // ABI 6

#ifndef SYS_landlock_create_ruleset
#define SYS_landlock_create_ruleset 444
#define SYS_landlock_restrict_self 446
#endif

int LandlockAbi()
{
    long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, kCreateRulesetVersion);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

} // namespace

void FixLibraryOptions()
{
    for (const char* name : {"MDBOPTS", "MDBICONV", "MDB_ICONV", "MDB_JET3_CHARSET", "MDBPATH"})
        ::unsetenv(name);
    std::setlocale(LC_ALL, "C.UTF-8");
}

int TakeStream()
{
    int stream = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (stream < 0)
        return -1;
    int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0 || ::dup2(devNull, STDOUT_FILENO) < 0) {
        int e = errno;
        ::close(stream);
        if (devNull >= 0)
            ::close(devNull);
        errno = e;
        return -1;
    }
    ::close(devNull);
    return stream;
}

bool RestrictAccess(Report& report)
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    report.landlockAbi = LandlockAbi();
    if (report.landlockAbi < 1)
        return false;
    RulesetAttr attr = {};
    std::size_t size = sizeof attr.handledAccessFs;
    attr.handledAccessFs = kFsAbi1;
    if (report.landlockAbi >= 2)
        attr.handledAccessFs |= kFsRefer;
    if (report.landlockAbi >= 3)
        attr.handledAccessFs |= kFsTruncate;
    if (report.landlockAbi >= 4) {
        attr.handledAccessNet = kNetBindTcp | kNetConnectTcp;
        size = offsetof(RulesetAttr, scoped);
    }
    if (report.landlockAbi >= 5)
        attr.handledAccessFs |= kFsIoctlDev;
    if (report.landlockAbi >= 6) {
        attr.scoped = kScopeAbstractUnix | kScopeSignal;
        size = sizeof attr;
    }
    // No rule is added: every handled access is refused from now on. Descriptors already open
    // (the file, the stream) keep working.
    int ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, size, 0u));
    if (ruleset < 0)
        return false;
    report.landlocked = ::syscall(SYS_landlock_restrict_self, ruleset, 0u) == 0;
    ::close(ruleset);
    return report.landlocked;
}

bool FilterCalls(int streamFd, OffList offList)
{
    if (streamFd < 0) {
        errno = EBADF;
        return false;
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    scmp_filter_ctx ctx = ::seccomp_init(offList == OffList::Kill ? SCMP_ACT_KILL_PROCESS : SCMP_ACT_ERRNO(ENOSYS));
    if (!ctx) {
        errno = ENOMEM;
        return false;
    }
    // A call through another architecture's entry (int 0x80, x32) ends it too.
    int rc = ::seccomp_attr_set(ctx, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
    auto allow = [&](int call) {
        if (rc == 0)
            rc = ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 0);
    };
    // Reading the open file: pages by offset, and its size (glibc's fstat is newfstatat with an
    // empty path; only that form is allowed).
    allow(SCMP_SYS(read));
    allow(SCMP_SYS(pread64));
    allow(SCMP_SYS(lseek));
    allow(SCMP_SYS(fstat));
    if (rc == 0)
        rc = ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 1, SCMP_A3(SCMP_CMP_EQ, AT_EMPTY_PATH));
    // Memory, never executable.
    allow(SCMP_SYS(brk));
    allow(SCMP_SYS(munmap));
    allow(SCMP_SYS(mremap));
    allow(SCMP_SYS(madvise));
    for (int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)})
        if (rc == 0)
            rc = ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, call, 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    // The answer, on the stream alone; what the library prints goes nowhere.
    if (rc == 0)
        rc = ::seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(write), 1,
                                SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(streamFd)));
    for (int fd : {STDOUT_FILENO, STDERR_FILENO})
        if (rc == 0)
            rc = ::seccomp_rule_add(ctx, SCMP_ACT_ERRNO(EBADF), SCMP_SYS(write), 1,
                                    SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(fd)));
    // stdio asks whether standard output is a terminal before it first buffers for it.
    if (rc == 0)
        rc = ::seccomp_rule_add(ctx, SCMP_ACT_ERRNO(ENOTTY), SCMP_SYS(ioctl), 0);
    // Closing, the allocator's locks, returning from a signal handler, ending.
    allow(SCMP_SYS(close));
    allow(SCMP_SYS(futex));
    allow(SCMP_SYS(rt_sigreturn));
    allow(SCMP_SYS(exit));
    allow(SCMP_SYS(exit_group));
    // AddressSanitizer's run time, on the helper's way out (its signal stack taken down, its
    // thread asked for): only in a build with it.
    if (offList == OffList::Fail)
        for (int call : {SCMP_SYS(sigaltstack), SCMP_SYS(gettid), SCMP_SYS(getpid), SCMP_SYS(rt_sigaction),
                         SCMP_SYS(rt_sigprocmask), SCMP_SYS(sched_yield)})
            allow(call);
    if (rc == 0)
        rc = ::seccomp_load(ctx);
    ::seccomp_release(ctx);
    if (rc != 0) {
        errno = -rc;
        return false;
    }
    return true;
}

bool SealWith(int streamFd, OffList offList, Report& report, std::string& why)
{
    RestrictAccess(report); // best effort: the filter below holds without it
    if (!FilterCalls(streamFd, offList)) {
        why = std::string("the system call filter could not be set (") + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

} // namespace ReaderSandbox
