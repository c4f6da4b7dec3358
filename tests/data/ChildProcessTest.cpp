// The guarded child process: its output, how it ended (exit, signal, time-out, too much output,
// cancel, not started) and the limits it runs under, with small shell children.
#include "data/access/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

ChildOutcome Shell(const std::string& script, ChildLimits limits = {}, const std::atomic<bool>* cancel = nullptr)
{
    return RunChildProcess("/bin/sh", {"-c", script}, limits, cancel);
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
    EXPECT_NE(c.Describe(limits).find("was stopped"), std::string::npos);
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
