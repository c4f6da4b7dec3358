// Datasets as the grid sees them, and the data source and data links that connect a dataset to
// the controls that show it. All of it lives on the user-interface thread.
#pragma once

#include "core/Component.h"
#include "data/Variant.h"

#include <cstdint>
#include <string>
#include <vector>

class TDataSet;
class TDataSource;

// What a dataset is doing: closed, browsing, or holding one record in edit or being inserted.
enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// A control's view of a data source. Notifications arrive on the user-interface thread.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return source_; }
    TDataSet* DataSet() const;

    // The dataset opened or closed: its fields and rows are all new.
    virtual void ActiveChanged() {}
    // Rows oldCount .. newCount-1 arrived at the end.
    virtual void RecordsAppended(std::int64_t oldCount, std::int64_t newCount) {}
    // Rows changed in place: everything shown may have changed.
    virtual void DataSetChanged() {}
    // The finer news of the client-side copy; a link that does not take them treats each as
    // DataSetChanged.
    // A new record now lies at row; the rows from there on moved down by one.
    virtual void RecordInserted(std::int64_t row) { DataSetChanged(); }
    // The record at row is gone; the rows after it moved up by one.
    virtual void RecordDeleted(std::int64_t row) { DataSetChanged(); }
    // The values of the record at row changed.
    virtual void RecordChanged(std::int64_t row) { DataSetChanged(); }
    // The dataset went into or out of editing or inserting a record (State, EditingRecord).
    virtual void EditingChanged() {}

private:
    friend class TDataSource;
    TDataSource* source_ = nullptr;
};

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
    template <typename Fn>
    void ForEachLink(Fn fn);
    std::vector<TDataSource*> sources_;
};

class TDataSource : public TComponent {
public:
    explicit TDataSource(TComponent* owner);
    ~TDataSource() override;
    const char* ClassName() const override { return "TDataSource"; }

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool AutoEdit() const { return autoEdit_; }
    bool Enabled() const { return enabled_; }

    void SetProperty(const std::string& name, const TPropValue& value) override;
    void ResolveReferences() override;

private:
    friend class TDataSet;
    friend class TDataLink;
    std::vector<TDataLink*> links_;
    TDataSet* dataSet_ = nullptr;
    std::string pendingDataSet_;
    bool autoEdit_ = true;
    bool enabled_ = true;
};
