// The data components that the main window owns (connection, row query, count statement) and
// the objects of the data-access layer they hand out: row sets, field collections, fields.
#pragma once

#include "data/EventStatus.h"
#include "core/Apartment.h"
#include "data/DataSet.h"
#include "data/Variant.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Engine;        // the database engine underneath (Engine.h)
class FetchState;    // one asynchronous fetch (Fetch.h)
class RecordOverlay; // the changes made to the client-side copy (RecordOverlay.h)

// ---- Objects of the data-access layer, held by reference ----------------------------------

// The error object of a fetch that ended in error.
struct Error {
    std::string Description;
    HRESULT Number = E_UNEXPECTED;
};

class Field {
public:
    Field(std::string name, Variant value) : name_(std::move(name)), value_(std::move(value)) {}
    const std::string& Name() const { return name_; }
    const Variant& Value() const { return value_; }

private:
    std::string name_;
    Variant value_;
};
using FieldPtr = std::shared_ptr<Field>;

class Fields {
public:
    explicit Fields(std::vector<FieldPtr> items) : items_(std::move(items)) {}
    int Count() const { return static_cast<int>(items_.size()); }
    // By position (an integer variant) or by name (a text variant); EOleException when there is
    // no such field.
    FieldPtr Item(const Variant& index) const;

private:
    std::vector<FieldPtr> items_;
};
using FieldsPtr = std::shared_ptr<Fields>;

// A row set produced synchronously by a command: all rows read, positioned on the first.
class _Recordset {
public:
    _Recordset(std::vector<std::string> names, std::vector<std::vector<Variant>> rows);
    bool Eof() const { return pos_ >= rows_.size(); }
    void MoveNext() { ++pos_; }
    std::size_t RecordCount() const { return rows_.size(); }
    // The current row's fields; EOleException at end of file.
    FieldsPtr Fields() const;

private:
    std::vector<std::string> names_;
    std::vector<std::vector<Variant>> rows_;
    std::size_t pos_ = 0;
};
using _RecordsetPtr = std::shared_ptr<_Recordset>;

// ---- Components ---------------------------------------------------------------------------

enum TConnectMode { cmUnknown, cmRead, cmWrite, cmReadWrite, cmShareDenyRead, cmShareDenyWrite,
                    cmShareExclusive, cmShareDenyNone };
enum TCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
enum TADOLockType { ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic };
enum TCursorLocation { clUseServer, clUseClient };

class TCustomADODataSet;
using TFetchProgressEvent =
    std::function<void(TCustomADODataSet* DataSet, int Progress, int MaxProgress, TEventStatus& EventStatus)>;
using TRecordsetEvent =
    std::function<void(TCustomADODataSet* DataSet, const Error* Error, TEventStatus& EventStatus)>;

class TADOConnection : public TComponent {
public:
    explicit TADOConnection(TComponent* owner); // EOleSysError without the COM apartment
    ~TADOConnection() override;
    const char* ClassName() const override { return "TADOConnection"; }

    const std::string& ConnectionString() const { return connectionString_; }
    void SetConnectionString(const std::string& s) { connectionString_ = s; }
    bool LoginPrompt() const { return loginPrompt_; }
    TConnectMode Mode() const { return mode_; }
    const std::string& Provider() const { return provider_; }
    TCursorLocation CursorLocation() const { return clUseClient; }
    int ConnectionTimeout() const { return 15; }
    int CommandTimeout() const { return 30; }

    bool Connected() const;
    void SetConnected(bool value); // while loading: remembered and acted on in Loaded
    void Open();                   // synchronous; EOleException with the engine's message
    void Close();

    void SetProperty(const std::string& name, const TPropValue& value) override;
    void Loaded() override; // opens when Connected was stored; a failure goes to the application

    // For the statements: the open engine connection, opening it first when it is closed.
    Engine& EnsureOpen();

private:
    friend class TADOCommand;
    friend class TCustomADODataSet;
    // The statements bound to this connection; they forget it when it is destroyed.
    std::vector<TComponent*> clients_;
    std::string connectionString_;
    std::string provider_;
    bool loginPrompt_ = true;
    TConnectMode mode_ = cmUnknown;
    bool streamedConnected_ = false;
    std::unique_ptr<Engine> engine_;
};

class TADOCommand : public TComponent {
public:
    explicit TADOCommand(TComponent* owner);
    ~TADOCommand() override;
    const char* ClassName() const override { return "TADOCommand"; }

    TADOConnection* Connection() const { return connection_; }
    void SetConnection(TADOConnection* c);
    const std::string& CommandText() const { return commandText_; }
    void SetCommandText(const std::string& text) { commandText_ = text; }
    TExecuteOptions ExecuteOptions() const { return executeOptions_; }

    // Runs the text synchronously (connection opened first when closed) and returns its row set
    // on the first row.
    _RecordsetPtr Execute();

    void SetProperty(const std::string& name, const TPropValue& value) override;
    void ResolveReferences() override;

private:
    TADOConnection* connection_ = nullptr;
    std::string pendingConnection_;
    std::string commandText_;
    TExecuteOptions executeOptions_;
};

class TCustomADODataSet : public TDataSet {
public:
    explicit TCustomADODataSet(TComponent* owner);
    ~TCustomADODataSet() override; // closes: interrupts a running fetch, never waits for its end

    TADOConnection* Connection() const { return connection_; }
    void SetConnection(TADOConnection* c);
    TCursorType CursorType() const { return cursorType_; }
    TADOLockType LockType() const { return lockType_; }
    TCursorLocation CursorLocation() const { return clUseClient; }
    int CacheSize() const { return 1; }
    int MaxRecords() const { return 0; }
    TExecuteOptions ExecuteOptions() const { return executeOptions_; }
    void SetExecuteOptions(TExecuteOptions options) { executeOptions_ = options; }
    // The options the row set is opened with: adCmdText plus the execute options.
    int OpenOptions() const { return adCmdText + executeOptions_.ToAdo(); }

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

    // The notification sinks: what the fetch calls on the user-interface thread. They convert the
    // layer's status (1..5) to TEventStatus and back, call the handler, and answer S_OK, or
    // E_UNEXPECTED when the status is out of range or the handler threw (status left as passed).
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
    bool CanModify() const override;
    void SetCell(std::int64_t row, int field, const Variant& value) override;
    TDataSetState State() const override;
    std::int64_t EditingRecord() const override { return fetch_ ? editRow_ : -1; }
    bool Modified() const override { return !pending_.empty(); }
    bool CanInsertDelete() const override { return CanModify(); }
    void Edit(std::int64_t row) override;
    void InsertRecord(std::int64_t row) override;
    void Post() override;
    void Cancel() override;
    void CheckBrowseMode() override;
    void DeleteRecord(std::int64_t row) override;

    void SetEventHandler(const std::string& event, const std::any& handler) override;
    void SetProperty(const std::string& name, const TPropValue& value) override;
    void ResolveReferences() override;

    // The most memory that the client-side rows of one open may take, in bytes (0: no limit).
    // When a fetch would pass it, the fetch ends with an "out of memory" error and the rows
    // fetched so far stay readable. Applies to the opens that follow.
    static void SetStoreMemoryLimit(std::size_t bytes);
    static std::size_t StoreMemoryLimit();

protected:
    virtual std::string SourceText() const = 0;
    void SetCursorType(TCursorType t) { cursorType_ = t; }
    void SetLockType(TADOLockType t) { lockType_ = t; }
    std::string pendingConnection_;

private:
    void FetchProgressArrived(FetchState& fetch, std::int64_t count);
    void FetchCompleteArrived(FetchState& fetch, const Error* error);
    void TellLinksOfNewRows(FetchState& fetch, std::int64_t count);
    void CheckModifiable(const char* action) const;
    void CheckRow(std::int64_t row, std::int64_t count) const;
    // Finishes the record in edit or being inserted; returns row as it is counted afterwards.
    std::int64_t FinishEditing(std::int64_t row);
    void EndEditing();

    TADOConnection* connection_ = nullptr;
    TCursorType cursorType_ = ctKeyset;
    TADOLockType lockType_ = ltOptimistic;
    TExecuteOptions executeOptions_;
    std::shared_ptr<FetchState> fetch_; // the open row set and its fetch; null when closed
    std::unique_ptr<RecordOverlay> overlay_; // the copy's changes; lives as long as fetch_
    TDataSetState editState_ = dsBrowse;     // dsBrowse, dsEdit or dsInsert while open
    std::int64_t editRow_ = -1;              // the record in edit or being inserted
    std::map<int, Variant> pending_;         // its changes, not yet posted
};

class TADOQuery : public TCustomADODataSet {
public:
    explicit TADOQuery(TComponent* owner);
    const char* ClassName() const override { return "TADOQuery"; }
    const std::vector<std::string>& SQL() const { return sql_; }
    void SetSQL(std::vector<std::string> lines) { sql_ = std::move(lines); }
    // The lines joined, each followed by CR LF.
    std::string SourceText() const override;

    void SetProperty(const std::string& name, const TPropValue& value) override;

private:
    std::vector<std::string> sql_;
};
