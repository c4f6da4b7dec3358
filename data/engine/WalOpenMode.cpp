// How a database file is opened so that nothing is created beside it: the header's journal mode,
// the side files found beside the file, the name handed to the engine.
#include "data/engine/WalOpenMode.h"

#include "data/LayerMessage.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An "-wal" shorter than its header (32 bytes), one frame header (24) and the smallest page (512)
// holds no change.
constexpr off_t kSmallestWalWithAChange = 32 + 24 + 512;

// The file a symbolic link leads to (the engine puts the side files beside it); path itself when
// it is no link or cannot be resolved.
std::string Target(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

bool Exists(const std::string& path, off_t* size = nullptr)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return errno != ENOENT && errno != ENOTDIR; // unreadable: assume it is there
    if (size)
        *size = st.st_size;
    return true;
}

} // namespace

bool HeaderSaysWal(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        int e = errno;
        ThrowLayerError(CannotOpen(path, std::strerror(e)));
    }
    unsigned char versions[2] = {0, 0};
    ssize_t r;
    do
        r = ::pread(fd, versions, sizeof versions, 18);
    while (r < 0 && errno == EINTR);
    int e = errno;
    ::close(fd);
    if (r < 0)
        ThrowLayerError(CouldNotRead(path, std::strerror(e)));
    return r == 2 && versions[0] == 2 && versions[1] == 2;
}

WalOpenMode ChooseWalOpenMode(const std::string& path, bool walHeader)
{
    if (!walHeader)
        return WalOpenMode::Plain;
    const std::string target = Target(path);
    off_t walSize = 0;
    if (!Exists(target + "-wal", &walSize) || walSize == 0)
        return WalOpenMode::Immutable;
    if (Exists(target + "-shm"))
        return WalOpenMode::Plain;
    if (walSize < kSmallestWalWithAChange)
        return WalOpenMode::Immutable;
    ThrowLayerError(Translation::Fill(
        TRANSLATE("Database",
                  "The database file %1 cannot be read: changes made to it are still in %2 and not yet in "
                  "the file, and reading them would create a file beside it, which this program never "
                  "does; open the file once with a program that may change it (it moves the changes into "
                  "the file), then try again"),
        {QuotedPath(path), QuotedPath(target + "-wal")}));
}

std::string EngineFileName(const std::string& path, WalOpenMode mode)
{
    if (mode == WalOpenMode::Plain)
        return path;
    // A URI: every byte but the unreserved ones and '/' percent-encoded, so that no '?', '#' or
    // '%' in the path is read as part of the URI.
    std::string uri = "file:";
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            uri += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri + "?immutable=1";
}
