// Runs a part in a child process and reads back its figures.
#include "bench/fetch/Figures.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Re-executes this program as a child with its standard output on a pipe, and turns the key=value
// lines it prints into a map. The order matters: the pipe is read to its end first, then the child
// is reaped, and only a zero exit status yields figures. Median reduces one figure over several
// runs to a single number.
std::optional<Figures> RunChild(const std::string& part, const std::string& folder)
{
    int out[2];
    if (::pipe(out) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl("/proc/self/exe", "fetch", "--child", part.c_str(), folder.c_str(), static_cast<char*>(nullptr));
        std::perror("fetch: exec");
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    // Reading ends when the last write end closes, hence the parent's own close above; waiting for
    // the child first could deadlock once it filled the pipe.
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    rusage ru{};
    while (::wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {}
    // A child killed by a signal has no exit status, so it fails here too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "fetch: the %s part failed in %s\n", part.c_str(), folder.c_str());
        return std::nullopt;
    }
    Figures f;
    std::istringstream lines(text);
    std::string line;
    // Splits at the first '=', so a value may itself contain one.
    while (std::getline(lines, line))
        if (auto eq = line.find('='); eq != std::string::npos)
            f[line.substr(0, eq)] = line.substr(eq + 1);
    f["maxrss_kib"] = std::to_string(ru.ru_maxrss);
    f["ended_at_ns"] = std::to_string(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    if (std::getenv("FETCH_TRACE")) {
        std::fprintf(stderr, "fetch: %s part in %s:", part.c_str(), folder.c_str());
        for (const auto& [key, value] : f)
            std::fprintf(stderr, " %s=%s", key.c_str(), value.c_str());
        std::fprintf(stderr, "\n");
    }
    return f;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    // The sorted values 1, 2, 3, 4 give m = 2 and (2 + 3) / 2 = 2.5.
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}
