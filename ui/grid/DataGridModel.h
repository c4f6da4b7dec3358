// The data grid's model: the fields and rows of the dataset the grid shows, as a table of texts.
// It keeps only the field names and the number of rows; every cell is read from the dataset when
// it is painted, so rows arriving by the million cost it nothing per row.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <vector>

class TDBGrid;
class TDataSet;

class DataGridModel : public QAbstractTableModel {
public:
    explicit DataGridModel(const TDBGrid& grid) : grid_(grid) {}

    // The open dataset the grid shows, or null.
    TDataSet* DataSet() const;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(names_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Puts the text into the record, which goes into edit first; false, the failure handed to the
    // application's error box, when the dataset refuses it.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The dataset opened, closed or changed: new fields, new rows.
    void Reset();
    // Rows arrived at the end: the table grows to count rows.
    void GrowTo(std::int64_t count);
    // Anything may have changed: the rows are counted again and every cell shown afresh.
    void Refresh();
    // One record came, went or changed at row; anything the grid cannot place exactly is shown
    // afresh.
    void Inserted(std::int64_t row);
    void Deleted(std::int64_t row);
    void Changed(std::int64_t row);

private:
    const TDBGrid& grid_;
    std::vector<QString> names_;
    int rows_ = 0;
};
