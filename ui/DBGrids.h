// The data grid: shows the rows of the dataset behind its data source, one column per field titled
// with the field's name, with an indicator column that marks the current row. It follows the
// dataset through a data link: a dataset that opens or closes rebuilds the grid, rows that arrive
// are added at the end, rows changed in place are shown again. The grid asks nothing per row of
// its own, so it stays fast with millions of rows.
#pragma once

#include "Controls.h"
#include "DB.h"

#include <memory>

class QTableView;
class QAbstractItemModel;

class TDBGrid : public TWinControl {
public:
    explicit TDBGrid(TComponent* owner);
    ~TDBGrid() override;
    const char* ClassName() const override { return "TDBGrid"; }

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }

    QTableView* View() const;
    QAbstractItemModel* Model() const;

    void SetProperty(const std::string& name, const TPropValue& value) override;
    void ResolveReferences() override;

    class Link;
    class TableModel;

private:
    void FitColumnsToTitles();
    void ShowCurrentRecord();
    std::unique_ptr<TableModel> model_;
    std::unique_ptr<Link> link_;
    std::string pendingDataSource_;
    bool readOnly_ = false;
};
