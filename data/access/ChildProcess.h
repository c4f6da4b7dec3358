// A helper program run as a guarded child process: its standard input and error on /dev/null, a
// fixed environment, no descriptor but its three standard ones, no new privileges and no
// capability (also when the program runs as root), ended with the
// program, limits on address space, processor time, core and written files, open files and new
// processes set before it starts, a wall-clock limit after which it is killed, and a cap on the
// output it may write; what it wrote and how it ended.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

struct ChildLimits {
    std::size_t addressSpaceBytes = 0;       // RLIMIT_AS; 0 leaves it as it is
    int cpuSeconds = 0;                      // RLIMIT_CPU; 0 leaves it as it is
    int wallMilliseconds = 10000;            // killed after this long
    int idleMilliseconds = 0;                // killed when it writes nothing for this long; 0: no limit
    std::size_t maxOutputBytes = 256u << 20; // killed when it writes more
    int maxOpenFiles = 32;                   // RLIMIT_NOFILE
    // RLIMIT_NPROC 0 unless set: it can start no process of its own (the kernel does not hold root
    // to this limit).
    bool mayStartProcesses = false;
    // RLIMIT_FSIZE 0 unless set: it cannot write a byte to any file.
    bool mayWriteFiles = false;
};

// The whole environment a child gets, whatever the program's own holds: a plain search path and
// the C locale in UTF-8. Nothing of the user's (display, session, library options) reaches it.
extern const char* const kChildEnvironment[];

struct ChildOutcome {
    enum class Ending {
        Exited,        // exitCode holds its status
        Signalled,     // signal holds the signal that stopped it
        TimedOut,      // killed at the wall-clock limit
        Silent,        // killed when it had written nothing for idleMilliseconds
        TooMuchOutput, // killed when its output passed the cap
        Cancelled,     // killed because the caller's flag was set
        NotStarted,    // it could not be started; startError holds errno
    };
    Ending ending = Ending::NotStarted;
    int exitCode = -1;
    int signal = 0;
    int startError = 0;
    std::string output; // its standard output, up to the cap

    bool Succeeded() const { return ending == Ending::Exited && exitCode == 0; }
    // How it ended, in words: "it exited with status 3", "it stopped with signal 11 (Segmentation
    // fault)", "it was still running after 10 seconds and was stopped", ...
    std::string Describe(const ChildLimits& limits) const;
};

// Runs program (an absolute path, never looked up in PATH) with args and waits for it within the
// limits. A set *cancel kills it within about 50 ms. When it ends, whatever it started is killed
// with it (its process group), and an output still held open by such a process is not waited for.
// Safe to call from any thread; the child is killed if the calling thread ends first.
ChildOutcome RunChildProcess(const std::string& program, const std::vector<std::string>& args,
                             const ChildLimits& limits, const std::atomic<bool>* cancel = nullptr);
