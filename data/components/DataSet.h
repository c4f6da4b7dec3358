// A dataset as the grid sees it: fields and rows that may grow while a fetch runs, cells that can
// be edited in the client-side copy, one record at a time in edit or being inserted, and the news
// of all of it to the data links of its data sources. User-interface thread only (a rule checked
// where rules are, core/Rules.h).
#pragma once

#include "core/Component.h"
#include "data/Variant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TDataSource;

// What a dataset is doing: closed, browsing, or holding one record in edit or being inserted.
enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDataSet : public TComponent {
public:
    using TComponent::TComponent;
    ~TDataSet() override;

    virtual bool Active() const = 0;
    virtual int FieldCount() const = 0;
    virtual std::string FieldName(int field) const = 0;
    // Rows that can be read now; grows while a fetch runs.
    virtual std::int64_t RecordCount() const = 0;
    virtual Variant Cell(std::int64_t row, int field) const = 0;
    // What the cell shows (Variant::DisplayText) up to its first maxBytes bytes. A dataset that
    // holds long values overrides it to copy no more of them than that.
    virtual std::string CellDisplayText(std::int64_t row, int field, std::size_t maxBytes) const;
    // Whether the rows may be edited (in the client-side copy only).
    virtual bool CanModify() const = 0;
    // Puts a value into the client-side copy; the database is never written. Into the record in
    // edit or being inserted it goes as a pending change (posted with Post); into any other row
    // at once.
    virtual void SetCell(std::int64_t row, int field, const Variant& value) = 0;

    // Editing the client-side copy one record at a time. A dataset that takes its changes at once
    // keeps these defaults: always browsing, no record inserted or deleted.
    virtual TDataSetState State() const { return Active() ? dsBrowse : dsInactive; }
    // The row of the record in edit or being inserted; -1 while browsing.
    virtual std::int64_t EditingRecord() const { return -1; }
    // Whether the record in edit or being inserted has pending changes.
    virtual bool Modified() const { return false; }
    // Whether records can be inserted and deleted.
    virtual bool CanInsertDelete() const { return false; }
    // Puts the record at row in edit. Another record in edit or being inserted is finished first
    // (CheckBrowseMode).
    virtual void Edit(std::int64_t row) {}
    // A new, empty record at row (0 .. RecordCount()), being inserted. Another record in edit or
    // being inserted is finished first; row counts the records as they are after that.
    virtual void InsertRecord(std::int64_t row);
    // The pending changes of the record in edit or being inserted go into the copy.
    virtual void Post() {}
    // The pending changes are dropped; a record being inserted is dropped with them.
    virtual void Cancel() {}
    // Finishes the record in edit or being inserted as leaving it does: posts it when it has
    // changes, else cancels it (so a new record left unchanged is dropped).
    virtual void CheckBrowseMode() {}
    // Deletes the record at row from the client-side copy: a record being inserted is dropped, a
    // record in edit loses its pending changes with it.
    virtual void DeleteRecord(std::int64_t row);

    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);

protected:
    void NotifyActiveChanged();
    void NotifyRecordsAppended(std::int64_t oldCount, std::int64_t newCount);
    void NotifyDataSetChanged();
    void NotifyRecordInserted(std::int64_t row);
    void NotifyRecordDeleted(std::int64_t row);
    void NotifyRecordChanged(std::int64_t row);
    void NotifyEditingChanged();

private:
    // Calls fn for every link of every enabled data source; a link's handler may detach links or
    // sources meanwhile.
    template <typename Fn> void ForEachLink(Fn fn);
    std::vector<TDataSource*> sources_;
};
