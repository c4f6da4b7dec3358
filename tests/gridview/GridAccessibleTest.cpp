// What a screen reader sees of the tall grid: a table of the model's rows and columns with the
// titles as column headers, reached cell by cell down to the last of two billion rows; a focus
// that follows the current cell; cells that go when the rows under them change, and no more of
// them kept than a few screens' worth; the state of cells in and out of sight; the selection.
#include "gridview/GridAccessible.h"
#include "gridview/GridView.h"
#include "tests/gridview/KeyName.h"
#include "tests/gridview/TestWindow.h"

#include <QAbstractTableModel>
#include <QAccessible>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// The last column is 30. The tests write that 30 out as well as using the constant, so a change
// here has to be carried through to their places and expected cells.
constexpr int kColumns = 31;

// Rows made up from their place, titled columns, and a note of the rows that were read.
class TitledPlaceModel : public QAbstractTableModel {
public:
    // A valid parent answers 0, because the cells of a flat table have no rows beneath them.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Other roles return before the row is noted, so a question about a font or colour does
        // not count as a read of the row.
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        rowsRead.insert(index.row());
        return QString("%1:%2").arg(index.row()).arg(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The vertical orientation gets nothing, which is why the tests expect an empty
        // description for a row and no row header cells.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QString("Field%1").arg(section);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Every column but readOnlyColumn gains the editable flag, so the accessible state can be
        // checked both ways in one model.
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.column() != readOnlyColumn)
            f |= Qt::ItemIsEditable;
        return f;
    }
    void Grow(int to)
    {
        // The range is inclusive: growing from 100 to 5000000 announces rows 100 to 4999999. The
        // target must be above the present count, and the count changes between the two calls so
        // that listeners see the old size before and the new one after.
        beginInsertRows({}, rows, to - 1);
        rows = to;
        endInsertRows();
    }
    void Remove(int first, int count)
    {
        // Removing 5 rows from row 10 of 100 announces rows 10 to 14 and leaves 95. As the text is
        // made from the place, what was row 15 then reads as row 10.
        beginRemoveRows({}, first, first + count - 1);
        rows -= count;
        endRemoveRows();
    }
    void Reset(int to)
    {
        // The new count may be smaller, larger or the same; listeners have to drop what they hold
        // in any case.
        beginResetModel();
        rows = to;
        endResetModel();
    }
    void Relayout()
    {
        // Nothing really moves between the two signals, so whatever the grid drops here it drops
        // because of the signals alone.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }

    int rows = 0;
    int readOnlyColumn = 2;
    // Mutable because data() is const. A set counts a row once however many of its cells are read,
    // and compares directly with the rows expected.
    mutable std::set<int> rowsRead;
};

// The events the grid sends while a test listens: the type, and the cell's place for a cell.
struct SeenEvent {
    // Row and column stay -1 when the event's interface is missing or is no table cell, so a
    // cell's place cannot be mistaken for an unset one.
    QAccessible::Event type;
    int row = -1;
    int column = -1;
};
// Record is a free function, so what it hears is kept outside the fixture; a test clears the list
// before each step whose events it counts.
std::vector<SeenEvent> seenEvents;

// The place is copied out while the event is being handled, so the list holds no pointer to a cell
// that may go later.
void Record(QAccessibleEvent* event)
{
    SeenEvent seen{event->type()};
    if (QAccessibleInterface* iface = event->accessibleInterface())
        if (QAccessibleTableCellInterface* cell = iface->tableCellInterface())
            seen.row = cell->rowIndex(), seen.column = cell->columnIndex();
    seenEvents.push_back(seen);
}

class AccessibleGrid : public ::testing::Test {
protected:
    // The row count is set before the view gets the model, so no insert signal is needed. The
    // interfaces are looked up only after the window is exposed, and table and cells stay null
    // until then.
    void Show(int rows)
    {
        model.rows = rows;
        ASSERT_NO_FATAL_FAILURE(ShowTestWindow(view, model));
        table = QAccessible::queryAccessibleInterface(&view);
        ASSERT_NE(table, nullptr);
        cells = table->tableInterface();
        ASSERT_NE(cells, nullptr);
    }
    // How many rows the viewport touches, the part-shown one below included.
    int RowsTouched() const { return (view.viewport()->height() + view.rowHeight() - 1) / view.rowHeight(); }
    // Null passes through as null, so a caller can chain it onto a lookup and assert once on the
    // result.
    QAccessibleTableCellInterface* CellOf(QAccessibleInterface* iface) const
    {
        return iface ? iface->tableCellInterface() : nullptr;
    }
    // The place must lie inside the model, since cellAt answers null outside it and the result is
    // used unchecked.
    bool Focused(int row, int column) const { return cells->cellAt(row, column)->state().focused; }

    // Declared before the view so that it is destroyed after it: members go in reverse order, and
    // the view never outlives the model it shows.
    TitledPlaceModel model;
    GridView view;
    // Both pointers are borrowed from Qt's accessibility cache; the fixture does not delete them.
    QAccessibleInterface* table = nullptr;
    QAccessibleTableInterface* cells = nullptr;
};

// Views derived from the grid view, as a program's grid is: one with a meta-object of its own, one
// that answers to the grid view's.
class GridWithMetaObject : public GridView {
    Q_OBJECT
};
class GridWithoutMetaObject : public GridView {};

} // namespace

TEST_F(AccessibleGrid, IsATableOfTheModelReachedCellByCellDownToTheLastOfTwoBillionRows)
{
    Show(INT_MAX);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(cells->rowCount(), INT_MAX);
    EXPECT_EQ(cells->columnCount(), kColumns);
    for (int c = 0; c < kColumns; ++c)
        EXPECT_EQ(cells->columnDescription(c), QString("Field%1").arg(c));
    EXPECT_EQ(cells->rowDescription(3), "");

    // Showing the window has already read the rows it painted. Forgetting them leaves just the
    // reads made for the cells below.
    model.rowsRead.clear();
    // The first and last cells, some between, and one in the read-only column 2. With INT_MAX rows
    // the last row is INT_MAX - 1, or 2147483646.
    const struct {
        int row, column;
    } places[] = {{0, 0}, {7, 30}, {1000000, 2}, {INT_MAX - 1, 0}, {INT_MAX - 1, 30}};
    for (const auto& p : places) {
        SCOPED_TRACE(std::to_string(p.row) + "," + std::to_string(p.column));
        QAccessibleInterface* cell = cells->cellAt(p.row, p.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->isValid());
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(cell->text(QAccessible::Name), QString("%1:%2").arg(p.row).arg(p.column));
        EXPECT_EQ(cell->parent(), table);
        QAccessibleTableCellInterface* place = CellOf(cell);
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->rowIndex(), p.row);
        EXPECT_EQ(place->columnIndex(), p.column);
        EXPECT_EQ(place->table(), table);
        const QList<QAccessibleInterface*> headers = place->columnHeaderCells();
        ASSERT_EQ(headers.size(), 1);
        EXPECT_EQ(headers[0]->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(headers[0]->text(QAccessible::Name), QString("Field%1").arg(p.column));
        EXPECT_TRUE(place->rowHeaderCells().isEmpty());
        EXPECT_EQ(cell->state().editable, p.column != model.readOnlyColumn);
        EXPECT_EQ(cells->cellAt(p.row, p.column), cell); // the same cell when asked again
    }
    // Only the rows asked for were read.
    EXPECT_EQ(model.rowsRead, (std::set<int>{0, 7, 1000000, INT_MAX - 1}));

    // Each place is one step outside the table: before the first row or column, or at the count
    // itself, which is one past the last index.
    for (auto [row, column] : {std::pair{-1, 0}, {INT_MAX, 0}, {0, -1}, {0, kColumns}})
        EXPECT_EQ(cells->cellAt(row, column), nullptr) << row << "," << column;
}

TEST_F(AccessibleGrid, ChildrenAreTheTitlesThenTheCellsInSightRowByRow)
{
    Show(INT_MAX);
    const int touched = RowsTouched();
    // The loop below looks at the third row in sight, so the window has to touch enough rows for
    // that one to differ from the last.
    ASSERT_GT(touched, 3);
    // The titles take the first 31 numbers, so the top row's cells start at 31. Scrolled to row
    // 5000, cell (5002, 5) is child 31 * (1 + 2) + 5 = 98. The top row is read at each call, so
    // the answer follows the scrolling.
    const auto childOf = [&](int row, int column) { return kColumns * (1 + row - view.topRow()) + column; };
    // The top, a place in the middle, and the furthest top row, where the last whole page ends
    // exactly on the last row.
    for (int scrolledTo : {0, 5000, INT_MAX - view.pageRows()}) {
        SCOPED_TRACE(scrolledTo);
        view.verticalScrollBar()->setValue(scrolledTo);
        ASSERT_EQ(view.topRow(), scrolledTo);
        // The last row is whole in sight at the end, with no row below it.
        const int inSight = std::min<std::int64_t>(touched, std::int64_t(INT_MAX) - scrolledTo);
        // One line of titles and one line for each row in sight: with ten rows that makes 31 * 11
        // = 341 children, however many rows the model has.
        EXPECT_EQ(table->childCount(), kColumns * (1 + inSight));
        EXPECT_EQ(table->child(4)->text(QAccessible::Name), "Field4");
        EXPECT_EQ(table->indexOfChild(table->child(4)), 4);
        for (auto [row, column] : {std::pair{scrolledTo, 0}, {scrolledTo + 2, 5}, {scrolledTo + inSight - 1, 30}}) {
            QAccessibleInterface* child = table->child(childOf(row, column));
            ASSERT_NE(child, nullptr) << row << "," << column;
            EXPECT_EQ(child, cells->cellAt(row, column));
            EXPECT_EQ(table->indexOfChild(child), childOf(row, column));
        }
        // The count is one past the last child, so asking for it has to give null.
        EXPECT_EQ(table->child(table->childCount()), nullptr);
    }
    // A cell out of sight is reached through the table, not as a child.
    EXPECT_EQ(table->indexOfChild(cells->cellAt(0, 0)), -1);
}

TEST_F(AccessibleGrid, TheCurrentCellIsFocusedWhileTheViewIsAndAFocusEventFollowsIt)
{
    Show(1000);
    // A widget has the focus only while its window is active, so activation is waited for before
    // setFocus is checked.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    ASSERT_TRUE(view.hasFocus());
    seenEvents.clear();
    // Qt hands events to an update handler only while accessibility is active, which nothing in a
    // test on the offscreen platform can make it: the grid's own listener hears them all the same.
    const GridAccessible::EventListener before = GridAccessible::setEventListener(&Record);
    // A failed ASSERT returns from the test early. The destructor puts the former listener back on
    // that way out too, so later tests do not report to Record.
    struct Restore {
        GridAccessible::EventListener listener;
        ~Restore() { GridAccessible::setEventListener(listener); }
    } restore{before};

    view.setCurrentIndex(model.index(2, 1));
    // Exactly one event: a second for the same move would make a screen reader speak the cell
    // twice.
    ASSERT_EQ(seenEvents.size(), 1u);
    EXPECT_EQ(seenEvents.back().type, QAccessible::Focus);
    EXPECT_EQ(seenEvents.back().row, 2);
    EXPECT_EQ(seenEvents.back().column, 1);
    EXPECT_TRUE(Focused(2, 1));
    EXPECT_FALSE(Focused(2, 2));
    EXPECT_EQ(table->focusChild(), cells->cellAt(2, 1));

    // Each move starts where the one before ended: (2, 1) goes down to (3, 1), right to (3, 2),
    // then to the last cell of the 1000 rows, (999, 30). The order of the entries matters.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row, column;
    } moves[] = {
        {Qt::Key_Down, {}, 3, 1},
        {Qt::Key_Right, {}, 3, 2},
        {Qt::Key_End, Qt::ControlModifier, 999, 30},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(KeyName(m.key));
        seenEvents.clear();
        QTest::keyClick(&view, m.key, m.mods);
        ASSERT_EQ(seenEvents.size(), 1u);
        EXPECT_EQ(seenEvents.back().type, QAccessible::Focus);
        EXPECT_EQ(seenEvents.back().row, m.row);
        EXPECT_EQ(seenEvents.back().column, m.column);
        EXPECT_TRUE(Focused(m.row, m.column));
        EXPECT_FALSE(Focused(2, 1));
    }

    // Without the focus the current cell still moves, but nothing claims the focus for it.
    view.clearFocus();
    seenEvents.clear();
    view.setCurrentIndex(model.index(5, 5));
    EXPECT_TRUE(seenEvents.empty());
    EXPECT_FALSE(Focused(5, 5));
    EXPECT_NE(table->focusChild(), cells->cellAt(5, 5));
}

TEST_F(AccessibleGrid, CellsGoWhenTheRowsUnderThemChangeButNotForRowsArrivingBelow)
{
    // What is kept depends on where the change falls. Removing from row 10 leaves row 2 and the
    // titles alone but shifts row 50, while a reset or a new layout may have moved anything, so
    // all three go.
    const struct {
        const char* change;
        std::function<void(TitledPlaceModel&)> make;
        bool upperKept; // the cell of row 2
        bool lowerKept; // the cell of row 50
        bool headerKept;
    } changes[] = {
        {"rows arrive below", [](TitledPlaceModel& m) { m.Grow(5000000); }, true, true, true},
        {"rows removed from 10", [](TitledPlaceModel& m) { m.Remove(10, 5); }, true, false, true},
        {"a reset", [](TitledPlaceModel& m) { m.Reset(3); }, false, false, false},
        {"a new layout", [](TitledPlaceModel& m) { m.Relayout(); }, false, false, false},
    };
    Show(100);
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        // Gives every case the same 100 rows, and drops the cells of the case before, so the
        // pointers taken next are fresh.
        model.Reset(100);
        QAccessibleInterface* upper = cells->cellAt(2, 1);
        QAccessibleInterface* lower = cells->cellAt(50, 3);
        QAccessibleInterface* header = CellOf(upper)->columnHeaderCells().value(0);
        ASSERT_TRUE(upper && lower && header);
        // The ids are taken before the change because the pointers may dangle after it. Looking up
        // an id gives null once its interface is gone, without touching the old object.
        const QAccessible::Id upperId = QAccessible::uniqueId(upper);
        const QAccessible::Id lowerId = QAccessible::uniqueId(lower);
        const QAccessible::Id headerId = QAccessible::uniqueId(header);

        c.make(model);
        EXPECT_EQ(QAccessible::accessibleInterface(upperId) != nullptr, c.upperKept);
        EXPECT_EQ(QAccessible::accessibleInterface(lowerId) != nullptr, c.lowerKept);
        EXPECT_EQ(QAccessible::accessibleInterface(headerId) != nullptr, c.headerKept);
        // The pointers are compared only when the cell was kept: a new cell may be given the
        // address of a deleted one, and equality would then prove nothing.
        if (c.upperKept) {
            EXPECT_EQ(cells->cellAt(2, 1), upper);
        }
        // Asked again, the table answers for the rows it has now.
        QAccessibleInterface* again = cells->cellAt(2, 1);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->text(QAccessible::Name), "2:1");
        EXPECT_EQ(CellOf(again)->columnHeaderCells().value(0)->text(QAccessible::Name), "Field1");
        // The cases leave 5000000, 95, 3 and 100 rows, so row 50 is missing only after the reset
        // to 3.
        EXPECT_EQ(cells->cellAt(50, 3) != nullptr, model.rows > 50);
    }
}

TEST_F(AccessibleGrid, TheCellsKeptStayFewHoweverManyAreAskedForAndThoseInSightStay)
{
    Show(INT_MAX);
    view.setCurrentIndex(model.index(3000000, 4));
    view.verticalScrollBar()->setValue(0); // the current cell out of sight
    // These two are asked for before the long read, so they are the oldest kept. Dropping cells
    // purely by age would lose them.
    QAccessibleInterface* inSight = cells->cellAt(1, 1);
    QAccessibleInterface* current = cells->cellAt(3000000, 4);
    ASSERT_TRUE(inSight && current);
    const QAccessible::Id inSightId = QAccessible::uniqueId(inSight);
    const QAccessible::Id currentId = QAccessible::uniqueId(current);
    // A client reading a long stretch of rows out of sight, one cell after another.
    std::vector<QAccessible::Id> asked;
    // One cell in each of 10000 rows, the column going round with the row: row 100000 gives column
    // 25, the next 26. No cell is asked for twice.
    for (int row = 100000; row < 110000; ++row)
        asked.push_back(QAccessible::uniqueId(cells->cellAt(row, row % kColumns)));
    const auto alive = std::count_if(
        asked.begin(), asked.end(), [](QAccessible::Id id) { return QAccessible::accessibleInterface(id) != nullptr; });
    // The limit is the larger of 1024 and twice the children. With ten rows in sight twice the
    // children is 682, so 1024 holds; a larger window raises it.
    EXPECT_LE(alive, std::max(1024, 2 * table->childCount()));
    // Guards against a cache that meets the limit by keeping nothing of what was asked for.
    EXPECT_GT(alive, 0);
    EXPECT_NE(QAccessible::accessibleInterface(asked.back()), nullptr); // the last one asked for is still there
    EXPECT_EQ(QAccessible::accessibleInterface(inSightId), inSight);
    EXPECT_EQ(QAccessible::accessibleInterface(currentId), current);
}

TEST_F(AccessibleGrid, NothingIsLeftWhenTheModelOrTheViewGoes)
{
    // Both are made on the heap, apart from the fixture's own, so that the model can be deleted
    // first and the view after it. The grid is never shown: its table has to work without a
    // window.
    auto* owned = new TitledPlaceModel;
    owned->rows = 100;
    auto* grid = new GridView;
    grid->setModel(owned);
    QAccessibleInterface* gridTable = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(gridTable, nullptr);
    QAccessibleInterface* cell = gridTable->tableInterface()->cellAt(4, 4);
    ASSERT_NE(cell, nullptr);
    const QAccessible::Id tableId = QAccessible::uniqueId(gridTable);
    const QAccessible::Id cellId = QAccessible::uniqueId(cell);
    const QAccessible::Id headerId = QAccessible::uniqueId(CellOf(cell)->columnHeaderCells().value(0));

    // The cell is still called through its old pointer below, so it must outlive the model as an
    // invalid object with no text, while the table answers as an empty one.
    delete owned;
    EXPECT_FALSE(cell->isValid());
    EXPECT_EQ(cell->text(QAccessible::Name), "");
    EXPECT_TRUE(cell->state().invalid);
    EXPECT_EQ(gridTable->tableInterface()->rowCount(), 0);
    EXPECT_EQ(gridTable->tableInterface()->cellAt(4, 4), nullptr);

    // Now the interfaces themselves are gone, so only the ids noted earlier may be used.
    delete grid;
    EXPECT_EQ(QAccessible::accessibleInterface(cellId), nullptr);
    EXPECT_EQ(QAccessible::accessibleInterface(headerId), nullptr);
    EXPECT_EQ(QAccessible::accessibleInterface(tableId), nullptr);
}

TEST_F(AccessibleGrid, CellsOutOfSightAreOffscreenAndACellInSightIsWhereItShows)
{
    Show(1000);
    view.horizontalHeader()->hideSection(6);
    view.verticalScrollBar()->setValue(100);
    // With ten rows touched this is row 109, the bottom one, and 110 is the first row out of
    // sight.
    const int lastInSight = 100 + RowsTouched() - 1;
    const struct {
        int row, column;
        bool inSight;
    } places[] = {
        {100, 0, true},
        {lastInSight, 1, true},      // the part-shown row at the bottom
        {lastInSight + 1, 1, false}, // below
        {99, 0, false},              // above
        {0, 0, false},
        {101, 30, false}, // scrolled out sideways
        {101, 6, false},  // a hidden column
    };
    for (const auto& p : places) {
        SCOPED_TRACE(std::to_string(p.row) + "," + std::to_string(p.column));
        QAccessibleInterface* cell = cells->cellAt(p.row, p.column);
        ASSERT_NE(cell, nullptr);
        // Offscreen and invisible go together here, whether the cell is scrolled out either way or
        // its column is hidden; such a cell can still be focused and selected.
        EXPECT_EQ(cell->state().offscreen, !p.inSight);
        EXPECT_EQ(cell->state().invisible, !p.inSight);
        EXPECT_TRUE(cell->state().focusable);
        EXPECT_TRUE(cell->state().selectable);
        if (!p.inSight)
            continue;
        const QRect shown = view.visualRect(model.index(p.row, p.column));
        // visualRect counts from the viewport's corner while the accessible rectangle is on the
        // screen, so the corner is mapped and the size kept.
        EXPECT_EQ(cell->rect(), QRect(view.viewport()->mapToGlobal(shown.topLeft()), shown.size()));
        // The centre of a part-shown cell may lie outside the viewport, where there is nothing to
        // hit, so only whole cells are looked up by point.
        if (view.viewport()->rect().contains(shown)) { // the pointer over a cell finds it
            EXPECT_EQ(table->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
        }
    }
    // Scrolled into sight, the same cell shows.
    QAccessibleInterface* below = cells->cellAt(lastInSight + 1, 1);
    // The cell was fetched while out of sight and is not fetched again, so its state has to be
    // worked out when asked, not when the cell was made.
    view.scrollTo(model.index(lastInSight + 1, 1));
    EXPECT_FALSE(below->state().offscreen);
}

TEST_F(AccessibleGrid, SelectionIsTheSelectionModelsAndWholeLinesOnlyWhereTheViewSelectsThem)
{
    Show(INT_MAX);
    view.setSelectionMode(QAbstractItemView::SingleSelection); // as the data grid selects
    view.setCurrentIndex(model.index(2, 3));
    EXPECT_EQ(cells->selectedCellCount(), 1);
    ASSERT_EQ(cells->selectedCells().size(), 1);
    EXPECT_EQ(cells->selectedCells()[0], cells->cellAt(2, 3));
    EXPECT_TRUE(cells->cellAt(2, 3)->state().selected);
    EXPECT_TRUE(CellOf(cells->cellAt(2, 3))->isSelected());
    EXPECT_FALSE(cells->isRowSelected(2));
    // A whole line does not fit a single selection, so the call is refused and the one selected
    // cell stays as it was.
    EXPECT_FALSE(cells->selectRow(4));
    EXPECT_FALSE(cells->selectColumn(1));
    EXPECT_EQ(cells->selectedCellCount(), 1);

    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Selecting a line adds to the selection: cell (2, 3) from before is still there, as the list
    // further down shows.
    EXPECT_TRUE(cells->selectRow(4));
    EXPECT_TRUE(cells->selectColumn(1)); // two billion cells, told from the ranges
    EXPECT_TRUE(cells->isRowSelected(4));
    EXPECT_FALSE(cells->isRowSelected(5));
    EXPECT_TRUE(cells->isColumnSelected(1));
    EXPECT_FALSE(cells->isColumnSelected(3));
    // Row 2 has two selected cells and is not listed; a line counts only when it is selected from
    // end to end.
    EXPECT_EQ(cells->selectedRows(), QList<int>{4});
    EXPECT_EQ(cells->selectedColumns(), QList<int>{1});
    EXPECT_EQ(cells->selectedRowCount(), 1);
    EXPECT_EQ(cells->selectedColumnCount(), 1);
    // Column 1 gives INT_MAX cells, row 4 another 30 besides the shared (4, 1), and (2, 3) one
    // more: INT_MAX + 31, held at INT_MAX instead of wrapping to a negative number.
    EXPECT_EQ(cells->selectedCellCount(), INT_MAX); // more than an int holds
    const QList<QAccessibleInterface*> listed = cells->selectedCells();
    // The list is cut off at a fixed length, since an interface for each selected cell could not
    // be made.
    EXPECT_EQ(listed.size(), GridAccessible::maxListed);
    // Listed row by row, and by column within a row, though the ranges were selected in another
    // order. Cell (4, 1) lies in both the row and the column but comes once.
    const std::pair<int, int> firstListed[] = {{0, 1}, {1, 1}, {2, 1}, {2, 3}, {3, 1}, {4, 0}, {4, 1}, {4, 2}};
    for (std::size_t i = 0; i < std::size(firstListed); ++i) {
        EXPECT_EQ(CellOf(listed[int(i)])->rowIndex(), firstListed[i].first) << i;
        EXPECT_EQ(CellOf(listed[int(i)])->columnIndex(), firstListed[i].second) << i;
    }

    // Taking row 4 out leaves a gap in column 1 too.
    EXPECT_TRUE(cells->unselectRow(4));
    EXPECT_FALSE(cells->isRowSelected(4));
    EXPECT_FALSE(cells->isColumnSelected(1));
    EXPECT_TRUE(cells->selectedColumns().isEmpty());
    // The rest of the column stays selected on either side of the gap; only the claim to the whole
    // column is lost.
    EXPECT_TRUE(cells->cellAt(3, 1)->state().selected);
    EXPECT_FALSE(cells->cellAt(4, 1)->state().selected);

    view.setSelectionMode(QAbstractItemView::NoSelection);
    // Taking a selection away is refused in this mode just as making one is.
    EXPECT_FALSE(cells->selectRow(7));
    EXPECT_FALSE(cells->unselectColumn(1));
    EXPECT_FALSE(cells->cellAt(3, 1)->state().selectable);
}

TEST(AccessibleGridSubclass, AViewDerivedFromTheGridViewIsATableWhateverItsMetaObject)
{
    // Declared before the views, which share it, so that it is destroyed after them.
    TitledPlaceModel model;
    model.rows = 40;
    GridWithMetaObject withOwn;
    GridWithoutMetaObject withoutOwn;
    // The two differ in the class name their meta-object reports, and Qt looks up an accessible
    // interface by such names. These checks make sure both cases are really covered.
    EXPECT_STREQ(withOwn.metaObject()->className(), "GridWithMetaObject");
    EXPECT_STREQ(withoutOwn.metaObject()->className(), "GridView");
    for (GridView* view : {static_cast<GridView*>(&withOwn), static_cast<GridView*>(&withoutOwn)}) {
        SCOPED_TRACE(view->metaObject()->className());
        view->setModel(&model);
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->role(), QAccessible::Table);
        QAccessibleTableInterface* cells = table->tableInterface();
        ASSERT_NE(cells, nullptr);
        EXPECT_EQ(cells->rowCount(), 40);
        EXPECT_EQ(cells->columnCount(), kColumns);
        ASSERT_NE(cells->cellAt(39, 30), nullptr);
        EXPECT_EQ(cells->cellAt(39, 30)->text(QAccessible::Name), "39:30");
    }
}

#include "GridAccessibleTest.moc"
