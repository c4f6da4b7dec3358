// The data part: the engine floor and the asynchronous fetch, measured without any window.
#include "bench/fetch/DataPart.h"

#include "bench/fetch/Measure.h"
#include "core/MainThreadQueue.h"
#include "data/engine/Database.h"
#include "data/engine/MemoryCap.h"
#include "data/engine/Statement.h"
#include "data/fetch/Fetch.h"
#include "tools/ProgramTexts.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Steps the row query to its end reading every column as the fetch reads it; stores nothing.
double EngineFloor(const std::string& path, const std::string& sql, std::int64_t& rows, double& cpuSeconds)
{
    const auto start = Clock::now();
    const double startCpu = ThreadCpuMs();
    auto db = Database::Open(path);
    Statement statement(*db, sql);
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
    bool outOfMemory = false; // the error is the out-of-memory one (a run with a cap)
    std::string errorText;
};

FetchFigures FullFetch(const std::string& path, const std::string& sql)
{
    ManualMainThreadQueue queue;
    FetchFigures f;
    const auto start = Clock::now();
    const double startCpu = ProcessCpuSeconds();
    auto db = Database::Open(path);
    auto statement = std::make_unique<Statement>(*db, sql);
    // The store's limit as an open takes it: none unless the run has a cap.
    auto fetch = Fetch::Create(std::move(db), std::move(statement), queue);
    bool complete = false;
    Clock::time_point end;
    Fetch::Handlers handlers;
    handlers.progress = [](Fetch&, std::int64_t) {};
    handlers.complete = [&](Fetch& state, const DataError* error) {
        end = Clock::now();
        f.cpuSeconds = ProcessCpuSeconds() - startCpu;
        complete = true;
        f.error = error != nullptr;
        if (error) {
            f.outOfMemory = error->kind() == DataError::Kind::OutOfMemory;
            f.errorText = OneLine(error->what());
            std::fprintf(stderr, "fetch: the fetch ended in error: %s\n", error->what());
        }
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

} // namespace

int DataPart(const std::string& which, const std::string& folder)
{
    const std::string path = (fs::path(folder) / "db1.mdb").string();
    // A run with a cap of its own: the cap of a machine of that much memory, in place of this
    // machine's (which the data part otherwise leaves unset, as it measures the fetch alone).
    if (const std::uint64_t cap = BenchCapBytes())
        ApplyMemoryCap(MemoryCapFor(cap));
    // Read from the window definition before any clock starts.
    const std::string sql = ProgramDefinitionTexts().RowQueryText();
    // The connect as the program's connection makes it (for an Access file: its header checked)
    // with the count statement prepared (for an Access file: its table copied by the reader). The connection
    // stays open, as the program's does, while the floor and the fetch open their own.
    const auto connectStart = Clock::now();
    auto connected = Database::Open(path);
    Statement(*connected, ProgramDefinitionTexts().countText);
    const double connect = Seconds(Clock::now() - connectStart);
    // The floor steps on a thread of its own, as the fetch's worker does.
    std::int64_t floorRows = 0;
    double floor = 0, floorCpu = 0;
    if (which != "fetch") {
        std::exception_ptr floorError;
        std::thread([&] {
            try {
                floor = EngineFloor(path, sql, floorRows, floorCpu);
            } catch (...) {
                floorError = std::current_exception();
            }
        }).join();
        if (floorError)
            std::rethrow_exception(floorError);
    }
    const FetchFigures f = which != "floor" ? FullFetch(path, sql) : FetchFigures{};
    std::printf("connect_s=%.6f\n", connect);
    std::printf("floor_s=%.6f\nfloor_cpu_s=%.6f\nfloor_rows=%lld\nfetch_s=%.6f\nfetch_cpu_s=%.6f\nrows=%lld\n"
                "store_bytes=%zu\nerror=%d\nout_of_memory=%d\nerror_text=%s\npeak_kib=%ld\n",
                floor, floorCpu, static_cast<long long>(floorRows), f.seconds, f.cpuSeconds,
                static_cast<long long>(f.rows), f.bytes, f.error ? 1 : 0, f.outOfMemory ? 1 : 0, f.errorText.c_str(),
                PeakResidentKiB());
    return 0;
}
