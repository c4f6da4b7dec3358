// What the grid's parts (its model, its view and the view's cell editor) ask of the grid that owns
// them: the dataset it shows and the record actions its keys call. TDBGrid is the one that answers;
// the parts know only this, so they point one way, at it, and never at the grid's own class.
#pragma once

class TDataSet;

class GridRecords {
public:
    // The open dataset shown, or null.
    virtual TDataSet* ShownDataSet() const = 0;
    // Whether the cells of a row take what is typed.
    virtual bool CanEditCells(int row) const = 0;

    // The record actions, what the grid's keys do; each hands a failure to the application's error
    // box.
    virtual void BeginEditing(int row) = 0;
    virtual void PostRecord() = 0;
    virtual void CancelRecord() = 0;
    virtual void InsertRecordAtCurrent() = 0;
    virtual void AppendRecord() = 0;
    virtual void DeleteCurrentRecord() = 0;
    // The current row was left, or the focus went to another control of the window.
    virtual void LeftRow(int row) = 0;
    virtual void LostFocus() = 0;

protected:
    ~GridRecords() = default;
};
