// What the fetch benchmark measures with: the clock, durations in seconds and milliseconds, the
// process's peak resident memory, and the processor time of the calling thread and of the process.
#pragma once

#include <chrono>

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d);
double Millis(Clock::duration d);

// The process's peak resident set so far, in KiB (VmHWM).
long PeakResidentKiB();

// The calling thread's processor time, in milliseconds.
double ThreadCpuMs();

// The process's processor time so far (user and system), in seconds.
double ProcessCpuSeconds();
