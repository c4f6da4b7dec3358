// The reader helper's seal. The helper maps its one file, loads the converter the file's text
// needs, takes its stream to a descriptor of its own and seals itself before the library reads a
// byte of the file: no further file access (Landlock, where the kernel has it) and no system call
// but those that memory and answering need (a seccomp allow-list; anything else ends the process
// with SIGSYS). A test program links this same code to check what the seal refuses.
#pragma once

#include <cstddef>
#include <string>

namespace ReaderSandbox {

// The library's options are the helper's own: its environment variables (MDBOPTS, MDBICONV,
// MDB_ICONV, MDB_JET3_CHARSET, MDBPATH) are removed before the library first reads them, so that
// a user's setting never changes what is read. The locale is C in UTF-8.
void FixLibraryOptions();

// The file, mapped whole for reading before the seal. Its descriptor is closed at once: after the
// seal the library reads the file as memory (mdb_open_buffer), without a system call and without
// a path.
struct MappedFile {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    // Set when the mapping failed for want of address space (the limit the helper runs under), which
    // is the memory message, not damage.
    bool outOfMemory = false;
};
// False with why set when the file cannot be opened, is not a regular file, is empty or cannot be
// mapped.
bool MapFile(const char* path, MappedFile& file, std::string& why);

// Loads now what the library would load from disk when it opens the file: the converter between
// UTF-8 and the file's text (UCS-2 from Jet 4 on; the code page of its header in Jet 3, as the
// library names it). Reads the header's format and code page fields, nothing else. The
// converters stay loaded.
void LoadConverters(const MappedFile& file);

// Fixes stdio's buffering of standard output and error now (none), so that no later first write
// asks the system about them.
void FixStdioBuffering();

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

// The seccomp allow-list alone: memory without execution, writing streamFd only, futexes and
// ending. Writes to standard output and error fail with EBADF (they lead to /dev/null); any other
// call (reading a descriptor, stat of a path, opening, ...) kills the process with SIGSYS.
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
