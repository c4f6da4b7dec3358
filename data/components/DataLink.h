// A control's view of a data source: what a control that shows a dataset is told of it (opened or
// closed, rows arrived, records inserted, deleted or changed, editing begun or ended). All of it
// lives on the user-interface thread.
#pragma once

#include <cstdint>

class TDataSet;
class TDataSource;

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
