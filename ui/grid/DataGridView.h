// The data grid's view: the grid view with the grid's keys (Insert, Ctrl+Delete, Down on the last
// row, Enter, Esc, Tab between cells), the dataset's marks in the indicator column, and the moves
// the record actions make. Every record key goes to the grid's record actions. The grid is cleared
// when the grid goes, so that nothing the view still does on its way out reaches a grid half
// destroyed.
#pragma once

#include "gridview/GridView.h"

#include <functional>
#include <string_view>

class QKeyEvent;
class TDBGrid;

class DataGridView : public GridView {
public:
    DataGridView();

    TDBGrid* Grid() const { return grid_; }
    void SetGrid(TDBGrid* grid) { grid_ = grid; }

    // The look options of the grid's Options (dgTitles, dgIndicator, dgColLines, dgRowLines,
    // dgTabs, dgRowSelect, dgColumnResize); has tells whether an option is in the set.
    void ApplyOptions(const std::function<bool(std::string_view option)>& has);

    // The keys that work on records, from the grid or from a cell editor; true when taken.
    bool HandleRecordKey(QKeyEvent* event);

    // Makes (row, column) current, row clamped to the rows there are; a column out of range is the
    // first one shown.
    void MoveTo(int row, int column);
    // An open dataset with rows always has a current record: the first one, until the user moves.
    void ShowCurrentRecord();
    // Each column as wide as the system grid's default, or as its title when that is wider; the
    // rows are never measured.
    void FitColumnsToTitles();
    // Closes an open cell editor, its text taken into the record first.
    void CloseCellEditor();

protected:
    RowMark markOf(int row) const override;
    bool focusNextPrevChild(bool next) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The cell Tab (next) or Shift+Tab (previous) goes to: along the row as its columns are shown,
    // on to the next or previous row at its end, and no further than the first or last cell.
    QModelIndex NextCell(bool next) const;

    TDBGrid* grid_ = nullptr;
};
