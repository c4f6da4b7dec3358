// What the fetch benchmark measures with: the clock, durations in seconds and milliseconds, the
// process's peak resident memory, the processor time of the calling thread and of the process,
// the run's own memory cap, and a text made one line for the figures.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d);
double Millis(Clock::duration d);

// The process's peak resident set so far, in KiB (VmHWM).
long PeakResidentKiB();

// The calling thread's processor time, in milliseconds.
double ThreadCpuMs();

// The process's processor time so far (user and system), in seconds.
double ProcessCpuSeconds();

// The text with its line breaks made spaces, for a key=value line.
std::string OneLine(std::string text);

// The memory the driver's --cap-gib gives the program, in bytes (FETCH_CAP_BYTES, which the
// driver sets for its child processes); 0 when the run has no cap of its own.
std::uint64_t BenchCapBytes();
