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
//              - the same over an Access db1.mdb of the same rows (written by our Access writer,
//                read through the guarded reader helper): the connect with the helper's start
//                and the table's copy, and the fetch's ratio to the SQLite file's fetch;
//   window part- the real application and main window (Qt offscreen), the row query opened as the
//                "Open" button opens it, the longest lateness of a 1 ms timer on the user-interface
//                thread while the rows arrive (with the processor time that thread used in the
//                worst gap, and how late a thread that only sleeps woke meanwhile: a machine busy
//                with other work holds up every thread alike), the time from the open returning
//                to the first row in the grid, and that process's peak resident memory;
//   press      - a result of very many columns (a table of 5 rows widened to 658 columns: 1,999
//                columns, SQLite's limit being 2,000), the "Open" press's time beyond the count;
//   close      - the window closed while the engine builds a row it cannot leave (values of 50 MB,
//                seconds of work): the time from the close to the process's end.
// With --cap-gib the program runs with the memory cap of a machine of G GiB (so a run of N up to
// 1,000, beyond any desktop's memory, stays a few minutes): the fetch is expected to end with the
// out-of-memory error once the rows outgrow the cap, its rows so far still in the grid, the
// process never killed. Such a run measures the fetch alone (no floor, no Access file).
// Every figure is the median of the runs (the ratio: of the median fetch to the median floor); the
// targets are printed beside them. FETCH_TRACE=1 prints each run's figures and each late tick.
//
//   fetch [--n 49,100,200] [--runs R] [--part all|data|window|press|close] [--dir FOLDER] [--cap-gib G]
//   fetch --child floor|fetch|data|window|press|close FOLDER   one part in this process, over FOLDER/db1.mdb
//                                                  (for a profiler)
// This file is the driver; the parts are DataPart and WindowPart, each run in a child process.
#include "bench/fetch/DataPart.h"
#include "bench/fetch/Figures.h"
#include "bench/fetch/WindowPart.h"
#include "data/access/AccessReader.h"
#include "data/engine/MemoryCap.h"
#include "tools/AccessWriter.h"
#include "tools/SampleDb.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The rows of the SQLite sample at sqlitePath written as an Access file at accessPath, the table
// spelt as Access users spell it.
void WriteAccessCopy(const std::string& sqlitePath, const std::string& accessPath)
{
    AccessTable t;
    t.name = "EmployeeTerritories";
    t.columns = {{"EmployeeID", AccessType::Long}, {"TerritoryID", AccessType::Text, 20}};
    sqlite3* db = nullptr;
    sqlite3_open_v2(sqlitePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT EmployeeID, TerritoryID FROM employeeterritories ORDER BY rowid", -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        std::vector<AccessValue> row(2);
        if (sqlite3_column_type(s, 0) != SQLITE_NULL)
            row[0] = std::int64_t(sqlite3_column_int64(s, 0));
        if (sqlite3_column_type(s, 1) != SQLITE_NULL)
            row[1] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        t.rows.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    WriteAccessFile(accessPath, {t});
}

std::string Verdict(bool met)
{
    return met ? "ok" : "MISSED";
}

int Usage()
{
    std::fputs(
        "usage: fetch [--n 49,100,200] [--runs R] [--part all|data|window|press|close] [--dir FOLDER] [--cap-gib G]\n"
        "  --n      table sizes; the row query returns N³ rows of 31 columns (N <= 400, or 1000 with a cap)\n"
        "  --runs   runs per size (fresh processes each); figures are medians (default 3)\n"
        "  --part   measure only the data layer, only the window, only the press over\n"
        "           1,999 columns, or only the close during a row being built (default all)\n"
        "  --dir    where the sample databases go (default a new temporary folder, removed)\n"
        "  --cap-gib  the program's memory cap as on a machine of G GiB, in place of this machine's\n"
        "       fetch --child floor|fetch|data|window|press|close FOLDER\n"
        "  runs one part in this process over FOLDER/db1.mdb and prints its figures (for a profiler)\n",
        stderr);
    return 2;
}

// The result of very many columns: three copies of a table of 2 + 656 columns and the 25
// substrings make 1,999.
constexpr int kWideExtra = 656;
constexpr std::int64_t kWideRows = 5;

// What the command line asks for.
struct Options {
    std::vector<std::int64_t> sizes = {49, 100, 200};
    int runs = 3;
    std::string part = "all"; // all, data, window, press or close
    std::string dir;          // empty: a temporary folder, removed at the end
    double capGib = 0;        // 0: this machine's cap
    bool Capped() const { return capGib > 0; }
};

// The options, or nothing when the command line is not understood.
std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string v = argv[++i];
        if (a == "--n") {
            o.sizes.clear();
            std::istringstream list(v);
            std::string item;
            while (std::getline(list, item, ','))
                o.sizes.push_back(std::strtoll(item.c_str(), nullptr, 10));
            if (o.sizes.empty() ||
                std::any_of(o.sizes.begin(), o.sizes.end(), [](auto n) { return n < 1 || n > 1000; }))
                return std::nullopt;
        } else if (a == "--runs") {
            o.runs = std::atoi(v.c_str());
            if (o.runs < 1)
                return std::nullopt;
        } else if (a == "--part" && (v == "all" || v == "data" || v == "window" || v == "press" || v == "close")) {
            o.part = v;
        } else if (a == "--dir") {
            o.dir = v;
        } else if (a == "--cap-gib") {
            o.capGib = std::strtod(v.c_str(), nullptr);
            if (!(o.capGib > 0 && o.capGib <= 1024))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // Beyond 400 the rows pass any desktop's memory: such a run needs a cap.
    if (!o.Capped() && std::any_of(o.sizes.begin(), o.sizes.end(), [](auto n) { return n > 400; }))
        return std::nullopt;
    return o;
}

// Where each sample db1.mdb is: one folder per size (and one for its Access copy), and the wide one.
struct Samples {
    std::map<std::int64_t, std::string> folders, accessFolders;
    std::string wideFolder; // empty when the press is not measured
    std::string hugeFolder; // empty when the close is not measured
};

// A db1.mdb whose one row the engine takes seconds to build and cannot leave meanwhile: a value of
// 50 MB, and the lengths of twelve more (the count before the fetch reads neither).
void WriteHugeRowSample(const std::string& path)
{
    std::string lengths;
    for (int i = 1; i <= 12; ++i)
        lengths += "length(printf('%.*c', " + std::to_string(50000000 + i) + ", 'x')) + ";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string sql = "CREATE VIEW employeeterritories AS SELECT 1 AS EmployeeID, printf('%.*c', 50000000, "
                            "'x') AS TerritoryID, " +
        lengths + "0 AS Lengths";
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "fetch: the huge row's sample: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
}

// Writes the samples under dir with the sample-database tool's code.
Samples WriteSamples(const Options& o, const std::string& dir)
{
    Samples samples;
    for (std::int64_t n : o.sizes) {
        const fs::path folder = fs::absolute(fs::path(dir) / ("n" + std::to_string(n)));
        fs::create_directories(folder);
        SampleDbOptions db;
        db.rows = n;
        db.path = (folder / "db1.mdb").string();
        db.force = true;
        MakeSampleDb(db);
        samples.folders[n] = folder.string();
        if (o.Capped())
            continue;
        const fs::path access = fs::absolute(fs::path(dir) / ("n" + std::to_string(n) + "-access"));
        fs::create_directories(access);
        WriteAccessCopy(db.path, (access / "db1.mdb").string());
        samples.accessFolders[n] = access.string();
    }
    if (o.part == "all" || o.part == "press") {
        const fs::path folder = fs::absolute(fs::path(dir) / "wide");
        fs::create_directories(folder);
        SampleDbOptions db;
        db.rows = kWideRows;
        db.extraColumns = kWideExtra;
        db.path = (folder / "db1.mdb").string();
        db.force = true;
        MakeSampleDb(db);
        samples.wideFolder = folder.string();
    }
    if ((o.part == "all" || o.part == "close") && !o.Capped()) {
        const fs::path folder = fs::absolute(fs::path(dir) / "huge");
        fs::create_directories(folder);
        fs::remove(folder / "db1.mdb");
        WriteHugeRowSample((folder / "db1.mdb").string());
        samples.hugeFolder = folder.string();
    }
    return samples;
}

// Every run's figures, by part and size; failed when a child process failed.
struct Runs {
    std::map<std::int64_t, std::vector<Figures>> data, window, accessData;
    std::vector<Figures> press, close;
    bool failed = false;
};

// Runs the parts, each in a fresh child process. The runs go round the sizes, so that a
// disturbance on the machine spreads over all of them.
Runs RunParts(const Options& o, const Samples& samples)
{
    Runs runs;
    auto take = [&](std::vector<Figures>& into, const char* part, const std::string& folder) {
        if (auto f = RunChild(part, folder))
            into.push_back(*f);
        else
            runs.failed = true;
    };
    for (int r = 0; r < o.runs; ++r) {
        if (!samples.wideFolder.empty())
            take(runs.press, "press", samples.wideFolder);
        if (!samples.hugeFolder.empty())
            take(runs.close, "close", samples.hugeFolder);
        if (o.part == "press" || o.part == "close")
            continue;
        for (std::int64_t n : o.sizes) {
            if (o.part != "window") {
                take(runs.data[n], o.Capped() ? "fetch" : "data", samples.folders.at(n));
                if (!o.Capped())
                    take(runs.accessData[n], "data", samples.accessFolders.at(n));
            }
            if (o.part != "data")
                take(runs.window[n], "window", samples.folders.at(n));
        }
    }
    return runs;
}

// One figure of every run, as numbers.
std::vector<double> Column(const std::vector<Figures>& runs, const char* key)
{
    std::vector<double> v;
    for (const auto& f : runs)
        if (auto it = f.find(key); it != f.end())
            v.push_back(std::strtod(it->second.c_str(), nullptr));
    return v;
}

// The press over the wide result; false when the grid did not get it all by the press.
bool PrintPress(const std::vector<Figures>& press)
{
    bool ok = true;
    const int expectedColumns = 3 * (2 + kWideExtra) + 25;
    const std::int64_t expectedRows = kWideRows * kWideRows * kWideRows;
    for (const auto& f : press)
        if (std::atoi(f.at("columns").c_str()) != expectedColumns ||
            std::strtoll(f.at("window_rows").c_str(), nullptr, 10) != expectedRows || f.at("open") != "click") {
            std::fprintf(stderr,
                         "fetch: wide: the grid got %s rows of %s columns (by %s), expected %lld of %d by the press\n",
                         f.at("window_rows").c_str(), f.at("columns").c_str(), f.at("open").c_str(),
                         static_cast<long long>(expectedRows), expectedColumns);
            ok = false;
        }
    std::vector<double> beyond;
    for (const auto& f : press)
        beyond.push_back(std::strtod(f.at("click_ms").c_str(), nullptr) -
                         std::strtod(f.at("count_ms").c_str(), nullptr));
    const double over = Median(beyond);
    std::printf("wide: %lld rows of %d columns | Open click %.1f ms, of it the count %.1f ms, beyond the count %.1f ms "
                "[<= 100 %s] (the press in processor time %.1f ms)\n",
                static_cast<long long>(expectedRows), expectedColumns, Median(Column(press, "click_ms")),
                Median(Column(press, "count_ms")), over, Verdict(over <= 100).c_str(),
                Median(Column(press, "click_cpu_ms")));
    std::fflush(stdout);
    return ok;
}

// The close during a row being built: from the close to the process's end. A run that closed after
// the row was built (the machine built it within half a second) measured nothing.
bool PrintClose(const std::vector<Figures>& close)
{
    std::vector<double> ms;
    for (const auto& f : close)
        if (f.at("building") == "1")
            ms.push_back((std::strtod(f.at("ended_at_ns").c_str(), nullptr) -
                          std::strtod(f.at("close_at_ns").c_str(), nullptr)) /
                         1e6);
    if (ms.empty()) {
        std::printf("close during a row being built: not measured, the row was built before the close\n");
        return true;
    }
    const double end = Median(ms);
    std::printf("close during a row the engine builds for seconds: the program ended %.0f ms after the close "
                "[<= 1000 %s]\n",
                end, Verdict(end <= 1000).c_str());
    std::fflush(stdout);
    return true;
}

// A size run under a cap: every row, or the out-of-memory error with the rows so far kept, and the
// process never killed (a killed child fails its run); false when a run ended otherwise.
bool PrintCapped(std::int64_t n, const Options& o, Runs& runs)
{
    bool failed = false;
    const double capGib = o.capGib;
    auto& data = runs.data;
    auto& window = runs.window;
    const std::int64_t expected = n * n * n;
    std::string line = "N=" + std::to_string(n) + " rows=" + std::to_string(expected);
    char b[256];
    // Every row, or the out-of-memory error with the rows so far kept; and the process was
    // never killed (a killed child fails its run).
    auto endedWell = [&](const Figures& f, const char* rowsKey) {
        const auto rows = std::strtoll(f.at(rowsKey).c_str(), nullptr, 10);
        return f.at("out_of_memory") == "1" ? rows > 0 : rows == expected;
    };
    const MemoryCap cap = MemoryCapFor(static_cast<std::uint64_t>(capGib * (1ull << 30)));
    std::snprintf(b, sizeof b, " | cap as on %g GiB (rows %.0f MiB, engine heap %.0f MiB)", capGib,
                  double(cap.store) / (1 << 20), double(cap.engineHeap) / (1 << 20));
    line += b;
    std::string message;
    for (const auto& f : data[n]) {
        if (!endedWell(f, "rows") || (f.at("error") == "1" && f.at("out_of_memory") != "1")) {
            std::fprintf(stderr, "fetch: N=%lld: the data part ended with %s rows (%s)\n", static_cast<long long>(n),
                         f.at("rows").c_str(), f.at("error_text").c_str());
            failed = true;
        }
        message = f.at("error_text");
    }
    if (!data[n].empty()) {
        const auto& d = data[n];
        const double rows = Median(Column(d, "rows"));
        std::vector<double> perRow;
        for (const auto& f : d)
            perRow.push_back(std::strtod(f.at("store_bytes").c_str(), nullptr) /
                             std::max<double>(1, std::strtod(f.at("rows").c_str(), nullptr)));
        std::snprintf(
            b, sizeof b,
            " | data: %.0f rows (%.1f%%) in %.1f s, out of memory in %zu of %zu runs | store %.1f B/row | peak data %.0f MiB",
            rows, 100 * rows / double(expected), Median(Column(d, "fetch_s")),
            static_cast<std::size_t>(
                std::count_if(d.begin(), d.end(), [](const Figures& f) { return f.at("out_of_memory") == "1"; })),
            d.size(), Median(perRow), Median(Column(d, "maxrss_kib")) / 1024);
        line += b;
    }
    if (!window[n].empty()) {
        const auto& w = window[n];
        bool browsable = true;
        for (const auto& f : w) {
            if (!endedWell(f, "window_rows")) {
                std::fprintf(stderr, "fetch: N=%lld: the window ended with %s rows (%s)\n", static_cast<long long>(n),
                             f.at("window_rows").c_str(), f.at("error_text").c_str());
                failed = true;
            }
            if (f.at("grid_rows") != f.at("window_rows") || f.at("last_row_readable") != "1")
                browsable = false;
            message = f.at("error_text");
        }
        if (!browsable) {
            std::fprintf(stderr, "fetch: N=%lld: after the end the grid did not hold every row fetched\n",
                         static_cast<long long>(n));
            failed = true;
        }
        const double stall = Median(Column(w, "stall_ms"));
        std::snprintf(
            b, sizeof b,
            " | window: %.0f rows, all in the grid and its last row readable: %s | UI stall %.1f ms [<= 16 %s]"
            " (a sleeping thread %.1f ms late) | during the count (%.1f s) %.1f ms late | peak program %.0f MiB",
            Median(Column(w, "window_rows")), browsable ? "yes" : "NO", stall, Verdict(stall <= 16).c_str(),
            Median(Column(w, "pause_ms")), Median(Column(w, "click_ms")) / 1e3, Median(Column(w, "count_late_ms")),
            Median(Column(w, "maxrss_kib")) / 1024);
        line += b;
    }
    std::printf("%s\n  the message: %s\n", line.c_str(), message.c_str());
    std::fflush(stdout);
    return !failed;
}

// The Access file's line of a size: its connect and its fetch against the SQLite file's; false when
// a run did not get every row.
bool PrintAccess(std::int64_t n, const std::vector<Figures>& a, const std::vector<Figures>& sqlite)
{
    bool failed = false;
    const std::int64_t expected = n * n * n;
    for (const auto& f : a)
        if (std::strtoll(f.at("rows").c_str(), nullptr, 10) != expected || f.at("error") != "0") {
            std::fprintf(stderr, "fetch: N=%lld Access: the data part fetched %s rows, expected %lld\n",
                         static_cast<long long>(n), f.at("rows").c_str(), static_cast<long long>(expected));
            failed = true;
        }
    const double connect = Median(Column(a, "connect_s")) * 1e3;
    const double sqliteConnect = Median(Column(sqlite, "connect_s")) * 1e3;
    const double fetch = Median(Column(a, "fetch_s"));
    const double ratio = fetch / Median(Column(sqlite, "fetch_s"));
    const double cpuRatio = Median(Column(a, "fetch_cpu_s")) / Median(Column(sqlite, "fetch_cpu_s"));
    char b[256];
    std::snprintf(b, sizeof b, "N=%lld Access file | connect %.1f ms (with the reader's start and the table's copy)",
                  static_cast<long long>(n), connect);
    std::string access = b;
    if (n == 100)
        access += std::string(" [<= 50 ") + Verdict(connect <= 50) + "]";
    std::snprintf(b, sizeof b, " (SQLite file %.1f ms) | fetch %.3f s | fetch/SQLite fetch %.3f", sqliteConnect, fetch,
                  ratio);
    access += b;
    if (n == 100)
        access += std::string(" [<= 1.05 ") + Verdict(ratio <= 1.05) + "]";
    std::snprintf(b, sizeof b, " (in processor time %.3f)", cpuRatio);
    access += b;
    std::printf("%s\n", access.c_str());
    std::fflush(stdout);
    return !failed;
}

// A size run: the data part's and the window's figures on one line; false when a run did not get
// every row.
bool PrintSize(std::int64_t n, Runs& runs)
{
    bool failed = false;
    auto& data = runs.data;
    auto& window = runs.window;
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
        const double floor = Median(Column(d, "floor_s"));
        const double fetch = Median(Column(d, "fetch_s"));
        const double ratio = fetch / floor;
        const double cpuRatio = Median(Column(d, "fetch_cpu_s")) / Median(Column(d, "floor_cpu_s"));
        std::vector<double> perRow;
        for (const auto& f : d)
            perRow.push_back(std::strtod(f.at("store_bytes").c_str(), nullptr) / std::max<double>(1, expected));
        const double bytesPerRow = Median(perRow);
        const double peak = Median(Column(d, "maxrss_kib")) / 1024;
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
                std::fprintf(stderr, "fetch: N=%lld: the grid got %s rows, expected %lld\n", static_cast<long long>(n),
                             f.at("window_rows").c_str(), static_cast<long long>(expected));
                failed = true;
            }
        const double peak = Median(Column(w, "maxrss_kib")) / 1024;
        const double stall = Median(Column(w, "stall_ms"));
        const double busy = Median(Column(w, "busy_ms"));
        const double pause = Median(Column(w, "pause_ms"));
        const double first = Median(Column(w, "first_row_ms"));
        const double total = Median(Column(w, "window_fetch_s"));
        const double click = Median(Column(w, "click_ms"));
        std::snprintf(b, sizeof b, " | peak program %.0f MiB", peak);
        line += b;
        if (n == 100)
            line += std::string(" [<= 120 ") + Verdict(peak <= 120) + "]";
        if (n == 200)
            line += std::string(" [<= 600 ") + Verdict(peak <= 600) + "]";
        std::snprintf(b, sizeof b,
                      " | UI stall %.1f ms [<= 16 %s] (UI thread working %.1f ms; a sleeping thread %.1f ms late)"
                      " | first row %.1f ms [<= 30 %s]",
                      stall, Verdict(stall <= 16).c_str(), busy, pause, first,
                      Verdict(first >= 0 && first <= 30).c_str());
        line += b;
        std::snprintf(
            b, sizeof b,
            " | with window: all rows %.3f s after the open (%s %.1f ms, the window %.1f ms late at most meanwhile)",
            total, w.front().at("open") == "click" ? "Open click" : "open", click, Median(Column(w, "count_late_ms")));
        line += b;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return !failed;
}

} // namespace

int main(int argc, char** argv)
{
    SetAccessReaderProgramForTests(ACCESS_READER);
    // Qt wants a private runtime folder; without one in the session it makes runtime-USER in the
    // temporary folder, which would outlive the run. This one lies in the build tree.
    if (!getenv("XDG_RUNTIME_DIR")) {
        mkdir(GL_BENCH_RUNTIME_DIR, 0700);
        setenv("XDG_RUNTIME_DIR", GL_BENCH_RUNTIME_DIR, 1);
    }
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        try {
            const std::string part = argv[2];
            if (part == "data" || part == "floor" || part == "fetch")
                return DataPart(part, argv[3]);
            if (part == "window" || part == "press")
                return WindowPart(argv[3], argv[0], part == "press");
            if (part == "close")
                return ClosePart(argv[3], argv[0]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "fetch: %s\n", e.what());
            return 1;
        }
        return 2;
    }

    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options)
        return Usage();
    const Options& o = *options;
    if (o.Capped())
        ::setenv("FETCH_CAP_BYTES", std::to_string(static_cast<std::uint64_t>(o.capGib * (1ull << 30))).c_str(), 1);
    std::string dir = o.dir;
    const bool ownDir = dir.empty();
    if (ownDir) {
        std::string tmpl = (fs::temp_directory_path() / "gridloader-fetch-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            std::perror("fetch: mkdtemp");
            return 1;
        }
        dir = tmpl;
    }
    const Samples samples = WriteSamples(o, dir);

    std::printf("fetch: the row query over sample tables of N rows (N³ rows of 31 columns); medians of %d run%s,\n"
                "each part in a fresh process. Peak memory: data part / whole program with its window.\n",
                o.runs, o.runs == 1 ? "" : "s");
    std::fflush(stdout);
    Runs runs = RunParts(o, samples);

    bool failed = runs.failed;
    if (!runs.press.empty() && !PrintPress(runs.press))
        failed = true;
    if (!runs.close.empty() && !PrintClose(runs.close))
        failed = true;
    if (o.part != "press" && o.part != "close")
        for (std::int64_t n : o.sizes)
            if (o.Capped()) {
                failed |= !PrintCapped(n, o, runs);
            } else {
                failed |= !PrintSize(n, runs);
                if (!runs.accessData[n].empty() && !runs.data[n].empty())
                    failed |= !PrintAccess(n, runs.accessData[n], runs.data[n]);
            }
    if (ownDir)
        fs::remove_all(dir);
    return failed ? 1 : 0;
}
