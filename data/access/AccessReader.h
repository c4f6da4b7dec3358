// The program's side of the Access reader helper: where the helper is, the limits it runs under,
// and its answer (one table, or the file's tables when it has no such table) decoded and checked, every failure a DataError
// that names the file and says what went wrong (damaged, a crash or hang of the reader, garbage,
// the reader missing).
#pragma once

#include "data/access/AccessStream.h"
#include "data/access/ChildProcess.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The helper: beside the running program, else in ../libexec/gridloader from it. Tests name
// another program (a fake helper); an empty path restores the search.
void SetAccessReaderProgramForTests(const std::string& path);
std::string AccessReaderProgram();

// The most an Access file of the format code at byte 0x14 of its header can take: 1 GB for Jet 3
// (code 0), 2 GB for Jet 4 and ACE. Access itself never writes a larger file.
std::uint64_t AccessFileSizeLimit(unsigned formatCode);
// A DataError naming the file and the limit when bytes pass it: such a file is refused at once,
// before any reading.
void CheckAccessFileSize(const std::string& path, std::uint64_t bytes, unsigned formatCode);

// The limits the helper runs under for a file that stores storedBytes (its blocks on disk, which
// a sparse file cannot inflate) of fileBytes in all: what reading it whole can need, so that a
// damaged small file that makes the library loop ends within seconds and a large sound one is
// never cut short; a helper that writes nothing for a few seconds is stopped whatever the size.
// Tests set others; Reset restores these.
ChildLimits AccessReaderLimits(std::uint64_t storedBytes = 0, std::uint64_t fileBytes = 0);
void SetAccessReaderLimitsForTests(const ChildLimits* limits);

class AccessReader {
public:
    // A set *cancel stops the helper at once (the program is ending); the call then fails.
    // memoryBytes (0: none) is what the helper's answer may take in this process: a larger answer
    // ends with the "out of memory" message.
    explicit AccessReader(std::string file, const std::atomic<bool>* cancel = nullptr, std::size_t memoryBytes = 0)
        : file_(std::move(file)), cancel_(cancel), memoryBytes_(memoryBytes)
    {
    }

    // The table named (without regard to case), read in one run of the helper: its name and columns
    // to head, then its rows to row one at a time (the vector is reused). When the file has no such
    // table the message names the tables it has. What head or row throw ends the reading.
    void ReadTable(const std::string& name, const std::function<void(const AccessTableHead&)>& head,
                   const std::function<void(std::vector<Variant>&)>& row) const;
    // The same, whole.
    AccessTableRows ReadTable(const std::string& name) const;

private:
    std::string Run(const std::vector<std::string>& request) const;
    [[noreturn]] void Fail(const AccessReaderFailure& failure) const;
    [[noreturn]] void Garbage(const AccessStreamError& error) const;

    std::string file_;
    const std::atomic<bool>* cancel_;
    std::size_t memoryBytes_;
};
