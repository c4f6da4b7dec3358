// The guarded child process, in three steps: start (fork and exec with the seal set in between,
// async-signal-safe calls only: the parent has threads), watch (its output read through poll()
// against the deadline, its exit seen through a process descriptor) and outcome (the child and its
// group killed and reaped whatever happened, and how it ended).
#include "data/access/ChildProcess.h"

#include "core/Translation.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

const char* const kChildEnvironment[] = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", nullptr};

namespace {

using Clock = std::chrono::steady_clock;

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool SetLimit(int resource, rlim_t soft, rlim_t hard)
{
    struct rlimit limit = {soft, hard};
    return ::setrlimit(resource, &limit) == 0;
}

// Every descriptor from 3 up closes at exec; only errorFd (close-on-exec already) is still needed
// until then.
bool CloseOthersAtExec()
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) == 0)
        return true;
#endif
    struct rlimit open = {};
    if (::getrlimit(RLIMIT_NOFILE, &open) != 0)
        return false;
    const rlim_t last = std::min<rlim_t>(open.rlim_cur, 1u << 20);
    for (rlim_t fd = 3; fd < last; ++fd)
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return true;
}

// Gives up every capability for good, so that a child run by root holds none after exec: the
// bounding set (which root's exec would otherwise fill the permitted and effective sets from), the
// ambient and inheritable sets, then the permitted and effective ones; root's special treatment at
// exec is switched off and locked where the process may do that. Raw system calls only (between
// fork and exec). False with errno set when a capability could remain after exec.
bool DropCapabilities()
{
    // Needs CAP_SETPCAP, which only a privileged caller has; an unprivileged one has nothing to lose.
    ::prctl(PR_SET_SECUREBITS,
            SECBIT_NOROOT | SECBIT_NOROOT_LOCKED | SECBIT_NO_SETUID_FIXUP | SECBIT_NO_SETUID_FIXUP_LOCKED |
                SECBIT_KEEP_CAPS_LOCKED | SECBIT_NO_CAP_AMBIENT_RAISE | SECBIT_NO_CAP_AMBIENT_RAISE_LOCKED,
            0, 0, 0);
    bool boundingLeft = false;
    for (int cap = 0; cap < 64; ++cap) {
        if (::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) < 0)
            break; // past the last capability the kernel knows
        if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && ::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) == 1)
            boundingLeft = true;
    }
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    struct __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capset, &header, none) != 0)
        return false;
    // A root process whose bounding set could not be emptied would get it back at exec, unless
    // root's treatment is off.
    const bool root = ::getuid() == 0 || ::geteuid() == 0;
    if (boundingLeft && root && !(::prctl(PR_GET_SECUREBITS, 0, 0, 0, 0) & SECBIT_NOROOT)) {
        errno = EPERM;
        return false;
    }
    return true;
}

// In the child, between fork and exec: only async-signal-safe calls. Reports errno through
// errorFd (close-on-exec, so a successful exec closes it unwritten).
[[noreturn]] void ExecChild(const char* path, char* const* argv, int devNull, int outFd, int errorFd, pid_t parent,
                            const ChildLimits& limits)
{
    ::setpgid(0, 0); // its own group, so that a kill reaches anything it starts
    // Ended with the program. The parent may have died before this was set: then nothing would
    // come, so it ends here.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        ::_exit(127);
    if (::dup2(devNull, STDIN_FILENO) < 0 || ::dup2(outFd, STDOUT_FILENO) < 0 || ::dup2(devNull, STDERR_FILENO) < 0)
        goto fail;
    if (!CloseOthersAtExec() || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || !DropCapabilities())
        goto fail;
    if (!SetLimit(RLIMIT_CORE, 0, 0) || (!limits.mayWriteFiles && !SetLimit(RLIMIT_FSIZE, 0, 0)))
        goto fail;
    if (limits.maxOpenFiles > 0 && !SetLimit(RLIMIT_NOFILE, limits.maxOpenFiles, limits.maxOpenFiles))
        goto fail;
    if (!limits.mayStartProcesses && !SetLimit(RLIMIT_NPROC, 0, 0))
        goto fail;
    if (limits.addressSpaceBytes && !SetLimit(RLIMIT_AS, limits.addressSpaceBytes, limits.addressSpaceBytes))
        goto fail;
    if (limits.cpuSeconds > 0 &&
        !SetLimit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds) + 1))
        goto fail;
    {
        // Signals the parent ignores stay ignored across exec; the helper gets the defaults.
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t all;
        sigemptyset(&all);
        ::sigprocmask(SIG_SETMASK, &all, nullptr);
        ::execve(path, argv, const_cast<char* const*>(kChildEnvironment));
    }
fail:
    int e = errno;
    ssize_t ignored = ::write(errorFd, &e, sizeof e);
    (void)ignored;
    ::_exit(127);
}

// A started child: its process (and group) id, the read end of its output, a descriptor that
// becomes readable when it exits (-1 where the kernel has none), or why it could not start.
struct Child {
    pid_t pid = -1;
    int output = -1;
    int exitFd = -1;
    int startError = 0;
};

Child StartChild(const std::string& program, const std::vector<std::string>& args, const ChildLimits& limits)
{
    Child child;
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
        child.startError = errno;
        CloseFd(devNull);
        CloseFd(out[0]);
        CloseFd(out[1]);
        CloseFd(err[0]);
        CloseFd(err[1]);
        return child;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        ExecChild(argv[0], argv.data(), devNull, out[1], err[1], parent, limits);
    const int forkError = errno;
    CloseFd(devNull);
    CloseFd(out[1]);
    CloseFd(err[1]);
    if (pid < 0) {
        child.startError = forkError;
        CloseFd(out[0]);
        CloseFd(err[0]);
        return child;
    }
    ::setpgid(pid, pid); // also here, so that the group exists before any kill
    child.pid = pid;
    child.output = out[0];
#ifdef SYS_pidfd_open
    child.exitFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#endif

    // Whether exec worked: the error pipe closes unwritten on success.
    for (;;) {
        int startError = 0;
        ssize_t r = ::read(err[0], &startError, sizeof startError);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == static_cast<ssize_t>(sizeof startError))
            child.startError = startError;
        break;
    }
    CloseFd(err[0]);
    return child;
}

// What watching saw: the output, whether it was stopped and why, and its status once reaped.
struct Watched {
    std::string output;
    ChildOutcome::Ending stopped = ChildOutcome::Ending::Exited;
    bool reaped = false;
    int status = 0;
};

// Reads what is left in the pipe without waiting: another process may hold it open.
void Drain(int fd, std::string& output, std::size_t cap)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    char buffer[65536];
    while (output.size() <= cap) {
        ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return;
        output.append(buffer, static_cast<std::size_t>(std::min<std::size_t>(r, cap + 1 - output.size())));
    }
}

// Until it exits, is stopped by the deadline, the cancel or its output's size. Its exit ends the
// watch even when its output is still open (held by something it started).
Watched WatchChild(const Child& child, const ChildLimits& limits, const std::atomic<bool>* cancel)
{
    Watched w;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limits.wallMilliseconds);
    const auto idle = std::chrono::milliseconds(limits.idleMilliseconds > 0 ? limits.idleMilliseconds : 0);
    auto lastOutput = Clock::now();
    bool outputOpen = true;
    unsigned idleTicks = 0;
    char buffer[65536];
    for (;;) {
        if (cancel && cancel->load()) {
            w.stopped = ChildOutcome::Ending::Cancelled;
            break;
        }
        const auto now = Clock::now();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        if (left <= 0) {
            w.stopped = ChildOutcome::Ending::TimedOut;
            break;
        }
        if (idle.count() > 0) {
            const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(lastOutput + idle - now).count();
            if (quiet <= 0) {
                w.stopped = ChildOutcome::Ending::Silent;
                break;
            }
            left = std::min<long long>(left, quiet);
        }
        struct pollfd p[2];
        nfds_t n = 0;
        if (outputOpen)
            p[n++] = {child.output, POLLIN, 0};
        if (child.exitFd >= 0)
            p[n++] = {child.exitFd, POLLIN, 0};
        long long wait = left;
        if (cancel)
            wait = std::min(wait, 50ll);
        if (child.exitFd < 0) // its exit seen by asking: short waits at first, as it ends just after its output
            wait = std::min<long long>(wait, std::min(20u, 1u << std::min(idleTicks++, 5u)));
        int ready = ::poll(p, n, static_cast<int>(wait));
        if (ready < 0 && errno != EINTR)
            ::usleep(10000); // the deadline still holds
        if (ready > 0 && outputOpen && p[0].revents) {
            ssize_t r = ::read(child.output, buffer, sizeof buffer);
            if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) {
                outputOpen = false;
            } else if (r > 0) {
                if (w.output.size() + static_cast<std::size_t>(r) > limits.maxOutputBytes) {
                    w.stopped = ChildOutcome::Ending::TooMuchOutput;
                    break;
                }
                w.output.append(buffer, static_cast<std::size_t>(r));
                lastOutput = Clock::now();
            }
        }
        bool exited = false;
        if (child.exitFd >= 0)
            exited = ready > 0 && (p[n - 1].revents & POLLIN);
        else if (::waitpid(child.pid, &w.status, WNOHANG) == child.pid)
            exited = w.reaped = true;
        if (exited) {
            if (outputOpen)
                Drain(child.output, w.output, limits.maxOutputBytes);
            if (w.output.size() > limits.maxOutputBytes) {
                w.output.resize(limits.maxOutputBytes);
                w.stopped = ChildOutcome::Ending::TooMuchOutput;
            }
            break;
        }
    }
    return w;
}

// Kills what is left of its group (anything it started; itself too when it was stopped) and reaps
// it. Until reaped, its id names its group, so the kill cannot reach a stranger.
void EndChild(const Child& child, Watched& w)
{
    ::kill(-child.pid, SIGKILL);
    if (w.stopped != ChildOutcome::Ending::Exited)
        ::kill(child.pid, SIGKILL);
    while (!w.reaped) {
        pid_t r = ::waitpid(child.pid, &w.status, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            w.status = 0;
        w.reaped = true;
    }
}

// A time in the messages: "10 seconds", "1 second", "0.3 seconds".
std::string Seconds(int milliseconds)
{
    char number[32];
    if (milliseconds % 1000 == 0)
        std::snprintf(number, sizeof number, "%d", milliseconds / 1000);
    else
        std::snprintf(number, sizeof number, "%.1f", milliseconds / 1000.0);
    return Translation::Fill(milliseconds == 1000 ? TRANSLATE("ChildProcess", "%1 second")
                                                  : TRANSLATE("ChildProcess", "%1 seconds"),
                             {number});
}

ChildOutcome Outcome(Watched&& w)
{
    ChildOutcome outcome;
    if (w.stopped != ChildOutcome::Ending::Exited) {
        outcome.ending = w.stopped;
    } else if (WIFSIGNALED(w.status)) {
        outcome.ending = ChildOutcome::Ending::Signalled;
        outcome.signal = WTERMSIG(w.status);
    } else {
        outcome.ending = ChildOutcome::Ending::Exited;
        outcome.exitCode = WEXITSTATUS(w.status);
    }
    outcome.output = std::move(w.output);
    return outcome;
}

} // namespace

std::string ChildOutcome::Describe(const ChildLimits& limits) const
{
    switch (ending) {
    case Ending::Exited:
        return Translation::Fill(TRANSLATE("ChildProcess", "it exited with status %1"), {std::to_string(exitCode)});
    case Ending::Signalled: {
        const char* name = ::strsignal(signal);
        std::string text =
            Translation::Fill(TRANSLATE("ChildProcess", "it stopped with signal %1"), {std::to_string(signal)});
        if (signal == SIGXCPU)
            return text +
                Translation::Fill(TRANSLATE("ChildProcess", " (it used more than %1 seconds of processor time)"),
                                  {std::to_string(limits.cpuSeconds)});
        return name ? text + " (" + name + ")" : text;
    }
    case Ending::TimedOut:
        return Translation::Fill(TRANSLATE("ChildProcess", "it was still running after %1 and was stopped"),
                                 {Seconds(limits.wallMilliseconds)});
    case Ending::Silent:
        return Translation::Fill(TRANSLATE("ChildProcess", "it gave no answer for %1 and was stopped"),
                                 {Seconds(limits.idleMilliseconds)});
    case Ending::TooMuchOutput:
        return Translation::Fill(TRANSLATE("ChildProcess", "it wrote more than %1 MB and was stopped"),
                                 {Translation::Number(std::int64_t(limits.maxOutputBytes >> 20))});
    case Ending::Cancelled:
        return TRANSLATE("ChildProcess", "it was stopped because the operation was cancelled");
    case Ending::NotStarted:
        return Translation::Fill(TRANSLATE("ChildProcess", "it could not be started (%1)"),
                                 {std::strerror(startError)});
    }
    return {};
}

ChildOutcome RunChildProcess(const std::string& program, const std::vector<std::string>& args,
                             const ChildLimits& limits, const std::atomic<bool>* cancel)
{
    Child child = StartChild(program, args, limits);
    if (child.pid < 0) {
        ChildOutcome outcome;
        outcome.startError = child.startError;
        return outcome;
    }
    Watched w;
    if (!child.startError)
        w = WatchChild(child, limits, cancel);
    EndChild(child, w);
    CloseFd(child.output);
    CloseFd(child.exitFd);
    if (child.startError) {
        ChildOutcome outcome;
        outcome.startError = child.startError;
        return outcome;
    }
    return Outcome(std::move(w));
}
