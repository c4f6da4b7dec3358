// Which file a path names: the device and the file number (inode) the path leads to, following
// symbolic links as the engine does. While a connection holds a file open, no other file can take
// its identity, so two equal identities are the same file.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file path names now; nothing when it names none (or cannot be reached).
std::optional<FileIdentity> IdentityOf(const std::string& path);
