// Running the Access reader helper within its limits and turning what it answers, or how it ended,
// into a table or the layer's message.
#include "data/access/AccessReader.h"

#include "core/Errors.h"
#include "data/LayerMessage.h"

#include <algorithm>
#include <climits>
#include <mutex>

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

ChildLimits AccessReaderLimits(std::uint64_t fileBytes)
{
    {
        std::lock_guard lock(settingsMutex);
        if (limitsOverridden)
            return limitsOverride;
    }
    // The helper reads a file at 8 MB a second and more, even on a loaded machine, and holds one
    // value at a time (no value is larger than the file) beside the library's tables; its answer
    // takes a few bytes for each byte of the file. A loop in the library (which reads long-value
    // chains without a bound while it reads the catalog) grows the helper by tens of MB a second:
    // under 10 MB a file gets its message within 5 s.
    const std::uint64_t bytes = std::min<std::uint64_t>(fileBytes, std::uint64_t(1) << 40);
    ChildLimits limits;
    limits.wallMilliseconds = static_cast<int>(3000 + bytes / 8192);
    limits.cpuSeconds = limits.wallMilliseconds / 1000 + 1;
#if defined(__SANITIZE_ADDRESS__)
    limits.addressSpaceBytes = 0; // the sanitizer's shadow memory is reserved, not used
#else
    limits.addressSpaceBytes = static_cast<std::size_t>((std::uint64_t(128) << 20) + 4 * bytes);
#endif
    limits.maxOutputBytes = static_cast<std::size_t>((std::uint64_t(1) << 30) + 8 * bytes);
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
    struct stat st {};
    const ChildLimits limits =
        AccessReaderLimits(::stat(file_.c_str(), &st) == 0 && st.st_size > 0 ? std::uint64_t(st.st_size) : 0);
    ChildOutcome outcome = RunChildProcess(program, request, limits, cancel_);
    const std::string file = "The Access database file " + QuotedPath(file_);
    std::string how = outcome.Describe(limits);
    if (how.rfind("it ", 0) == 0)
        how = "the reader " + how.substr(3);
    switch (outcome.ending) {
    case ChildOutcome::Ending::Exited:
        if (outcome.exitCode == 0)
            return std::move(outcome.output);
        if (outcome.exitCode == AccessStream::kOutOfMemoryExit)
            ThrowLayerError(file + " could not be read: the Access reader ran out of memory" +
                            (limits.addressSpaceBytes ? " (it may use " + Megabytes(limits.addressSpaceBytes) + ")"
                                                      : std::string()));
        ThrowLayerError(file + " could not be read: the Access reader failed on it (" + how + ")");
    case ChildOutcome::Ending::Signalled:
        ThrowLayerError(file + " could not be read: the Access file is damaged (" + how + ")");
    case ChildOutcome::Ending::TimedOut:
    case ChildOutcome::Ending::TooMuchOutput:
        ThrowLayerError(file + " could not be read: the Access file is damaged or too large (" + how + ")");
    case ChildOutcome::Ending::Cancelled:
        ThrowLayerError(file + " was not read: " + how);
    case ChildOutcome::Ending::NotStarted:
        break;
    }
    ThrowLayerError(file + " cannot be read: its reader " + QuotedPath(program) + " could not be started (" +
                    how.substr(how.find('(') + 1));
}

void AccessReader::Fail(const AccessReaderFailure& failure) const
{
    const std::string file = "The Access database file " + QuotedPath(file_);
    switch (failure.reason) {
    case AccessStream::kEncrypted:
        ThrowLayerError(file + " is encrypted or protected by a password, and this program cannot read it (" +
                        failure.detail + ")");
    case AccessStream::kUnsupportedVersion:
        ThrowLayerError(file + " is of a version this program cannot read (" + failure.detail + ")");
    case AccessStream::kUnsupportedColumn:
        ThrowLayerError(file + " holds values this program cannot read (" + failure.detail + ")");
    case AccessStream::kUsage:
        ThrowLayerError(file + " could not be read: the Access reader did not understand the request (" +
                        failure.detail + ")");
    case AccessStream::kDamaged:
        break;
    }
    ThrowLayerError(file + " is damaged and cannot be read (" + failure.detail + ")");
}

void AccessReader::Garbage(const AccessStreamError& error) const
{
    ThrowLayerError("The Access database file " + QuotedPath(file_) +
                    " could not be read: the Access reader's answer is not valid (" + error.what() + ")");
}

AccessTableRows AccessReader::ReadTable(const std::string& name) const
{
    std::string bytes = Run({"table", file_, name});
    try {
        auto answer = DecodeAccessTable(bytes);
        bytes = {};
        if (auto* failure = std::get_if<AccessReaderFailure>(&answer))
            Fail(*failure);
        if (auto* missing = std::get_if<AccessMissingTable>(&answer)) {
            if (missing->name != name)
                throw AccessStreamError("an answer about another table, " + missing->name);
            std::string tables;
            for (const std::string& t : missing->tables)
                tables += (tables.empty() ? "" : ", ") + t;
            ThrowLayerError("The Access database file " + QuotedPath(file_) + " has no table " + name +
                            (tables.empty() ? " (it holds no tables)" : " (its tables: " + tables + ")"));
        }
        if (::strcasecmp(std::get<AccessTableRows>(answer).name.c_str(), name.c_str()) != 0)
            throw AccessStreamError("the rows of another table, " + std::get<AccessTableRows>(answer).name);
        return std::get<AccessTableRows>(std::move(answer));
    } catch (const AccessStreamError& e) {
        Garbage(e);
    }
}
