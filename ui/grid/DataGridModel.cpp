// The data grid's model over the dataset.
#include "ui/grid/DataGridModel.h"

#include "core/ExceptionHandOver.h"
#include "data/components/DataSet.h"
#include "ui/grid/CellText.h"
#include "ui/grid/GridRecords.h"

#include <algorithm>
#include <climits>

namespace {

// Presents the dataset to Qt as a table and keeps rows_ equal to the count Qt has been told, which
// can differ from the dataset's until an event arrives. Inserted and Deleted move one row exactly
// and fall back to Refresh when the counts disagree; Refresh falls back to Reset when the fields
// no longer match. Edits run the other way, from setData into the dataset. Counts are clamped
// because Qt numbers rows with int.
int ClampRows(std::int64_t rows)
{
    return static_cast<int>(std::clamp<std::int64_t>(rows, 0, INT_MAX));
}

} // namespace

TDataSet* DataGridModel::DataSet() const
{
    return grid_.ShownDataSet();
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    TDataSet* ds = DataSet();
    // Bounded by rows_, not the dataset's own count, so a row not yet announced to Qt is not read.
    if (!ds || !index.isValid() || index.row() >= rows_ || index.column() >= columnCount())
        return {};
    // Painting asks for every visible cell: only the bytes that can show are copied. The editor
    // gets the whole value.
    if (role == Qt::DisplayRole)
        return CellDisplayText(ds->CellDisplayText(index.row(), index.column(), kCellDisplayBytes));
    return QString::fromStdString(ds->Cell(index.row(), index.column()).DisplayText());
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return names_[static_cast<std::size_t>(section)];
    return {};
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Asked per row: without AutoEdit only the record already in edit or being inserted is
    // editable.
    if (index.isValid() && grid_.CanEditCells(index.row()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TDataSet* ds = DataSet();
    if (role != Qt::EditRole || !ds || !index.isValid() || index.row() >= rows_ || !grid_.CanEditCells(index.row()))
        return false;
    // The text the cell gives an editor changes nothing, and puts nothing in edit: compared as the
    // editor shows it, a value whose bytes are not UTF-8 stays as it is.
    const QString text = value.toString();
    if (text == data(index, Qt::EditRole).toString())
        return true;
    const bool done = CallHandingOverExceptions([&] {
        // A record already in edit or being inserted at this row takes the text directly; Edit is
        // called when browsing or when another record is open.
        if (ds->State() == dsBrowse || ds->EditingRecord() != index.row())
            ds->Edit(index.row()); // typing starts the edit
        ds->SetCell(index.row(), index.column(), Variant::Text(text.toStdString()));
    });
    if (!done)
        return false;
    emit dataChanged(index, index);
    return true;
}

void DataGridModel::Reset()
{
    beginResetModel();
    names_.clear();
    rows_ = 0;
    if (TDataSet* ds = DataSet()) {
        const int fields = ds->FieldCount();
        for (int f = 0; f < fields; ++f)
            names_.push_back(QString::fromStdString(ds->FieldName(f)));
        // Without fields there are no columns, so no rows are reported either.
        rows_ = fields > 0 ? ClampRows(ds->RecordCount()) : 0;
    }
    endResetModel();
}

void DataGridModel::GrowTo(std::int64_t count)
{
    const int rows = ClampRows(count);
    // Only grows, so a repeated or late count does nothing. With rows_ at 100, a count of 150
    // inserts rows 100 to 149.
    if (rows <= rows_ || names_.empty())
        return;
    beginInsertRows({}, rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
}

void DataGridModel::Refresh()
{
    TDataSet* ds = DataSet();
    if (!ds || ds->FieldCount() != columnCount()) {
        Reset();
        return;
    }
    const int count = ClampRows(ds->RecordCount());
    if (count > rows_) {
        GrowTo(count);
    } else if (count < rows_) {
        // Which records went is unknown, so the rows are taken off the end: from 10 to 7 removes 7
        // to 9. The dataChanged below then redraws those that remain.
        beginRemoveRows({}, count, rows_ - 1);
        rows_ = count;
        endRemoveRows();
    }
    if (rows_ > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
}

void DataGridModel::Inserted(std::int64_t row)
{
    TDataSet* ds = DataSet();
    // Exact only if the dataset has one record more than Qt knows of. With rows_ at 10, row 10 is
    // accepted as an append when the count is 11; a count of 13 means more arrived, and Refresh
    // catches up.
    if (!ds || names_.empty() || row < 0 || row > rows_ || ds->RecordCount() != std::int64_t(rows_) + 1) {
        Refresh();
        return;
    }
    beginInsertRows({}, int(row), int(row));
    ++rows_;
    endInsertRows();
}

void DataGridModel::Deleted(std::int64_t row)
{
    TDataSet* ds = DataSet();
    // Unlike an insert, the row must exist already, so row == rows_ goes to Refresh.
    if (!ds || row < 0 || row >= rows_ || ds->RecordCount() != std::int64_t(rows_) - 1) {
        Refresh();
        return;
    }
    beginRemoveRows({}, int(row), int(row));
    --rows_;
    endRemoveRows();
}

void DataGridModel::Changed(std::int64_t row)
{
    if (row < 0 || row >= rows_ || names_.empty())
        return;
    emit dataChanged(index(int(row), 0), index(int(row), columnCount() - 1));
}
