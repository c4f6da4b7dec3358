// The accessible table of a GridView: its cells and column headers made on demand, a bounded
// cache of them, the selection worked out from the selection model's ranges (never cell by cell),
// and the focus event for the current cell.
#include "gridview/GridAccessible.h"

#include "gridview/GridView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

// The cache holds at least this many cells, and always twice the cells in sight, so that a client
// walking the children never sees the cells it was just given go.
constexpr int minCachedCells = 1024;

// A second destination for events beside Qt's own: while it is set, currentChanged() does its work
// even with no accessibility client active. Null means nobody listens.
GridAccessible::EventListener eventListener = nullptr;

// The table interfaces alive, by view: the view's hooks find them here without making one.
QHash<const GridView*, GridAccessible*>& tablesByView()
{
    // Built on first call, so it is there whatever the order in which other statics are
    // initialised. The pointers are not owned: the constructor of a table enters it and its
    // destructor takes it out.
    static QHash<const GridView*, GridAccessible*> tables;
    return tables;
}

// The row goes in the upper 32 bits and the column in the lower, so row 2, column 5 gives
// 0x0000000200000005. Going through quint32 keeps a sign bit from spreading over the other half.
quint64 cellKey(int row, int column)
{
    return (quint64(quint32(row)) << 32) | quint32(column);
}

// The inverse of cellKey() for the row: the shift drops the column. It lets dropCells() and
// makeRoom() judge a cell by its key alone, without fetching its interface.
int rowOfKey(quint64 key)
{
    return int(quint32(key >> 32));
}

// Counts are worked out in 64 bits because rows times columns can pass what Qt's int results hold:
// 3,000,000,000 cells are reported as INT_MAX, not as a wrapped negative number.
int clampToInt(std::int64_t n)
{
    return int(std::clamp<std::int64_t>(n, 0, INT_MAX));
}

// Focus on another child, such as an open editor, does not count here. That is why focusChild()
// has a separate path for it.
bool viewHasFocus(const GridView* view)
{
    return view->hasFocus() || view->viewport()->hasFocus();
}

// The native window belongs to the top-level widget, hence window() first. The result is null for
// a null widget and also while the top-level has no native window yet.
QWindow* windowOf(const QWidget* widget)
{
    return widget ? widget->window()->windowHandle() : nullptr;
}

// The event is borrowed for the length of the call and stays the caller's, so it may live on the
// stack. The two destinations are independent: the listener is told even when accessibility is
// inactive.
void sendEvent(QAccessibleEvent* event)
{
    if (QAccessible::isActive())
        QAccessible::updateAccessibility(event);
    if (eventListener)
        eventListener(event);
}

// Qt asks with each class name up the object's meta-object chain, the most derived first; a class
// derived from GridView, with a meta-object of its own or without, reaches "GridView" on the way.
QAccessibleInterface* accessibleFactory(const QString& classname, QObject* object)
{
    if (classname == QLatin1StringView("GridView"))
        if (auto* view = qobject_cast<GridView*>(object))
            return new GridAccessible(view);
    // Null tells Qt that this factory has no answer for the class name, so it goes on with other
    // factories and then with the next class up the chain.
    return nullptr;
}

// ---- The selection as a set of rectangles ------------------------------------------------------

// Inclusive spans of rows or columns.
using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Sorts by first index, then sweeps once, stretching the last span or starting a new one. The + 1
// joins spans that merely touch: {5,7}, {0,2}, {3,4} become {0,7}. Without it covers() would miss
// a line that is fully selected by ranges lying side by side.
Spans merge(Spans spans)
{
    std::sort(spans.begin(), spans.end());
    Spans merged;
    for (const auto& s : spans) {
        if (!merged.empty() && s.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    return merged;
}

// Needs merged spans, since an overlap would be counted twice. Both ends are inclusive: {0,2} and
// {5,5} make 3 + 1 = 4.
std::int64_t length(const Spans& merged)
{
    std::int64_t n = 0;
    for (const auto& s : merged)
        n += s.second - s.first + 1;
    return n;
}

// Looks for one span that holds the whole stretch. That is enough only because merge() leaves no
// two spans touching: a stretch spread over two of them has a gap in it.
bool covers(const Spans& merged, std::int64_t first, std::int64_t last)
{
    return std::any_of(merged.begin(), merged.end(),
                       [&](const auto& s) { return s.first <= first && s.second >= last; });
}

// The selected cells of a view as its selection model holds them: a few ranges, possibly
// overlapping, each of any size. What is asked of them is answered from the ranges alone.
class SelectionShape {
public:
    // All four bounds are inclusive, and 64-bit so that bottom + 1 and the products of the counts
    // cannot overflow an int.
    struct Range {
        std::int64_t top, bottom, left, right;
    };

    // Takes a snapshot of the selection, clipped to the model as it is now; later changes of
    // selection or model do not reach it, so each query builds its own. Without a model or
    // selection model it stays empty and its counts are 0.
    SelectionShape(const GridView* view)
    {
        const QAbstractItemModel* model = view->model();
        const QItemSelectionModel* selection = view->selectionModel();
        if (!model || !selection)
            return;
        m_rows = model->rowCount(view->rootIndex());
        m_columns = model->columnCount(view->rootIndex());
        for (const QItemSelectionRange& r : selection->selection()) {
            // Ranges under another parent are not cells of this table: their row and column
            // numbers would be mistaken for those under the view's root.
            if (!r.isValid() || r.model() != model || r.parent() != view->rootIndex())
                continue;
            // Keeps every range inside the model's present size: rows 0 to 9 of a model with 6
            // rows become 0 to 5. The later counts rely on it, as does the listing of cells.
            const Range range{std::max(0, r.top()), std::min<std::int64_t>(r.bottom(), m_rows - 1),
                              std::max(0, r.left()), std::min<std::int64_t>(r.right(), m_columns - 1)};
            // A range wholly outside comes out of the clipping upside down, say 8 to 5, and is
            // dropped here. So a range that is kept has at least one cell, which makes isEmpty()
            // exact.
            if (range.top <= range.bottom && range.left <= range.right)
                m_ranges.push_back(range);
        }
    }

    // The columns selected in a row, merged.
    Spans columnsOf(std::int64_t row) const
    {
        // The work depends on the number of ranges, not on their size. With columns 0-1 selected
        // in rows 0-4 and columns 2-3 in rows 2-6, row 0 gives {0,1} and row 3 gives {0,3}.
        Spans spans;
        for (const Range& r : m_ranges)
            if (r.top <= row && row <= r.bottom)
                spans.emplace_back(r.left, r.right);
        return merge(std::move(spans));
    }

    // The rows selected in a column, merged.
    Spans rowsOf(std::int64_t column) const
    {
        Spans spans;
        for (const Range& r : m_ranges)
            if (r.left <= column && column <= r.right)
                spans.emplace_back(r.top, r.bottom);
        return merge(std::move(spans));
    }

    // A row counts as selected when its cells are all covered, by one range or by several
    // together, because the spans are merged before the test. columnSelected() does the same the
    // other way round.
    bool rowSelected(std::int64_t row) const { return m_columns > 0 && covers(columnsOf(row), 0, m_columns - 1); }
    bool columnSelected(std::int64_t column) const { return m_rows > 0 && covers(rowsOf(column), 0, m_rows - 1); }

    // Calls fn(first, last, columns) for the bands of rows within which every row has the same
    // columns selected, top down, until fn returns false.
    template <typename Fn> void forEachBand(Fn fn) const
    {
        // The rows are cut at the top of each range and just past its bottom. No range starts or
        // ends between two neighbouring cuts, so the first row of a band speaks for all of it.
        // Ranges over rows 0-4 and 2-6 cut at 0, 2, 5 and 7, which gives the bands 0-1, 2-4 and
        // 5-6.
        std::vector<std::int64_t> cuts;
        for (const Range& r : m_ranges) {
            cuts.push_back(r.top);
            cuts.push_back(r.bottom + 1);
        }
        std::sort(cuts.begin(), cuts.end());
        // Ranges that share an edge give the same cut twice; left in, it would make a band whose
        // last row comes before its first.
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        // Written as i + 1 < size() because size() - 1 would wrap around to a huge number when
        // there are no cuts.
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            const Spans columns = columnsOf(cuts[i]);
            // A band in a gap between ranges has no columns and is passed over without calling fn,
            // so fn can count on at least one span.
            if (!columns.empty() && !fn(cuts[i], cuts[i + 1] - 1, columns))
                return;
        }
    }

    // Bands do not overlap and their columns are merged, so a cell in two ranges is counted once.
    // Rows 0-4 of columns 0-1 with rows 2-6 of columns 1-2 give 2*2 + 3*3 + 2*2 = 17 cells, where
    // adding up the ranges would give 20.
    std::int64_t cellCount() const
    {
        std::int64_t n = 0;
        forEachBand([&](std::int64_t first, std::int64_t last, const Spans& columns) {
            n += (last - first + 1) * length(columns);
            return true;
        });
        return n;
    }

    // Adds the height of each band whose columns are all selected. A selection of a million full
    // rows is one band and costs one step.
    std::int64_t rowCount() const
    {
        std::int64_t n = 0;
        forEachBand([&](std::int64_t first, std::int64_t last, const Spans& columns) {
            if (covers(columns, 0, m_columns - 1))
                n += last - first + 1;
            return true;
        });
        return n;
    }

    bool isEmpty() const { return m_ranges.empty(); }
    std::int64_t columns() const { return m_columns; }

private:
    std::vector<Range> m_ranges;
    std::int64_t m_rows = 0;
    std::int64_t m_columns = 0;
};

} // namespace

// ---- A part of the table -----------------------------------------------------------------------

// What a cell and a column header share: a child of the table with no children of its own.
class GridAccessiblePart : public QAccessibleInterface {
public:
    // The table is held by a plain pointer because it deletes its parts in its own destructor. The
    // view can go away independently, so it is guarded and reads as null from then on.
    GridAccessiblePart(GridAccessible* table, GridView* view) : m_table(table), m_view(view) {}

    // There is no QObject behind a part, so Qt cannot tie its lifetime to one. The table registers
    // each part and deletes it by its id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return windowOf(m_view); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_table; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

protected:
    GridAccessible* m_table;
    QPointer<GridView> m_view;
};

// ---- A cell ------------------------------------------------------------------------------------

// One cell, by its row and column in the view's model: everything it tells is read when asked, so
// it never holds on to data, an index or the model.
class GridAccessibleCell : public GridAccessiblePart, public QAccessibleTableCellInterface {
public:
    GridAccessibleCell(GridAccessible* table, GridView* view, int row, int column)
        : GridAccessiblePart(table, view), m_row(row), m_column(column)
    {
    }

    // Every answer of the cell starts here, with an index made afresh from its position. It is
    // invalid when the view or model is gone or the model has shrunk past the cell. The position
    // says nothing about which record lies there, so the table has to drop cells whose rows have
    // moved.
    QModelIndex modelIndex() const
    {
        if (!m_view || !m_view->model())
            return {};
        const QAbstractItemModel* model = m_view->model();
        const QModelIndex root = m_view->rootIndex();
        if (m_row >= model->rowCount(root) || m_column >= model->columnCount(root))
            return {};
        return model->index(m_row, m_column, root);
    }

    // QAccessibleInterface
    bool isValid() const override { return modelIndex().isValid(); }

    // Name and Value both give the displayed text; the other kinds of text are empty, as is the
    // text of a cell that no longer exists.
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name && t != QAccessible::Value)
            return {};
        const QModelIndex index = modelIndex();
        return index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
    }
    // Cells are edited in the grid's own editor, which knows the record's state.
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const QModelIndex index = modelIndex();
        if (!index.isValid())
            return {};
        const QRect r = m_view->visualRect(index);
        // Without this a cell with no area would be reported as a point somewhere on the screen,
        // because an empty rectangle can still be mapped.
        if (r.isEmpty())
            return {};
        // visualRect() is relative to the viewport, while accessibility clients expect screen
        // coordinates.
        return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override { return QAccessible::Cell; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const QModelIndex index = modelIndex();
        // Leaves at once, since everything below reads flags or geometry through a valid index and
        // a live view.
        if (!index.isValid()) {
            s.invalid = true;
            return s;
        }
        const Qt::ItemFlags flags = index.flags();
        s.focusable = m_view->focusPolicy() != Qt::NoFocus;
        s.selectable = m_view->selectionMode() != QAbstractItemView::NoSelection && bool(flags & Qt::ItemIsSelectable);
        s.selected = isSelected();
        // The same condition as in focusChild(): being the current cell is not enough while the
        // keyboard focus is elsewhere.
        s.focused = index == m_view->currentIndex() && viewHasFocus(m_view);
        s.editable = bool(flags & Qt::ItemIsEditable);
        s.disabled = !m_view->isEnabled() || !(flags & Qt::ItemIsEnabled);
        const QRect r = m_view->visualRect(index);
        // A cell can exist in the model and yet be scrolled out of the viewport or lie in a hidden
        // column. It stays valid and readable then, and is marked as out of sight.
        if (!m_view->isVisible() || r.isEmpty() || !m_view->viewport()->rect().intersects(r))
            s.invisible = s.offscreen = true;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the cell interface is the second base class and lies at another
        // address than the first, so converting this straight to void* would give the caller the
        // wrong pointer.
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override
    {
        const QModelIndex index = modelIndex();
        return index.isValid() && m_view->selectionModel() && m_view->selectionModel()->isSelected(index);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        // The cells of a column share the one header that the table keeps for it. A cell that is
        // no longer valid names no header.
        if (QAccessibleInterface* header = isValid() ? m_table->headerCell(m_column) : nullptr)
            return {header};
        return {};
    }
    // The indicator column shows marks, not numbers: there is nothing to name a row by.
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return m_table; }

private:
    // Fixed for the life of the object, matching the key it is cached under. When rows move, the
    // table deletes the cell and makes another on demand.
    const int m_row;
    const int m_column;
};

// ---- A column header ---------------------------------------------------------------------------

class GridAccessibleHeader : public GridAccessiblePart {
public:
    GridAccessibleHeader(GridAccessible* table, GridView* view, int column)
        : GridAccessiblePart(table, view), m_column(column)
    {
    }

    int column() const { return m_column; }

    // Checks only the upper bound, as headerCell() makes no header for a negative column. The
    // model may have lost columns since then.
    bool isValid() const override
    {
        return m_view && m_view->model() && m_column < m_view->model()->columnCount(m_view->rootIndex());
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        return m_view->model()->headerData(m_column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QHeaderView* titles = m_view->horizontalHeader();
        if (titles->isSectionHidden(m_column))
            return {};
        // sectionViewportPosition() already takes horizontal scrolling into account, so x can be
        // negative for a title partly scrolled out. The title spans the full height of the header.
        const QRect r(titles->sectionViewportPosition(m_column), 0, titles->sectionSize(m_column),
                      titles->viewport()->height());
        return QRect(titles->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QHeaderView* titles = m_view->horizontalHeader();
        const int x = titles->sectionViewportPosition(m_column);
        // A title is out of sight when its right edge is at or before 0 or its left edge is at or
        // past the width. With a width of 80, x = -80 is out of sight while x = -79 still shows
        // one pixel.
        if (!titles->isVisible() || titles->isSectionHidden(m_column) || x + titles->sectionSize(m_column) <= 0 ||
            x >= titles->viewport()->width())
            s.invisible = s.offscreen = true;
        return s;
    }

private:
    const int m_column;
};

// ---- The table ---------------------------------------------------------------------------------

GridAccessible::GridAccessible(GridView* view) : QAccessibleWidget(view, QAccessible::Table)
{
    tablesByView().insert(view, this);
}

// The parts go first because they point back to this table. The entry is searched by value, not by
// view, because after viewDestroyed() gridView() gives null and there is no key to look up.
GridAccessible::~GridAccessible()
{
    dropCells(0);
    auto& tables = tablesByView();
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        if (it.value() == this) {
            tables.erase(it);
            break;
        }
    }
}

// The initialiser of the static runs once however often this is called, so the factory is not
// installed twice.
void GridAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// Does nothing for a view that nobody has asked about, as looking it up makes no table. Cells
// above first keep their positions and stay cached; a first of 0 or less also drops the headers.
void GridAccessible::rowsChanged(const GridView* view, int first)
{
    if (GridAccessible* table = tablesByView().value(view))
        table->dropCells(std::max(0, first));
}

// Leaves early when nobody listens, before queryAccessibleInterface() would make a table for the
// view. A grid without focus stays silent too, or a change of its current cell would appear to
// take the focus from where it is.
void GridAccessible::currentChanged(const GridView* view, const QModelIndex& current)
{
    if (!QAccessible::isActive() && !eventListener)
        return;
    if (!current.isValid() || !viewHasFocus(view))
        return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(const_cast<GridView*>(view));
    QAccessibleTableInterface* table = iface ? iface->tableInterface() : nullptr;
    QAccessibleInterface* cell = table ? table->cellAt(current.row(), current.column()) : nullptr;
    if (!cell)
        return;
    // Made from the interface, not from an object, because a cell has no QObject. It lives on the
    // stack, as sendEvent() only borrows it.
    QAccessibleEvent event(cell, QAccessible::Focus);
    sendEvent(&event);
}

// The table can outlive its view. The flag makes isValid() false from here on, so gridView() gives
// null and the row and column counts become 0, whatever the base class still reports.
void GridAccessible::viewDestroyed(const GridView* view)
{
    if (GridAccessible* table = tablesByView().value(view)) {
        table->dropCells(0);
        table->m_viewGone = true;
    }
}

// Returns the listener that was set before, so a caller can put it back afterwards.
GridAccessible::EventListener GridAccessible::setEventListener(EventListener listener)
{
    return std::exchange(eventListener, listener);
}

// The one way the table reaches its view, and null once that is gone; callers test the result. The
// static_cast holds because the constructor takes nothing but a GridView.
GridView* GridAccessible::gridView() const
{
    return isValid() ? static_cast<GridView*>(widget()) : nullptr;
}

// Returns the first row in sight and how many there are, counting a row that shows only in part.
// child(), indexOfChild() and makeRoom() all build on this pair.
std::pair<int, int> GridAccessible::rowsInSight() const
{
    const GridView* view = gridView();
    const int rows = rowCount();
    if (!view || rows == 0)
        return {0, 0};
    const int top = std::min(view->topRow(), rows - 1);
    const int height = view->viewport()->height();
    // Division rounded up: with rows of 30, a height of 90 gives 89 / 30 + 1 = 3 and a height of
    // 100 gives 99 / 30 + 1 = 4, the last one cut off.
    const int touched = height <= 0 ? 0 : (height - 1) / view->rowHeight() + 1;
    // Near the end there are fewer rows than places: with 50 rows, top 48 and 4 places, the count
    // is 2.
    return {top, int(std::min<std::int64_t>(touched, std::int64_t(rows) - top))};
}

// Deletes the cells of row first and below. Deleting the interface ends the life of the object, so
// pointers handed out earlier must not be used after this. Keys have no order in the hash, so
// every entry is looked at.
void GridAccessible::dropCells(int first)
{
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (rowOfKey(it.key()) >= first) {
            QAccessible::deleteAccessibleInterface(it.value());
            it = m_cells.erase(it);
        } else {
            ++it;
        }
    }
    // Dropping from row 0 stands for a full reset, in which the columns may have changed as well.
    if (first == 0) {
        for (QAccessible::Id id : std::as_const(m_headers))
            QAccessible::deleteAccessibleInterface(id);
        m_headers.clear();
    }
}

// Called before cells are added, with the number about to come. With 30 columns and 40 rows in
// sight there are 30 * 41 = 1230 children and the bound is 2460; a small grid gets 1024. Past the
// bound, what remains is the cells in sight and those of the current row, which a client is most
// likely to be using.
void GridAccessible::makeRoom(int adding) const
{
    const std::int64_t bound = std::max<std::int64_t>(minCachedCells, 2 * std::int64_t(childCount()));
    if (m_cells.size() + adding <= bound)
        return;
    const auto [top, count] = rowsInSight();
    const GridView* view = gridView();
    // Without a view or a current cell this is -1, which matches no cached row, so no extra row is
    // spared.
    const int current = view ? view->currentIndex().row() : -1;
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        const int row = rowOfKey(it.key());
        if ((row < top || row >= top + count) && row != current) {
            QAccessible::deleteAccessibleInterface(it.value());
            it = m_cells.erase(it);
        } else {
            ++it;
        }
    }
}

bool GridAccessible::isValid() const
{
    return !m_viewGone && QAccessibleWidget::isValid();
}

QAccessible::Role GridAccessible::role() const
{
    return QAccessible::Table;
}

QAccessible::State GridAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    // Single selection and no selection leave both flags clear, since neither allows several items
    // at once.
    if (const GridView* view = gridView()) {
        s.multiSelectable = view->selectionMode() == QAbstractItemView::MultiSelection;
        s.extSelectable = view->selectionMode() == QAbstractItemView::ExtendedSelection ||
            view->selectionMode() == QAbstractItemView::ContiguousSelection;
    }
    return s;
}

void* GridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// The children are the headers and the cells of the rows in sight, not the whole table: 5 columns
// with 20 rows in sight make 105. A client that walks all children thus stays clear of the
// millions of rows a model may have; cellAt() still reaches any of them.
int GridAccessible::childCount() const
{
    const int columns = columnCount();
    return clampToInt(std::int64_t(columns) * (1 + rowsInSight().second));
}

// Headers come first, then the cells row by row. With 5 columns and top row 100, index 12 leaves k
// = 7, which is row 101, column 2. The test for no columns also guards the division below.
QAccessibleInterface* GridAccessible::child(int index) const
{
    const int columns = columnCount();
    if (index < 0 || columns == 0)
        return nullptr;
    if (index < columns)
        return headerCell(index);
    const auto [top, count] = rowsInSight();
    const int k = index - columns;
    if (k / columns >= count)
        return nullptr;
    return cellAt(top + k / columns, k % columns);
}

// The inverse of child(): with 5 columns and top row 100, the cell at row 101, column 2 gives 5 +
// 1 * 5 + 2 = 12. A cell scrolled out of sight is still valid but has no index, and a part of
// another table gives -1.
int GridAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const int columns = columnCount();
    if (auto* header = dynamic_cast<const GridAccessibleHeader*>(child))
        return header->parent() == this && header->column() < columns ? header->column() : -1;
    if (auto* cell = dynamic_cast<const GridAccessibleCell*>(child); cell && cell->parent() == this) {
        const auto [top, count] = rowsInSight();
        const int row = cell->rowIndex();
        if (row >= top && row < top + count && cell->columnIndex() < columns)
            return columns + (row - top) * columns + cell->columnIndex();
    }
    return -1;
}

// Takes screen coordinates and tries the cells, then the titles. A point inside the viewport but
// on no cell, say below the last row, ends there with null.
QAccessibleInterface* GridAccessible::childAt(int x, int y) const
{
    const GridView* view = gridView();
    if (!view)
        return nullptr;
    const QPoint global(x, y);
    const QPoint inViewport = view->viewport()->mapFromGlobal(global);
    if (view->viewport()->rect().contains(inViewport)) {
        const QModelIndex index = view->indexAt(inViewport);
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }
    const QHeaderView* titles = view->horizontalHeader();
    const QPoint inTitles = titles->viewport()->mapFromGlobal(global);
    if (titles->isVisible() && titles->viewport()->rect().contains(inTitles)) {
        // The logical column, as the model numbers it, not its place on screen, because headers
        // are kept by model column. It is -1 past the last title.
        const int column = titles->logicalIndexAt(inTitles.x());
        return column >= 0 ? headerCell(column) : nullptr;
    }
    return nullptr;
}

QAccessibleInterface* GridAccessible::focusChild() const
{
    const GridView* view = gridView();
    if (!view)
        return nullptr;
    const QModelIndex current = view->currentIndex();
    if (current.isValid() && viewHasFocus(view))
        return cellAt(current.row(), current.column());
    return QAccessibleWidget::focusChild(); // an open cell editor, say
}

QAccessibleInterface* GridAccessible::caption() const
{
    return nullptr;
}

QAccessibleInterface* GridAccessible::summary() const
{
    return nullptr;
}

// Gives the cached cell or makes and registers one, after which Qt's registry owns it and the
// cache holds only its id. The pointer is good until dropCells() or makeRoom() deletes the cell.
QAccessibleInterface* GridAccessible::cellAt(int row, int column) const
{
    GridView* view = gridView();
    if (!view || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return nullptr;
    const quint64 key = cellKey(row, column);
    // An id that Qt no longer knows gives null, and the code goes on to make a new cell whose id
    // replaces the old one under the same key.
    if (const auto it = m_cells.constFind(key); it != m_cells.constEnd())
        if (QAccessibleInterface* cell = QAccessible::accessibleInterface(it.value()))
            return cell;
    // Must come before the insertion, or a new cell out of sight could be deleted right before it
    // is returned.
    makeRoom(1);
    auto* cell = new GridAccessibleCell(const_cast<GridAccessible*>(this), view, row, column);
    m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

// Works like cellAt() but without a bound, as there is at most one header for each column.
QAccessibleInterface* GridAccessible::headerCell(int column) const
{
    GridView* view = gridView();
    if (!view || column < 0 || column >= columnCount())
        return nullptr;
    if (const auto it = m_headers.constFind(column); it != m_headers.constEnd())
        if (QAccessibleInterface* header = QAccessible::accessibleInterface(it.value()))
            return header;
    auto* header = new GridAccessibleHeader(const_cast<GridAccessible*>(this), view, column);
    m_headers.insert(column, QAccessible::registerAccessibleInterface(header));
    return header;
}

int GridAccessible::selectedCellCount() const
{
    const GridView* view = gridView();
    return view ? clampToInt(SelectionShape(view).cellCount()) : 0;
}

QList<QAccessibleInterface*> GridAccessible::selectedCells() const
{
    const GridView* view = gridView();
    if (!view)
        return {};
    const SelectionShape shape(view);
    if (shape.isEmpty())
        return {};
    // Room first, so that making the cells listed never drops one listed before it.
    makeRoom(maxListed);
    QList<QAccessibleInterface*> cells;
    shape.forEachBand([&](std::int64_t first, std::int64_t last, const Spans& columns) {
        for (std::int64_t row = first; row <= last; ++row)
            for (const auto& span : columns)
                for (std::int64_t column = span.first; column <= span.second; ++column) {
                    // Returning false ends the three loops and the walk over the bands together.
                    // The list is cut at this point, while selectedCellCount() still tells the
                    // full number.
                    if (cells.size() == maxListed)
                        return false;
                    if (QAccessibleInterface* cell = cellAt(int(row), int(column)))
                        cells.append(cell);
                }
        return true;
    });
    return cells;
}

// Reads the model directly, the same text as the header's name, without making a header for it.
QString GridAccessible::columnDescription(int column) const
{
    const GridView* view = gridView();
    if (!view || column < 0 || column >= columnCount())
        return {};
    return view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

QString GridAccessible::rowDescription(int) const
{
    return {};
}

int GridAccessible::selectedColumnCount() const
{
    return int(selectedColumns().size());
}

// Counted from the bands and not from selectedRows(), whose list stops at maxListed and would give
// too small a number.
int GridAccessible::selectedRowCount() const
{
    const GridView* view = gridView();
    return view ? clampToInt(SelectionShape(view).rowCount()) : 0;
}

int GridAccessible::columnCount() const
{
    const GridView* view = gridView();
    return view && view->model() ? view->model()->columnCount(view->rootIndex()) : 0;
}

// Zero when the view or model is gone, which makes the range checks in cellAt() and
// isRowSelected() refuse every row.
int GridAccessible::rowCount() const
{
    const GridView* view = gridView();
    return view && view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
}

QList<int> GridAccessible::selectedColumns() const
{
    const GridView* view = gridView();
    if (!view)
        return {};
    const SelectionShape shape(view);
    QList<int> columns;
    // Asks the ranges once for each column, so the cost does not grow with the rows. An empty
    // selection ends the loop before it starts.
    for (std::int64_t column = 0; !shape.isEmpty() && column < shape.columns(); ++column)
        if (shape.columnSelected(column))
            columns.append(int(column));
    return columns;
}

QList<int> GridAccessible::selectedRows() const
{
    const GridView* view = gridView();
    if (!view)
        return {};
    const SelectionShape shape(view);
    QList<int> rows;
    shape.forEachBand([&](std::int64_t first, std::int64_t last, const Spans& columns) {
        // Each row of a band has the same columns selected, so one test decides for the whole band
        // and the rows are then listed without another.
        if (covers(columns, 0, shape.columns() - 1))
            for (std::int64_t row = first; row <= last; ++row) {
                if (rows.size() == maxListed)
                    return false;
                rows.append(int(row));
            }
        return true;
    });
    return rows;
}

bool GridAccessible::isColumnSelected(int column) const
{
    const GridView* view = gridView();
    return view && column >= 0 && column < columnCount() && SelectionShape(view).columnSelected(column);
}

bool GridAccessible::isRowSelected(int row) const
{
    const GridView* view = gridView();
    return view && row >= 0 && row < rowCount() && SelectionShape(view).rowSelected(row);
}

namespace {

// Selects or unselects a whole row or column as the view's selection mode and behaviour allow;
// false when they do not (a grid that selects one cell at a time cannot select a row of many).
bool selectLine(GridView* view, Qt::Orientation orientation, int line, bool select)
{
    QAbstractItemModel* model = view ? view->model() : nullptr;
    QItemSelectionModel* selection = view ? view->selectionModel() : nullptr;
    if (!model || !selection)
        return false;
    const QModelIndex root = view->rootIndex();
    const int rows = model->rowCount(root);
    const int columns = model->columnCount(root);
    // A row is the horizontal line, so line is a row number when this is true and a column number
    // otherwise.
    const bool isRow = orientation == Qt::Horizontal;
    if (line < 0 || line >= (isRow ? rows : columns) || rows == 0 || columns == 0)
        return false;
    // The two corners of the line: row 3 of 5 columns runs from (3,0) to (3,4), and column 2 of 10
    // rows from (0,2) to (9,2).
    const QItemSelectionRange range(model->index(isRow ? line : 0, isRow ? 0 : line, root),
                                    model->index(isRow ? line : rows - 1, isRow ? columns - 1 : line, root));
    const QAbstractItemView::SelectionMode mode = view->selectionMode();
    const QAbstractItemView::SelectionBehavior behavior = view->selectionBehavior();
    // In a table with a single column a row is one cell, so the limits on selecting whole lines do
    // not apply to it.
    const bool oneCell = range.width() == 1 && range.height() == 1;
    if (mode == QAbstractItemView::NoSelection)
        return false;
    if (!select) {
        // Unselecting a line across a contiguous selection could split it in two: only a
        // selection that lies wholly in the line, or does not reach it, is left in one piece.
        if (mode == QAbstractItemView::ContiguousSelection) {
            // With rows 2-6 selected, unselecting row 4 both touches the selection and leaves
            // cells beyond the line, so it is refused. With only row 4 selected nothing lies
            // beyond, and it goes ahead.
            bool touched = false, beyond = false;
            for (const QItemSelectionRange& r : selection->selection()) {
                touched = touched || r.intersects(range);
                beyond = beyond || !range.contains(r.topLeft()) || !range.contains(r.bottomRight());
            }
            if (touched && beyond)
                return false;
        }
        // Also true when nothing in the line was selected: the line is unselected afterwards,
        // which is what was asked.
        selection->select(QItemSelection(range.topLeft(), range.bottomRight()), QItemSelectionModel::Deselect);
        return true;
    }
    // A behaviour that selects whole rows cannot select a column of several rows, and the other way round.
    if (!oneCell && behavior == (isRow ? QAbstractItemView::SelectColumns : QAbstractItemView::SelectRows))
        return false;
    // One item at a time: a line of several cells only when the view selects whole lines.
    const bool lineIsItem = behavior == (isRow ? QAbstractItemView::SelectRows : QAbstractItemView::SelectColumns);
    // With single selection, a row of 5 cells is refused when the view selects items but accepted
    // when it selects rows, as the row is then the one item.
    if (mode == QAbstractItemView::SingleSelection && !oneCell && !lineIsItem)
        return false;
    // Single and contiguous modes hold one item or one block, so the new line takes the place of
    // what was selected. In the other modes it is added.
    const bool replace = mode == QAbstractItemView::SingleSelection || mode == QAbstractItemView::ContiguousSelection;
    selection->select(QItemSelection(range.topLeft(), range.bottomRight()),
                      replace ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select);
    return true;
}

} // namespace

// Like the three methods after it, it answers false once the view is gone, because selectLine()
// accepts a null view.
bool GridAccessible::selectRow(int row)
{
    return selectLine(gridView(), Qt::Horizontal, row, true);
}

bool GridAccessible::selectColumn(int column)
{
    return selectLine(gridView(), Qt::Vertical, column, true);
}

bool GridAccessible::unselectRow(int row)
{
    return selectLine(gridView(), Qt::Horizontal, row, false);
}

bool GridAccessible::unselectColumn(int column)
{
    return selectLine(gridView(), Qt::Vertical, column, false);
}

void GridAccessible::modelChange(QAccessibleTableModelChangeEvent* event)
{
    switch (event->modelChangeType()) {
    case QAccessibleTableModelChangeEvent::RowsInserted:
    case QAccessibleTableModelChangeEvent::RowsRemoved:
        // Rows above the change keep their numbers: after an insertion at row 10, the cells of
        // rows 0 to 9 stay. Those from 10 on now stand for other records and are made again when
        // asked for.
        dropCells(std::max(0, event->firstRow()));
        break;
    case QAccessibleTableModelChangeEvent::DataChanged:
        break; // cells read their text when asked
    default:
        // A reset or a change of columns can alter what any position means, so all cells and
        // headers go.
        dropCells(0);
        break;
    }
}
