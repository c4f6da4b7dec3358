// The table view for very many rows: moving about with keys and the mouse, scrolling to the last of
// two billion rows, rows arriving while the user looks elsewhere, an editor that follows its cell,
// and the titles and indicator column lined up with the rows.
#include "gridview/GridView.h"
#include "tests/gridview/KeyName.h"
#include "tests/gridview/TestWindow.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

// Rows that are made up from their place, as many as asked, with a note of which rows were read.
class PlaceModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only reads of a cell's text move the marks below; other roles leave them alone.
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        lowestRead = std::min(lowestRead, index.row());
        highestRead = std::max(highestRead, index.row());
        return QString("%1:%2").arg(index.row()).arg(index.column());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Every cell is editable, so that the editor test can open one anywhere.
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    void Grow(int to)
    {
        // The last row is inclusive: growing from 100 to 5000000 announces 100 to 4999999.
        beginInsertRows({}, rows, to - 1);
        rows = to;
        endInsertRows();
    }
    void Reset(int to)
    {
        // A reset also drops the view's current cell, so a test that needs one sets it again.
        beginResetModel();
        rows = to;
        endResetModel();
    }
    void ForgetReads() const
    {
        // The marks start beyond both ends, so the first read sets both: after row 40 alone, each
        // is 40.
        lowestRead = INT_MAX;
        highestRead = -1;
    }

    int rows = 0;
    mutable int lowestRead = INT_MAX;
    mutable int highestRead = -1;
};

class TallGrid : public ::testing::Test {
protected:
    void Show(int rows)
    {
        model.rows = rows;
        ASSERT_NO_FATAL_FAILURE(ShowTestWindow(view, model));
    }
    // A place outside the model gives an invalid index, as QAbstractTableModel's index() does.
    QModelIndex Cell(int row, int column) const { return model.index(row, column); }
    // Whether the cell lies whole inside the viewport.
    bool InSight(const QModelIndex& index) const { return view.viewport()->rect().contains(view.visualRect(index)); }
    void ClickOn(const QModelIndex& index)
    {
        // The click goes to a point of the viewport, so the cell's centre has to be in sight.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
    }

    // Declared before the view, so that the view is destroyed first.
    PlaceModel model;
    GridView view;
};

} // namespace

TEST_F(TallGrid, KeysMoveTheCurrentCellAsInAnyGridAndKeepItInSight)
{
    Show(1000);
    const int page = view.pageRows();
    // More than three rows to a page makes the short page steps below run into the ends: from row
    // 998 down to 999, and from row 2 up to 0.
    ASSERT_GT(page, 3);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row, column;
        int toRow, toColumn;
    } cases[] = {
        {Qt::Key_Up, {}, 10, 2, 9, 2},
        {Qt::Key_Up, {}, 0, 2, 0, 2},
        {Qt::Key_Down, {}, 10, 2, 11, 2},
        {Qt::Key_Down, {}, 999, 2, 999, 2},
        {Qt::Key_Left, {}, 10, 2, 10, 1},
        {Qt::Key_Left, {}, 10, 0, 10, 0},
        {Qt::Key_Right, {}, 10, 2, 10, 3},
        {Qt::Key_Right, {}, 10, 4, 10, 4},
        {Qt::Key_Home, {}, 10, 3, 10, 0},
        {Qt::Key_End, {}, 10, 1, 10, 4},
        {Qt::Key_Home, Qt::ControlModifier, 500, 3, 0, 0},
        {Qt::Key_End, Qt::ControlModifier, 10, 1, 999, 4},
        {Qt::Key_PageDown, {}, 10, 2, 10 + page, 2},
        {Qt::Key_PageDown, {}, 998, 2, 999, 2},
        {Qt::Key_PageUp, {}, 500, 2, 500 - page, 2},
        {Qt::Key_PageUp, {}, 2, 2, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(KeyName(c.key) + std::string(" from ") + std::to_string(c.row) + "," + std::to_string(c.column));
        // Each case sets its own start, so the order of the cases does not matter.
        view.setCurrentIndex(Cell(c.row, c.column));
        QTest::keyClick(&view, c.key, c.mods);
        EXPECT_EQ(view.currentIndex(), Cell(c.toRow, c.toColumn));
        EXPECT_TRUE(InSight(view.currentIndex()));
    }

    // Moved columns are walked in the order they show.
    view.horizontalHeader()->moveSection(0, 4); // shown: 1 2 3 4 0
    // Right from column 4 reaches column 0, and Home goes to column 1. In the unmoved order the
    // first would stay put and the second would give 0.
    view.setCurrentIndex(Cell(10, 4));
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.currentIndex(), Cell(10, 0));
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.currentIndex(), Cell(10, 1));
}

TEST_F(TallGrid, ReachesTheLastOfTheMostRowsAGridCanHoldAndReadsOnlyTheRowsInSight)
{
    Show(INT_MAX);
    view.setCurrentIndex(Cell(0, 0));
    // Forgets the rows read while the top was shown, which would otherwise hold the lowest mark at
    // 0.
    model.ForgetReads();
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    const QModelIndex last = Cell(INT_MAX - 1, 4);
    ASSERT_EQ(view.currentIndex(), last);
    EXPECT_TRUE(InSight(last));
    // At the end a whole page is shown: with ten rows to a page the top row is 2147483637 and the
    // last 2147483646.
    EXPECT_EQ(view.verticalScrollBar()->maximum(), INT_MAX - view.pageRows());
    EXPECT_EQ(view.topRow(), INT_MAX - view.pageRows());
    // Place and pixel have to agree at this depth. Counted from row 0 at 20 pixels a row, the last
    // row would lie some 43 billion pixels down, far beyond an int, so positions must be taken
    // from the top row.
    EXPECT_EQ(view.indexAt(view.visualRect(last).center()), last);
    view.viewport()->repaint();
    // Allows one page above the top row, but no reading of the rows jumped over.
    EXPECT_GE(model.lowestRead, INT_MAX - 2 * view.pageRows());

    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.currentIndex(), Cell(0, 0));
    EXPECT_EQ(view.topRow(), 0);
    EXPECT_EQ(view.indexAt(QPoint(1, 1)), Cell(0, 0));
}

TEST_F(TallGrid, RowsArrivingBelowLeaveTheRowsInSightAndTheCurrentCellWhereTheyAre)
{
    Show(100);
    view.verticalScrollBar()->setValue(40);
    view.setCurrentIndex(Cell(45, 1));
    model.ForgetReads();
    model.Grow(5000000);
    // Lets posted work run before the repaint, so that its reads are counted too.
    QCoreApplication::processEvents();
    view.viewport()->repaint();
    EXPECT_EQ(view.topRow(), 40);
    EXPECT_EQ(view.currentIndex(), Cell(45, 1));
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 5000000 - view.pageRows());
    EXPECT_GE(model.lowestRead, 40);
    // The whole rows end at 40 + page - 1; the one after is the part-shown row at the bottom.
    EXPECT_LE(model.highestRead, 40 + view.pageRows());
    // Scrolling to the end shows the new rows.
    view.scrollToBottom();
    // One pixel into the last whole row of the page, which is 5000000 - page + (page - 1) =
    // 4999999.
    EXPECT_EQ(view.indexAt(QPoint(1, (view.pageRows() - 1) * view.rowHeight() + 1)).row(), 4999999);
}

TEST_F(TallGrid, AClickPicksTheCellUnderThePointerWhereverTheViewIsScrolled)
{
    Show(1000);
    view.verticalScrollBar()->setValue(500);
    view.horizontalScrollBar()->setValue(90);
    // The bar holds values to its range, so this makes sure the columns are wide enough to scroll
    // that far.
    ASSERT_EQ(view.horizontalScrollBar()->value(), 90);
    ClickOn(Cell(503, 3));
    EXPECT_EQ(view.currentIndex(), Cell(503, 3));

    view.horizontalHeader()->moveSection(0, 4); // column 0 now shows last
    view.scrollTo(Cell(503, 0));
    ASSERT_TRUE(InSight(Cell(503, 0)));
    ClickOn(Cell(503, 0));
    EXPECT_EQ(view.currentIndex(), Cell(503, 0));

    // Below the last row there is nothing to pick.
    model.Reset(3);
    // Set anew after the reset, so that the click has a current cell it could wrongly change.
    // Three rows end well above the bottom of the viewport.
    view.setCurrentIndex(Cell(1, 1));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, view.viewport()->height() - 3));
    EXPECT_EQ(view.currentIndex(), Cell(1, 1));
    EXPECT_FALSE(view.indexAt(QPoint(20, view.viewport()->height() - 3)).isValid());
}

TEST_F(TallGrid, AnOpenEditorFollowsItsCellAsTheViewScrolls)
{
    Show(1000);
    const QModelIndex cell = Cell(5, 1);
    view.setCurrentIndex(cell);
    view.edit(cell);
    // The editor is looked for under the viewport, which makes its geometry comparable with
    // visualRect without mapping.
    auto* editor = view.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->geometry(), view.visualRect(cell));
    QTest::keyClicks(editor, "a text much longer than the cell is wide");
    EXPECT_EQ(editor->geometry(), view.visualRect(cell)); // the editor keeps to its cell

    view.verticalScrollBar()->setValue(2); // a short step moves the pixels
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->geometry(), view.visualRect(cell));
    view.verticalScrollBar()->setValue(300); // a long jump takes the cell out of sight
    // The editor is moved out with its cell and not closed: the same pointer is used again once
    // the view is back at the top.
    EXPECT_FALSE(view.viewport()->rect().intersects(editor->geometry()));
    view.verticalScrollBar()->setValue(0);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->geometry(), view.visualRect(cell));
}

TEST_F(TallGrid, TheIndicatorLinesUpWithTheRowsAndTheTitlesAndIndicatorGiveBackTheirRoom)
{
    Show(1000);
    view.verticalScrollBar()->setValue(7);
    // The viewport and the indicator each count from their own corner, so both tops are mapped to
    // the view before they are compared.
    auto rowTop = [&](int row) { return view.viewport()->mapTo(&view, view.visualRect(Cell(row, 0)).topLeft()).y(); };
    auto sectionTop = [&](int row) { return view.indicator()->mapTo(&view, view.indicatorRect(row).topLeft()).y(); };
    for (int row : {7, 8, 12})
        EXPECT_EQ(sectionTop(row), rowTop(row)) << row;
    EXPECT_EQ(view.indicatorRect(7).height(), view.rowHeight());
    // The titles sit over their columns, scrolled sideways with them.
    view.horizontalScrollBar()->setValue(60);
    // The same mapping sideways: the title's left edge and its column's must meet after the
    // scroll.
    EXPECT_EQ(view.horizontalHeader()->mapTo(&view, QPoint(view.horizontalHeader()->sectionViewportPosition(2), 0)).x(),
              view.viewport()->mapTo(&view, view.visualRect(Cell(7, 2)).topLeft()).x());

    // Kept to show that hiding and showing both again restores the viewport exactly, with no room
    // lost or gained.
    const QRect withBoth = view.viewport()->geometry();
    view.setIndicatorVisible(false);
    EXPECT_LT(view.viewport()->geometry().left(), withBoth.left());
    view.horizontalHeader()->hide();
    EXPECT_LT(view.viewport()->geometry().top(), withBoth.top());
    view.setIndicatorVisible(true);
    view.horizontalHeader()->show();
    EXPECT_EQ(view.viewport()->geometry(), withBoth);
    EXPECT_EQ(sectionTop(8), rowTop(8));
}

TEST_F(TallGrid, TheWheelScrollsTheRowsOverTheCellsTheIndicatorAndTheTitles)
{
    Show(1000);
    // Three separate widgets, each getting its own wheel events, so each has to pass them on to
    // the rows.
    QWidget* const under[] = {view.viewport(), view.indicator(), view.horizontalHeader()->viewport()};
    for (QWidget* widget : under) {
        view.verticalScrollBar()->setValue(100);
        const QPointF at(5, 5);
        // An angle of -120 is one notch towards the user, which scrolls down.
        QWheelEvent down(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &down);
        // Only the direction is checked, since the number of rows to a notch is a setting of the
        // desktop.
        EXPECT_GT(view.topRow(), 100) << widget->metaObject()->className();
    }
}
