// What the data layer's tests share besides the common support: the four data components set up
// as the main window's definition sets them up, a recorder of fetch notifications, and a
// hand-pumped main-thread queue.
#pragma once

#include "tests/support/TestSupport.h"

#include "core/Errors.h"
#include "core/MainThreadQueue.h"
#include "data/components/ADOCommand.h"
#include "data/components/ADOConnection.h"
#include "data/components/ADOQuery.h"
#include "data/components/DataLink.h"
#include "data/components/DataSource.h"
#include "data/engine/FileProvider.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How gtest shows a variant in a failure.
inline void PrintTo(const Variant& v, std::ostream* os)
{
    static const char* const types[] = {"Empty",   "Null",   "SmallInt", "Integer", "Int64", "Byte",
                                        "Boolean", "Double", "Currency", "Text",    "Blob"};
    const std::string text = v.DisplayText();
    *os << types[static_cast<int>(v.type())] << "(" << text.substr(0, 60) << (text.size() > 60 ? "...)" : ")");
}

// Installs a hand-pumped main-thread queue for the test's duration.
class QueueScope {
public:
    QueueScope() { SetMainThreadQueue(&queue); }
    ~QueueScope() { SetMainThreadQueue(nullptr); }
    // Pumps until pred holds (true) or the time-out passes (false).
    bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 120000);
    ManualMainThreadQueue queue;
};

// The root that owns the components, standing in for the main window.
class TestRoot : public TComponent {
public:
    TestRoot() : TComponent(nullptr) { SetName("Form1"); }
    ~TestRoot() override { DestroyComponents(); }
    const char* ClassName() const override { return "TForm1"; }
};

// ADOConnection1, ADOQuery1, DataSource1 and ADOCommand1 with the settings that the main window's
// definition stores, read as the definition reader reads them: created in order, their settings
// taken through SetProperty, references bound, then Loaded.
struct DataModule {
    explicit DataModule(std::string connectionString = ProgramDefinitionTexts().connectionString,
                        bool connected = true);
    TestRoot root;
    TADOConnection* connection = nullptr;
    TADOQuery* query = nullptr;
    TDataSource* source = nullptr;
    TADOCommand* command = nullptr;
};

// The engine's own allocations capped at what it holds now plus headroom bytes, for the scope's
// duration.
class EngineHeapLimit {
public:
    explicit EngineHeapLimit(std::int64_t headroom)
        : soft_(sqlite3_soft_heap_limit64(-1)), hard_(sqlite3_hard_heap_limit64(sqlite3_memory_used() + headroom))
    {
    }
    ~EngineHeapLimit()
    {
        sqlite3_hard_heap_limit64(hard_);
        sqlite3_soft_heap_limit64(soft_);
    }

private:
    std::int64_t soft_, hard_;
};

TPropValue IntegerValue(std::int64_t v);
TPropValue BooleanValue(bool v);
TPropValue StringValue(const std::string& v);
TPropValue IdentValue(const std::string& v);
TPropValue ListValue(std::vector<std::string> v);

// What a row query's notifications brought, in order.
struct FetchLog {
    struct Note {
        std::string kind; // "progress" or "complete"
        int progress = 0;
        int statusIn = 0;          // the status the handler saw (ordinal + 1)
        std::int64_t linkRows = 0; // rows the data link had been told of when the handler ran
        std::string error;         // the completion's error description, if any
        HRESULT errorNumber = 0;
    };
    std::vector<Note> notes;
    std::vector<std::pair<std::string, int>> answers; // notification, status handed back
    int completions = 0;
    bool Completed() const { return completions > 0; }
    std::vector<int> Progress() const;
};

// Ends the test program when the scope is not left within the given seconds, so that a test that
// hangs fails the run instead of blocking it.
class Watchdog {
public:
    explicit Watchdog(int seconds);
    ~Watchdog();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool disarmed_ = false;
    std::thread thread_;
};

// A data link that counts the rows it has been told of.
class CountingLink : public TDataLink {
public:
    void ActiveChanged() override
    {
        ++activeChanges;
        rows = DataSet() ? DataSet()->RecordCount() : 0;
    }
    void RecordsAppended(std::int64_t oldCount, std::int64_t newCount) override
    {
        contiguous = contiguous && oldCount == rows && newCount > oldCount;
        rows = newCount;
    }
    void DataSetChanged() override { ++changes; }
    int activeChanges = 0;
    int changes = 0;
    std::int64_t rows = 0;
    bool contiguous = true;
};

// Binds handlers that record into log (the progress handler answers cancel, as the program's does)
// and a link that counts rows.
void Record(TADOQuery& query, FetchLog& log, const CountingLink* link = nullptr);
