// The client-side copy of an open row set as the user edits it: the fetched rows in the order the
// user left them, with the records inserted, deleted and edited (a RecordOverlay over the store,
// which stays as the fetch wrote it), and the one record in edit or being inserted with its
// pending changes: Edit, Insert, Post, Cancel and Delete. Nothing here reaches the database.
// The caller checks rows and fields before it hands them over. User-interface thread only.
#pragma once

#include "data/Variant.h"
#include "data/components/DataSet.h"
#include "data/store/RecordOverlay.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class ColumnStore;

class ClientCopy {
public:
    // Told of every change as it happens, in order (the dataset tells its data links).
    class Observer {
    public:
        virtual void RecordInserted(std::int64_t row) = 0;
        virtual void RecordDeleted(std::int64_t row) = 0;
        virtual void RecordChanged(std::int64_t row) = 0;
        virtual void EditingChanged() = 0;

    protected:
        ~Observer() = default;
    };

    // store must outlive the copy.
    ClientCopy(const ColumnStore& store, Observer& observer) : store_(store), observer_(observer) {}

    // The records: the store rows taken in, less the deleted ones, plus the inserted ones.
    std::int64_t Count() const { return overlay_.Count(); }
    // The store now holds storeRows rows: those not yet in the copy go after every record there is.
    void TakeStoreRows(std::int64_t storeRows) { overlay_.TakeStoreRows(storeRows); }
    // The value shown at row 0 .. Count()-1: a pending change, else an edited value, else the
    // store's (Null in an inserted record).
    Variant Cell(std::int64_t row, int field) const;
    // What that value shows, up to its first maxBytes bytes (TDataSet::CellDisplayText).
    std::string CellDisplayText(std::int64_t row, int field, std::size_t maxBytes) const;

    // dsBrowse, dsEdit or dsInsert.
    TDataSetState State() const { return state_; }
    // The row of the record in edit or being inserted; -1 while browsing.
    std::int64_t EditingRecord() const { return editRow_; }
    // Whether that record has pending changes.
    bool Modified() const { return !pending_.empty(); }

    // Into the record in edit or being inserted the value goes as a pending change; into any
    // other record at once, after the record in edit or being inserted is finished.
    void SetCell(std::int64_t row, int field, const Variant& value);
    // The behaviour of TDataSet's Edit, InsertRecord, Post, Cancel, CheckBrowseMode and
    // DeleteRecord (DataSet.h), row 0 .. Count()-1 (0 .. Count() for Insert).
    void Edit(std::int64_t row);
    void Insert(std::int64_t row);
    void Post();
    void Cancel();
    void CheckBrowseMode();
    void Delete(std::int64_t row);

private:
    // Finishes the record in edit or being inserted; returns row as it is counted afterwards.
    std::int64_t FinishEditing(std::int64_t row);
    void EndEditing();

    const ColumnStore& store_;
    Observer& observer_;
    RecordOverlay overlay_;
    TDataSetState state_ = dsBrowse;
    std::int64_t editRow_ = -1;      // the record in edit or being inserted
    std::map<int, Variant> pending_; // its changes, not yet posted
};
