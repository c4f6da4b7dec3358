// A table view for very many rows of one height. A row's place is worked out from its number, so
// nothing is kept or recalculated per row: rows arriving by the million cost the view no more than
// a few. The titles are a header over the columns (which can be resized and moved); down the left
// runs an indicator column that shows a mark for a row (see MarkOf) and no numbers.
//
// The view scrolls a whole row at a time downwards (the scroll bar's value is the top row) and by
// pixels sideways. It takes a cell editor, keys, the mouse and selections as any item view does.
// Assistive technology sees it as a table of cells (see GridAccessible.h).
#pragma once

#include <QAbstractItemView>
#include <QStyledItemDelegate>

class QHeaderView;

class GridView : public QAbstractItemView {
public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    enum class RowMark { None, Current, Edit, Insert };

    // The view's delegate: a text is edited in a plain line editor that fills its cell, as in
    // any grid (Qt's own editor for a view other than its table view grows with the text).
    class CellDelegate : public QStyledItemDelegate {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;
        QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
        void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const override;
    };

    QHeaderView* horizontalHeader() const { return titles_; }
    // The indicator column (with the corner above it when the titles show).
    QWidget* Indicator() const;
    // Where a row's section lies in the indicator column, in its own coordinates.
    QRect IndicatorRect(int row) const;
    void SetIndicatorVisible(bool visible);
    bool IndicatorVisible() const;

    bool showGrid() const { return showGrid_; }
    void setShowGrid(bool show);

    int RowHeight() const { return rowHeight_; }
    int TopRow() const;
    // Rows the viewport shows whole (at least one).
    int PageRows() const;

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

    // Repaints the indicator column, after something its marks depend on changed.
    void UpdateIndicator();

protected:
    // The mark a row's indicator shows; by default the current row's.
    virtual RowMark MarkOf(int row) const;

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class IndicatorBar;

    int RowCount() const;
    int TitleHeight() const;
    void UpdateRowHeight();
    // The rows changed in number: new scroll range, and a repaint when rows in sight changed.
    void RowsChanged(int first);

    QHeaderView* titles_ = nullptr;
    IndicatorBar* indicator_ = nullptr;
    QList<QMetaObject::Connection> modelConnections_;
    int rowHeight_ = 1;
    bool showGrid_ = true;
    bool inGeometry_ = false;
};
