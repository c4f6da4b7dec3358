// A table view for very many rows of one height. A row's place is worked out from its number, so
// nothing is kept or recalculated per row: rows arriving by the million cost the view no more than
// a few. The titles are a header over the columns (which can be resized and moved); down the left
// runs an indicator column that shows a mark for a row (see markOf()) and no numbers.
//
// The view scrolls a whole row at a time downwards (the scroll bar's value is the top row) and by
// pixels sideways. It takes a cell editor, keys, the mouse and selections as any item view does.
// Assistive technology sees it as a table of cells (see GridAccessible.h).
#pragma once

#include <QAbstractItemView>
#include <QStyledItemDelegate>

class QHeaderView;

class GridView : public QAbstractItemView {
    Q_OBJECT

public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    enum class RowMark { None, Current, Edit, Insert };

    // The view's delegate: a text is edited in a plain line editor that fills its cell, as in
    // any grid (Qt's own editor for a view other than its table view grows with the text). The
    // editor takes the text whole, however long; an editor whose text is still the one it was
    // given hands nothing back, so a value it can show only approximately (bytes that are not
    // UTF-8) stays as it is.
    class CellDelegate : public QStyledItemDelegate {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;
        QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
        void setEditorData(QWidget* editor, const QModelIndex& index) const override;
        void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
        void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const override;
    };

    QHeaderView* horizontalHeader() const { return m_titles; }
    // The indicator column (with the corner above it when the titles show).
    QWidget* indicator() const;
    // Where a row's section lies in the indicator column, in its own coordinates.
    QRect indicatorRect(int row) const;
    void setIndicatorVisible(bool visible);
    bool isIndicatorVisible() const;

    bool showGrid() const { return m_showGrid; }
    void setShowGrid(bool show);

    // Sets the width of each column, widths[c] for column c (as far as both go), and lays the view
    // out once afterwards rather than once a column.
    void setColumnWidths(const QList<int>& widths);

    int rowHeight() const { return m_rowHeight; }
    int topRow() const;
    // Rows the viewport shows whole (at least one).
    int pageRows() const;

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

    // Repaints the indicator column, after something its marks depend on changed.
    void updateIndicator();

protected:
    // The mark a row's indicator shows; by default the current row's.
    virtual RowMark markOf(int row) const;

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

    int rowCount() const;
    // The title row's height: the titles' own size hint, which measures titles, kept until
    // something it depends on changes (not a column's width).
    int titleHeight() const;
    void titlesChanged();
    void updateRowHeight();
    // The rows changed in number: new scroll range, and a repaint when rows in sight changed.
    void rowsChanged(int first);

    QHeaderView* m_titles = nullptr;
    IndicatorBar* m_indicator = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
    int m_rowHeight = 1;
    mutable int m_titleHint = -1; // the titles' size hint height, or -1 to measure again
    bool m_settingWidths = false;
    bool m_showGrid = true;
    bool m_inGeometry = false;
};
