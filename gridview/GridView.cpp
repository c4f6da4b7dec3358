// The table view for very many rows: geometry from row numbers, painting of the rows in sight only.
#include "gridview/GridView.h"

#include "gridview/GridAccessible.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

// Shows a table whose rows share one height, so a row's place comes from arithmetic on its number
// and the vertical scroll bar's value, which is the number of the top row. Column places come from
// the titles, a header view that also maps visual order to logical index. Model signals, title
// signals and font changes lead to updateGeometries(), which sets the margins, the scroll ranges
// and the places of the titles and the indicator. Painting, hit testing and selection then read
// topRow(), pageRows() and m_rowHeight. Products of row numbers are worked out in 64 bits and
// brought into range before they become an int.
constexpr int indicatorWidth = 12;

// Far enough outside any viewport to be out of sight, and far from overflowing when added to.
constexpr std::int64_t farAway = 1 << 28;

// With rows 20 pixels high, row 1,000,000,000 lies 20,000,000,000 pixels down, which no int holds;
// it becomes 268,435,456, and a row height can still be added to that.
int clampToFar(std::int64_t y)
{
    return static_cast<int>(std::clamp<std::int64_t>(y, -farAway, farAway));
}

} // namespace

// ---- The indicator column ----------------------------------------------------------------------

// A column of blank header sections beside the rows in sight, each with its row's mark; the
// corner above it, when the titles show, is a blank section too.
class GridView::IndicatorBar : public QWidget {
public:
    explicit IndicatorBar(GridView* view) : QWidget(view), m_view(view) {}

    // In the bar's own coordinates, where the title height comes first: with titles 20 high, rows
    // 20 high and row 100 on top, row 103 starts at 20 + 3 * 20 = 80. Rows scrolled off above get
    // a smaller y than the title height, down to the negative limit.
    QRect rowRect(int row) const
    {
        const std::int64_t y = m_view->titleHeight() + (std::int64_t(row) - m_view->topRow()) * m_view->m_rowHeight;
        return QRect(0, clampToFar(y), width(), m_view->m_rowHeight);
    }

protected:
    // Paints the sections that meet the damaged area, found by division and not by a walk from row
    // 0. With titles and rows 20 high, damage starting at y 50 begins at top + (50 - 20) / 20, the
    // second row in sight. The row counter is 64 bits wide so that stepping past the last possible
    // int row cannot overflow.
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().window());
        const int head = m_view->titleHeight();
        if (head > 0)
            paintSection(painter, QRect(0, 0, width(), head));
        const int rows = m_view->rowCount();
        const int top = m_view->topRow();
        const int h = m_view->m_rowHeight;
        const QColor ink = palette().color(QPalette::ButtonText);
        for (std::int64_t row = top + std::max(0, event->rect().top() - head) / h;
             row < rows && head + (row - top) * h <= event->rect().bottom(); ++row) {
            const QRect rect = rowRect(static_cast<int>(row));
            paintSection(painter, rect);
            paintMark(painter, rect, m_view->markOf(static_cast<int>(row)), ink);
        }
    }

    // The wheel over the indicator scrolls the rows, as over the cells.
    void wheelEvent(QWheelEvent* event) override { QCoreApplication::sendEvent(m_view->viewport(), event); }

private:
    void paintSection(QPainter& painter, const QRect& rect) const
    {
        QStyleOptionHeader option;
        option.initFrom(this);
        option.state |= QStyle::State_Raised;
        option.orientation = Qt::Vertical;
        option.position = QStyleOptionHeader::Middle;
        option.rect = rect;
        style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, this);
    }

    // A triangle for the current row, a text cursor for the row in edit, an asterisk for the
    // row being inserted.
    static void paintMark(QPainter& painter, const QRect& rect, RowMark mark, const QColor& ink)
    {
        // The mark is at most 8 pixels high and leaves 4 pixels of the row free. A row 20 high
        // gets 8; one 5 high would get 1, too little for a shape, so it gets no mark.
        const int h = std::min(8, rect.height() - 4);
        if (mark == RowMark::None || h < 2)
            return;
        painter.save();
        painter.setClipRect(rect);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const int cx = rect.center().x();
        const int top = rect.center().y() - h / 2;
        const int bottom = top + h;
        if (mark == RowMark::Edit) {
            painter.setPen(QPen(ink, 1));
            painter.drawLine(cx, top, cx, bottom);
            painter.drawLine(cx - 2, top, cx + 2, top);
            painter.drawLine(cx - 2, bottom, cx + 2, bottom);
        } else if (mark == RowMark::Insert) {
            painter.setPen(QPen(ink, 1));
            const int r = h / 2;
            const int cy = top + r;
            painter.drawLine(cx, cy - r, cx, cy + r);
            painter.drawLine(cx - r, cy, cx + r, cy);
            painter.drawLine(cx - r + 1, cy - r + 1, cx + r - 1, cy + r - 1);
            painter.drawLine(cx - r + 1, cy + r - 1, cx + r - 1, cy - r + 1);
        } else {
            // At the full height of 8 the triangle is 4 wide: its upright side is 2 left of the
            // centre and its tip 2 right of it, halfway down.
            const int x = cx - h / 4;
            const QPoint marker[3] = {{x, top}, {x + h / 2, top + h / 2}, {x, bottom}};
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawPolygon(marker, 3);
        }
        painter.restore();
    }

    // The parent widget, which owns this bar. Qt deletes the bar after the GridView part of the
    // parent is gone, so nothing here may use the pointer during destruction.
    GridView* m_view;
};

// ---- The cell editor ---------------------------------------------------------------------------

namespace {

// The line editor of a text cell, with the text it was given.
class CellLineEdit : public QLineEdit {
public:
    // The length limit is lifted before any text is set, because a line editor cuts text to the
    // limit in force when it arrives.
    explicit CellLineEdit(QWidget* parent) : QLineEdit(parent)
    {
        setFrame(false);
        setMaxLength(INT_MAX); // not the line editor's default 32,767: a cell's text is edited whole
    }
    // Filled by setEditorData() each time the editor is loaded and compared in setModelData(), so
    // it holds the text as the editor shows it, not the raw model value.
    QString given;
};

} // namespace

// The type of the edit value decides: a string gets the line editor above, while other types, an
// invalid value included, get the editor Qt picks for them.
QWidget* GridView::CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    if (index.data(Qt::EditRole).userType() != QMetaType::QString)
        return QStyledItemDelegate::createEditor(parent, option, index);
    return new CellLineEdit(parent);
}

void GridView::CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    QStyledItemDelegate::setEditorData(editor, index);
    // The text is read back after the base class has filled the editor, so that the later
    // comparison is between two texts from the same widget. The class has no meta-object of its
    // own, hence dynamic_cast and not qobject_cast.
    if (auto* line = dynamic_cast<CellLineEdit*>(editor))
        line->given = line->text();
}

// Text left as it was given is not written, so opening and closing an editor causes no setData()
// on the model. Other editors always write.
void GridView::CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* line = dynamic_cast<CellLineEdit*>(editor); line && line->text() == line->given)
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

void GridView::CellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                  const QModelIndex&) const
{
    if (editor)
        editor->setGeometry(option.rect);
}

// ---- The view ----------------------------------------------------------------------------------

GridView::GridView(QWidget* parent) : QAbstractItemView(parent)
{
    // Installed before anything can ask for this view's accessible interface.
    GridAccessible::install();
    m_titles = new QHeaderView(Qt::Horizontal, this);
    m_titles->installEventFilter(this);
    // The titles and the indicator both have to exist before the first updateGeometries(), which
    // uses them without a check.
    m_indicator = new IndicatorBar(this);
    m_indicator->installEventFilter(this);
    auto relayout = [this] {
        updateGeometries();
        viewport()->update();
    };
    connect(m_titles, &QHeaderView::sectionResized, this, [this, relayout](int, int oldSize, int newSize) {
        // A column hidden or shown changes which titles the size hint measures.
        if (oldSize == 0 || newSize == 0)
            m_titleHint = -1;
        if (!m_settingWidths)
            relayout();
    });
    connect(m_titles, &QHeaderView::sectionCountChanged, this, [this, relayout] {
        m_titleHint = -1;
        relayout();
    });
    connect(m_titles, &QHeaderView::geometriesChanged, this, [this, relayout] {
        m_titleHint = -1;
        relayout();
    });
    connect(m_titles, &QHeaderView::sectionMoved, this, [this] {
        m_titleHint = -1;
        updateEditorGeometries();
        viewport()->update();
    });
    setItemDelegate(new CellDelegate(this));
    // The two bars count in different units: the horizontal value is pixels, the vertical one is
    // rows. topRow() and all row arithmetic rest on the vertical bar counting rows.
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);
    updateRowHeight();
}

GridView::~GridView()
{
    // Goes first, while the view can still be asked for its model and geometry.
    GridAccessible::viewDestroyed(this);
    // The titles and the indicator outlive this part of the view (Qt deletes children later, from
    // QWidget): nothing they or the model still report may reach it.
    for (const QMetaObject::Connection& c : m_modelConnections)
        disconnect(c);
    disconnect(m_titles, nullptr, this, nullptr);
    m_titles->removeEventFilter(this);
    m_indicator->removeEventFilter(this);
}

QWidget* GridView::indicator() const
{
    return m_indicator;
}

QRect GridView::indicatorRect(int row) const
{
    return m_indicator->rowRect(row);
}

void GridView::setIndicatorVisible(bool visible)
{
    // No relayout is needed here: showing or hiding the bar sends it an event that eventFilter()
    // answers with updateGeometries().
    m_indicator->setVisible(visible);
}

bool GridView::isIndicatorVisible() const
{
    // Asks for the hidden flag and not isVisible(), which would be false for as long as the window
    // itself is not shown.
    return !m_indicator->isHidden();
}

void GridView::setShowGrid(bool show)
{
    if (show == m_showGrid)
        return;
    m_showGrid = show;
    // visualRect() gives one pixel in each direction to the grid line, so an open editor changes
    // size with it.
    updateEditorGeometries();
    viewport()->update();
}

int GridView::topRow() const
{
    return verticalScrollBar()->value();
}

int GridView::pageRows() const
{
    // Whole rows only; a part-shown row at the bottom is not counted. It is at least 1, so that a
    // viewport lower than one row still pages and scrolls by a row.
    return std::max(1, viewport()->height() / m_rowHeight);
}

int GridView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

// The size hint has to measure titles, so it is kept in m_titleHint until something sets that to
// -1. The height is never below the minimum that updateRowHeight() sets: with a minimum of 20, a
// hint of 24 gives 24 and a hint of 0 gives 20.
int GridView::titleHeight() const
{
    if (m_titles->isHidden())
        return 0;
    if (m_titleHint < 0)
        m_titleHint = m_titles->sizeHint().height();
    return std::max(m_titles->minimumHeight(), m_titleHint);
}

void GridView::titlesChanged()
{
    // Cleared before updateGeometries(), which would otherwise lay out with the old height.
    m_titleHint = -1;
    updateGeometries();
    m_titles->viewport()->update();
}

// Widths go by logical column. Surplus widths are ignored and surplus columns keep their size.
void GridView::setColumnWidths(const QList<int>& widths)
{
    const int count = std::min<int>(m_titles->count(), widths.size());
    if (count == 0)
        return;
    // The titles work out where a column lies after each resize only to repaint from there; with
    // their updates off they leave it for the one repaint at the end.
    const bool updates = m_titles->updatesEnabled();
    m_titles->setUpdatesEnabled(false);
    // Holds back the relayout that each sectionResized would start, so 300 columns cost one
    // relayout at the end and not 300. The title hint is still cleared in that handler when a
    // width goes to or from 0.
    m_settingWidths = true;
    for (int c = 0; c < count; ++c)
        m_titles->resizeSection(c, widths[c]);
    m_settingWidths = false;
    m_titles->setUpdatesEnabled(updates);
    updateGeometries();
    viewport()->update();
    updateEditorGeometries();
}

void GridView::updateRowHeight()
{
    // A font 16 pixels high gives rows of 20. The height is never below 1, because it is a divisor
    // throughout the view.
    m_rowHeight = std::max(1, fontMetrics().height() + 4);
    m_titleHint = -1;
    // The title row shows even before there are any fields.
    m_titles->setMinimumHeight(m_rowHeight);
    updateGeometries();
    viewport()->update();
    m_indicator->update();
}

void GridView::updateIndicator()
{
    m_indicator->update();
}

// Without a current cell currentIndex().row() is -1, which matches no row, so no mark shows.
GridView::RowMark GridView::markOf(int row) const
{
    return row == currentIndex().row() ? RowMark::Current : RowMark::None;
}

void GridView::setModel(QAbstractItemModel* newModel)
{
    // The old model's connections go first, so that it can no longer report rows to a view that
    // shows another model.
    for (const QMetaObject::Connection& c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    QAbstractItemView::setModel(newModel);
    // The titles share the view's model. Both have connected their own slots by the time the
    // connections below are made, and Qt runs slots in the order of connection, so rowsChanged()
    // finds the titles already up to date.
    m_titles->setModel(newModel);
    m_titleHint = -1;
    if (newModel) {
        // Only rows directly under the root are counted by rowCount(), so changes under another
        // parent are left alone.
        m_modelConnections << connect(newModel, &QAbstractItemModel::rowsInserted, this,
                                      [this](const QModelIndex& parent, int first, int) {
                                          if (parent == rootIndex())
                                              rowsChanged(first);
                                      });
        m_modelConnections << connect(newModel, &QAbstractItemModel::rowsRemoved, this,
                                      [this](const QModelIndex& parent, int first, int) {
                                          if (parent == rootIndex())
                                              rowsChanged(first);
                                      });
        m_modelConnections << connect(newModel, &QAbstractItemModel::modelReset, this, [this] {
            m_titleHint = -1;
            rowsChanged(0);
        });
        m_modelConnections << connect(newModel, &QAbstractItemModel::layoutChanged, this, [this] {
            m_titleHint = -1;
            rowsChanged(0);
        });
        m_modelConnections << connect(newModel, &QAbstractItemModel::headerDataChanged, this,
                                      [this](Qt::Orientation orientation, int, int) {
                                          if (orientation == Qt::Horizontal)
                                              titlesChanged();
                                      });
    }
    rowsChanged(0);
}

void GridView::rowsChanged(int first)
{
    GridAccessible::rowsChanged(this, first);
    // Comes before the test below, because a shorter range can pull the top row back.
    updateGeometries();
    // Rows that arrive below the ones in sight change only the scroll bar.
    if (first <= topRow() + pageRows()) {
        // With row 100 on top and 10 whole rows in sight, row 110 may be part-shown, so a change
        // starting at 110 still repaints and one at 111 does not.
        viewport()->update();
        m_indicator->update();
    }
}

// In viewport coordinates; an index that is invalid, of another model or parent, or in a hidden
// column gets an empty rectangle. Rows out of sight still get one, above or below the viewport,
// limited by clampToFar(). With the grid shown, a cell 100 by 20 yields 99 by 19, which leaves the
// line uncovered.
QRect GridView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        m_titles->isSectionHidden(index.column()))
        return {};
    const int line = m_showGrid ? 1 : 0;
    const std::int64_t y = (std::int64_t(index.row()) - topRow()) * m_rowHeight;
    return QRect(m_titles->sectionViewportPosition(index.column()), clampToFar(y),
                 m_titles->sectionSize(index.column()) - line, m_rowHeight - line);
}

// A negative y is turned away first, since integer division rounds towards zero: -5 / 20 is 0 and
// would hit the top row. Points below the last row or beyond the last column give an invalid
// index.
QModelIndex GridView::indexAt(const QPoint& point) const
{
    if (!model() || point.y() < 0)
        return {};
    const std::int64_t row = topRow() + std::int64_t(point.y()) / m_rowHeight;
    const int column = m_titles->logicalIndexAt(point.x());
    if (row >= rowCount() || column < 0)
        return {};
    return model()->index(static_cast<int>(row), column, rootIndex());
}

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model())
        return;
    const int row = index.row();
    const int page = pageRows();
    int top = topRow();
    switch (hint) {
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - page + 1;
        break;
    case PositionAtCenter:
        top = row - page / 2;
        break;
    // Moves as little as possible. With top 100 and a page of 10, row 105 changes nothing, row 95
    // becomes the top, and row 115 gives 115 - 10 + 1 = 106, which puts it last.
    case EnsureVisible:
        if (row < top)
            top = row;
        else if (row - top >= page)
            top = row - page + 1;
        break;
    }
    verticalScrollBar()->setValue(std::max(0, top));

    const int column = index.column();
    if (m_titles->isSectionHidden(column))
        return;
    // A position within all the columns, not within the viewport, so it compares directly with the
    // scroll value.
    const int left = m_titles->sectionPosition(column);
    const int size = m_titles->sectionSize(column);
    const int width = viewport()->width();
    int x = horizontalScrollBar()->value();
    // A column wider than the viewport is aligned at its left edge, where its text normally
    // starts. The scroll bar brings a value outside its range back to the nearest end.
    if (hint == PositionAtCenter)
        x = left + size / 2 - width / 2;
    else if (left < x || size > width)
        x = left;
    else if (left + size > x + width)
        x = left + size - width;
    horizontalScrollBar()->setValue(x);
}

// Works in visual columns, so that the keys follow the order on screen after columns were moved,
// and turns the result back into a logical index at the end. An empty table gives an invalid
// index; without a current cell the first shown cell is taken.
QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int rows = rowCount();
    const int columns = m_titles->count();
    if (!model() || rows == 0 || columns == 0)
        return {};
    const QModelIndex current = currentIndex();
    // The visual columns that show, first and last.
    int firstVisual = 0, lastVisual = columns - 1;
    while (firstVisual < lastVisual && m_titles->isSectionHidden(m_titles->logicalIndex(firstVisual)))
        ++firstVisual;
    while (lastVisual > firstVisual && m_titles->isSectionHidden(m_titles->logicalIndex(lastVisual)))
        --lastVisual;
    if (!current.isValid())
        return model()->index(0, m_titles->logicalIndex(firstVisual), rootIndex());

    // Kept in 64 bits so that a page down near the largest int row stays a plain sum; the clamp at
    // the end brings it back into the table.
    std::int64_t row = current.row();
    int visual = m_titles->visualIndex(current.column());
    // Finds the nearest shown column in the given direction, or stays put when there is none. With
    // visual column 2 hidden, a step right from 1 lands on 3. Next and previous therefore stop at
    // the row's ends and do not go on to another row.
    auto step = [&](int by) {
        for (int v = visual + by; v >= firstVisual && v <= lastVisual; v += by)
            if (!m_titles->isSectionHidden(m_titles->logicalIndex(v)))
                return v;
        return visual;
    };
    const bool control = modifiers & Qt::ControlModifier;
    switch (action) {
    case MoveUp:
        row -= 1;
        break;
    case MoveDown:
        row += 1;
        break;
    case MovePageUp:
        row -= pageRows();
        break;
    case MovePageDown:
        row += pageRows();
        break;
    case MoveLeft:
    case MovePrevious:
        visual = step(-1);
        break;
    case MoveRight:
    case MoveNext:
        visual = step(1);
        break;
    case MoveHome:
        visual = firstVisual;
        if (control)
            row = 0;
        break;
    case MoveEnd:
        visual = lastVisual;
        if (control)
            row = rows - 1;
        break;
    }
    row = std::clamp<std::int64_t>(row, 0, rows - 1);
    return model()->index(static_cast<int>(row), m_titles->logicalIndex(visual), rootIndex());
}

int GridView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int GridView::verticalOffset() const
{
    // In pixels, and held at the largest int: with rows 20 high that is reached from about row 107
    // million on, so exact places are worked out from topRow() instead.
    return static_cast<int>(std::min<std::int64_t>(std::int64_t(topRow()) * m_rowHeight, INT_MAX));
}

bool GridView::isIndexHidden(const QModelIndex& index) const
{
    return m_titles->isSectionHidden(index.column());
}

// Turns a viewport rectangle into rows and columns. With top 100 and rows 20 high, y from 10 to 70
// selects rows 100 to 103. Parts above the viewport count as the top row, and parts below the last
// row as the last row.
void GridView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel() || !model() || rowCount() == 0 || m_titles->count() == 0)
        return;
    const QRect r = rect.normalized();
    const std::int64_t rows = rowCount();
    const std::int64_t first =
        std::clamp<std::int64_t>(topRow() + std::int64_t(std::max(0, r.top())) / m_rowHeight, 0, rows - 1);
    const std::int64_t last =
        std::clamp<std::int64_t>(topRow() + std::int64_t(std::max(0, r.bottom())) / m_rowHeight, 0, rows - 1);
    // The titles answer -1 for a point beside the columns; it then counts as the first column on
    // the left side and the last one on the right.
    int left = m_titles->visualIndexAt(r.left());
    int right = m_titles->visualIndexAt(r.right());
    if (left < 0)
        left = r.left() < 0 ? 0 : m_titles->count() - 1;
    if (right < 0)
        right = r.right() < 0 ? 0 : m_titles->count() - 1;
    // One range per shown column, however many rows it spans. Columns next to each other on screen
    // need not have neighbouring logical indexes, so they cannot share one range.
    QItemSelection selection;
    for (int v = std::min(left, right); v <= std::max(left, right); ++v) {
        const int column = m_titles->logicalIndex(v);
        if (m_titles->isSectionHidden(column))
            continue;
        selection.append(QItemSelectionRange(model()->index(int(first), column, rootIndex()),
                                             model()->index(int(last), column, rootIndex())));
    }
    selectionModel()->select(selection, command);
}

// Each range is cut to the rows in sight before any pixels are worked out, which bounds the work
// and keeps the products small. For rows 0 to 2,000,000,000 with top 100 and a page of 10, rows
// 100 to 110 remain: 220 pixels at a height of 20, less the grid line.
QRegion GridView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const std::int64_t top = topRow();
    const std::int64_t bottom = top + pageRows(); // the part-shown row below the whole ones
    const int line = m_showGrid ? 1 : 0;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.model() != model() || range.parent() != rootIndex())
            continue;
        const std::int64_t first = std::max<std::int64_t>(range.top(), top);
        const std::int64_t last = std::min<std::int64_t>(range.bottom(), bottom);
        if (first > last)
            continue;
        for (int column = range.left(); column <= range.right(); ++column) {
            if (m_titles->isSectionHidden(column))
                continue;
            region += QRect(m_titles->sectionViewportPosition(column), int((first - top) * m_rowHeight),
                            m_titles->sectionSize(column) - line, int((last - first + 1) * m_rowHeight) - line);
        }
    }
    return region;
}

void GridView::updateGeometries()
{
    // Setting margins or scroll ranges can resize the viewport, and moving the titles can make
    // them signal; both lead back here. The flag ends such nested calls at once.
    if (m_inGeometry)
        return;
    m_inGeometry = true;
    const int head = titleHeight();
    const int left = m_indicator->isHidden() ? 0 : indicatorWidth;
    // The margins come before pageRows() is read, because they change the viewport's height.
    // Setting them only when they differ avoids a needless layout.
    if (viewportMargins() != QMargins(left, head, 0, 0))
        setViewportMargins(left, head, 0, 0);
    const int rows = rowCount();
    const int page = pageRows();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setSingleStep(1);
    vertical->setPageStep(page);
    // The last top row is the one that shows the final page whole: 100 rows and a page of 10 give
    // 0 to 90. A table that fits gets 0 to 0.
    vertical->setRange(0, std::max(0, rows - page));
    // Read after the vertical range is set, because a vertical bar that appears or goes changes
    // the width.
    const int width = viewport()->width();
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setSingleStep(20);
    horizontal->setPageStep(std::max(1, width));
    horizontal->setRange(0, std::max(0, m_titles->length() - width));

    // The viewport's final place. The titles lie in the margin above it, and the indicator in the
    // left margin, starting as high as the titles so that its corner section stands beside them.
    const QRect room = viewport()->geometry();
    m_titles->setGeometry(room.left(), room.top() - head, room.width(), head);
    m_titles->setOffset(horizontal->value());
    m_indicator->setGeometry(room.left() - left, room.top() - head, left, room.height() + head);
    m_inGeometry = false;
    // Called last, with the flag down and all parts in place, since the base class places open
    // editors by the new geometry.
    QAbstractItemView::updateGeometries();
}

// dx is in pixels but dy in rows, old value less new: going from row 100 to 103 gives -3, and with
// rows 20 high the picture moves up 60 pixels. The page test also keeps that product small.
void GridView::scrollContentsBy(int dx, int dy)
{
    if (dx != 0)
        m_titles->setOffset(horizontalScrollBar()->value());
    if (dy != 0)
        m_indicator->update();
    // Rows move a whole row at a time; a long jump repaints everything.
    if (std::abs(dy) < pageRows())
        viewport()->scroll(dx, dy * m_rowHeight);
    else
        viewport()->update();
    updateEditorGeometries();
}

void GridView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const int rows = rowCount();
    const int columns = m_titles->count();
    if (!model() || rows == 0 || columns == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    const int h = m_rowHeight;
    const int top = topRow();
    const std::int64_t firstRow = top + std::int64_t(std::max(0, area.top())) / h;
    const std::int64_t lastRow = std::min<std::int64_t>(rows - 1, top + std::int64_t(std::max(0, area.bottom())) / h);
    if (firstRow > lastRow)
        return;
    // The titles find the first and last visual column under the damaged area, so columns outside
    // it cost nothing.
    int firstVisual = m_titles->visualIndexAt(std::max(0, area.left()));
    if (firstVisual < 0)
        return; // right of the last column
    int lastVisual = m_titles->visualIndexAt(area.right());
    if (lastVisual < 0)
        lastVisual = columns - 1;

    const int line = m_showGrid ? 1 : 0;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QItemSelectionModel* selection = selectionModel();
    const QColor gridColor =
        QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    // The option is reused for all cells, so each cell starts again from this state; otherwise the
    // selected or focus flag of one would carry over to the next.
    const QStyle::State baseState = option.state;
    int right = 0;
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
        const int y = int((row - top) * h);
        for (int v = firstVisual; v <= lastVisual; ++v) {
            const int column = m_titles->logicalIndex(v);
            if (m_titles->isSectionHidden(column))
                continue;
            const QModelIndex index = model()->index(int(row), column, rootIndex());
            const int x = m_titles->sectionViewportPosition(column);
            const int w = m_titles->sectionSize(column);
            // Remembers the right edge of the painted cells, so that the grid lines end with the
            // columns and do not run into the empty space beside them.
            right = std::max(right, x + w);
            option.rect = QRect(x, y, w - line, h - line);
            option.state = baseState;
            if (selection && selection->isSelected(index))
                option.state |= QStyle::State_Selected;
            // In an enabled view the model's flags decide cell by cell; in a disabled view the
            // state taken from the widget stays for all cells.
            if (isEnabled()) {
                const bool enabled = model()->flags(index) & Qt::ItemIsEnabled;
                option.state.setFlag(QStyle::State_Enabled, enabled);
                option.palette.setCurrentColorGroup(enabled ? QPalette::Normal : QPalette::Disabled);
            }
            if (focus && index == current)
                option.state |= QStyle::State_HasFocus;
            // The row's background panel goes beneath what the delegate paints.
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
            if (QAbstractItemDelegate* delegate = itemDelegateForIndex(index))
                delegate->paint(&painter, option, index);
        }
    }
    if (!m_showGrid || right <= 0)
        return;
    // The lines are drawn after all cells, in the pixels that the cell rectangles left free.
    painter.setPen(gridColor);
    const int bottom = int((lastRow - top + 1) * h);
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
        // The last pixel of the row: with rows 20 high the top row's line is at y 19, the next at
        // 39.
        const int y = int((row - top + 1) * h) - 1;
        painter.drawLine(std::max(0, area.left()), y, right - 1, y);
    }
    for (int v = firstVisual; v <= lastVisual; ++v) {
        const int column = m_titles->logicalIndex(v);
        if (m_titles->isSectionHidden(column))
            continue;
        // The last pixel of the column: one that starts at 50 and is 100 wide has its line at 149.
        const int x = m_titles->sectionViewportPosition(column) + m_titles->sectionSize(column) - 1;
        painter.drawLine(x, int((firstRow - top) * h), x, bottom - 1);
    }
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // The whole bar is repainted, since the mark leaves one row and appears in another.
    m_indicator->update();
    GridAccessible::currentChanged(this, current);
}

void GridView::changeEvent(QEvent* event)
{
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateRowHeight();
}

// Only watches: the events still go on to the base class and to the widget they were meant for.
// ShowToParent and HideToParent come even while the window is not shown, so the layout is right
// before it first appears.
bool GridView::eventFilter(QObject* watched, QEvent* event)
{
    // The titles or the indicator shown or hidden: the viewport takes the room they leave.
    if ((watched == m_titles || watched == m_indicator) &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        updateGeometries();
    // The titles in another font or style take another height.
    if (watched == m_titles && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        titlesChanged();
    return QAbstractItemView::eventFilter(watched, event);
}
