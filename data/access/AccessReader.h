// The program's side of the Access reader helper: where the helper is, the limits it runs under,
// and its answer (one table, or the file's tables when it has no such table) decoded and checked, every failure a DataError
// that names the file and says what went wrong (damaged, a crash or hang of the reader, garbage,
// the reader missing).
#pragma once

#include "data/access/AccessStream.h"
#include "data/access/ChildProcess.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The helper: beside the running program, else in ../libexec/gridloader from it. Tests name
// another program (a fake helper); an empty path restores the search.
void SetAccessReaderProgramForTests(const std::string& path);
std::string AccessReaderProgram();

// The limits the helper runs under for a file of fileBytes: what reading it whole can need, so that a
// damaged small file that makes the library loop ends within seconds and a large sound one is
// never cut short. Tests set others; Reset restores these.
ChildLimits AccessReaderLimits(std::uint64_t fileBytes = 0);
void SetAccessReaderLimitsForTests(const ChildLimits* limits);

class AccessReader {
public:
    // A set *cancel stops the helper at once (the program is ending); the call then fails.
    explicit AccessReader(std::string file, const std::atomic<bool>* cancel = nullptr)
        : file_(std::move(file)), cancel_(cancel)
    {
    }

    // The table named (without regard to case), whole, read in one run of the helper. When the
    // file has no such table the message names the tables it has.
    AccessTableRows ReadTable(const std::string& name) const;

private:
    std::string Run(const std::vector<std::string>& request) const;
    [[noreturn]] void Fail(const AccessReaderFailure& failure) const;
    [[noreturn]] void Garbage(const AccessStreamError& error) const;

    std::string file_;
    const std::atomic<bool>* cancel_;
};
