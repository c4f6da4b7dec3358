// fetch: how fast the row query's rows come in, how much memory they take, and whether the window
// stays responsive while they arrive. For each table size N it builds a sample db1.mdb of N rows
// (N³ result rows) and measures, each run in fresh child processes of this program so that every
// peak of resident memory belongs to one N and one part alone:
//   data part  - the engine floor: the row query stepped to its end on a connection opened as the
//                fetch opens its own, every column read, nothing stored;
//              - the asynchronous fetch into the client-side store, from the open to the
//                completion notification, and its ratio to the floor (also in processor time,
//                which other work on the machine disturbs less than the clock);
//              - the store's bytes per row, and the process's peak resident memory;
//   window part- the real application and main window (Qt offscreen), the row query opened as the
//                "Open" button opens it, the longest lateness of a 1 ms timer on the user-interface
//                thread while the rows arrive (with the processor time that thread used in the
//                worst gap, and how late a thread that only sleeps woke meanwhile: a machine busy
//                with other work holds up every thread alike), the time from the open returning
//                to the first row in the grid, and that process's peak resident memory.
// Every figure is the median of the runs (the ratio: of the median fetch to the median floor); the
// targets are printed beside them. FETCH_TRACE=1 prints each run's figures and each late tick.
//
//   fetch [--n 49,100,200] [--runs R] [--part all|data|window] [--dir FOLDER]
//   fetch --child floor|fetch|data|window FOLDER   one part in this process, over FOLDER/db1.mdb
//                                                  (for a profiler)
#include "data/ADODB.h"
#include "ui/Application.h"
#include "data/Engine.h"
#include "data/AsyncFetch.h"
#include "core/MainThreadQueue.h"
#include "app/RunTime.h"
#include "tools/SampleDb.h"
#include "tests/support/ProgramTexts.h"
#include "program/Unit1.h"

#include <sqlite3.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The process's peak resident set so far, in KiB (VmHWM).
long PeakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// The calling thread's processor time, in milliseconds.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The process's processor time so far (user and system), in seconds.
double ProcessCpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// ---- The data part -----------------------------------------------------------------------------

// Steps the row query to its end reading every column as the fetch reads it; stores nothing.
double EngineFloor(const std::string& path, std::int64_t& rows, double& cpuSeconds)
{
    const auto start = Clock::now();
    const double startCpu = ThreadCpuMs();
    auto db = Database::Open(path);
    Statement statement(*db, ProgramDefinitionTexts().RowQueryText());
    sqlite3_stmt* stmt = statement.Handle();
    const int columns = sqlite3_column_count(stmt);
    std::uint64_t sink = 0;
    rows = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                sink += static_cast<std::uint64_t>(sqlite3_column_int64(stmt, i));
                break;
            case SQLITE_FLOAT: {
                const double d = sqlite3_column_double(stmt, i);
                std::uint64_t bits;
                std::memcpy(&bits, &d, sizeof bits);
                sink += bits;
                break;
            }
            case SQLITE_TEXT: {
                const unsigned char* p = sqlite3_column_text(stmt, i);
                const int n = sqlite3_column_bytes(stmt, i);
                sink += static_cast<std::uint64_t>(n) + (n > 0 ? p[0] : 0);
                break;
            }
            case SQLITE_BLOB: {
                const void* p = sqlite3_column_blob(stmt, i);
                const int n = sqlite3_column_bytes(stmt, i);
                sink += static_cast<std::uint64_t>(n) + (p != nullptr);
                break;
            }
            default:
                ++sink;
                break;
            }
        }
        ++rows;
    }
    if (rc != SQLITE_DONE)
        db->Fail(rc);
    const double seconds = Seconds(Clock::now() - start);
    cpuSeconds = (ThreadCpuMs() - startCpu) / 1e3;
    if (sink == 1) // never: keeps the reads from being optimised away
        std::fputc(' ', stderr);
    return seconds;
}

// The asynchronous fetch as the row query's open starts it: its own connection, the statement
// prepared, the worker started; done when the completion notification runs.
struct FetchFigures {
    double seconds = 0;
    double cpuSeconds = 0; // of the whole process meanwhile: the worker and the pumping thread
    std::int64_t rows = 0;
    std::size_t bytes = 0;
    bool error = false;
};

FetchFigures FullFetch(const std::string& path)
{
    ManualMainThreadQueue queue;
    FetchFigures f;
    const auto start = Clock::now();
    const double startCpu = ProcessCpuSeconds();
    auto db = Database::Open(path);
    auto statement = std::make_unique<Statement>(*db, ProgramDefinitionTexts().RowQueryText());
    auto fetch = FetchState::Create(std::move(db), std::move(statement), queue, 0);
    bool complete = false;
    Clock::time_point end;
    FetchState::Handlers handlers;
    handlers.progress = [](FetchState&, std::int64_t) {};
    handlers.complete = [&](FetchState& state, const Error* error) {
        end = Clock::now();
        f.cpuSeconds = ProcessCpuSeconds() - startCpu;
        complete = true;
        f.error = error != nullptr;
        if (error)
            std::fprintf(stderr, "fetch: the fetch ended in error: %s\n", error->Description.c_str());
    };
    fetch->Start(std::move(handlers));
    while (!complete)
        queue.WaitAndPump(100);
    f.seconds = Seconds(end - start);
    f.rows = fetch->Store().Count();
    f.bytes = fetch->Store().BytesUsed();
    fetch->Close();
    return f;
}

// which: "data" for both, "floor" or "fetch" for one of them alone (to profile it).
int DataPart(const std::string& which, const std::string& folder)
{
    const std::string path = (fs::path(folder) / "db1.mdb").string();
    // The floor steps on a thread of its own, as the fetch's worker does.
    std::int64_t floorRows = 0;
    double floor = 0, floorCpu = 0;
    if (which != "fetch") {
        std::exception_ptr floorError;
        std::thread([&] {
            try {
                floor = EngineFloor(path, floorRows, floorCpu);
            } catch (...) {
                floorError = std::current_exception();
            }
        }).join();
        if (floorError)
            std::rethrow_exception(floorError);
    }
    const FetchFigures f = which != "floor" ? FullFetch(path) : FetchFigures{};
    std::printf("floor_s=%.6f\nfloor_cpu_s=%.6f\nfloor_rows=%lld\nfetch_s=%.6f\nfetch_cpu_s=%.6f\nrows=%lld\n"
                "store_bytes=%zu\nerror=%d\npeak_kib=%ld\n",
                floor, floorCpu, static_cast<long long>(floorRows), f.seconds, f.cpuSeconds, static_cast<long long>(f.rows), f.bytes,
                f.error ? 1 : 0, PeakResidentKiB());
    return 0;
}

// ---- The window part ---------------------------------------------------------------------------

struct WindowFigures {
    bool opened = false;
    bool viaClick = false;
    Clock::time_point openReturned;
    std::optional<Clock::time_point> firstRow;
    std::optional<Clock::time_point> complete;
    double clickMs = 0;
    double worstLateMs = 0;
    double worstBusyMs = 0; // the user-interface thread's own processor time in the worst gap
    int ticks = 0;
    bool boxSeen = false;
    std::int64_t rows = 0;
    std::string failure;
};

int WindowPart(const std::string& folder, char* argv0)
{
    if (::chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "fetch: cannot enter %s\n", folder.c_str());
        return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char* argv[] = {argv0, nullptr};
    WindowFigures w;
    // A thread that only sleeps 1 ms at a time, as a witness: when it too wakes late, the whole
    // process was held up (the machine busy with other work), not the user-interface thread alone.
    std::atomic<bool> watching{false}, stop{false};
    std::atomic<double> pauseMs{0};
    std::thread witness([&] {
        while (!stop.load()) {
            const auto before = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const double late = Millis(Clock::now() - before) - 1.0;
            if (watching.load() && late > pauseMs.load())
                pauseMs.store(late);
        }
    });
    const int code = RunTime(1, argv).Run([&] {
        Application->Initialize();
        Application->CreateForm(Form1);
        TADOQuery* query = Form1->ADOQuery1;
        QAbstractItemModel* model = Form1->DBGrid1->Model();

        auto sawRows = [&] {
            if (w.opened && !w.firstRow && model->rowCount() > 0)
                w.firstRow = Clock::now();
        };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, sawRows);
        QObject::connect(model, &QAbstractItemModel::modelReset, sawRows);

        // The completion: noted as it arrives, before the program's own handler shows its box.
        TRecordsetEvent programs = query->OnFetchComplete;
        query->OnFetchComplete = [&, programs](TCustomADODataSet* ds, const Error* error, TEventStatus& status) {
            if (!w.complete)
                w.complete = Clock::now();
            watching.store(false);
            w.rows = ds->RecordCount();
            if (error)
                w.failure = "the fetch ended in error: " + error->Description;
            if (programs)
                programs(ds, error, status);
            Application->Terminate();
        };

        // A fine timer: how late each tick comes while the rows arrive.
        QTimer fine;
        fine.setTimerType(Qt::PreciseTimer);
        fine.setInterval(1);
        Clock::time_point last;
        double lastCpu = 0;
        const bool trace = std::getenv("FETCH_TRACE") != nullptr;
        QObject::connect(&fine, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            const double cpu = ThreadCpuMs();
            if (w.opened && !w.complete) {
                if (w.ticks > 0) {
                    const double late = Millis(now - last) - 1.0;
                    const double busy = cpu - lastCpu;
                    w.worstLateMs = std::max(w.worstLateMs, late);
                    w.worstBusyMs = std::max(w.worstBusyMs, busy);
                    if (late > 10 && trace)
                        std::fprintf(stderr, "fetch: a tick %.1f ms late (%.1f ms of it working) %.3f s after the open, "
                                             "%d rows in the grid\n",
                                     late, busy, Seconds(now - w.openReturned), model->rowCount());
                }
                ++w.ticks;
            }
            last = now;
            lastCpu = cpu;
            sawRows();
        });

        // The completion box, closed as a user would close it.
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !w.complete)
                return;
            w.boxSeen = true;
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->escapeButton())
                box->escapeButton()->click();
            else
                modal->close();
        });

        // Open once the window has been shown and painted.
        QTimer::singleShot(200, [&] {
            fine.start();
            closer.start();
            const auto clickStart = Clock::now();
            try {
                Form1->Button1Click(nullptr);
                w.viaClick = query->Active();
                if (!query->Active()) {
                    query->SetExecuteOptions(TExecuteOptions{eoAsyncFetchNonBlocking});
                    query->Open();
                }
            } catch (const std::exception& e) {
                w.failure = std::string("the open failed: ") + e.what();
                Application->Terminate();
                return;
            }
            w.openReturned = Clock::now();
            w.clickMs = Millis(w.openReturned - clickStart);
            w.opened = true;
            watching.store(true);
            sawRows();
        });
        // A fetch that never completes ends the run.
        QTimer::singleShot(std::chrono::minutes(10), [&] {
            w.failure = "no completion within 10 minutes";
            Application->Terminate();
        });
        Application->Run();
    });
    stop.store(true);
    witness.join();
    if (code != 0 || !w.failure.empty() || !w.complete) {
        std::fprintf(stderr, "fetch: window part: %s\n", w.failure.empty() ? "did not complete" : w.failure.c_str());
        return 1;
    }
    std::printf("open=%s\nclick_ms=%.3f\nstall_ms=%.3f\nbusy_ms=%.3f\npause_ms=%.3f\nticks=%d\nfirst_row_ms=%.3f\nwindow_fetch_s=%.6f\n"
                "window_rows=%lld\nbox=%d\npeak_kib=%ld\n",
                w.viaClick ? "click" : "direct", w.clickMs, w.worstLateMs, w.worstBusyMs, pauseMs.load(), w.ticks,
                w.firstRow ? Millis(*w.firstRow - w.openReturned) : -1.0, Seconds(*w.complete - w.openReturned),
                static_cast<long long>(w.rows), w.boxSeen ? 1 : 0, PeakResidentKiB());
    return 0;
}

// ---- The driver --------------------------------------------------------------------------------

using Figures = std::map<std::string, std::string>;

// Runs this program as a child with the given part; its key=value lines, plus the child's peak
// resident memory as the kernel counted it.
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
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    rusage ru{};
    while (::wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "fetch: the %s part failed in %s\n", part.c_str(), folder.c_str());
        return std::nullopt;
    }
    Figures f;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (auto eq = line.find('='); eq != std::string::npos)
            f[line.substr(0, eq)] = line.substr(eq + 1);
    f["maxrss_kib"] = std::to_string(ru.ru_maxrss);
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
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::string Verdict(bool met)
{
    return met ? "ok" : "MISSED";
}

struct Target {
    const char* text;
    bool met;
};

int Usage()
{
    std::fputs("usage: fetch [--n 49,100,200] [--runs R] [--part all|data|window] [--dir FOLDER]\n"
               "  --n      table sizes; the row query returns N³ rows of 31 columns\n"
               "  --runs   runs per size (fresh processes each); figures are medians (default 3)\n"
               "  --part   measure only the data layer or only the window (default all)\n"
               "  --dir    where the sample databases go (default a new temporary folder, removed)\n"
               "       fetch --child floor|fetch|data|window FOLDER\n"
               "  runs one part in this process over FOLDER/db1.mdb and prints its figures (for a profiler)\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        try {
            const std::string part = argv[2];
            if (part == "data" || part == "floor" || part == "fetch")
                return DataPart(part, argv[3]);
            if (std::strcmp(argv[2], "window") == 0)
                return WindowPart(argv[3], argv[0]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "fetch: %s\n", e.what());
            return 1;
        }
        return 2;
    }

    std::vector<std::int64_t> sizes = {49, 100, 200};
    int runs = 3;
    std::string part = "all";
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const std::string v = argv[++i];
        if (a == "--n") {
            sizes.clear();
            std::istringstream list(v);
            std::string item;
            while (std::getline(list, item, ','))
                sizes.push_back(std::strtoll(item.c_str(), nullptr, 10));
            if (sizes.empty() || std::any_of(sizes.begin(), sizes.end(), [](auto n) { return n < 1 || n > 400; }))
                return Usage();
        } else if (a == "--runs") {
            runs = std::atoi(v.c_str());
            if (runs < 1)
                return Usage();
        } else if (a == "--part" && (v == "all" || v == "data" || v == "window")) {
            part = v;
        } else if (a == "--dir") {
            dir = v;
        } else {
            return Usage();
        }
    }
    const bool ownDir = dir.empty();
    if (ownDir) {
        std::string tmpl = (fs::temp_directory_path() / "gridloader-fetch-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            std::perror("fetch: mkdtemp");
            return 1;
        }
        dir = tmpl;
    }

    // One folder and one db1.mdb per size, written by the sample-database tool's code.
    std::map<std::int64_t, std::string> folders;
    for (std::int64_t n : sizes) {
        const fs::path folder = fs::absolute(fs::path(dir) / ("n" + std::to_string(n)));
        fs::create_directories(folder);
        SampleDbOptions o;
        o.rows = n;
        o.path = (folder / "db1.mdb").string();
        o.force = true;
        MakeSampleDb(o);
        folders[n] = folder.string();
    }

    std::printf("fetch: the row query over sample tables of N rows (N³ rows of 31 columns); medians of %d run%s,\n"
                "each part in a fresh process. Peak memory: data part / whole program with its window.\n",
                runs, runs == 1 ? "" : "s");
    std::fflush(stdout);

    // The runs go round the sizes, so that a disturbance on the machine spreads over all of them.
    std::map<std::int64_t, std::vector<Figures>> data, window;
    bool failed = false;
    for (int r = 0; r < runs; ++r) {
        for (std::int64_t n : sizes) {
            if (part != "window") {
                if (auto f = RunChild("data", folders[n]))
                    data[n].push_back(*f);
                else
                    failed = true;
            }
            if (part != "data") {
                if (auto f = RunChild("window", folders[n]))
                    window[n].push_back(*f);
                else
                    failed = true;
            }
        }
    }

    auto column = [](const std::vector<Figures>& runs, const char* key) {
        std::vector<double> v;
        for (const auto& f : runs)
            if (auto it = f.find(key); it != f.end())
                v.push_back(std::strtod(it->second.c_str(), nullptr));
        return v;
    };
    for (std::int64_t n : sizes) {
        const std::int64_t expected = n * n * n;
        std::string line = "N=" + std::to_string(n) + " rows=" + std::to_string(expected);
        char b[256];
        if (!data[n].empty()) {
            const auto& d = data[n];
            for (const auto& f : d)
                if (std::strtoll(f.at("rows").c_str(), nullptr, 10) != expected || f.at("error") != "0" ||
                    std::strtoll(f.at("floor_rows").c_str(), nullptr, 10) != expected) {
                    std::fprintf(stderr, "fetch: N=%lld: the data part fetched %s rows, expected %lld\n",
                                 static_cast<long long>(n), f.at("rows").c_str(), static_cast<long long>(expected));
                    failed = true;
                }
            const double floor = Median(column(d, "floor_s"));
            const double fetch = Median(column(d, "fetch_s"));
            const double ratio = fetch / floor;
            const double cpuRatio = Median(column(d, "fetch_cpu_s")) / Median(column(d, "floor_cpu_s"));
            std::vector<double> perRow;
            for (const auto& f : d)
                perRow.push_back(std::strtod(f.at("store_bytes").c_str(), nullptr) / std::max<double>(1, expected));
            const double bytesPerRow = Median(perRow);
            const double peak = Median(column(d, "maxrss_kib")) / 1024;
            std::snprintf(b, sizeof b, " | floor %.3f s | fetch %.3f s | fetch/floor %.3f", floor, fetch, ratio);
            line += b;
            if (n == 100)
                line += std::string(" [<= 1.10 ") + Verdict(ratio <= 1.10) + "]";
            std::snprintf(b, sizeof b, " (in processor time %.3f)", cpuRatio);
            line += b;
            std::snprintf(b, sizeof b, " | store %.1f B/row", bytesPerRow);
            line += b;
            if (n == 100)
                line += std::string(" [<= 40 ") + Verdict(bytesPerRow <= 40) + "]";
            std::snprintf(b, sizeof b, " | peak data %.0f MiB", peak);
            line += b;
        }
        if (!window[n].empty()) {
            const auto& w = window[n];
            for (const auto& f : w)
                if (std::strtoll(f.at("window_rows").c_str(), nullptr, 10) != expected) {
                    std::fprintf(stderr, "fetch: N=%lld: the grid got %s rows, expected %lld\n",
                                 static_cast<long long>(n), f.at("window_rows").c_str(), static_cast<long long>(expected));
                    failed = true;
                }
            const double peak = Median(column(w, "maxrss_kib")) / 1024;
            const double stall = Median(column(w, "stall_ms"));
            const double busy = Median(column(w, "busy_ms"));
            const double pause = Median(column(w, "pause_ms"));
            const double first = Median(column(w, "first_row_ms"));
            const double total = Median(column(w, "window_fetch_s"));
            const double click = Median(column(w, "click_ms"));
            std::snprintf(b, sizeof b, " | peak program %.0f MiB", peak);
            line += b;
            if (n == 100)
                line += std::string(" [<= 120 ") + Verdict(peak <= 120) + "]";
            if (n == 200)
                line += std::string(" [<= 600 ") + Verdict(peak <= 600) + "]";
            std::snprintf(b, sizeof b,
                          " | UI stall %.1f ms [<= 16 %s] (UI thread working %.1f ms; a sleeping thread %.1f ms late)"
                          " | first row %.1f ms [<= 30 %s]",
                          stall, Verdict(stall <= 16).c_str(), busy, pause, first, Verdict(first >= 0 && first <= 30).c_str());
            line += b;
            std::snprintf(b, sizeof b, " | with window: all rows %.3f s after the open (%s %.1f ms)", total,
                          w.front().at("open") == "click" ? "Open click" : "open", click);
            line += b;
        }
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    if (ownDir)
        fs::remove_all(dir);
    return failed ? 1 : 0;
}
