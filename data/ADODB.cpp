// The data components (connection, command, dataset/query) and the row sets, field collections
// and fields that they hand out.
#include "core/ExceptionHandOver.h"
#include "data/ADODB.h"

#include "data/Engine.h"
#include "data/AsyncFetch.h"
#include "core/MainThreadQueue.h"
#include "data/RecordOverlay.h"
#include "core/Errors.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <limits>

namespace {

// Creates the component's base only once the thread's apartment is checked.
TComponent* CheckedOwner(TComponent* owner)
{
    // Called from the constructors' initializer lists, so a failed check throws before the base
    // class, and with it the component, comes into being.
    CheckComApartment();
    return owner;
}

// Always throws. The attribute lets IdentValue end in a call to this without returning a value of
// its own.
[[noreturn]] void InvalidValue(const TComponent& c, const std::string& property, const std::string& expected)
{
    throw EReadError("Error reading " + c.Name() + "." + property + ": Invalid property value (" + expected +
                     " expected)");
}

// Checks only the kind of a stored value, not its content; callers run it before they read the
// member of value that belongs to that kind.
void Expect(const TComponent& c, const std::string& property, const TPropValue& value, TPropValue::Kind kind)
{
    if (value.kind == kind)
        return;
    // Indexed by the expected kind, so the texts must stand in the order of TPropValue::Kind; a
    // kind added there needs its text here.
    static const char* const names[] = {"an integer", "True or False", "a string", "an identifier",
                                        "a list of strings", "a set"};
    InvalidValue(c, property, names[kind]);
}

// An identifier among the names of an enumeration, in the enumeration's order.
template <typename E, std::size_t N>
E IdentValue(const TComponent& c, const std::string& property, const TPropValue& value, const char* const (&names)[N])
{
    // The match is exact, including case, and the index found becomes the enumerator: "ltReadOnly"
    // is at index 1 of kLockTypeNames and gives ltReadOnly. This holds only while the name table
    // and the enumeration keep the same order and the enumeration counts up from 0.
    Expect(c, property, value, TPropValue::Ident);
    for (std::size_t i = 0; i < N; ++i)
        if (value.text == names[i])
            return static_cast<E>(i);
    InvalidValue(c, property, "one of " + std::string(names[0]) + " .. " + names[N - 1]);
}

// An empty list is accepted, so a stored component that merely mentions Parameters still loads;
// one entry or more is refused with the component's name in the message.
void ExpectEmptyParameters(const TComponent& c, const TPropValue& value)
{
    Expect(c, "Parameters", value, TPropValue::StringList);
    if (!value.items.empty())
        throw EReadError("Error reading " + c.Name() + ".Parameters: statements with parameters are not supported");
}

// Looks the name up through the component's owner. A component without an owner finds nothing,
// which reads the same as an unknown name; a component of another class gets a message of its own.
// It never returns null.
TADOConnection* FindConnection(const TComponent& c, const std::string& name)
{
    TComponent* root = c.Owner();
    TComponent* found = root ? root->FindComponent(name) : nullptr;
    auto* connection = dynamic_cast<TADOConnection*>(found);
    if (!connection)
        throw EReadError("Error reading " + c.Name() + ".Connection: " +
                         (found ? name + " is not a connection" : "no component named " + name));
    return connection;
}

// Removes every entry equal to c and keeps the order of the rest; a component that is not in the
// list changes nothing.
void Unregister(std::vector<TComponent*>& clients, TComponent* c)
{
    clients.erase(std::remove(clients.begin(), clients.end(), c), clients.end());
}

// Empty text counts as blank, since all_of is true for an empty range. The unsigned char parameter
// matters: isspace is undefined for negative char values, which bytes of non-ASCII text may be.
bool IsBlankText(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](unsigned char ch) { return std::isspace(ch); });
}

// Compares byte by byte after tolower, so letters outside ASCII match only as far as the C locale
// handles single bytes. Sizes are compared first, which also keeps std::equal from reading past
// the end of b.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// One limit shared by all datasets of the process; 0 means no limit. Open reads it once for each
// fetch, so a change does not touch a fetch that already exists.
std::atomic<std::size_t> storeMemoryLimit{0};

// The three name tables below are used by IdentValue, which turns a position into an enumerator:
// each must list its names in the order in which the header declares them.
const char* const kConnectModeNames[] = {"cmUnknown",        "cmRead",           "cmWrite",
                                         "cmReadWrite",      "cmShareDenyRead",  "cmShareDenyWrite",
                                         "cmShareExclusive", "cmShareDenyNone"};
const char* const kCursorTypeNames[] = {"ctUnspecified", "ctOpenForwardOnly", "ctKeyset", "ctDynamic", "ctStatic"};
const char* const kLockTypeNames[] = {"ltUnspecified", "ltReadOnly", "ltPessimistic", "ltOptimistic",
                                      "ltBatchOptimistic"};

} // namespace

// ---- Fields and row sets -----------------------------------------------------------------------

FieldPtr Fields::Item(const Variant& index) const
{
    // The variant's type decides the lookup: whole numbers are positions, text is a name. Numeric
    // text such as "0" is therefore looked up as a name, never as a position.
    switch (index.type()) {
    case Variant::Type::SmallInt:
    case Variant::Type::Integer:
    case Variant::Type::Int64:
    case Variant::Type::Byte: {
        // Kept in 64 bits until the range is checked, so a huge value cannot wrap into a valid
        // position. In a row of 3 fields, 0 to 2 pass and 3 throws.
        std::int64_t i = index.IntValue();
        if (i < 0 || i >= Count())
            throw EOleException("No field at position " + std::to_string(i) + " in a row of " +
                                std::to_string(Count()) + " fields");
        return items_[static_cast<std::size_t>(i)];
    }
    // Case is ignored, and when two columns share a name the first one wins; the later one can be
    // reached only by its position.
    case Variant::Type::Text:
        for (const FieldPtr& f : items_)
            if (EqualNoCase(f->Name(), index.TextValue()))
                return f;
        throw EOleException("No field named \"" + index.TextValue() + "\" in the row");
    default:
        throw EOleException("A field is named by its position or its name, not by a value of another kind");
    }
}

_Recordset::_Recordset(std::vector<std::string> names, std::vector<std::vector<Variant>> rows)
    : names_(std::move(names)), rows_(std::move(rows))
{
}

// Builds new Field objects with copies of the current row's values at each call, so a collection
// already handed out stays as it was after MoveNext or after the row set is gone. Reading several
// fields of one row is cheaper from one kept collection.
FieldsPtr _Recordset::Fields() const
{
    if (Eof())
        throw EOleException("No current row: the row set is at its end");
    // Each row must hold at least as many values as there are names: the loop below indexes row by
    // the names' count without a check.
    const std::vector<Variant>& row = rows_[pos_];
    std::vector<FieldPtr> items;
    items.reserve(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i)
        items.push_back(std::make_shared<Field>(names_[i], row[i]));
    // The leading :: is needed because inside this class Fields names the member function, which
    // hides the class.
    return std::make_shared<::Fields>(std::move(items));
}

// ---- TADOConnection ----------------------------------------------------------------------------

TADOConnection::TADOConnection(TComponent* owner) : TComponent(CheckedOwner(owner)) {}

TADOConnection::~TADOConnection()
{
    // A copy, because SetConnection(nullptr) takes the client out of clients_ and would upset a
    // loop over the member itself. The pointers are still good, since commands and datasets
    // unregister in their own destructors.
    auto clients = clients_;
    for (TComponent* c : clients) {
        if (auto* command = dynamic_cast<TADOCommand*>(c))
            command->SetConnection(nullptr);
        else if (auto* dataSet = dynamic_cast<TCustomADODataSet*>(c))
            dataSet->SetConnection(nullptr);
    }
    // The clients are only detached: a dataset that is open keeps its rows, because its fetch
    // works over a database connection of its own.
    Close();
}

bool TADOConnection::Connected() const
{
    return engine_ != nullptr;
}

void TADOConnection::SetConnected(bool value)
{
    // While loading, the connection string may not have been read yet, so the wish is only noted
    // and Loaded acts on it.
    if (Loading()) {
        streamedConnected_ = value;
        return;
    }
    if (value)
        Open();
    else
        Close();
}

void TADOConnection::Open()
{
    // Opening an open connection does nothing, so a changed connection string or provider takes
    // effect only after Close and another Open.
    if (engine_)
        return;
    // engine_ is assigned only once Connect has returned; if it throws, the connection still
    // counts as closed and Open can be tried again.
    engine_ = Engine::Connect(connectionString_, provider_);
}

void TADOConnection::Close()
{
    engine_.reset();
}

// The reference points into engine_ and dies with Close or with the connection, so callers fetch
// it anew for each use instead of keeping it.
Engine& TADOConnection::EnsureOpen()
{
    Open();
    return *engine_;
}

void TADOConnection::SetProperty(const std::string& name, const TPropValue& value)
{
    // The position in the designer has no use at run time: its kind is checked and the value
    // dropped. The command and the dataset do the same.
    if (name == "Left" || name == "Top") {
        Expect(*this, name, value, TPropValue::Integer);
    } else if (name == "Connected") {
        // Stored settings are read while the window loads: the open waits for Loaded.
        Expect(*this, name, value, TPropValue::Boolean);
        streamedConnected_ = value.boolean;
    } else if (name == "ConnectionString") {
        Expect(*this, name, value, TPropValue::String);
        connectionString_ = value.text;
    } else if (name == "LoginPrompt") {
        Expect(*this, name, value, TPropValue::Boolean);
        loginPrompt_ = value.boolean;
    } else if (name == "Mode") {
        // IdentValue checks the kind itself, so no Expect is needed before it.
        mode_ = IdentValue<TConnectMode>(*this, name, value, kConnectModeNames);
    } else if (name == "Provider") {
        Expect(*this, name, value, TPropValue::String);
        provider_ = value.text;
    } else {
        TComponent::SetProperty(name, value);
    }
}

void TADOConnection::Loaded()
{
    TComponent::Loaded();
    if (!streamedConnected_)
        return;
    try {
        Open();
    } catch (...) {
        // Nobody to hand it to but the application: its error box, and loading goes on.
        ApplicationHandleException(std::current_exception());
    }
}

// ---- TADOCommand -------------------------------------------------------------------------------

TADOCommand::TADOCommand(TComponent* owner) : TComponent(CheckedOwner(owner)) {}

TADOCommand::~TADOCommand()
{
    SetConnection(nullptr);
}

void TADOCommand::SetConnection(TADOConnection* c)
{
    // The early return also keeps a component from being entered twice in the same connection's
    // clients_.
    if (c == connection_)
        return;
    // Both sides of the link change together: a connection's clients_ holds exactly the components
    // whose connection_ points to it. The connection's destructor relies on this to leave no
    // dangling pointer behind.
    if (connection_)
        Unregister(connection_->clients_, this);
    connection_ = c;
    if (connection_)
        connection_->clients_.push_back(this);
}

_RecordsetPtr TADOCommand::Execute()
{
    // Both checks come before EnsureOpen, so a command that cannot run does not open the
    // connection as a side effect.
    if (!connection_)
        throw EOleException(Name() + " has no connection to run its command over");
    if (IsBlankText(commandText_))
        throw EOleException(Name() + " has no command text");
    Engine& engine = connection_->EnsureOpen();
    Engine::Result result = engine.Run(commandText_);
    // The names and rows are moved into the row set, which then owns them and needs neither the
    // engine nor this command any more.
    return std::make_shared<_Recordset>(std::move(result.names), std::move(result.rows));
}

void TADOCommand::SetProperty(const std::string& name, const TPropValue& value)
{
    if (name == "Left" || name == "Top") {
        Expect(*this, name, value, TPropValue::Integer);
    } else if (name == "CommandText") {
        Expect(*this, name, value, TPropValue::String);
        commandText_ = value.text;
    } else if (name == "Connection") {
        Expect(*this, name, value, TPropValue::Ident);
        // Only the name is kept, as the connection it refers to may not have been created yet;
        // ResolveReferences looks it up later.
        pendingConnection_ = value.text;
    } else if (name == "Parameters") {
        ExpectEmptyParameters(*this, value);
    } else {
        TComponent::SetProperty(name, value);
    }
}

void TADOCommand::ResolveReferences()
{
    if (pendingConnection_.empty())
        return;
    TADOConnection* c = FindConnection(*this, pendingConnection_);
    // Cleared so that a second call does nothing and cannot undo a connection set by code in the
    // meantime. If the lookup throws, the name stays.
    pendingConnection_.clear();
    SetConnection(c);
}

// ---- TCustomADODataSet -------------------------------------------------------------------------

TCustomADODataSet::TCustomADODataSet(TComponent* owner) : TDataSet(CheckedOwner(owner)) {}

TCustomADODataSet::~TCustomADODataSet()
{
    // The fetch's handlers hold a bare pointer to this dataset, so the fetch must be closed before
    // the object goes.
    Close();
    SetConnection(nullptr);
}

// Leaves an open row set alone, as its fetch does not use this connection; the new one counts from
// the next Open.
void TCustomADODataSet::SetConnection(TADOConnection* c)
{
    if (c == connection_)
        return;
    if (connection_)
        Unregister(connection_->clients_, this);
    connection_ = c;
    if (connection_)
        connection_->clients_.push_back(this);
}

void TCustomADODataSet::SetStoreMemoryLimit(std::size_t bytes)
{
    storeMemoryLimit.store(bytes);
}

std::size_t TCustomADODataSet::StoreMemoryLimit()
{
    return storeMemoryLimit.load();
}

void TCustomADODataSet::Open()
{
    // Opening an open dataset does nothing: changed command text or options are used only after
    // Close.
    if (fetch_)
        return;
    IMainThreadQueue* queue = MainThreadQueue();
    if (!queue)
        throw EOleException("Cannot open " + Name() +
                            ": no main-thread queue is installed, so the fetch could not report to the "
                            "user-interface thread");
    if (!connection_)
        throw EOleException(Name() + " has no connection to open its rows over");
    // The checks run from the cheapest on, and no member changes until the end of the method, so a
    // failure up to there leaves the dataset closed. The connection may have been opened by then
    // and stays open.
    std::string text = SourceText();
    if (IsBlankText(text))
        throw EOleException(Name() + " has no command text");
    Engine& engine = connection_->EnsureOpen();

    // The fetch has a connection of its own to the same file; the statement is prepared here so
    // that a missing table or column reaches the caller.
    auto db = Database::Open(engine.Path());
    auto statement = std::make_unique<Statement>(*db, text);
    // A statement that yields no columns, such as an UPDATE, is refused here, before the fetch
    // starts and runs it.
    if (statement->ColumnNames().empty())
        throw EDatabaseError(Name() + ": the command text does not return a result set");

    // Moving db hands over ownership without moving the database itself, so the statement's
    // reference to it stays good.
    auto fetch = FetchState::Create(std::move(db), std::move(statement), *queue, StoreMemoryLimit());
    FetchState::Handlers handlers;
    handlers.progress = [this](FetchState& f, std::int64_t count) { FetchProgressArrived(f, count); };
    handlers.complete = [this](FetchState& f, const Error* error) { FetchCompleteArrived(f, error); };
    fetch->Start(std::move(handlers));

    // Any one of the three options makes Open return while rows may still be arriving; with none
    // of them it waits for the whole fetch.
    const bool async = executeOptions_.Contains(eoAsyncExecute) || executeOptions_.Contains(eoAsyncFetch) ||
                       executeOptions_.Contains(eoAsyncFetchNonBlocking);
    auto overlay = std::make_unique<RecordOverlay>();
    // Marking all rows as shown means that notifications still to come find nothing new for
    // TellLinksOfNewRows, while the event handlers are still told. In the asynchronous case the
    // overlay starts empty and grows with the notifications.
    if (!async) {
        fetch->Wait();
        fetch->shown = fetch->Store().Count();
        overlay->TakeStoreRows(fetch->shown);
    }
    // overlay_ is set before fetch_, because the other methods take a non-null fetch_ as proof
    // that overlay_ is there. The links are told last, when both are in place.
    overlay_ = std::move(overlay);
    EndEditing();
    fetch_ = std::move(fetch);
    NotifyActiveChanged();
}

void TCustomADODataSet::Close()
{
    if (!fetch_)
        return;
    // fetch_ is emptied first, so anything that asks during the closing already finds the dataset
    // inactive, with no fields and no records.
    std::shared_ptr<FetchState> fetch = std::move(fetch_);
    fetch_.reset();
    fetch->Close(); // from here on no notification of this fetch reaches a handler
    fetch.reset();  // the rows go, and with the overlay every change made in them
    overlay_.reset();
    EndEditing();   // a record still in edit is abandoned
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

// Announces rows up to count, once each. With 100 rows shown, 2 of them deleted and 250 now
// fetched, old is 98 and the links hear that records 98 up to 248 were appended. A fetch that is
// not the current one, or a count already covered, is ignored.
void TCustomADODataSet::TellLinksOfNewRows(FetchState& fetch, std::int64_t count)
{
    if (&fetch != fetch_.get() || count <= fetch.shown)
        return;
    // The new rows go after every record there is; nothing before them moves.
    const std::int64_t old = overlay_->Count();
    fetch.shown = count;
    overlay_->TakeStoreRows(count);
    NotifyRecordsAppended(old, overlay_->Count());
}

namespace {
// Event handlers take int: 3,000,000,000 rows are reported as 2,147,483,647. Only the upper end is
// limited, which is enough for row counts.
int ClampToInt(std::int64_t v)
{
    return static_cast<int>(std::min<std::int64_t>(v, std::numeric_limits<int>::max()));
}
} // namespace

// The links learn of the new rows before the event handler runs, so a handler sees the record
// count that goes with its progress value. Closed is asked afterwards because a link may have
// closed the dataset in response.
void TCustomADODataSet::FetchProgressArrived(FetchState& fetch, std::int64_t count)
{
    TellLinksOfNewRows(fetch, count);
    if (fetch.Closed() || count == fetch.reported)
        return;
    // Noted before the handler is called, so the same count is not reported a second time.
    fetch.reported = count;
    // The number of rows the fetch expects is not known before its end: it reports what it has.
    int status = adStatusOK;
    FetchProgressSink(ClampToInt(count), ClampToInt(count), status);
}

void TCustomADODataSet::FetchCompleteArrived(FetchState& fetch, const Error* error)
{
    // Takes in rows that no progress notification has covered, also when the fetch ended in error:
    // the rows that did arrive stay readable.
    TellLinksOfNewRows(fetch, fetch.Store().Count());
    if (fetch.Closed())
        return;
    int status = error ? adStatusErrorsOccurred : adStatusOK;
    FetchCompleteSink(error, status);
}

// adoStatus goes in and out: it is converted for the handler, which may change it, then converted
// back. It is overwritten only when the answer is one of the valid values; in every other case the
// caller gets its own value back with E_UNEXPECTED. Without a handler the answer is S_OK and the
// status is unchanged.
HRESULT TCustomADODataSet::FetchProgressSink(int progress, int maxProgress, int& adoStatus)
{
    HRESULT result = S_OK;
    TEventStatus status;
    if (!EventStatusFromAdo(adoStatus, status)) {
        result = E_UNEXPECTED;
    } else if (OnFetchProgress) {
        try {
            OnFetchProgress(this, progress, maxProgress, status);
            int answer = EventStatusToAdo(status);
            if (answer < adStatusOK || answer > adStatusUnwantedEvent)
                result = E_UNEXPECTED; // the handler left a status that is none of the five
            else
                adoStatus = answer;
        } catch (...) {
            result = E_UNEXPECTED; // never shown; the status stays as it came
        }
    }
    if (OnNotificationAnswered)
        OnNotificationAnswered("FetchProgress", result, adoStatus);
    return result;
}

// Follows the same rules as FetchProgressSink; error is null when the fetch ended well.
HRESULT TCustomADODataSet::FetchCompleteSink(const Error* error, int& adoStatus)
{
    HRESULT result = S_OK;
    TEventStatus status;
    if (!EventStatusFromAdo(adoStatus, status)) {
        result = E_UNEXPECTED;
    } else if (OnFetchComplete) {
        try {
            OnFetchComplete(this, error, status);
            int answer = EventStatusToAdo(status);
            if (answer < adStatusOK || answer > adStatusUnwantedEvent)
                result = E_UNEXPECTED;
            else
                adoStatus = answer;
        } catch (...) {
            result = E_UNEXPECTED;
        }
    }
    if (OnNotificationAnswered)
        OnNotificationAnswered("FetchComplete", result, adoStatus);
    return result;
}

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

// Counts records of the overlay, not fetched rows, so it follows insertions and deletions and
// includes a new record that is not posted yet.
std::int64_t TCustomADODataSet::RecordCount() const
{
    return fetch_ ? overlay_->Count() : 0;
}

// Looks from the newest value to the oldest: the unposted change, then the posted change, then the
// fetched row. A position outside the copy gives a default Variant instead of an exception, so
// links may ask for rows that have just gone.
Variant TCustomADODataSet::Cell(std::int64_t row, int field) const
{
    if (!fetch_ || row < 0 || row >= overlay_->Count() || field < 0 || field >= FieldCount())
        return Variant();
    if (row == editRow_) {
        auto it = pending_.find(field);
        if (it != pending_.end())
            return it->second;
    }
    // Rows shift with insertions and deletions, while the id stays with its record; for a fetched
    // record it is also the row number in the store.
    const RecordId id = overlay_->At(row);
    if (overlay_->HasEdits())
        if (const Variant* edited = overlay_->Edited(id, field))
            return *edited;
    // Must come before the store is asked: an inserted record has no row there.
    if (RecordOverlay::IsInserted(id))
        return Variant::Null(); // a new record's fields start out empty
    return fetch_->Store().Cell(id, field);
}

bool TCustomADODataSet::CanModify() const
{
    // Only ltReadOnly forbids changes; all other lock types, ltUnspecified included, allow them.
    return fetch_ && lockType_ != ltReadOnly;
}

TDataSetState TCustomADODataSet::State() const
{
    return fetch_ ? editState_ : dsInactive;
}

void TCustomADODataSet::CheckModifiable(const char* action) const
{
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

// Resets the editing state only: it neither keeps the pending changes nor tells the links, so
// callers save first what they need and notify afterwards.
void TCustomADODataSet::EndEditing()
{
    editState_ = dsBrowse;
    editRow_ = -1;
    pending_.clear();
}

// Ends the current edit before work on another row, and corrects that row if a record vanished.
// With an unchanged new record at 3, row 5 becomes 4, while row 3 stays 3 and now means the record
// that followed.
std::int64_t TCustomADODataSet::FinishEditing(std::int64_t row)
{
    if (editState_ == dsBrowse)
        return row;
    const std::int64_t was = editRow_;
    const std::int64_t before = RecordCount();
    CheckBrowseMode();
    // A new record left unchanged is dropped: the rows after it moved up.
    if (RecordCount() < before && row > was)
        --row;
    return row;
}

void TCustomADODataSet::SetCell(std::int64_t row, int field, const Variant& value)
{
    CheckModifiable("modify");
    if (field < 0 || field >= FieldCount())
        throw EDatabaseError(Name() + ": no field " + std::to_string(field));
    // The row is checked before FinishEditing, because the caller counted it with the unfinished
    // record still in place.
    CheckRow(row, RecordCount());
    // Changes to the record in edit are held apart in pending_, so Cancel can drop them. A change
    // to any other record goes straight into the overlay and needs no Post.
    if (editState_ != dsBrowse && row == editRow_) {
        pending_[field] = value;
        NotifyRecordChanged(row);
        return;
    }
    row = FinishEditing(row);
    overlay_->SetEdited(overlay_->At(row), field, value);
    NotifyRecordChanged(row);
}

void TCustomADODataSet::Edit(std::int64_t row)
{
    CheckModifiable("edit");
    CheckRow(row, RecordCount());
    if (editState_ != dsBrowse && row == editRow_)
        return; // already in edit, or being inserted
    row = FinishEditing(row);
    editState_ = dsEdit;
    editRow_ = row;
    NotifyEditingChanged();
}

void TCustomADODataSet::InsertRecord(std::int64_t row)
{
    CheckModifiable("insert into");
    // Unlike in CheckRow, row may equal the record count: the new record then goes after the last
    // one.
    if (row < 0 || row > RecordCount())
        throw EDatabaseError(Name() + ": cannot insert at row " + std::to_string(row));
    // A new record left unchanged where the next one goes is replaced by it.
    row = FinishEditing(row);
    overlay_->Insert(row);
    // The state is complete before the links are told, so a link that reads back at once finds the
    // new record in edit.
    editState_ = dsInsert;
    editRow_ = row;
    NotifyRecordInserted(row);
    NotifyEditingChanged();
}

// Moves the pending values into the overlay and returns to browsing. A new record without changes
// is kept here as an empty one; it is CheckBrowseMode that drops it.
void TCustomADODataSet::Post()
{
    if (!fetch_ || editState_ == dsBrowse)
        return;
    const std::int64_t row = editRow_;
    const bool changed = !pending_.empty();
    if (changed) {
        // The values go into the overlay before EndEditing clears pending_, which would otherwise
        // lose them.
        const RecordId id = overlay_->At(row);
        for (auto& [field, value] : pending_)
            overlay_->SetEdited(id, field, std::move(value));
    }
    EndEditing();
    if (changed)
        NotifyRecordChanged(row); // shown as before; told so that no link keeps the old values
    NotifyEditingChanged();
}

void TCustomADODataSet::Cancel()
{
    if (!fetch_ || editState_ == dsBrowse)
        return;
    const std::int64_t row = editRow_;
    // Both flags are read before EndEditing, which resets the state they come from.
    const bool inserting = editState_ == dsInsert;
    const bool changed = !pending_.empty();
    EndEditing();
    if (inserting) {
        // A cancelled insertion takes its record out again; a cancelled edit only has to redraw,
        // as its changes never reached the overlay.
        overlay_->Remove(row);
        NotifyRecordDeleted(row);
    } else if (changed) {
        NotifyRecordChanged(row);
    }
    NotifyEditingChanged();
}

// Leaves no record in edit: changes are posted, and without changes Cancel ends the edit, which
// also removes a new record left untouched. When nothing is in edit, Cancel returns at once.
void TCustomADODataSet::CheckBrowseMode()
{
    if (Modified())
        Post();
    else
        Cancel();
}

void TCustomADODataSet::DeleteRecord(std::int64_t row)
{
    CheckModifiable("delete from");
    CheckRow(row, RecordCount());
    if (editState_ != dsBrowse && row == editRow_) {
        if (editState_ == dsInsert) {
            Cancel(); // a new record is not in the copy yet: dropping it is deleting it
            return;
        }
        // The edit ends before the record goes, so editRow_ does not point at the record that
        // moves up into its place.
        EndEditing(); // its pending changes go with it
        overlay_->Remove(row);
        NotifyRecordDeleted(row);
        NotifyEditingChanged();
        return;
    }
    // The row may move up by one if an untouched new record above it is dropped first.
    row = FinishEditing(row);
    overlay_->Remove(row);
    NotifyRecordDeleted(row);
}

void TCustomADODataSet::SetEventHandler(const std::string& event, const std::any& handler)
{
    try {
        if (event == "OnFetchProgress") {
            // any_cast wants exactly the event's std::function type: a bare lambda stored in the
            // any fails even if its signature fits, and ends in the EReadError below.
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
    if (name == "Left" || name == "Top") {
        Expect(*this, name, value, TPropValue::Integer);
    } else if (name == "Connection") {
        Expect(*this, name, value, TPropValue::Ident);
        pendingConnection_ = value.text;
    } else if (name == "CursorType") {
        cursorType_ = IdentValue<TCursorType>(*this, name, value, kCursorTypeNames);
    } else if (name == "LockType") {
        lockType_ = IdentValue<TADOLockType>(*this, name, value, kLockTypeNames);
    } else if (name == "Parameters") {
        ExpectEmptyParameters(*this, value);
    } else {
        TDataSet::SetProperty(name, value);
    }
}

void TCustomADODataSet::ResolveReferences()
{
    if (pendingConnection_.empty())
        return;
    TADOConnection* c = FindConnection(*this, pendingConnection_);
    // As in TADOCommand, the name is used once, so a later call keeps whatever connection has been
    // set since.
    pendingConnection_.clear();
    SetConnection(c);
}

// ---- TADOQuery ---------------------------------------------------------------------------------

TADOQuery::TADOQuery(TComponent* owner) : TCustomADODataSet(owner) {}

// The lines "SELECT a" and "FROM t" give "SELECT a\r\nFROM t\r\n"; the break keeps the words of
// neighbouring lines apart. No lines, or only blank ones, give text that Open refuses as blank.
std::string TADOQuery::SourceText() const
{
    std::string text;
    for (const std::string& line : sql_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void TADOQuery::SetProperty(const std::string& name, const TPropValue& value)
{
    if (name == "SQL.Strings") {
        Expect(*this, name, value, TPropValue::StringList);
        // Replaces all lines at once; an open row set keeps the rows of the old text until it is
        // closed and opened again.
        sql_ = value.items;
    } else {
        TCustomADODataSet::SetProperty(name, value);
    }
}
