// The data grid's cell editor: Qt's line editor for a cell, with the grid's meaning of the keys.
// The first change puts the record in edit; Enter takes the text and posts the record; Esc drops
// the text and abandons the record; the keys for records (Insert, Ctrl+Delete) work from inside the
// editor too.
#pragma once

#include "gridview/GridView.h"

class DataGridView;

class DataGridDelegate : public GridView::CellDelegate {
public:
    explicit DataGridDelegate(DataGridView& view);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    DataGridView& view_;
};
