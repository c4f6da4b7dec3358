// The data grid's view: its keys, its marks and its moves.
#include "ui/grid/DataGridView.h"

#include "data/components/DataSet.h"
#include "ui/grid/GridRecords.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include <algorithm>

namespace {

// Turns keys, focus changes and moves of the current cell into calls on the grid, and gives the
// view a current cell again when it has none. A key press goes to HandleRecordKey first and to
// GridView if that declines it. Leaving a row is caught in currentChanged, whether a key, the
// mouse or code moved the cell, and leads to LeftRow; leaving the control leads to LostFocus. Tab
// uses NextCell both inside and outside a cell editor.
bool IsInside(const QWidget* widget, const QWidget* container)
{
    for (; widget; widget = widget->parentWidget())
        if (widget == container)
            return true;
    return false;
}

} // namespace

DataGridView::DataGridView()
{
    QHeaderView* titles = horizontalHeader();
    // Once columns can be dragged, visual and logical positions differ, which is why the moves
    // below convert between them.
    titles->setSectionsMovable(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    titles->setMinimumSectionSize(8);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setTextElideMode(Qt::ElideNone);
    setAlternatingRowColors(false);
    // Leaving the grid for another control of its window (not for a box over it) drops a new
    // record left unchanged.
    if (qApp)
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            // The cell editor is a descendant of the view, so moving into it is not leaving. now
            // is null when no widget of the application has the focus, so switching to another
            // program keeps the new record.
            if (grid_ && IsInside(old, this) && now && !IsInside(now, this) && now->window() == window())
                grid_->LostFocus();
        });
}

void DataGridView::ApplyOptions(const std::function<bool(std::string_view option)>& has)
{
    horizontalHeader()->setVisible(has("dgTitles"));
    setIndicatorVisible(has("dgIndicator"));
    // Qt's setting covers lines in both directions, so either option alone shows both.
    setShowGrid(has("dgColLines") || has("dgRowLines"));
    setTabKeyNavigation(has("dgTabs"));
    setSelectionBehavior(has("dgRowSelect") ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    horizontalHeader()->setSectionResizeMode(has("dgColumnResize") ? QHeaderView::Interactive : QHeaderView::Fixed);
}

// ---- Keys --------------------------------------------------------------------------------------

QModelIndex DataGridView::NextCell(bool next) const
{
    QAbstractItemModel* m = model();
    const int rows = m ? m->rowCount() : 0;
    const int cols = m ? m->columnCount() : 0;
    if (rows == 0 || cols == 0)
        return {};
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : 0;
    // Steps in visual order, so Tab follows the columns as the user arranged them. With 3 columns,
    // next from row 1, position 2 gives row 2, position 0, and back again reverses it. At the very
    // first or last cell nothing changes and the current cell is returned; with no current cell
    // the result is row 0, position 0.
    int visual = current.isValid() ? horizontalHeader()->visualIndex(current.column()) : 0;
    if (current.isValid()) {
        if (next) {
            if (visual + 1 < cols)
                ++visual;
            else if (row + 1 < rows)
                row += 1, visual = 0;
        } else {
            if (visual > 0)
                --visual;
            else if (row > 0)
                row -= 1, visual = cols - 1;
        }
    }
    return m->index(row, horizontalHeader()->logicalIndex(visual));
}

// Callers must have checked that the grid is set, as the action is called through grid_ unchecked.
// False leaves the key to its normal handling.
bool DataGridView::HandleRecordKey(QKeyEvent* event)
{
    void (GridRecords::*action)() = nullptr;
    Qt::KeyboardModifiers needed = Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Insert:
        action = &GridRecords::InsertRecordAtCurrent;
        break;
    case Qt::Key_Delete:
        action = &GridRecords::DeleteCurrentRecord;
        needed = Qt::ControlModifier;
        break;
    case Qt::Key_Down:
        // Down appends only from the last row.
        if (!currentIndex().isValid() || currentIndex().row() + 1 != model()->rowCount())
            return false;
        action = &GridRecords::AppendRecord;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        action = &GridRecords::PostRecord;
        break;
    case Qt::Key_Escape:
        action = &GridRecords::CancelRecord;
        break;
    default:
        return false;
    }
    // The modifiers must match exactly: plain Delete and Ctrl+Shift+Delete are both declined. The
    // keypad flag is ignored, so Enter on the number pad counts as Enter.
    if ((event->modifiers() & ~Qt::KeypadModifier) != needed)
        return false;
    (grid_->*action)();
    // True even if the action found nothing to do, so Enter on a record that is only browsed goes
    // no further.
    return true;
}

GridView::RowMark DataGridView::markOf(int row) const
{
    // Checked before the base, so the edit or insert mark wins over the mark for the current row.
    if (TDataSet* ds = grid_ ? grid_->ShownDataSet() : nullptr; ds && ds->EditingRecord() == row) {
        if (ds->State() == dsEdit)
            return RowMark::Edit;
        if (ds->State() == dsInsert)
            return RowMark::Insert;
    }
    return GridView::markOf(row);
}

bool DataGridView::focusNextPrevChild(bool next)
{
    if (!tabKeyNavigation())
        return GridView::focusNextPrevChild(next);
    const QModelIndex target = NextCell(next);
    // At either end NextCell returns the current cell, which needs no move.
    if (target.isValid() && target != currentIndex())
        setCurrentIndex(target);
    return true; // with nothing to move to, the focus stays here all the same
}

QModelIndex DataGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Tab in a cell editor comes here: the same cells as Tab outside it.
    if (action == MoveNext || action == MovePrevious) {
        const QModelIndex target = NextCell(action == MoveNext);
        return target.isValid() ? target : currentIndex();
    }
    return GridView::moveCursor(action, modifiers);
}

void DataGridView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    // One cell is selected: the current one. (A row dropped while the mouse went down must
    // not leave the selection one row off the current cell.)
    if (selectionMode() == SingleSelection && currentIndex().isValid()) {
        selectionModel()->select(currentIndex(), command);
        return;
    }
    GridView::setSelection(rect, command);
}

void DataGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    GridView::currentChanged(current, previous);
    // Moving between columns of one row keeps the record open. The base runs first because Qt's
    // item view commits the old cell's editor there, so its text is in the record before LeftRow
    // settles it.
    if (grid_ && previous.isValid() && (!current.isValid() || current.row() != previous.row()))
        grid_->LeftRow(previous.row());
}

void DataGridView::keyPressEvent(QKeyEvent* event)
{
    if (grid_ && HandleRecordKey(event))
        return;
    GridView::keyPressEvent(event);
}

// ---- Moves -------------------------------------------------------------------------------------

void DataGridView::MoveTo(int row, int column)
{
    QAbstractItemModel* m = model();
    const int rows = m ? m->rowCount() : 0;
    if (rows == 0 || m->columnCount() == 0)
        return;
    // Callers pass -1 when there was no current cell; that means the leftmost column. logicalIndex
    // gives -1 for a missing section, hence the max.
    if (column < 0 || column >= m->columnCount())
        column = std::max(0, horizontalHeader()->logicalIndex(0));
    // Clamping lets DeleteCurrentRecord pass the deleted row's number: after deleting row 4 of 5,
    // four rows remain and row 3 becomes current.
    const QModelIndex target = m->index(std::clamp(row, 0, rows - 1), column);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    scrollTo(target);
}

void DataGridView::ShowCurrentRecord()
{
    QAbstractItemModel* m = model();
    // An existing current cell is left alone, so arriving rows do not move the user. While the
    // table is empty nothing happens, and a later call selects the first row.
    if (!m || currentIndex().isValid() || m->rowCount() == 0 || m->columnCount() == 0)
        return;
    const int firstColumn = horizontalHeader()->logicalIndex(0);
    selectionModel()->setCurrentIndex(m->index(0, std::max(0, firstColumn)), QItemSelectionModel::ClearAndSelect);
}

void DataGridView::FitColumnsToTitles()
{
    QAbstractItemModel* m = model();
    if (!m)
        return;
    const QFontMetrics fm(horizontalHeader()->font());
    const int columns = m->columnCount();
    QList<int> widths;
    widths.reserve(columns);
    for (int c = 0; c < columns; ++c) {
        const QString title = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // Only titles are measured, so the cost does not grow with the rows. A title 40 pixels
        // wide gets 64, one of 100 gets 110.
        widths.append(std::max(64, fm.horizontalAdvance(title) + 10));
    }
    setColumnWidths(widths);
}

void DataGridView::CloseCellEditor()
{
    // The insert, append and delete actions call this before they change rows, so typed text lands
    // in the record it was typed for.
    if (state() != EditingState)
        return;
    // The editor is the focus widget (or holds it); its text goes into the record as it would
    // when the cell is left.
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) {
        // Climbs from the focus widget to the direct child of the viewport, which is the editor
        // even when a widget inside it holds the focus.
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (w->parentWidget() == viewport()) {
                editor = w;
                break;
            }
    }
    if (!editor)
        return;
    // What the delegate's signals would do.
    commitData(editor);
    // Closing does not save the text, so it must follow the commit.
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}
