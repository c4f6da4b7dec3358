// The guarded child process: its output, how it ended (exit, signal, time-out, too much output,
// cancel, not started), the limits, environment and descriptors it runs with, and what it leaves
// behind, with small shell children.
#include "data/access/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The shell starts commands as processes of its own.
ChildOutcome Shell(const std::string& script, ChildLimits limits = {}, const std::atomic<bool>* cancel = nullptr)
{
    limits.mayStartProcesses = true;
    return RunChildProcess("/bin/sh", {"-c", script}, limits, cancel);
}

// Whether the process is gone: ended, or ended and not yet reaped by whoever inherited it.
bool Gone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && (text[close + 2] == 'Z' || text[close + 2] == 'X');
}

bool GoneWithin(pid_t pid, std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (!Gone(pid)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

TEST(ChildProcess, HandsBackItsOutputWholeAndItsExitStatus)
{
    // More than one pipe's worth, with NUL bytes, so nothing is cut or taken for a string's end.
    ChildOutcome ok = Shell("head -c 300000 /dev/zero; printf 'end'");
    EXPECT_TRUE(ok.Succeeded());
    ASSERT_EQ(ok.output.size(), 300003u);
    EXPECT_EQ(ok.output.substr(300000), "end");

    ChildOutcome failed = Shell("printf partial; exit 3");
    EXPECT_EQ(failed.ending, ChildOutcome::Ending::Exited);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_FALSE(failed.Succeeded());
    EXPECT_EQ(failed.output, "partial");
    EXPECT_EQ(failed.Describe({}), "it exited with status 3");
}

TEST(ChildProcess, StandardInputAndErrorGoNowhere)
{
    // stdin reads as empty at once (no wait on the parent's terminal); stderr is not in the output.
    ChildOutcome c = Shell("cat; echo noise >&2; printf done");
    EXPECT_TRUE(c.Succeeded());
    EXPECT_EQ(c.output, "done");
}

TEST(ChildProcess, ReportsTheSignalThatStoppedIt)
{
    ChildOutcome c = Shell("printf x; kill -SEGV $$");
    EXPECT_EQ(c.ending, ChildOutcome::Ending::Signalled);
    EXPECT_EQ(c.signal, SIGSEGV);
    EXPECT_NE(c.Describe({}).find("signal 11"), std::string::npos) << c.Describe({});
}

TEST(ChildProcess, AHangIsKilledAtTheWallClockLimitWithWhatItsChildrenHold)
{
    ChildLimits limits;
    limits.wallMilliseconds = 300;
    const auto start = std::chrono::steady_clock::now();
    // The background sleep keeps the pipe open after the shell itself would be gone.
    ChildOutcome c = Shell("sleep 30 & sleep 30", limits);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(c.ending, ChildOutcome::Ending::TimedOut);
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(c.Describe(limits), "it was still running after 0.3 seconds and was stopped");
    limits.wallMilliseconds = 134000;
    EXPECT_EQ(c.Describe(limits), "it was still running after 134 seconds and was stopped");
}

TEST(ChildProcess, OneThatFallsSilentIsKilledWhileOneThatKeepsAnsweringRunsOn)
{
    ChildLimits limits;
    limits.wallMilliseconds = 20000;
    limits.idleMilliseconds = 500;
    const auto start = std::chrono::steady_clock::now();
    ChildOutcome quiet = Shell("printf a; sleep 30", limits);
    EXPECT_EQ(quiet.ending, ChildOutcome::Ending::Silent);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(quiet.output, "a");
    EXPECT_EQ(quiet.Describe(limits), "it gave no answer for 0.5 seconds and was stopped");
    // Longer in all than the idle limit, never silent that long.
    ChildOutcome talking = Shell("for i in 1 2 3 4 5 6 7 8; do printf $i; sleep 0.2; done", limits);
    EXPECT_TRUE(talking.Succeeded()) << talking.Describe(limits);
    EXPECT_EQ(talking.output, "12345678");
}

TEST(ChildProcess, AFloodOfOutputIsCutAtTheCap)
{
    ChildLimits limits;
    limits.maxOutputBytes = 1 << 20;
    ChildOutcome c = Shell("cat /dev/zero", limits);
    EXPECT_EQ(c.ending, ChildOutcome::Ending::TooMuchOutput);
    EXPECT_LE(c.output.size(), limits.maxOutputBytes);
}

TEST(ChildProcess, RunsUnderTheLimitsItWasGiven)
{
    ChildLimits limits;
    limits.addressSpaceBytes = 256u << 20;
    limits.cpuSeconds = 7;
    ChildOutcome c = Shell("ulimit -v; ulimit -t; ulimit -c", limits);
    ASSERT_TRUE(c.Succeeded());
    EXPECT_EQ(c.output, std::to_string((256u << 20) / 1024) + "\n7\n0\n");

    // Always: no file written, few open files, no new privileges; and no process of its own
    // unless allowed (builtins only, so that the shell needs none).
    ChildLimits sealed;
    sealed.maxOpenFiles = 16;
    ChildOutcome s =
        RunChildProcess("/bin/sh",
                        {"-c",
                         "ulimit -f; ulimit -n; ulimit -p; "
                         "while read -r l; do case $l in Cap*|NoNewPrivs*) echo $l;; esac; done < /proc/self/status"},
                        sealed);
    ASSERT_TRUE(s.Succeeded()) << s.Describe(sealed);
    // No capability either, whoever runs the program: root's bounding set is emptied too, so that
    // exec gives root none back (an unprivileged user's cannot be, and gives nothing).
    const std::string zero = "0000000000000000";
    const std::string bounding = ::geteuid() == 0 ? "CapBnd: " + zero + "\n" : "";
    std::string seen = s.output;
    if (::geteuid() != 0 && seen.find("CapBnd: ") != std::string::npos)
        seen.erase(seen.find("CapBnd: "), seen.find('\n', seen.find("CapBnd: ")) + 1 - seen.find("CapBnd: "));
    EXPECT_EQ(seen,
              "0\n16\n0\nCapInh: " + zero + "\nCapPrm: " + zero + "\nCapEff: " + zero + "\n" + bounding +
                  "CapAmb: " + zero + "\nNoNewPrivs: 1\n");

    // A processor-bound loop ends with SIGXCPU (or SIGKILL at the hard limit) at the time limit.
    limits.cpuSeconds = 1;
    limits.wallMilliseconds = 20000;
    ChildOutcome spin = Shell("while :; do :; done", limits);
    ASSERT_EQ(spin.ending, ChildOutcome::Ending::Signalled);
    EXPECT_TRUE(spin.signal == SIGXCPU || spin.signal == SIGKILL) << spin.signal;
}

TEST(ChildProcess, ACancelStopsItSoon)
{
    std::atomic<bool> cancel{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = true;
    });
    ChildLimits limits;
    limits.wallMilliseconds = 30000;
    const auto start = std::chrono::steady_clock::now();
    ChildOutcome c = Shell("sleep 30", limits, &cancel);
    setter.join();
    EXPECT_EQ(c.ending, ChildOutcome::Ending::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ChildProcess, AProgramThatCannotStartSaysWhy)
{
    ChildOutcome c = RunChildProcess("/nonexistent/helper", {}, {});
    EXPECT_EQ(c.ending, ChildOutcome::Ending::NotStarted);
    EXPECT_EQ(c.startError, ENOENT);
    EXPECT_NE(c.Describe({}).find("could not be started"), std::string::npos);
}

TEST(ChildProcess, ItGetsAFixedEnvironmentAndNoDescriptorOfTheProgram)
{
    // What the user's session holds never reaches it: the library's options, the display.
    ::setenv("MDBOPTS", "debug_row", 1);
    ::setenv("DISPLAY", ":99", 1);
    // A descriptor left open without close-on-exec, as a launching shell leaves some.
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int leaked = ::fcntl(devNull, F_DUPFD, 100);
    ASSERT_GE(leaked, 100);
    ChildOutcome env = RunChildProcess("/usr/bin/env", {}, {});
    ChildOutcome fds = RunChildProcess("/bin/ls", {"/proc/self/fd"}, {});
    ::close(leaked);
    ::close(devNull);
    ::unsetenv("MDBOPTS");
    ::unsetenv("DISPLAY");
    ASSERT_TRUE(env.Succeeded());
    EXPECT_EQ(env.output, "PATH=/usr/bin:/bin\nLC_ALL=C.UTF-8\n");
    ASSERT_TRUE(fds.Succeeded());
    EXPECT_EQ(fds.output, "0\n1\n2\n3\n"); // 3: the listing's own handle on the folder
}

TEST(ChildProcess, ItsEndIsItsOutputsEndWhateverItStartedAndLeftHoldingIt)
{
    // A process it started in its own group holds the output: killed with the group when it ends.
    ChildLimits limits;
    limits.wallMilliseconds = 20000;
    auto start = std::chrono::steady_clock::now();
    ChildOutcome c = Shell("sleep 30 & echo $!", limits);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    ASSERT_TRUE(c.Succeeded()) << c.Describe(limits);
    const pid_t sleeper = std::atoi(c.output.c_str());
    ASSERT_GT(sleeper, 0);
    EXPECT_TRUE(GoneWithin(sleeper, std::chrono::seconds(2)));

    // One in a session of its own is beyond the group's kill, but not waited for either.
    start = std::chrono::steady_clock::now();
    c = Shell("setsid sleep 4 & printf done", limits);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(c.Succeeded()) << c.Describe(limits);
    EXPECT_EQ(c.output, "done");
}
