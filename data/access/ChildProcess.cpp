// The guarded child process: fork and exec with the limits set in between (async-signal-safe calls
// only: the parent has threads), the output read through poll() against the deadline, and the child
// killed and reaped whatever happens.
#include "data/access/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// In the child, between fork and exec: only async-signal-safe calls. Reports errno through
// errorFd (close-on-exec, so a successful exec closes it unwritten).
[[noreturn]] void ExecChild(const char* path, char* const* argv, int devNull, int outFd, int errorFd,
                            const ChildLimits& limits)
{
    ::setpgid(0, 0); // its own group, so that a kill reaches anything it starts
    if (::dup2(devNull, STDIN_FILENO) < 0 || ::dup2(outFd, STDOUT_FILENO) < 0 || ::dup2(devNull, STDERR_FILENO) < 0)
        goto fail;
    {
        struct rlimit none = {0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        if (limits.addressSpaceBytes) {
            struct rlimit as = {limits.addressSpaceBytes, limits.addressSpaceBytes};
            if (::setrlimit(RLIMIT_AS, &as) != 0)
                goto fail;
        }
        if (limits.cpuSeconds > 0) {
            struct rlimit cpu = {static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds) + 1};
            if (::setrlimit(RLIMIT_CPU, &cpu) != 0)
                goto fail;
        }
        // Signals the parent ignores stay ignored across exec; the helper gets the defaults.
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t all;
        sigemptyset(&all);
        ::sigprocmask(SIG_SETMASK, &all, nullptr);
        ::execv(path, argv);
    }
fail:
    int e = errno;
    ssize_t ignored = ::write(errorFd, &e, sizeof e);
    (void)ignored;
    ::_exit(127);
}

} // namespace

std::string ChildOutcome::Describe(const ChildLimits& limits) const
{
    switch (ending) {
    case Ending::Exited:
        return "it exited with status " + std::to_string(exitCode);
    case Ending::Signalled: {
        const char* name = ::strsignal(signal);
        std::string text = "it stopped with signal " + std::to_string(signal);
        if (signal == SIGXCPU)
            return text + " (it used more than " + std::to_string(limits.cpuSeconds) + " seconds of processor time)";
        return name ? text + " (" + name + ")" : text;
    }
    case Ending::TimedOut:
        return "it was still running after " + std::to_string(limits.wallMilliseconds / 1000.0).substr(0, 4) +
               " seconds and was stopped";
    case Ending::TooMuchOutput:
        return "it wrote more than " + std::to_string(limits.maxOutputBytes >> 20) + " MB and was stopped";
    case Ending::Cancelled:
        return "it was stopped because the operation was cancelled";
    case Ending::NotStarted:
        return std::string("it could not be started (") + std::strerror(startError) + ")";
    }
    return {};
}

ChildOutcome RunChildProcess(const std::string& program, const std::vector<std::string>& args,
                             const ChildLimits& limits, const std::atomic<bool>* cancel)
{
    ChildOutcome outcome;
    std::vector<std::string> argStore;
    argStore.push_back(program);
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (devNull < 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        outcome.startError = errno;
        CloseFd(devNull);
        CloseFd(out[0]);
        CloseFd(out[1]);
        CloseFd(err[0]);
        CloseFd(err[1]);
        return outcome;
    }
    pid_t pid = ::fork();
    if (pid == 0)
        ExecChild(argv[0], argv.data(), devNull, out[1], err[1], limits);
    const int forkError = errno;
    CloseFd(devNull);
    CloseFd(out[1]);
    CloseFd(err[1]);
    if (pid < 0) {
        outcome.startError = forkError;
        CloseFd(out[0]);
        CloseFd(err[0]);
        return outcome;
    }
    ::setpgid(pid, pid); // also here, so that the group exists before any kill below

    // Whether exec worked: the error pipe closes unwritten on success.
    int startError = 0;
    for (;;) {
        ssize_t r = ::read(err[0], &startError, sizeof startError);
        if (r < 0 && errno == EINTR)
            continue;
        if (r != static_cast<ssize_t>(sizeof startError))
            startError = 0;
        break;
    }
    CloseFd(err[0]);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limits.wallMilliseconds);
    ChildOutcome::Ending stopped = ChildOutcome::Ending::Exited;
    bool killed = false;
    if (!startError) {
        char buffer[65536];
        for (;;) {
            if (cancel && cancel->load()) {
                stopped = ChildOutcome::Ending::Cancelled;
                break;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                stopped = ChildOutcome::Ending::TimedOut;
                break;
            }
            struct pollfd p = {out[0], POLLIN, 0};
            int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, cancel ? 50 : left)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                continue;
            ssize_t r = ::read(out[0], buffer, sizeof buffer);
            if (r < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (r <= 0)
                break; // the end of its output
            if (outcome.output.size() + static_cast<std::size_t>(r) > limits.maxOutputBytes) {
                stopped = ChildOutcome::Ending::TooMuchOutput;
                break;
            }
            outcome.output.append(buffer, static_cast<std::size_t>(r));
        }
        if (stopped != ChildOutcome::Ending::Exited) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            killed = true;
        }
    }
    CloseFd(out[0]);

    // Reaped whatever happened; an output that ended while it still runs waits for it within the
    // same deadline.
    int status = 0;
    unsigned waits = 0;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, killed ? 0 : WNOHANG);
        if (r == pid)
            break;
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            status = 0;
            break;
        }
        if (Clock::now() >= deadline || (cancel && cancel->load())) {
            stopped = Clock::now() >= deadline ? ChildOutcome::Ending::TimedOut : ChildOutcome::Ending::Cancelled;
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            killed = true;
            continue;
        }
        // It closed its output as it ended: the exit follows within microseconds, so the waits
        // start short.
        ::usleep(std::min(2000u, 50u << std::min(waits++, 6u)));
    }

    if (startError) {
        outcome.ending = ChildOutcome::Ending::NotStarted;
        outcome.startError = startError;
        outcome.output.clear();
    } else if (stopped != ChildOutcome::Ending::Exited) {
        outcome.ending = stopped;
    } else if (WIFSIGNALED(status)) {
        outcome.ending = ChildOutcome::Ending::Signalled;
        outcome.signal = WTERMSIG(status);
    } else {
        outcome.ending = ChildOutcome::Ending::Exited;
        outcome.exitCode = WEXITSTATUS(status);
    }
    return outcome;
}
