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
#pragma once

#include "ui/Control.h"
#include "data/DataLink.h"
#include "data/DataSet.h"
#include "data/DataSource.h"

#include <QString>

#include <memory>
#include <string>

class GridView;
class QAbstractItemModel;

// What a cell shows of its value: a long or multi-line text only up to its first line break and
// at most kCellDisplayLimit characters, marked with an ellipsis when cut; editing gets it whole.
constexpr int kCellDisplayLimit = 256;
QString CellDisplayText(const std::string& text);

class TDBGrid : public TWinControl {
public:
    explicit TDBGrid(TComponent* owner);
    ~TDBGrid() override;
    const char* ClassName() const override { return "TDBGrid"; }

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }

    // The options that change what the user may do (the others only change the look).
    bool Editing() const { return editing_; }                 // dgEditing
    bool ConfirmDelete() const { return confirmDelete_; }     // dgConfirmDelete
    bool CancelOnExit() const { return cancelOnExit_; }       // dgCancelOnExit

    GridView* View() const;
    QAbstractItemModel* Model() const;

    void SetProperty(const std::string& name, const TPropValue& value) override;
    void ResolveReferences() override;

    class Link;
    class TableModel;
    class RecordView;
    class Delegate;

private:
    void FitColumnsToTitles();
    void ShowCurrentRecord();
    // The open dataset shown, or null.
    TDataSet* ShownDataSet() const;
    // Whether records may be changed from the grid at all, and whether the cells of a row take
    // what is typed.
    bool CanModifyRecords() const;
    bool CanEditCells(int row) const;

    // What the keys do; each hands a failure to the application's error box.
    void BeginEditing(int row);
    void PostRecord();
    void CancelRecord();
    void InsertRecordAtCurrent();
    void AppendRecord();
    void DeleteCurrentRecord();
    void LeftRow(int row);
    void LostFocus();
    // Makes (row, column) current, row clamped to the rows there are.
    void MoveTo(int row, int column);
    // Closes an open cell editor, its text taken into the record first.
    void CloseCellEditor();

    std::unique_ptr<TableModel> model_;
    std::unique_ptr<Link> link_;
    std::unique_ptr<Delegate> delegate_;
    std::string pendingDataSource_;
    bool readOnly_ = false;
    bool editing_ = true;
    bool confirmDelete_ = true;
    bool cancelOnExit_ = true;
};
