// The check of a database file before the engine opens it, the version, encryption and password of
// an Access file read from its header page, and the description of a file that is neither.
#include "data/engine/DatabaseFileCheck.h"

#include "core/AccessHeaderKey.h"
#include "data/LayerMessage.h"
#include "data/access/AccessReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool LooksLikeText(const unsigned char* p, std::size_t n)
{
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF)))
        return true; // a UTF-16 byte-order mark
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')
                return false;
            ++i;
            continue;
        }
        int follow = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (follow < 0 || c == 0xC0 || c == 0xC1)
            return false;
        for (int k = 1; k <= follow; ++k) {
            if (i + k >= n)
                return true; // a sequence cut by the end of what was read
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += follow + 1;
    }
    return true;
}

// The Access header page's bytes from 0x18 are scrambled; this undoes it for the bytes at hand.
void UnscrambleAccessHeader(unsigned char* page, std::size_t n)
{
    const std::size_t end = std::min<std::size_t>(n, AccessHeaderKey::kBlockStart + 128);
    if (end > AccessHeaderKey::kBlockStart)
        AccessHeaderKey::Scramble(page + AccessHeaderKey::kBlockStart, end - AccessHeaderKey::kBlockStart);
}

// Whether the unscrambled header holds a database password. Jet 3 keeps it plain in the 20 bytes at
// 0x42: any byte other than 0 is a password. Jet 4 keeps 40 bytes there (UCS-2) under a mask
// derived from the creation date, which repeats within every 8 bytes; an empty password leaves
// the mask alone, so the field repeats, while a password breaks the repetition in its first
// characters (the 8-byte tail is past any password of 16 characters or fewer).
bool HoldsPassword(const unsigned char* page, unsigned version)
{
    const unsigned char* field = page + 0x42;
    if (version == 0)
        return std::any_of(field, field + 20, [](unsigned char b) { return b != 0; });
    for (std::size_t i = 8; i < 40; ++i)
        if (field[i] != field[i - 8])
            return true;
    return false;
}

// Why an Access file cannot be read, or "" when it can: its format version, whether its pages are
// encrypted (a database key other than 0: in Access 2007 and later files, what a database password
// does), and whether it is protected by a database password (Jet 3 and 4: the library would read
// it regardless; the password is there to keep it closed).
std::string AccessProblem(const unsigned char* head, std::size_t n, bool ace)
{
    if (n < 0x42)
        return Translation::Fill(TRANSLATE("Database", "is a truncated Microsoft Access database (%1 bytes)"),
                                 {Translation::Number(std::int64_t(n))});
    const unsigned version = head[0x14];
    static const char* const names[] = {
        "Access 97 (Jet 3)", "Access 2000-2003 (Jet 4)", "Access 2007", "Access 2010", "Access 2013", "Access 2016",
        "Access 2019"};
    if (version > 6 || (version <= 1) == ace)
        return Translation::Fill(TRANSLATE("Database",
                                           "is a Microsoft Access database of an unknown version (format "
                                           "code %1), which this program cannot read"),
                                 {std::to_string(version)});
    unsigned char page[0x98];
    std::memcpy(page, head, std::min<std::size_t>(n, sizeof page));
    UnscrambleAccessHeader(page, std::min<std::size_t>(n, sizeof page));
    const bool keyed = page[0x3E] | page[0x3F] | page[0x40] | page[0x41];
    if (keyed && version <= 1)
        return Translation::Fill(TRANSLATE("Database",
                                           "is an encrypted Microsoft Access database (%1), which this "
                                           "program cannot read; decrypt it in Access first"),
                                 {names[version]});
    // From Access 2007 on, a database password encrypts the file: its key is what tells it.
    if (keyed)
        return Translation::Fill(TRANSLATE("Database",
                                           "is encrypted with a password (%1), and this program cannot open it; "
                                           "remove the database password in Access first"),
                                 {names[version]});
    if (version <= 1 && n >= 0x42 + 40 && HoldsPassword(page, version))
        return Translation::Fill(TRANSLATE("Database",
                                           "is protected by a password (%1), and this program cannot open "
                                           "it; remove the database password in Access first"),
                                 {names[version]});
    return {};
}

std::string Describe(const unsigned char* p, std::size_t n)
{
    static const char kSqlite[] = "SQLite format 3"; // followed by a NUL byte
    if (n < 16 && std::memcmp(p, kSqlite, std::min<std::size_t>(n, 15)) == 0)
        return Translation::Fill(TRANSLATE("Database", "a truncated file of %1 bytes"), {std::to_string(n)});
    if (LooksLikeText(p, n))
        return TRANSLATE("Database", "a text file");
    std::string hex;
    for (std::size_t i = 0; i < std::min<std::size_t>(n, 8); ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%s%02X", i ? " " : "", p[i]);
        hex += b;
    }
    return Translation::Fill(TRANSLATE("Database", "a file of an unknown binary format (it begins with the bytes %1)"),
                             {hex});
}

} // namespace

DatabaseFileKind CheckDatabaseFile(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            ThrowLayerError(
                Translation::Fill(TRANSLATE("Database", "Could not find the database file %1"), {QuotedPath(path)}));
        if (e == EACCES)
            ThrowLayerError(CannotOpen(path, TRANSLATE("Database", "permission denied")));
        ThrowLayerError(CannotOpen(path, std::strerror(e)));
    }
    if (S_ISDIR(st.st_mode))
        ThrowLayerError(
            Translation::Fill(TRANSLATE("Database", "%1 is a folder, not a database file"), {QuotedPath(path)}));
    if (!S_ISREG(st.st_mode))
        ThrowLayerError(Translation::Fill(TRANSLATE("Database",
                                                    "%1 is not a database this program reads: it is not "
                                                    "a regular file (a device, pipe or socket)"),
                                          {QuotedPath(path)}));
    if (st.st_size == 0)
        ThrowLayerError(Translation::Fill(TRANSLATE("Database",
                                                    "The database file %1 is empty (0 bytes), not a "
                                                    "database this program reads"),
                                          {QuotedPath(path)}));

    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        int e = errno;
        if (e == EACCES || e == EPERM)
            ThrowLayerError(CannotOpen(path, TRANSLATE("Database", "permission denied")));
        ThrowLayerError(CannotOpen(path, std::strerror(e)));
    }
    unsigned char head[512];
    std::size_t n = 0;
    while (n < sizeof head) {
        ssize_t r = ::read(fd, head + n, sizeof head - n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            if (r < 0) {
                int e = errno;
                ::close(fd);
                ThrowLayerError(CouldNotRead(path, std::strerror(e)));
            }
            break;
        }
        n += static_cast<std::size_t>(r);
    }
    ::close(fd);
    if (n >= 16 && std::memcmp(head, "SQLite format 3", 16) == 0) // the 16 bytes include the NUL
        return DatabaseFileKind::SQLite;
    const bool jet = n >= 19 && std::memcmp(head + 4, "Standard Jet DB", 15) == 0;
    const bool ace = n >= 19 && std::memcmp(head + 4, "Standard ACE DB", 15) == 0;
    if (jet || ace) {
        std::string problem = AccessProblem(head, n, ace);
        if (!problem.empty())
            ThrowLayerError(
                Translation::Fill(TRANSLATE("Database", "The database file %1 %2"), {QuotedPath(path), problem}));
        CheckAccessFileSize(path, static_cast<std::uint64_t>(st.st_size), head[0x14]);
        return DatabaseFileKind::Access;
    }
    ThrowLayerError(Translation::Fill(TRANSLATE("Database",
                                                "The file %1 is not a database this program reads: it is "
                                                "%2, and this program reads SQLite 3 and Microsoft Access "
                                                "database files"),
                                      {QuotedPath(path), Describe(head, n)}));
}
