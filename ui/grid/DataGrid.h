// The data grid: shows the rows of the dataset behind its data source, one column per field titled
// with the field's name, with an indicator column that marks the current row, the row in edit and
// the row being inserted. It follows the dataset through a data link: a dataset that opens or
// closes rebuilds the grid, rows that arrive are added at the end, records inserted, deleted or
// changed are shown where they are. The grid asks nothing per row of its own, so it stays fast with
// millions of rows.
//
// Editing, with the grid's options: typing in a cell (or F2) edits it in place and puts its record
// in edit; Enter or leaving the row posts the record into the dataset's client-side copy, Esc
// abandons it. Insert puts a new record at the current row, Down on the last row appends one; a new
// record left unchanged is dropped when its row is left or the grid loses the focus. Ctrl+Delete
// deletes the current record, after asking. Tab and Shift+Tab move between cells, never out.
//
// The pieces: the model over the dataset (DataGridModel), the data link (DataGridLink), the view
// with the grid's keys (DataGridView) and its cell editor (DataGridDelegate). The grid itself holds
// the settings and the record actions the keys call, which the pieces reach through GridRecords.
#pragma once

#include "data/components/DataSet.h"
#include "data/components/DataSource.h"
#include "ui/WinControl.h"
#include "ui/grid/GridRecords.h"

#include <memory>
#include <string>

class GridView;
class QAbstractItemModel;
class DataGridDelegate;
class DataGridLink;
class DataGridModel;
class DataGridView;

class TDBGrid : public TWinControl, public GridRecords {
public:
    explicit TDBGrid(TComponent* owner);
    ~TDBGrid() override;
    const char* ClassName() const override { return "TDBGrid"; }

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    void SetReadOnly(bool value) { readOnly_ = value; }

    GridView* View() const;
    QAbstractItemModel* Model() const;

    void SetProperty(const std::string& name, const TPropValue& value) override;
    void ResolveReferences() override;

    // GridRecords: the dataset shown and the record actions (GridRecords.h).
    TDataSet* ShownDataSet() const override;
    bool CanEditCells(int row) const override;
    void BeginEditing(int row) override;
    void PostRecord() override;
    void CancelRecord() override;
    void InsertRecordAtCurrent() override;
    void AppendRecord() override;
    void DeleteCurrentRecord() override;
    void LeftRow(int row) override;
    void LostFocus() override;

private:
    DataGridView* RecordView() const;
    // Whether records may be changed from the grid at all.
    bool CanModifyRecords() const;

    std::unique_ptr<DataGridModel> model_;
    std::unique_ptr<DataGridLink> link_;
    std::unique_ptr<DataGridDelegate> delegate_;
    std::string pendingDataSource_;
    // The options that change what the user may do (the others only change the look).
    bool readOnly_ = false;
    bool editing_ = true;       // dgEditing
    bool confirmDelete_ = true; // dgConfirmDelete
    bool cancelOnExit_ = true;  // dgCancelOnExit
};
