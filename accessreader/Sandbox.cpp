// The reader helper's seal: fixed library options, the file mapped and its converter loaded, the
// stream on a private descriptor, Landlock and the seccomp allow-list. The list was measured with
// strace on the helper reading Access files of each version: after the seal the library reads the
// mapped file as memory, without a system call; glibc's allocator takes memory with brk, mmap,
// mremap and madvise and gives it back with munmap; the helper writes its stream and ends with
// exit_group.
#include "accessreader/Sandbox.h"

#include "core/AccessHeaderKey.h"
#include "core/LittleEndian.h"

#include <cerrno>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <iconv.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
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

// The name the library gives a Jet 3 file's code page (its converter's name), or nullptr for one it
// does not know (it then takes CP1252).
const char* CodePageName(unsigned codePage)
{
    static const struct {
        unsigned codePage;
        const char* name;
    } kNames[] = {
        {437, "IBM437"},        {850, "IBM850"},        {852, "IBM852"},        {855, "IBM855"},
        {860, "IBM860"},        {861, "IBM861"},        {862, "IBM862"},        {865, "IBM865"},
        {866, "IBM866"},        {869, "IBM869"},        {874, "WINDOWS-874"},   {932, "SHIFT-JIS"},
        {936, "WINDOWS-936"},   {950, "BIG-5"},         {951, "BIG5-HKSCS"},    {1200, "UTF-16LE"},
        {1201, "UTF-16BE"},     {1250, "WINDOWS-1250"}, {1251, "WINDOWS-1251"}, {1252, "WINDOWS-1252"},
        {1253, "WINDOWS-1253"}, {1254, "WINDOWS-1254"}, {1255, "WINDOWS-1255"}, {1256, "WINDOWS-1256"},
        {1257, "WINDOWS-1257"}, {1258, "WINDOWS-1258"}, {1361, "CP1361"},       {12000, "UTF-32LE"},
        {12001, "UTF-32BE"},    {20866, "KOI8-R"},      {20932, "EUC-JP"},      {21866, "KOI8-U"},
        {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},
        {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},
        {28599, "ISO-8859-9"},  {28503, "ISO-8859-13"}, {28505, "ISO-8859-15"}, {51932, "EUC-JP"},
        {51936, "EUC-CN"},      {51949, "EUC-KR"},      {65000, "UTF-7"},       {65001, "UTF-8"},
    };
    for (const auto& n : kNames)
        if (n.codePage == codePage)
            return n.name;
    return nullptr;
}

} // namespace

bool MapFile(const char* path, MappedFile& file, std::string& why)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = std::string("it cannot be opened (") + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        why = "it is not a file with something in it";
        ::close(fd);
        return false;
    }
    void* data = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    const int e = errno;
    ::close(fd);
    if (data == MAP_FAILED) {
        file.outOfMemory = e == ENOMEM;
        why = std::string("it cannot be mapped (") + std::strerror(e) + ")";
        return false;
    }
    file.data = static_cast<const unsigned char*>(data);
    file.size = static_cast<std::size_t>(st.st_size);
    return true;
}

void LoadConverters(const MappedFile& file)
{
    // As the library asks for them: from and to UTF-8 (its options are fixed, FixLibraryOptions).
    const char* text = "UCS-2LE";
    if (file.size > 0x3D && file.data[0x14] == 0) { // Jet 3
        // The code page at 0x3C, inside the header's scrambled block.
        unsigned char block[0x3E - AccessHeaderKey::kBlockStart];
        std::memcpy(block, file.data + AccessHeaderKey::kBlockStart, sizeof block);
        AccessHeaderKey::Scramble(block, sizeof block);
        const unsigned codePage = LittleEndian::Get16(block + (0x3C - AccessHeaderKey::kBlockStart));
        text = CodePageName(codePage);
        if (!text)
            text = "CP1252";
    }
    // Opened and never closed: the converter stays loaded, and the library's own opening of it
    // finds it there.
    ::iconv_open(text, "UTF-8");
    ::iconv_open("UTF-8", text);
}

void FixStdioBuffering()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
}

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
    // Nothing reads a descriptor or names a path: the file is read as memory (MapFile), stdio's
    // buffering is fixed (FixStdioBuffering). stat of a path, with or without AT_EMPTY_PATH, ends
    // the process like any other call off the list.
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
    // The allocator's locks, returning from a signal handler, ending.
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
