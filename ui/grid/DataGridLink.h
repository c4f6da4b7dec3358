// The data grid's data link: how the grid follows its dataset. A dataset that opens or closes
// rebuilds the model; rows that arrive are added at the end; records inserted, deleted or changed
// are shown where they are; a record going into or out of edit changes its mark.
#pragma once

#include "data/components/DataLink.h"

#include <cstdint>

class DataGridModel;
class DataGridView;

class DataGridLink : public TDataLink {
public:
    DataGridLink(DataGridModel& model, DataGridView& view) : model_(model), view_(view) {}

    void ActiveChanged() override;
    void RecordsAppended(std::int64_t oldCount, std::int64_t newCount) override;
    void DataSetChanged() override;
    void RecordInserted(std::int64_t row) override;
    void RecordDeleted(std::int64_t row) override;
    void RecordChanged(std::int64_t row) override;
    void EditingChanged() override;

private:
    DataGridModel& model_;
    DataGridView& view_;
};
