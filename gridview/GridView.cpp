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

constexpr int kIndicatorWidth = 12;

// Far enough outside any viewport to be out of sight, and far from overflowing when added to.
constexpr std::int64_t kFarAway = 1 << 28;

int ClampToFar(std::int64_t y)
{
    return static_cast<int>(std::clamp<std::int64_t>(y, -kFarAway, kFarAway));
}

} // namespace

// ---- The indicator column ----------------------------------------------------------------------

// A column of blank header sections beside the rows in sight, each with its row's mark; the
// corner above it, when the titles show, is a blank section too.
class GridView::IndicatorBar : public QWidget {
public:
    explicit IndicatorBar(GridView* view) : QWidget(view), view_(view) {}

    QRect RowRect(int row) const
    {
        const std::int64_t y = view_->TitleHeight() + (std::int64_t(row) - view_->TopRow()) * view_->rowHeight_;
        return QRect(0, ClampToFar(y), width(), view_->rowHeight_);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().window());
        const int head = view_->TitleHeight();
        if (head > 0)
            PaintSection(painter, QRect(0, 0, width(), head));
        const int rows = view_->RowCount();
        const int top = view_->TopRow();
        const int h = view_->rowHeight_;
        const QColor ink = palette().color(QPalette::ButtonText);
        for (std::int64_t row = top + std::max(0, event->rect().top() - head) / h;
             row < rows && head + (row - top) * h <= event->rect().bottom(); ++row) {
            const QRect rect = RowRect(static_cast<int>(row));
            PaintSection(painter, rect);
            PaintMark(painter, rect, view_->MarkOf(static_cast<int>(row)), ink);
        }
    }

    // The wheel over the indicator scrolls the rows, as over the cells.
    void wheelEvent(QWheelEvent* event) override { QCoreApplication::sendEvent(view_->viewport(), event); }

private:
    void PaintSection(QPainter& painter, const QRect& rect) const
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
    static void PaintMark(QPainter& painter, const QRect& rect, RowMark mark, const QColor& ink)
    {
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
            const int x = cx - h / 4;
            const QPoint marker[3] = {{x, top}, {x + h / 2, top + h / 2}, {x, bottom}};
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawPolygon(marker, 3);
        }
        painter.restore();
    }

    GridView* view_;
};

// ---- The cell editor ---------------------------------------------------------------------------

QWidget* GridView::CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    if (index.data(Qt::EditRole).userType() != QMetaType::QString)
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    return editor;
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
    GridAccessible::Install();
    titles_ = new QHeaderView(Qt::Horizontal, this);
    titles_->installEventFilter(this);
    indicator_ = new IndicatorBar(this);
    indicator_->installEventFilter(this);
    auto relayout = [this] {
        updateGeometries();
        viewport()->update();
    };
    connect(titles_, &QHeaderView::sectionResized, this, relayout);
    connect(titles_, &QHeaderView::sectionCountChanged, this, relayout);
    connect(titles_, &QHeaderView::geometriesChanged, this, relayout);
    connect(titles_, &QHeaderView::sectionMoved, this, [this] {
        updateEditorGeometries();
        viewport()->update();
    });
    setItemDelegate(new CellDelegate(this));
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);
    UpdateRowHeight();
}

GridView::~GridView()
{
    GridAccessible::ViewDestroyed(this);
    // The titles and the indicator outlive this part of the view (Qt deletes children later, from
    // QWidget): nothing they or the model still report may reach it.
    for (const QMetaObject::Connection& c : modelConnections_)
        disconnect(c);
    disconnect(titles_, nullptr, this, nullptr);
    titles_->removeEventFilter(this);
    indicator_->removeEventFilter(this);
}

QWidget* GridView::Indicator() const
{
    return indicator_;
}

QRect GridView::IndicatorRect(int row) const
{
    return indicator_->RowRect(row);
}

void GridView::SetIndicatorVisible(bool visible)
{
    indicator_->setVisible(visible);
}

bool GridView::IndicatorVisible() const
{
    return !indicator_->isHidden();
}

void GridView::setShowGrid(bool show)
{
    if (show == showGrid_)
        return;
    showGrid_ = show;
    updateEditorGeometries();
    viewport()->update();
}

int GridView::TopRow() const
{
    return verticalScrollBar()->value();
}

int GridView::PageRows() const
{
    return std::max(1, viewport()->height() / rowHeight_);
}

int GridView::RowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int GridView::TitleHeight() const
{
    return titles_->isHidden() ? 0 : std::max(titles_->minimumHeight(), titles_->sizeHint().height());
}

void GridView::UpdateRowHeight()
{
    rowHeight_ = std::max(1, fontMetrics().height() + 4);
    // The title row shows even before there are any fields.
    titles_->setMinimumHeight(rowHeight_);
    updateGeometries();
    viewport()->update();
    indicator_->update();
}

void GridView::UpdateIndicator()
{
    indicator_->update();
}

GridView::RowMark GridView::MarkOf(int row) const
{
    return row == currentIndex().row() ? RowMark::Current : RowMark::None;
}

void GridView::setModel(QAbstractItemModel* newModel)
{
    for (const QMetaObject::Connection& c : modelConnections_)
        disconnect(c);
    modelConnections_.clear();
    QAbstractItemView::setModel(newModel);
    titles_->setModel(newModel);
    if (newModel) {
        modelConnections_ << connect(newModel, &QAbstractItemModel::rowsInserted, this,
                                     [this](const QModelIndex& parent, int first, int) {
                                         if (parent == rootIndex())
                                             RowsChanged(first);
                                     });
        modelConnections_ << connect(newModel, &QAbstractItemModel::rowsRemoved, this,
                                     [this](const QModelIndex& parent, int first, int) {
                                         if (parent == rootIndex())
                                             RowsChanged(first);
                                     });
        modelConnections_ << connect(newModel, &QAbstractItemModel::modelReset, this, [this] { RowsChanged(0); });
        modelConnections_ << connect(newModel, &QAbstractItemModel::layoutChanged, this, [this] { RowsChanged(0); });
    }
    RowsChanged(0);
}

void GridView::RowsChanged(int first)
{
    GridAccessible::RowsChanged(this, first);
    updateGeometries();
    // Rows that arrive below the ones in sight change only the scroll bar.
    if (first <= TopRow() + PageRows()) {
        viewport()->update();
        indicator_->update();
    }
}

QRect GridView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        titles_->isSectionHidden(index.column()))
        return {};
    const int line = showGrid_ ? 1 : 0;
    const std::int64_t y = (std::int64_t(index.row()) - TopRow()) * rowHeight_;
    return QRect(titles_->sectionViewportPosition(index.column()), ClampToFar(y),
                 titles_->sectionSize(index.column()) - line, rowHeight_ - line);
}

QModelIndex GridView::indexAt(const QPoint& point) const
{
    if (!model() || point.y() < 0)
        return {};
    const std::int64_t row = TopRow() + std::int64_t(point.y()) / rowHeight_;
    const int column = titles_->logicalIndexAt(point.x());
    if (row >= RowCount() || column < 0)
        return {};
    return model()->index(static_cast<int>(row), column, rootIndex());
}

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.model() != model())
        return;
    const int row = index.row();
    const int page = PageRows();
    int top = TopRow();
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
    case EnsureVisible:
        if (row < top)
            top = row;
        else if (row - top >= page)
            top = row - page + 1;
        break;
    }
    verticalScrollBar()->setValue(std::max(0, top));

    const int column = index.column();
    if (titles_->isSectionHidden(column))
        return;
    const int left = titles_->sectionPosition(column);
    const int size = titles_->sectionSize(column);
    const int width = viewport()->width();
    int x = horizontalScrollBar()->value();
    if (hint == PositionAtCenter)
        x = left + size / 2 - width / 2;
    else if (left < x || size > width)
        x = left;
    else if (left + size > x + width)
        x = left + size - width;
    horizontalScrollBar()->setValue(x);
}

QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int rows = RowCount();
    const int columns = titles_->count();
    if (!model() || rows == 0 || columns == 0)
        return {};
    const QModelIndex current = currentIndex();
    // The visual columns that show, first and last.
    int firstVisual = 0, lastVisual = columns - 1;
    while (firstVisual < lastVisual && titles_->isSectionHidden(titles_->logicalIndex(firstVisual)))
        ++firstVisual;
    while (lastVisual > firstVisual && titles_->isSectionHidden(titles_->logicalIndex(lastVisual)))
        --lastVisual;
    if (!current.isValid())
        return model()->index(0, titles_->logicalIndex(firstVisual), rootIndex());

    std::int64_t row = current.row();
    int visual = titles_->visualIndex(current.column());
    auto step = [&](int by) {
        for (int v = visual + by; v >= firstVisual && v <= lastVisual; v += by)
            if (!titles_->isSectionHidden(titles_->logicalIndex(v)))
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
        row -= PageRows();
        break;
    case MovePageDown:
        row += PageRows();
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
    return model()->index(static_cast<int>(row), titles_->logicalIndex(visual), rootIndex());
}

int GridView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int GridView::verticalOffset() const
{
    return static_cast<int>(std::min<std::int64_t>(std::int64_t(TopRow()) * rowHeight_, INT_MAX));
}

bool GridView::isIndexHidden(const QModelIndex& index) const
{
    return titles_->isSectionHidden(index.column());
}

void GridView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel() || !model() || RowCount() == 0 || titles_->count() == 0)
        return;
    const QRect r = rect.normalized();
    const std::int64_t rows = RowCount();
    const std::int64_t first = std::clamp<std::int64_t>(TopRow() + std::int64_t(std::max(0, r.top())) / rowHeight_, 0, rows - 1);
    const std::int64_t last = std::clamp<std::int64_t>(TopRow() + std::int64_t(std::max(0, r.bottom())) / rowHeight_, 0, rows - 1);
    int left = titles_->visualIndexAt(r.left());
    int right = titles_->visualIndexAt(r.right());
    if (left < 0)
        left = r.left() < 0 ? 0 : titles_->count() - 1;
    if (right < 0)
        right = r.right() < 0 ? 0 : titles_->count() - 1;
    QItemSelection selection;
    for (int v = std::min(left, right); v <= std::max(left, right); ++v) {
        const int column = titles_->logicalIndex(v);
        if (titles_->isSectionHidden(column))
            continue;
        selection.append(QItemSelectionRange(model()->index(int(first), column, rootIndex()),
                                             model()->index(int(last), column, rootIndex())));
    }
    selectionModel()->select(selection, command);
}

QRegion GridView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const std::int64_t top = TopRow();
    const std::int64_t bottom = top + PageRows(); // the part-shown row below the whole ones
    const int line = showGrid_ ? 1 : 0;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.model() != model() || range.parent() != rootIndex())
            continue;
        const std::int64_t first = std::max<std::int64_t>(range.top(), top);
        const std::int64_t last = std::min<std::int64_t>(range.bottom(), bottom);
        if (first > last)
            continue;
        for (int column = range.left(); column <= range.right(); ++column) {
            if (titles_->isSectionHidden(column))
                continue;
            region += QRect(titles_->sectionViewportPosition(column), int((first - top) * rowHeight_),
                            titles_->sectionSize(column) - line, int((last - first + 1) * rowHeight_) - line);
        }
    }
    return region;
}

void GridView::updateGeometries()
{
    if (inGeometry_)
        return;
    inGeometry_ = true;
    const int head = TitleHeight();
    const int left = indicator_->isHidden() ? 0 : kIndicatorWidth;
    if (viewportMargins() != QMargins(left, head, 0, 0))
        setViewportMargins(left, head, 0, 0);
    const int rows = RowCount();
    const int page = PageRows();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setSingleStep(1);
    vertical->setPageStep(page);
    vertical->setRange(0, std::max(0, rows - page));
    const int width = viewport()->width();
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setSingleStep(20);
    horizontal->setPageStep(std::max(1, width));
    horizontal->setRange(0, std::max(0, titles_->length() - width));

    const QRect room = viewport()->geometry();
    titles_->setGeometry(room.left(), room.top() - head, room.width(), head);
    titles_->setOffset(horizontal->value());
    indicator_->setGeometry(room.left() - left, room.top() - head, left, room.height() + head);
    inGeometry_ = false;
    QAbstractItemView::updateGeometries();
}

void GridView::scrollContentsBy(int dx, int dy)
{
    if (dx != 0)
        titles_->setOffset(horizontalScrollBar()->value());
    if (dy != 0)
        indicator_->update();
    // Rows move a whole row at a time; a long jump repaints everything.
    if (std::abs(dy) < PageRows())
        viewport()->scroll(dx, dy * rowHeight_);
    else
        viewport()->update();
    updateEditorGeometries();
}

void GridView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const int rows = RowCount();
    const int columns = titles_->count();
    if (!model() || rows == 0 || columns == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    const int h = rowHeight_;
    const int top = TopRow();
    const std::int64_t firstRow = top + std::int64_t(std::max(0, area.top())) / h;
    const std::int64_t lastRow = std::min<std::int64_t>(rows - 1, top + std::int64_t(std::max(0, area.bottom())) / h);
    if (firstRow > lastRow)
        return;
    int firstVisual = titles_->visualIndexAt(std::max(0, area.left()));
    if (firstVisual < 0)
        return; // right of the last column
    int lastVisual = titles_->visualIndexAt(area.right());
    if (lastVisual < 0)
        lastVisual = columns - 1;

    const int line = showGrid_ ? 1 : 0;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QItemSelectionModel* selection = selectionModel();
    const QColor gridColor =
        QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const QStyle::State baseState = option.state;
    int right = 0;
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
        const int y = int((row - top) * h);
        for (int v = firstVisual; v <= lastVisual; ++v) {
            const int column = titles_->logicalIndex(v);
            if (titles_->isSectionHidden(column))
                continue;
            const QModelIndex index = model()->index(int(row), column, rootIndex());
            const int x = titles_->sectionViewportPosition(column);
            const int w = titles_->sectionSize(column);
            right = std::max(right, x + w);
            option.rect = QRect(x, y, w - line, h - line);
            option.state = baseState;
            if (selection && selection->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (isEnabled()) {
                const bool enabled = model()->flags(index) & Qt::ItemIsEnabled;
                option.state.setFlag(QStyle::State_Enabled, enabled);
                option.palette.setCurrentColorGroup(enabled ? QPalette::Normal : QPalette::Disabled);
            }
            if (focus && index == current)
                option.state |= QStyle::State_HasFocus;
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
            if (QAbstractItemDelegate* delegate = itemDelegateForIndex(index))
                delegate->paint(&painter, option, index);
        }
    }
    if (!showGrid_ || right <= 0)
        return;
    painter.setPen(gridColor);
    const int bottom = int((lastRow - top + 1) * h);
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
        const int y = int((row - top + 1) * h) - 1;
        painter.drawLine(std::max(0, area.left()), y, right - 1, y);
    }
    for (int v = firstVisual; v <= lastVisual; ++v) {
        const int column = titles_->logicalIndex(v);
        if (titles_->isSectionHidden(column))
            continue;
        const int x = titles_->sectionViewportPosition(column) + titles_->sectionSize(column) - 1;
        painter.drawLine(x, int((firstRow - top) * h), x, bottom - 1);
    }
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    indicator_->update();
    GridAccessible::CurrentChanged(this, current);
}

void GridView::changeEvent(QEvent* event)
{
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        UpdateRowHeight();
}

bool GridView::eventFilter(QObject* watched, QEvent* event)
{
    // The titles or the indicator shown or hidden: the viewport takes the room they leave.
    if ((watched == titles_ || watched == indicator_) &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        updateGeometries();
    return QAbstractItemView::eventFilter(watched, event);
}
