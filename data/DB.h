// Datasets as the grid sees them, and the data source and data links that connect a dataset to
// the controls that show it. All of it lives on the user-interface thread.
#pragma once

#include "Classes.h"
#include "Variant.h"

#include <cstdint>
#include <string>
#include <vector>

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
    // Rows changed in place (an edit, an insert, a delete): everything shown may have changed.
    virtual void DataSetChanged() {}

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
    // Posts a value into the client-side copy; the database is never written.
    virtual void SetCell(std::int64_t row, int field, const Variant& value) = 0;

    void AddDataSource(TDataSource* source);
    void RemoveDataSource(TDataSource* source);

protected:
    void NotifyActiveChanged();
    void NotifyRecordsAppended(std::int64_t oldCount, std::int64_t newCount);
    void NotifyDataSetChanged();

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
