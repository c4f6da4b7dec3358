// Running the Access reader helper within its limits and turning what it answers, or how it ended,
// into a table or the layer's message.
#include "data/access/AccessReader.h"

#include "data/LayerMessage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <mutex>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex settingsMutex;
std::string programOverride;
bool limitsOverridden = false;
ChildLimits limitsOverride;

const char kHelperName[] = "gridloader-access-reader";

std::string OwnFolder()
{
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string path(buffer, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

} // namespace

void SetAccessReaderProgramForTests(const std::string& path)
{
    std::lock_guard lock(settingsMutex);
    programOverride = path;
}

std::string AccessReaderProgram()
{
    {
        std::lock_guard lock(settingsMutex);
        if (!programOverride.empty())
            return programOverride;
    }
    const std::string folder = OwnFolder();
    const std::string beside = folder + "/" + kHelperName;
    if (::access(beside.c_str(), X_OK) == 0)
        return beside;
    const std::string installed = folder + "/../libexec/gridloader/" + kHelperName;
    if (::access(installed.c_str(), X_OK) == 0)
        return installed;
    return beside; // not there: starting it says so
}

std::uint64_t AccessFileSizeLimit(unsigned formatCode)
{
    return formatCode == 0 ? std::uint64_t(1) << 30 : std::uint64_t(2) << 30;
}

void CheckAccessFileSize(const std::string& path, std::uint64_t bytes, unsigned formatCode)
{
    const std::uint64_t limit = AccessFileSizeLimit(formatCode);
    if (bytes > limit)
        ThrowLayerError(Translation::Fill(
            formatCode == 0 ? TRANSLATE("AccessReader",
                                        "The Access database file %1 takes %2, more than the %3 GB that an Access "
                                        "database of Access 97 (Jet 3) can hold, so it is not a sound Access file "
                                        "and this program does not read it")
                            : TRANSLATE("AccessReader",
                                        "The Access database file %1 takes %2, more than the %3 GB that an Access "
                                        "database of Access 2000 or later can hold, so it is not a sound Access "
                                        "file and this program does not read it"),
            {QuotedPath(path), Megabytes(bytes), std::to_string(limit >> 30)}));
}

ChildLimits AccessReaderLimits(std::uint64_t storedBytes, std::uint64_t fileBytes)
{
    {
        std::lock_guard lock(settingsMutex);
        if (limitsOverridden)
            return limitsOverride;
    }
    // Only what the file stores counts: a sparse file's length costs nothing to make. No sound
    // file is larger than 2 GB (CheckAccessFileSize).
    const std::uint64_t file = std::min<std::uint64_t>(fileBytes, std::uint64_t(2) << 30);
    const std::uint64_t bytes = std::min<std::uint64_t>(storedBytes, std::uint64_t(2) << 30);
    // The helper reads a file at 8 MB a second and more, even on a loaded machine, and holds one
    // value at a time (no value is larger than the file) beside the library's tables. A loop in
    // the library (which reads long-value chains without a bound while it reads the catalog)
    // grows the helper by tens of MB a second: under 10 MB a file gets its message within 5 s.
    // It answers at least every megabyte of rows, so one silent for 5 s is stuck.
    ChildLimits limits;
    limits.wallMilliseconds = static_cast<int>(3000 + bytes / 8192);
    limits.idleMilliseconds = 5000;
    limits.cpuSeconds = limits.wallMilliseconds / 1000 + 1;
#if defined(__SANITIZE_ADDRESS__)
    limits.addressSpaceBytes = 0; // the sanitizer's shadow memory is reserved, not used
    (void)file;
#else
    // The file is mapped whole (its length), and the library's tables and one value at a time
    // follow what it stores.
    limits.addressSpaceBytes = static_cast<std::size_t>((std::uint64_t(128) << 20) + file + 4 * bytes);
#endif
    // Each byte stored gives at most 64 bytes of answer (a Yes/No value takes one bit of a row and
    // nine bytes of answer; a null, one bit and one byte), and no more rows than the file holds.
    limits.maxOutputBytes = static_cast<std::size_t>((std::uint64_t(1) << 20) + 64 * bytes);
    return limits;
}

void SetAccessReaderLimitsForTests(const ChildLimits* limits)
{
    std::lock_guard lock(settingsMutex);
    limitsOverridden = limits != nullptr;
    if (limits)
        limitsOverride = *limits;
}

std::string AccessReader::Run(const std::vector<std::string>& request) const
{
    const std::string program = AccessReaderProgram();
    const std::string file = QuotedPath(file_);
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0)
        ThrowLayerError(Translation::Fill(TRANSLATE("AccessReader", "The Access database file %1 cannot be read: %2"),
                                          {file, std::strerror(errno)}));
    // The file may have grown since it was checked: its size is checked again, with its format.
    unsigned char format = 1;
    if (int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); fd >= 0) {
        if (::pread(fd, &format, 1, 0x14) != 1)
            format = 1;
        ::close(fd);
    }
    const std::uint64_t length = st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
    CheckAccessFileSize(file_, length, format);
    const std::uint64_t stored = std::min<std::uint64_t>(length, std::uint64_t(st.st_blocks) * 512);
    ChildLimits limits = AccessReaderLimits(stored, length);
    // The answer grows by copies as it arrives, taking up to twice its length for a moment: half
    // the memory it may take is the most it may be.
    const bool memoryBound = memoryBytes_ && memoryBytes_ / 2 < limits.maxOutputBytes;
    if (memoryBound)
        limits.maxOutputBytes = memoryBytes_ / 2;
    ChildOutcome outcome = RunChildProcess(program, request, limits, cancel_);
    std::string how = outcome.Describe(limits);
    if (how.rfind("it ", 0) == 0)
        how = "the reader " + how.substr(3);
    switch (outcome.ending) {
    case ChildOutcome::Ending::Exited:
        if (outcome.exitCode == 0)
            return std::move(outcome.output);
        if (outcome.exitCode == AccessStream::kOutOfMemoryExit) {
            if (limits.addressSpaceBytes)
                ThrowLayerError(Translation::Fill(TRANSLATE("AccessReader",
                                                            "The Access database file %1 could not be read: the "
                                                            "Access reader ran out of memory (it may use %2)"),
                                                  {file, Megabytes(limits.addressSpaceBytes)}));
            ThrowLayerError(Translation::Fill(
                TRANSLATE("AccessReader",
                          "The Access database file %1 could not be read: the Access reader ran out of memory"),
                {file}));
        }
        ThrowLayerError(Translation::Fill(TRANSLATE("AccessReader",
                                                    "The Access database file %1 could not be read: "
                                                    "the Access reader failed on it (%2)"),
                                          {file, how}));
    case ChildOutcome::Ending::Signalled:
        ThrowLayerError(Translation::Fill(
            TRANSLATE("AccessReader", "The Access database file %1 could not be read: the Access file is damaged (%2)"),
            {file, how}));
    case ChildOutcome::Ending::TooMuchOutput:
        if (memoryBound)
            ThrowLayerError(Translation::Fill(TRANSLATE("AccessReader",
                                                        "out of memory: the answer of the Access reader for %1 takes "
                                                        "more than the %2 that this program may hold"),
                                              {file, Megabytes(memoryBytes_)}));
        [[fallthrough]];
    case ChildOutcome::Ending::TimedOut:
    case ChildOutcome::Ending::Silent:
        ThrowLayerError(Translation::Fill(TRANSLATE("AccessReader",
                                                    "The Access database file %1 could not be read: "
                                                    "the Access file is damaged or too large (%2)"),
                                          {file, how}));
    case ChildOutcome::Ending::Cancelled:
        ThrowLayerError(
            Translation::Fill(TRANSLATE("AccessReader", "The Access database file %1 was not read: %2"), {file, how}));
    case ChildOutcome::Ending::NotStarted:
        break;
    }
    ThrowLayerError(Translation::Fill(TRANSLATE("AccessReader",
                                                "The Access database file %1 cannot be read: its "
                                                "reader %2 could not be started (%3)"),
                                      {file, QuotedPath(program), std::strerror(outcome.startError)}));
}

void AccessReader::Fail(const AccessReaderFailure& failure) const
{
    const std::string file = QuotedPath(file_);
    switch (failure.reason) {
    case AccessStream::kEncrypted:
        ThrowLayerError(Translation::Fill(TRANSLATE("AccessReader",
                                                    "The Access database file %1 is encrypted or "
                                                    "protected by a password, and this program cannot "
                                                    "read it (%2)"),
                                          {file, failure.detail}));
    case AccessStream::kUnsupportedVersion:
        ThrowLayerError(Translation::Fill(
            TRANSLATE("AccessReader", "The Access database file %1 is of a version this program cannot read (%2)"),
            {file, failure.detail}));
    case AccessStream::kUnsupportedColumn:
        ThrowLayerError(Translation::Fill(
            TRANSLATE("AccessReader", "The Access database file %1 holds values this program cannot read (%2)"),
            {file, failure.detail}));
    case AccessStream::kUsage:
        ThrowLayerError(Translation::Fill(TRANSLATE("AccessReader",
                                                    "The Access database file %1 could not be read: "
                                                    "the Access reader did not understand the request "
                                                    "(%2)"),
                                          {file, failure.detail}));
    case AccessStream::kDamaged:
        break;
    }
    ThrowLayerError(
        Translation::Fill(TRANSLATE("AccessReader", "The Access database file %1 is damaged and cannot be read (%2)"),
                          {file, failure.detail}));
}

void AccessReader::Garbage(const AccessStreamError& error) const
{
    ThrowLayerError(Translation::Fill(TRANSLATE("AccessReader",
                                                "The Access database file %1 could not be read: the "
                                                "Access reader's answer is not valid (%2)"),
                                      {QuotedPath(file_), error.what()}));
}

void AccessReader::ReadTable(const std::string& name, const std::function<void(const AccessTableHead&)>& head,
                             const std::function<void(std::vector<Variant>&)>& row) const
{
    const std::string bytes = Run({"table", file_, name});
    try {
        AccessTableDecoder decoder(bytes);
        auto answer = decoder.Begin();
        if (auto* failure = std::get_if<AccessReaderFailure>(&answer))
            Fail(*failure);
        if (auto* missing = std::get_if<AccessMissingTable>(&answer)) {
            if (missing->name != name)
                throw AccessStreamError("an answer about another table, " + missing->name);
            ThrowLayerError(NoSuchTable(file_, name, missing->tables, true));
        }
        const AccessTableHead& table = std::get<AccessTableHead>(answer);
        if (::strcasecmp(table.name.c_str(), name.c_str()) != 0)
            throw AccessStreamError("the rows of another table, " + table.name);
        head(table);
        std::vector<Variant> values;
        while (decoder.NextRow(values))
            row(values);
        if (decoder.RowsFailure())
            Fail(*decoder.RowsFailure());
    } catch (const AccessStreamError& e) {
        Garbage(e);
    }
}

AccessTableRows AccessReader::ReadTable(const std::string& name) const
{
    AccessTableRows whole;
    ReadTable(
        name, [&](const AccessTableHead& head) { static_cast<AccessTableHead&>(whole) = head; },
        [&](std::vector<Variant>& row) {
            whole.cells.insert(whole.cells.end(), std::make_move_iterator(row.begin()),
                               std::make_move_iterator(row.end()));
        });
    return whole;
}
