// What assistive technology (a screen reader, through AT-SPI) sees of a GridView: a table with
// cells, column headers from the model's titles, and a focus that follows the current cell.
//
// A grid can hold two billion rows, so nothing here is kept or walked per row. The cells are made
// when asked for and kept in a small cache keyed by their row and column; the cache is dropped
// when the rows change under it (a reset, a new layout, rows inserted or removed at or above a
// kept cell) and when the view goes; when it is full, the cells out of sight go.
//
// Children: the table's children are the column headers followed by the cells of the rows in
// sight, row by row. A child index for every cell would need rows x columns indexes, which
// overflows an int long before the last row, and a client that lists all children (AT-SPI's
// GetChildren does) would ask for millions of objects. Every cell, in sight or not, is reached
// through the table interface (cellAt, rowCount, columnCount), which is what screen readers use to
// move about a table.
#pragma once

#include <QAccessibleWidget>
#include <QHash>

#include <utility>

class GridView;
class QModelIndex;

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(GridView* view);
    ~GridAccessible() override;

    // Gives every GridView (and every class derived from it) this interface, through a factory
    // that answers for the class name "GridView" as Qt walks up an object's meta-object chain.
    // Called by the view; the first call installs the factory, later ones do nothing.
    static void install();

    // The view's hooks. They cost a lookup in a small table when no interface was ever asked for.
    //
    // The rows from first on changed (0: all of them, or a new model): the cells kept for them go.
    // Assistive technology hears of such changes from QAbstractItemView itself, which sends a
    // table-model-change event for each insertion or removal (so one per batch of arriving rows),
    // reset and new layout while accessibility is active; Qt hands those to modelChange(). This
    // hook keeps the cache right whether accessibility is active or not, without a second event.
    static void rowsChanged(const GridView* view, int first);
    // The current cell moved: while the view has the focus, assistive technology hears of it.
    static void currentChanged(const GridView* view, const QModelIndex& current);
    // The view is being destroyed: its cells go before the rest of it does.
    static void viewDestroyed(const GridView* view);

    // The grid's own events (the focus moving to a cell) go to Qt only while accessibility is
    // active, which only a platform bridge with a screen reader behind it can make it (Qt drops
    // events otherwise, and QAccessible::setActive does not change that). A listener set here
    // receives them as well, active or not, so that what the grid announces can be checked
    // without a screen reader attached. Returns the previous listener.
    using EventListener = void (*)(QAccessibleEvent* event);
    static EventListener setEventListener(EventListener listener);

    // QAccessibleInterface
    bool isValid() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override;
    QAccessibleInterface* summary() const override;
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // The header of a column: made on demand and kept until the columns may have changed.
    QAccessibleInterface* headerCell(int column) const;

    // At most this many cells are listed by selectedCells(), and rows by selectedRows(): a
    // selection can span two billion rows. The counts are exact all the same.
    static constexpr int maxListed = 256;

private:
    GridView* gridView() const;
    // The rows touched by the viewport: the first, and how many (0 without rows).
    std::pair<int, int> rowsInSight() const;
    // Drops the cells of rows first and below, and the headers too when all rows go.
    void dropCells(int first);
    // Keeps the cache within its bound before cells are added: cells out of sight go first.
    void makeRoom(int adding) const;

    // Registered interfaces by (row << 32 | column), and the headers by column.
    mutable QHash<quint64, QAccessible::Id> m_cells;
    mutable QHash<int, QAccessible::Id> m_headers;
    // Set when the view starts to go: from then on the table answers as an empty one.
    bool m_viewGone = false;
};
