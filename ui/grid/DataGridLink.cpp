// The data grid's data link.
#include "ui/grid/DataGridLink.h"

#include "ui/grid/DataGridModel.h"
#include "ui/grid/DataGridView.h"

// Hands dataset events to the model first, then to the view, because ShowCurrentRecord picks a
// cell from the model's updated row count. A changed record needs only the model, and a changed
// edit state only the indicator, since neither adds or removes rows.
void DataGridLink::ActiveChanged()
{
    model_.Reset();
    view_.FitColumnsToTitles();
    view_.ShowCurrentRecord();
}

void DataGridLink::RecordsAppended(std::int64_t, std::int64_t newCount)
{
    if (!model_.DataSet())
        return;
    model_.GrowTo(newCount);
    view_.ShowCurrentRecord();
}

void DataGridLink::DataSetChanged()
{
    model_.Refresh();
    view_.ShowCurrentRecord();
}

void DataGridLink::RecordInserted(std::int64_t row)
{
    model_.Inserted(row);
    view_.ShowCurrentRecord();
}

void DataGridLink::RecordDeleted(std::int64_t row)
{
    model_.Deleted(row);
    view_.ShowCurrentRecord();
}

void DataGridLink::RecordChanged(std::int64_t row)
{
    model_.Changed(row);
}

void DataGridLink::EditingChanged()
{
    view_.updateIndicator();
}
