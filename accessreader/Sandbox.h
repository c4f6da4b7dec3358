// The reader helper's seal. The helper opens its one file, then takes its stream to a descriptor
// of its own and seals itself before the library parses anything the file controls: no further
// file access (Landlock, where the kernel has it) and no system call but those reading and
// answering need (a seccomp allow-list; anything else ends the process with SIGSYS). A test
// program links this same code to check what the seal refuses.
#pragma once

#include <string>

namespace ReaderSandbox {

// The library's options are the helper's own: its environment variables (MDBOPTS, MDBICONV,
// MDB_ICONV, MDB_JET3_CHARSET, MDBPATH) are removed before the library first reads them, so that
// a user's setting never changes what is read. The locale is C in UTF-8.
void FixLibraryOptions();

// Moves standard output, where the program reads the stream, to a private descriptor (close-on-exec,
// 3 or above) and points standard output at /dev/null, so that nothing the library prints can reach
// the stream. Returns the stream's descriptor, or -1 with errno set.
int TakeStream();

// What the kernel gave: the Landlock ABI version (0 without Landlock) and whether its ruleset holds.
struct Report {
    int landlockAbi = 0;
    bool landlocked = false;
};

// Landlock alone: takes away all further file access and, where the ABI has them, TCP binds and
// connects, abstract Unix sockets and signals to processes outside. Best effort: false when the
// kernel has no Landlock. Sets no-new-privileges, which it needs.
bool RestrictAccess(Report& report);

// What a call off the list does: end the process with SIGSYS, or (in a helper built with
// AddressSanitizer) fail with ENOSYS, so that the sanitizer's report ends the helper with its own
// exit status and never looks like a damaged file.
enum class OffList { Kill, Fail };

// The seccomp allow-list alone: reading, memory without execution, writing streamFd only, closing,
// futexes and ending. Writes to standard output and error fail with EBADF (they lead to /dev/null),
// a terminal check's ioctl fails with ENOTTY; any other call kills the process with SIGSYS.
// False (errno set) when the filter could not be installed.
bool FilterCalls(int streamFd, OffList offList = OffList::Kill);

// Both, Landlock first (its own calls are not on the list). False when the filter is not in
// place: the helper must not go on then. why says what failed.
bool SealWith(int streamFd, OffList offList, Report& report, std::string& why);

// The helper's seal: inline, so that it knows how the helper itself was built.
inline bool Seal(int streamFd, Report& report, std::string& why)
{
#if defined(__SANITIZE_ADDRESS__)
    return SealWith(streamFd, OffList::Fail, report, why);
#else
    return SealWith(streamFd, OffList::Kill, report, why);
#endif
}

#ifdef GL_READER_TEST_PAUSE
// Only in the helper's test build: holds the sealed helper still for a moment, with a call the
// filter allows, so that a test can look at it from outside.
void PauseForTests();
#endif

} // namespace ReaderSandbox
