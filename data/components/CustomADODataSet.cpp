// The dataset over a statement's rows: open and close, the fetch's news as it arrives, the
// notification sinks, the rows as TDataSet reads them, and its settings.
#include "data/components/CustomADODataSet.h"

#include "core/Errors.h"
#include "core/MainThreadQueue.h"
#include "data/components/NotificationSink.h"
#include "data/engine/Database.h"
#include "data/engine/FileProvider.h"
#include "data/engine/Statement.h"
#include "data/fetch/Fetch.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// Runs the statement on a fetch of its own and shows the rows through an editable client-side
// copy. Open fills fetch_ and copy_ together and Close clears both, so the other methods test just
// fetch_ before they use copy_. News of the fetch comes in through the two Arrived methods, which
// first tell the data links of new rows and then call the sinks for the event handlers. Edits of a
// given row are checked here, then made in the copy, whose changes come back through the Observer
// overrides to the links.
const char* const kCursorTypeNames[] = {"ctUnspecified", "ctOpenForwardOnly", "ctKeyset", "ctDynamic", "ctStatic"};
// In the order of TADOLockType, as the table above is in that of TCursorType; a change to either
// enum has to be made in its table too.
const char* const kLockTypeNames[] = {"ltUnspecified", "ltReadOnly", "ltPessimistic", "ltOptimistic",
                                      "ltBatchOptimistic"};

// Handlers take int counts, so 3,000,000,000 rows are reported as 2,147,483,647. Only the upper
// end is limited, which is enough for row counts.
int ClampToInt(std::int64_t v)
{
    return static_cast<int>(std::min<std::int64_t>(v, std::numeric_limits<int>::max()));
}

} // namespace

// The apartment is checked before the component joins its owner.
TCustomADODataSet::TCustomADODataSet(TComponent* owner)
    : TDataSet((CheckComApartment(), owner)), ConnectionBinding(static_cast<const TComponent&>(*this))
{
}

// The fetch's handlers hold a bare this, so the fetch must be closed before the object goes, or a
// late notification would call into a destroyed dataset.
TCustomADODataSet::~TCustomADODataSet()
{
    Close();
}

// ---- Open and close ----------------------------------------------------------------------------

void TCustomADODataSet::Open()
{
    if (fetch_)
        return;
    IMainThreadQueue* queue = MainThreadQueue();
    if (!queue)
        throw EOleException("Cannot open " + Name() +
                            ": no main-thread queue is installed, so the fetch could not report to the "
                            "user-interface thread");
    std::string text = SourceText();
    FileProvider& provider = OpenConnectionFor(text, "open its rows over");

    // The fetch has a connection of its own to the file the connection holds (not whatever file
    // has its name now); the statement is prepared here so that a missing table or column reaches
    // the caller.
    auto db = CallingLayer([&] { return provider.SecondConnection(); });
    auto statement = CallingLayer([&] { return provider.Prepare(*db, text); });
    // A statement without columns, such as an UPDATE, has no rows to show and is refused before a
    // fetch exists.
    if (statement->ColumnNames().empty())
        throw EDatabaseError(Name() + ": the command text does not return a result set");

    auto fetch = Fetch::Create(std::move(db), std::move(statement), *queue);
    Fetch::Handlers handlers;
    handlers.progress = [this](Fetch& f, std::int64_t count) { FetchProgressArrived(f, count); };
    handlers.complete = [this](Fetch& f, const DataError* error) { FetchCompleteArrived(f, error); };
    CallingLayer([&] { fetch->Start(std::move(handlers)); });

    const bool async = executeOptions_.Asynchronous();
    // Built in locals and moved into the members after the last step of the setup that can throw,
    // so a failed Open leaves the dataset closed.
    std::unique_ptr<ClientCopy> copy;
    std::int64_t shown = 0;
    try {
        copy = std::make_unique<ClientCopy>(fetch->Store(), static_cast<ClientCopy::Observer&>(*this));
        if (!async) {
            // All rows are in the copy before the links hear of the opening. Notifications that
            // arrive afterwards find their count no higher than shown_ and add no rows, but still
            // reach the event handlers.
            fetch->Wait();
            shown = fetch->Store().Count();
            copy->TakeStoreRows(shown);
        }
    } catch (...) {
        fetch->Close(); // its worker goes on alone and tells nobody
        throw;
    }
    copy_ = std::move(copy);
    fetch_ = std::move(fetch);
    shown_ = shown;
    // Below any real count, so that a first notification of 0 rows is reported too.
    reported_ = -1;
    NotifyActiveChanged();
}

void TCustomADODataSet::Close()
{
    if (!fetch_)
        return;
    // The local pointer keeps the fetch, and with it the store that copy_ reads from, alive until
    // copy_ is gone. With fetch_ already null, anything that asks meanwhile sees a closed dataset.
    std::shared_ptr<Fetch> fetch = std::move(fetch_);
    fetch_.reset();
    fetch->Close(); // from here on no notification of this fetch reaches a handler
    copy_.reset();  // every change made in the rows goes; a record still in edit is abandoned
    fetch.reset();  // and the rows with them
    NotifyActiveChanged();
}

bool TCustomADODataSet::Active() const
{
    return fetch_ != nullptr;
}

bool TCustomADODataSet::Fetching() const
{
    return fetch_ && !fetch_->Done();
}

// ---- The fetch's news --------------------------------------------------------------------------

void TCustomADODataSet::TellLinksOfNewRows(Fetch& fetch, std::int64_t count)
{
    // Passes over news of a fetch that is no longer the open one, and counts already taken in:
    // with shown_ at 100, a count of 150 adds 50 rows and a count of 100 adds none.
    if (&fetch != fetch_.get() || count <= shown_)
        return;
    // The new rows go after every record there is; nothing before them moves.
    const std::int64_t old = copy_->Count();
    shown_ = count;
    // shown_ counts fetched rows while the links count records: after 3 of 100 rows were deleted,
    // a count of 150 is announced as growth from 97 to 147.
    copy_->TakeStoreRows(count);
    NotifyRecordsAppended(old, copy_->Count());
}

void TCustomADODataSet::FetchProgressArrived(Fetch& fetch, std::int64_t count)
{
    // The links go first, so that a handler already finds the new rows in the dataset. The closed
    // test has to follow, since a link may close the dataset when told.
    TellLinksOfNewRows(fetch, count);
    // A fetch other than the open one has been closed.
    if (fetch.Closed() || count == reported_)
        return;
    // Noted before the handler runs; a repeat of the same count is then not reported again.
    reported_ = count;
    // The number of rows the fetch expects is not known before its end: it reports what it has.
    int status = adStatusOK;
    FetchProgressSink(ClampToInt(count), ClampToInt(count), status);
}

void TCustomADODataSet::FetchCompleteArrived(Fetch& fetch, const DataError* error)
{
    // Takes in rows that no progress notification has announced yet. This happens after a failed
    // fetch as well, so the rows that arrived before the error stay visible.
    TellLinksOfNewRows(fetch, fetch.Store().Count());
    if (fetch.Closed())
        return;
    int status = error ? adStatusErrorsOccurred : adStatusOK;
    // The sink gets a pointer to this local, or null without an error, so a handler must not keep
    // it beyond the call.
    const std::optional<Error> object = error ? std::optional<Error>(ErrorObject(*error)) : std::nullopt;
    FetchCompleteSink(object ? &*object : nullptr, status);
}

HRESULT TCustomADODataSet::FetchProgressSink(int progress, int maxProgress, int& adoStatus)
{
    const HRESULT result = CallNotificationHandler(OnFetchProgress, adoStatus, this, progress, maxProgress);
    // Called after the handler, so that the hook sees the status as the handler left it.
    if (OnNotificationAnswered)
        OnNotificationAnswered("FetchProgress", result, adoStatus);
    return result;
}

HRESULT TCustomADODataSet::FetchCompleteSink(const Error* error, int& adoStatus)
{
    const HRESULT result = CallNotificationHandler(OnFetchComplete, adoStatus, this, error);
    if (OnNotificationAnswered)
        OnNotificationAnswered("FetchComplete", result, adoStatus);
    return result;
}

// ---- TDataSet ----------------------------------------------------------------------------------

int TCustomADODataSet::FieldCount() const
{
    return fetch_ ? static_cast<int>(fetch_->Names().size()) : 0;
}

std::string TCustomADODataSet::FieldName(int field) const
{
    if (!fetch_ || field < 0 || field >= FieldCount())
        return "";
    return fetch_->Names()[static_cast<std::size_t>(field)];
}

std::int64_t TCustomADODataSet::RecordCount() const
{
    // Counts records, not fetched rows: 100 fetched, 3 deleted and 1 inserted give 98.
    return fetch_ ? copy_->Count() : 0;
}

Variant TCustomADODataSet::Cell(std::int64_t row, int field) const
{
    // Reading from a closed dataset or outside the rows and fields gives an empty value, where
    // SetCell throws for the same position.
    if (!fetch_ || row < 0 || row >= copy_->Count() || field < 0 || field >= FieldCount())
        return Variant();
    return copy_->Cell(row, field);
}

std::string TCustomADODataSet::CellDisplayText(std::int64_t row, int field, std::size_t maxBytes) const
{
    if (!fetch_ || row < 0 || row >= copy_->Count() || field < 0 || field >= FieldCount())
        return {};
    return copy_->CellDisplayText(row, field, maxBytes);
}

bool TCustomADODataSet::CanModify() const
{
    return fetch_ && lockType_ != ltReadOnly;
}

TDataSetState TCustomADODataSet::State() const
{
    return fetch_ ? copy_->State() : dsInactive;
}

std::int64_t TCustomADODataSet::EditingRecord() const
{
    return fetch_ ? copy_->EditingRecord() : -1;
}

bool TCustomADODataSet::Modified() const
{
    return fetch_ && copy_->Modified();
}

void TCustomADODataSet::CheckModifiable(const char* action) const
{
    // Tested first because CanModify is false for a closed dataset too, which would then be called
    // read-only. The action completes the message, as in "Cannot edit a closed dataset".
    if (!fetch_)
        throw EDatabaseError(Name() + ": Cannot " + action + " a closed dataset");
    if (!CanModify())
        throw EDatabaseError(Name() + ": Cannot modify a read-only dataset");
}

void TCustomADODataSet::CheckRow(std::int64_t row, std::int64_t count) const
{
    if (row < 0 || row >= count)
        throw EDatabaseError(Name() + ": no row " + std::to_string(row));
}

void TCustomADODataSet::SetCell(std::int64_t row, int field, const Variant& value)
{
    CheckModifiable("modify");
    // The copy does no range checks of its own, so a wrong field or row has to be stopped here.
    if (field < 0 || field >= FieldCount())
        throw EDatabaseError(Name() + ": no field " + std::to_string(field));
    CheckRow(row, RecordCount());
    copy_->SetCell(row, field, value);
}

void TCustomADODataSet::Edit(std::int64_t row)
{
    CheckModifiable("edit");
    CheckRow(row, RecordCount());
    copy_->Edit(row);
}

void TCustomADODataSet::InsertRecord(std::int64_t row)
{
    CheckModifiable("insert into");
    // One past the last record is allowed and appends: with 5 records, rows 0 to 5 are accepted.
    if (row < 0 || row > RecordCount())
        throw EDatabaseError(Name() + ": cannot insert at row " + std::to_string(row));
    copy_->Insert(row);
}

void TCustomADODataSet::Post()
{
    if (fetch_)
        copy_->Post();
}

void TCustomADODataSet::Cancel()
{
    if (fetch_)
        copy_->Cancel();
}

void TCustomADODataSet::CheckBrowseMode()
{
    if (fetch_)
        copy_->CheckBrowseMode();
}

void TCustomADODataSet::DeleteRecord(std::int64_t row)
{
    CheckModifiable("delete from");
    CheckRow(row, RecordCount());
    copy_->Delete(row);
}

// ---- Settings ----------------------------------------------------------------------------------

void TCustomADODataSet::SetEventHandler(const std::string& event, const std::any& handler)
{
    // any_cast wants the exact type: a bare lambda stored in the any is refused unless it was
    // first wrapped in the event's std::function type. A failed cast leaves the earlier handler in
    // place.
    try {
        if (event == "OnFetchProgress") {
            OnFetchProgress = std::any_cast<TFetchProgressEvent>(handler);
            return;
        }
        if (event == "OnFetchComplete") {
            OnFetchComplete = std::any_cast<TRecordsetEvent>(handler);
            return;
        }
    } catch (const std::bad_any_cast&) {
        throw EReadError("Error reading " + Name() + "." + event + ": the handler is not of the event's type");
    }
    TDataSet::SetEventHandler(event, handler);
}

void TCustomADODataSet::SetProperty(const std::string& name, const TPropValue& value)
{
    if (name == "Left" || name == "Top")
        IntegerValue(*this, name, value); // the place on the design surface: checked, not kept
    else if (name == "CursorType")
        cursorType_ = EnumValue<TCursorType>(*this, name, value, kCursorTypeNames);
    else if (name == "LockType")
        lockType_ = EnumValue<TADOLockType>(*this, name, value, kLockTypeNames);
    else if (!TakeBindingSetting(name, value))
        TDataSet::SetProperty(name, value);
}
