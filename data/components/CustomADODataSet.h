// TCustomADODataSet: a dataset over a statement's rows. Open starts the fetch (asynchronous with
// the asynchronous execute options), the rows are read from the client-side store while they
// arrive, the fetch's notifications reach the OnFetchProgress and OnFetchComplete handlers through
// the notification sinks, and the rows can be edited in the client-side copy.
#pragma once

#include "core/Apartment.h"
#include "data/components/ClientCopy.h"
#include "data/components/ConnectionBinding.h"
#include "data/components/DataSet.h"
#include "data/components/EventStatus.h"
#include "data/components/ExecuteOptions.h"
#include "data/components/LayerErrors.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Fetch; // one asynchronous fetch (Fetch.h)

enum TCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
enum TADOLockType { ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic };

class TCustomADODataSet;
using TFetchProgressEvent =
    std::function<void(TCustomADODataSet* DataSet, int Progress, int MaxProgress, TEventStatus& EventStatus)>;
using TRecordsetEvent = std::function<void(TCustomADODataSet* DataSet, const Error* Error, TEventStatus& EventStatus)>;

class TCustomADODataSet : public TDataSet, public ConnectionBinding, private ClientCopy::Observer {
public:
    explicit TCustomADODataSet(TComponent* owner); // EOleSysError without the COM apartment
    ~TCustomADODataSet() override;                 // closes: interrupts a running fetch, never waits for its end

    TCursorType CursorType() const { return cursorType_; }
    TADOLockType LockType() const { return lockType_; }
    TExecuteOptions ExecuteOptions() const { return executeOptions_; }
    void SetExecuteOptions(TExecuteOptions options) { executeOptions_ = options; }

    // Opens the row set. With eoAsyncFetchNonBlocking it returns while rows are still arriving;
    // otherwise it returns once all rows are in. Notifications come through the main-thread queue.
    void Open();
    // Nothing when closed; else stops the fetch's notifications (none reaches a handler after
    // this), interrupts the fetch, and drops the row set with every edit made in it.
    void Close();
    bool Active() const override;
    bool Fetching() const;

    TFetchProgressEvent OnFetchProgress;
    TRecordsetEvent OnFetchComplete;

    // The notification sinks: what the fetch calls on the user-interface thread
    // (CallNotificationHandler, NotificationSink.h).
    HRESULT FetchProgressSink(int progress, int maxProgress, int& adoStatus);
    HRESULT FetchCompleteSink(const Error* error, int& adoStatus);
    // Test hook: each answered notification ("FetchProgress" / "FetchComplete"), its HRESULT and
    // the status handed back.
    std::function<void(const char* notification, HRESULT result, int adoStatus)> OnNotificationAnswered;

    // TDataSet. Rows are the records of the client-side copy: the rows fetched so far, less
    // those deleted, plus those inserted, each where the user put it; rows that arrive later go
    // at the end. Changes stay in the copy and go with it when the row set closes.
    int FieldCount() const override;
    std::string FieldName(int field) const override;
    std::int64_t RecordCount() const override;
    Variant Cell(std::int64_t row, int field) const override;
    std::string CellDisplayText(std::int64_t row, int field, std::size_t maxBytes) const override;
    bool CanModify() const override;
    void SetCell(std::int64_t row, int field, const Variant& value) override;
    TDataSetState State() const override;
    std::int64_t EditingRecord() const override;
    bool Modified() const override;
    bool CanInsertDelete() const override { return CanModify(); }
    void Edit(std::int64_t row) override;
    void InsertRecord(std::int64_t row) override;
    void Post() override;
    void Cancel() override;
    void CheckBrowseMode() override;
    void DeleteRecord(std::int64_t row) override;

    void SetEventHandler(const std::string& event, const std::any& handler) override;
    void SetProperty(const std::string& name, const TPropValue& value) override;
    void ResolveReferences() override { ResolveConnection(); }

protected:
    virtual std::string SourceText() const = 0;

private:
    void FetchProgressArrived(Fetch& fetch, std::int64_t count);
    void FetchCompleteArrived(Fetch& fetch, const DataError* error);
    void TellLinksOfNewRows(Fetch& fetch, std::int64_t count);
    void CheckModifiable(const char* action) const;
    void CheckRow(std::int64_t row, std::int64_t count) const;

    // ClientCopy::Observer: the copy's changes go to the data links.
    void RecordInserted(std::int64_t row) override { NotifyRecordInserted(row); }
    void RecordDeleted(std::int64_t row) override { NotifyRecordDeleted(row); }
    void RecordChanged(std::int64_t row) override { NotifyRecordChanged(row); }
    void EditingChanged() override { NotifyEditingChanged(); }

    TCursorType cursorType_ = ctKeyset;
    TADOLockType lockType_ = ltOptimistic;
    TExecuteOptions executeOptions_;
    std::shared_ptr<Fetch> fetch_;     // the open row set and its fetch; null when closed
    std::unique_ptr<ClientCopy> copy_; // its client-side copy; lives as long as fetch_
    std::int64_t shown_ = 0;           // the open fetch's rows the data links have been told of
    std::int64_t reported_ = -1;       // the count its last progress notification carried
};
