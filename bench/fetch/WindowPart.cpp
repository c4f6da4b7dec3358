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

// A thread that only sleeps 1 ms at a time, as a witness: when it too wakes late, the whole
// process was held up (the machine busy with other work), not the user-interface thread alone.
class Witness {
public:
    Witness()
        : thread_([this] {
              while (!stop_.load()) {
                  const auto before = Clock::now();
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  const double late = Millis(Clock::now() - before) - 1.0;
                  if (watching_.load() && late > pauseMs_.load())
                      pauseMs_.store(late);
              }
          })
    {
    }
    ~Witness()
    {
        stop_.store(true);
        thread_.join();
    }
    void Watch(bool on) { watching_.store(on); }
    // The longest it woke late while watching.
    double PauseMs() const { return pauseMs_.load(); }

private:
    std::atomic<bool> watching_{false}, stop_{false};
    std::atomic<double> pauseMs_{0};
    std::thread thread_;
};

// One run of the main window: set up once the application object exists, then its event loop runs
// until the fetch completes (or the patience runs out).
class WindowRun {
public:
    WindowRun(WindowFigures& w, Witness& witness, bool timeCount, std::uint64_t cap)
        : w_(w),
          witness_(witness),
          timeCount_(timeCount),
          cap_(cap),
          query_(Form1->ADOQuery1),
          model_(Form1->DBGrid1->Model())
    {
        WatchRows();
        NoteCompletion();
        TimeTicks();
        CloseBoxes();
        // Open once the window has been shown and painted.
        QTimer::singleShot(200, [this] { Press(); });
        GiveUpAfterPatience();
    }
    // The program's own completion handler back: nothing of this run is called after it.
    ~WindowRun() { query_->OnFetchComplete = programs_; }

private:
    void SawRows()
    {
        if (w_.opened && !w_.firstRow && model_->rowCount() > 0)
            w_.firstRow = Clock::now();
    }

    void WatchRows()
    {
        QObject::connect(model_, &QAbstractItemModel::rowsInserted, &fine_, [this] { SawRows(); });
        QObject::connect(model_, &QAbstractItemModel::modelReset, &fine_, [this] { SawRows(); });
    }

    // The completion: noted as it arrives, before the program's own handler shows its box.
    void NoteCompletion()
    {
        query_->OnFetchComplete = [this, programs = programs_](TCustomADODataSet* ds, const Error* error,
                                                               TEventStatus& status) {
            if (!w_.complete)
                w_.complete = Clock::now();
            witness_.Watch(false);
            w_.rows = ds->RecordCount();
            if (error)
                NoteError(*error);
            if (programs)
                programs(ds, error, status);
            // The rows so far stay in the grid: its last row still reads as a paint reads it.
            w_.gridRows = model_->rowCount();
            if (w_.gridRows > 0)
                w_.lastRowReadable = model_->data(model_->index(static_cast<int>(w_.gridRows - 1), 1)).isValid();
            Application->Terminate();
        };
    }

    void NoteError(const Error& error)
    {
        w_.errorText = OneLine(error.Description);
        w_.outOfMemory = error.Number == E_OUTOFMEMORY;
        // With a cap, the fetch that outgrows it ends so; any other error is a failure.
        if (!cap_ || !w_.outOfMemory)
            w_.failure = "the fetch ended in error: " + error.Description;
    }

    // A fine timer: how late each tick comes while the rows arrive.
    void TimeTicks()
    {
        fine_.setTimerType(Qt::PreciseTimer);
        fine_.setInterval(1);
        QObject::connect(&fine_, &QTimer::timeout, [this] { Tick(); });
    }

    void Tick()
    {
        const auto now = Clock::now();
        const double cpu = ThreadCpuMs();
        if (clicking_ && clickTicks_++ > 0)
            w_.countLateMs = std::max(w_.countLateMs, Millis(now - last_) - 1.0);
        if (w_.opened && !w_.complete) {
            if (w_.ticks > 0)
                NoteGap(now, Millis(now - last_) - 1.0, cpu - lastCpu_);
            ++w_.ticks;
        }
        last_ = now;
        lastCpu_ = cpu;
        SawRows();
    }

    void NoteGap(Clock::time_point now, double late, double busy)
    {
        w_.worstLateMs = std::max(w_.worstLateMs, late);
        w_.worstBusyMs = std::max(w_.worstBusyMs, busy);
        if (late > 10 && trace_)
            std::fprintf(stderr,
                         "fetch: a tick %.1f ms late (%.1f ms of it working) %.3f s after the open, %d rows in the "
                         "grid\n",
                         late, busy, Seconds(now - w_.openReturned), model_->rowCount());
    }

    // The completion box, closed as a user would close it.
    void CloseBoxes()
    {
        closer_.setInterval(10);
        QObject::connect(&closer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !w_.complete)
                return;
            w_.boxSeen = true;
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->escapeButton())
                box->escapeButton()->click();
            else
                modal->close();
        });
    }

    // The press of the "Open" button (or the open itself when the press opened nothing).
    void Press()
    {
        fine_.start();
        closer_.start();
        const auto clickStart = Clock::now();
        const double clickCpuStart = ThreadCpuMs();
        clicking_ = true; // the ticks during the press: how the window answers while the count runs
        try {
            Form1->Button1Click(nullptr);
            clicking_ = false;
            w_.viaClick = query_->Active();
            if (!query_->Active()) {
                query_->SetExecuteOptions(TExecuteOptions{eoAsyncFetchNonBlocking});
                query_->Open();
            }
        } catch (const std::exception& e) {
            clicking_ = false;
            Fail(std::string("the open failed: ") + e.what());
            return;
        }
        w_.openReturned = Clock::now();
        w_.clickMs = Millis(w_.openReturned - clickStart);
        w_.clickCpuMs = ThreadCpuMs() - clickCpuStart;
        w_.columns = model_->columnCount();
        if (timeCount_ && w_.viaClick && !TimeCountAlone())
            return;
        w_.opened = true;
        witness_.Watch(true);
        SawRows();
    }

    // The press's own part is what it took beyond the count: the count once more on its own. (It
    // holds up the user-interface thread meanwhile, so the figures of the rows arriving mean little
    // in this run.) False when it failed.
    bool TimeCountAlone()
    {
        try {
            const auto countStart = Clock::now();
            Form1->ADOCommand1->Execute();
            w_.countMs = Millis(Clock::now() - countStart);
            return true;
        } catch (const std::exception& e) {
            Fail(std::string("the count failed: ") + e.what());
            return false;
        }
    }

    // A fetch that never completes ends the run (one under a cap of its own may take hundreds of
    // millions of rows first).
    void GiveUpAfterPatience()
    {
        const auto patience = cap_ ? std::chrono::minutes(60) : std::chrono::minutes(10);
        QTimer::singleShot(patience, [this, patience] {
            Fail("no completion within " + std::to_string(patience.count()) + " minutes");
        });
    }

    void Fail(std::string why)
    {
        w_.failure = std::move(why);
        Application->Terminate();
    }

    WindowFigures& w_;
    Witness& witness_;
    const bool timeCount_;
    const std::uint64_t cap_;
    TADOQuery* query_;
    QAbstractItemModel* model_;
    const TRecordsetEvent programs_ = query_->OnFetchComplete;
    QTimer fine_; // also the context of the model's connections, which go with it
    QTimer closer_;
    Clock::time_point last_;
    double lastCpu_ = 0;
    bool clicking_ = false;
    int clickTicks_ = 0;
    const bool trace_ = std::getenv("FETCH_TRACE") != nullptr;
};

void PrintFigures(const WindowFigures& w, double pauseMs)
{
    std::printf("count_late_ms=%.3f\nout_of_memory=%d\nerror_text=%s\ngrid_rows=%lld\nlast_row_readable=%d\n",
                w.countLateMs, w.outOfMemory ? 1 : 0, w.errorText.c_str(), static_cast<long long>(w.gridRows),
                w.lastRowReadable ? 1 : 0);
    std::printf(
        "open=%s\nclick_ms=%.3f\nclick_cpu_ms=%.3f\ncount_ms=%.3f\ncolumns=%d\nstall_ms=%.3f\nbusy_ms=%.3f\npause_ms=%.3f\nticks=%d\nfirst_row_ms=%.3f\nwindow_fetch_s=%.6f\n"
        "window_rows=%lld\nbox=%d\npeak_kib=%ld\n",
        w.viaClick ? "click" : "direct", w.clickMs, w.clickCpuMs, w.countMs, w.columns, w.worstLateMs, w.worstBusyMs,
        pauseMs, w.ticks, w.firstRow ? Millis(*w.firstRow - w.openReturned) : -1.0,
        Seconds(*w.complete - w.openReturned), static_cast<long long>(w.rows), w.boxSeen ? 1 : 0, PeakResidentKiB());
}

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
    double pauseMs = 0;
    int code = 0;
    {
        Witness witness;
        code = RunTime(1, argv).Run([&] {
            // A run with a cap of its own: the cap of a machine of that much memory, in place of the
            // one the run time took from this machine.
            const std::uint64_t cap = BenchCapBytes();
            if (cap)
                ApplyMemoryCap(MemoryCapFor(cap));
            Application->Initialize();
            Application->CreateForm(Form1);
            WindowRun run(w, witness, timeCount, cap);
            Application->Run();
        });
        pauseMs = witness.PauseMs();
    }
    if (code != 0 || !w.failure.empty() || !w.complete) {
        std::fprintf(stderr, "fetch: window part: %s\n", w.failure.empty() ? "did not complete" : w.failure.c_str());
        return 1;
    }
    PrintFigures(w, pauseMs);
    return 0;
}

int ClosePart(const std::string& folder, char* argv0)
{
    if (::chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "fetch: cannot enter %s\n", folder.c_str());
        return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char* argv[] = {argv0, nullptr};
    bool building = false;
    const int code = RunTime(1, argv).Run([&] {
        Application->Initialize();
        Application->CreateForm(Form1);
        QTimer::singleShot(200, [&] {
            try {
                Form1->ADOQuery1->SetExecuteOptions(TExecuteOptions{eoAsyncFetchNonBlocking});
                Form1->ADOQuery1->Open();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "fetch: close part: the open failed: %s\n", e.what());
                Application->Terminate();
                return;
            }
            QTimer::singleShot(500, [&] {
                building = Form1->ADOQuery1->Fetching() && Form1->ADOQuery1->RecordCount() == 0;
                const auto at = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch());
                std::printf("building=%d\nclose_at_ns=%lld\n", building ? 1 : 0, static_cast<long long>(at.count()));
                std::fflush(stdout);
                Form1->Close();
            });
        });
        Application->Run();
    });
    return code;
}
