// Running the Access reader helper within its limits and turning what it answers, or how it ended,
// into a table or the layer's message.
#include "data/access/AccessReader.h"

#include "data/LayerMessage.h"

#include <algorithm>
#include <climits>
#include <cstring>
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
    const std::string file = QuotedPath(file_);
    std::string how = outcome.Describe(limits);
    if (how.rfind("it ", 0) == 0)
        how = "the reader " + how.substr(3);
    switch (outcome.ending) {
    case ChildOutcome::Ending::Exited:
        if (outcome.exitCode == 0)
            return std::move(outcome.output);
        ThrowLayerError(Translation::Fill(TRANSLATE("AccessReader",
                                                    "The Access database file %1 could not be read: "
                                                    "the Access reader failed on it (%2)"),
                                          {file, how}));
    case ChildOutcome::Ending::Signalled:
        ThrowLayerError(Translation::Fill(
            TRANSLATE("AccessReader", "The Access database file %1 could not be read: the Access file is damaged (%2)"),
            {file, how}));
    case ChildOutcome::Ending::TimedOut:
    case ChildOutcome::Ending::TooMuchOutput:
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
            ThrowLayerError(NoSuchTable(file_, name, missing->tables, true));
        }
        if (::strcasecmp(std::get<AccessTableRows>(answer).name.c_str(), name.c_str()) != 0)
            throw AccessStreamError("the rows of another table, " + std::get<AccessTableRows>(answer).name);
        return std::get<AccessTableRows>(std::move(answer));
    } catch (const AccessStreamError& e) {
        Garbage(e);
    }
}
