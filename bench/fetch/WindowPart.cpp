// The window part: the program's own main window fetching, its user-interface thread timed.
#include "bench/fetch/WindowPart.h"

#include "app/RunTime.h"
#include "bench/fetch/Measure.h"
#include "data/components/ADOQuery.h"
#include "data/engine/MemoryCap.h"
#include "program/Unit1.h"
#include "ui/Application.h"
#include "ui/grid/DataGrid.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

struct WindowFigures {
    bool opened = false;
    bool viaClick = false;
    Clock::time_point openReturned;
    std::optional<Clock::time_point> firstRow;
    std::optional<Clock::time_point> complete;
    double clickMs = 0;
    double clickCpuMs = 0;  // the user-interface thread's processor time in the press
    double countMs = -1;    // the count statement alone, run again just after the press
    int columns = 0;        // the grid's columns after the press
    double countLateMs = 0; // the worst tick during the press, while the count runs on its worker
    double worstLateMs = 0;
    double worstBusyMs = 0; // the user-interface thread's own processor time in the worst gap
    int ticks = 0;
    bool boxSeen = false;
    std::int64_t rows = 0;
    bool outOfMemory = false; // the fetch ended with the out-of-memory error (a run with a cap)
    std::string errorText;
    std::int64_t gridRows = -1; // after the completion: the grid's rows, and its last row readable
    bool lastRowReadable = false;
    std::string failure;
};

} // namespace

int WindowPart(const std::string& folder, char* argv0, bool timeCount)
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
        // A run with a cap of its own: the cap of a machine of that much memory, in place of the
        // one the run time took from this machine.
        const std::uint64_t cap = BenchCapBytes();
        if (cap)
            ApplyMemoryCap(MemoryCapFor(cap));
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
            if (error) {
                w.errorText = OneLine(error->Description);
                w.outOfMemory = error->Number == E_OUTOFMEMORY;
                // With a cap, the fetch that outgrows it ends so; any other error is a failure.
                if (!cap || !w.outOfMemory)
                    w.failure = "the fetch ended in error: " + error->Description;
            }
            if (programs)
                programs(ds, error, status);
            // The rows so far stay in the grid: its last row still reads as a paint reads it.
            w.gridRows = model->rowCount();
            if (w.gridRows > 0)
                w.lastRowReadable = model->data(model->index(static_cast<int>(w.gridRows - 1), 1)).isValid();
            Application->Terminate();
        };

        // A fine timer: how late each tick comes while the rows arrive.
        QTimer fine;
        fine.setTimerType(Qt::PreciseTimer);
        fine.setInterval(1);
        Clock::time_point last;
        double lastCpu = 0;
        bool clicking = false;
        int clickTicks = 0;
        const bool trace = std::getenv("FETCH_TRACE") != nullptr;
        QObject::connect(&fine, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            const double cpu = ThreadCpuMs();
            if (clicking && clickTicks++ > 0)
                w.countLateMs = std::max(w.countLateMs, Millis(now - last) - 1.0);
            if (w.opened && !w.complete) {
                if (w.ticks > 0) {
                    const double late = Millis(now - last) - 1.0;
                    const double busy = cpu - lastCpu;
                    w.worstLateMs = std::max(w.worstLateMs, late);
                    w.worstBusyMs = std::max(w.worstBusyMs, busy);
                    if (late > 10 && trace)
                        std::fprintf(stderr,
                                     "fetch: a tick %.1f ms late (%.1f ms of it working) %.3f s after the open, "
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
            const double clickCpuStart = ThreadCpuMs();
            clicking = true; // the ticks during the press: how the window answers while the count runs
            try {
                Form1->Button1Click(nullptr);
                clicking = false;
                w.viaClick = query->Active();
                if (!query->Active()) {
                    query->SetExecuteOptions(TExecuteOptions{eoAsyncFetchNonBlocking});
                    query->Open();
                }
            } catch (const std::exception& e) {
                clicking = false;
                w.failure = std::string("the open failed: ") + e.what();
                Application->Terminate();
                return;
            }
            w.openReturned = Clock::now();
            w.clickMs = Millis(w.openReturned - clickStart);
            w.clickCpuMs = ThreadCpuMs() - clickCpuStart;
            w.columns = model->columnCount();
            if (timeCount && w.viaClick) {
                // The press's own part is what it took beyond the count: the count once more on its
                // own. (It holds up the user-interface thread meanwhile, so the figures of the rows
                // arriving mean little in this run.)
                try {
                    const auto countStart = Clock::now();
                    Form1->ADOCommand1->Execute();
                    w.countMs = Millis(Clock::now() - countStart);
                } catch (const std::exception& e) {
                    w.failure = std::string("the count failed: ") + e.what();
                    Application->Terminate();
                    return;
                }
            }
            w.opened = true;
            watching.store(true);
            sawRows();
        });
        // A fetch that never completes ends the run (one under a cap of its own may take hundreds
        // of millions of rows first).
        const auto patience = cap ? std::chrono::minutes(60) : std::chrono::minutes(10);
        QTimer::singleShot(patience, [&] {
            w.failure = "no completion within " + std::to_string(patience.count()) + " minutes";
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
    std::printf("count_late_ms=%.3f\nout_of_memory=%d\nerror_text=%s\ngrid_rows=%lld\nlast_row_readable=%d\n",
                w.countLateMs, w.outOfMemory ? 1 : 0, w.errorText.c_str(), static_cast<long long>(w.gridRows),
                w.lastRowReadable ? 1 : 0);
    std::printf(
        "open=%s\nclick_ms=%.3f\nclick_cpu_ms=%.3f\ncount_ms=%.3f\ncolumns=%d\nstall_ms=%.3f\nbusy_ms=%.3f\npause_ms=%.3f\nticks=%d\nfirst_row_ms=%.3f\nwindow_fetch_s=%.6f\n"
        "window_rows=%lld\nbox=%d\npeak_kib=%ld\n",
        w.viaClick ? "click" : "direct", w.clickMs, w.clickCpuMs, w.countMs, w.columns, w.worstLateMs, w.worstBusyMs,
        pauseMs.load(), w.ticks, w.firstRow ? Millis(*w.firstRow - w.openReturned) : -1.0,
        Seconds(*w.complete - w.openReturned), static_cast<long long>(w.rows), w.boxSeen ? 1 : 0, PeakResidentKiB());
    return 0;
}
