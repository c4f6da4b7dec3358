// The clock, resident memory and processor time that the fetch benchmark's parts read.
#include "bench/fetch/Measure.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <time.h>

// Converts clock durations, kernel accounting and an environment variable into plain numbers; no
// state is kept between calls, so a caller subtracts two processor-time readings to get an
// interval.
double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

long PeakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The label is 6 characters long, so parsing starts just after it; strtol skips the blanks and
    // stops before the unit. getrusage is the fallback when no such line is read.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // 2 s and 500,000,000 ns give 2000 + 500 = 2500 ms.
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double ProcessCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

std::uint64_t BenchCapBytes()
{
    const char* text = std::getenv("FETCH_CAP_BYTES");
    return text ? std::strtoull(text, nullptr, 10) : 0;
}

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}
