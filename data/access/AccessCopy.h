// The private in-memory SQLite copy of a Microsoft Access file: an SQLite database in the memdb VFS
// that every connection of this process opens by its URI, holding the Access tables that statements
// have read so far. A table is copied from the Access reader helper when a statement first names
// it; nothing is written to disk.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <string>

struct sqlite3;

class AccessCopy {
public:
    // The copy of the Access file at path (absolute): the one already made while it lives and the
    // file has not changed since, else a new, empty one. The file is not read here.
    // DataError when the copy cannot be made.
    static std::shared_ptr<AccessCopy> For(const std::string& path);
    ~AccessCopy();
    AccessCopy(const AccessCopy&) = delete;
    AccessCopy& operator=(const AccessCopy&) = delete;

    // The URI that opens the copy (with SQLITE_OPEN_URI).
    const std::string& Uri() const { return uri_; }
    // Copies the Access table named (without regard to case) when it is not copied yet; true when
    // it was copied now. DataError naming the file when the file has no such table (the
    // message lists those it has) or it cannot be read, or when a value is longer than
    // largestValue (the largest value the program reads; 0: no limit but the engine's). The
    // reader's answer may take memoryBytes (0: no limit) while it is copied: a larger one ends
    // with the "out of memory" message, as does a copy that passes the engine's heap limit. A set
    // *cancel stops the reading at once.
    bool Import(const std::string& name, std::size_t largestValue, std::size_t memoryBytes = 0,
                const std::atomic<bool>* cancel = nullptr);

private:
    AccessCopy() = default;

    std::string path_;
    std::string uri_;
    sqlite3* writer_ = nullptr; // keeps the copy alive; used under mutex_
    std::mutex mutex_;
    std::set<std::string> imported_; // folded names
};
