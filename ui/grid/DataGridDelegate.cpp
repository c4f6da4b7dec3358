// The data grid's cell editor.
#include "ui/grid/DataGridDelegate.h"

#include "ui/grid/DataGridView.h"
#include "ui/grid/GridRecords.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>

// Ties a cell's line editor to the grid's record actions. createEditor links typing to
// BeginEditing, so the record goes into edit while the text is still only in the editor;
// eventFilter takes the record keys before the base delegate sees them. Both check view_.Grid(),
// which turns null when the grid lets go of the view.
DataGridDelegate::DataGridDelegate(DataGridView& view) : CellDelegate(&view), view_(view) {}

QWidget* DataGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    QWidget* editor = CellDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // Follows its row when rows come or go above it, and turns invalid when that row is
        // removed. textEdited fires for typing, not when the editor is filled.
        const QPersistentModelIndex cell(index);
        QObject::connect(line, &QLineEdit::textEdited, line, [this, cell] {
            if (view_.Grid() && cell.isValid())
                view_.Grid()->BeginEditing(cell.row());
        });
    }
    return editor;
}

bool DataGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && view_.Grid() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (mods != Qt::NoModifier)
                break;
            // Commit comes before PostRecord, which posts only if the dataset is already
            // Modified().
            emit commitData(editor);
            emit closeEditor(editor, NoHint);
            view_.Grid()->PostRecord();
            return true;
        case Qt::Key_Escape:
            if (mods != Qt::NoModifier)
                break;
            emit closeEditor(editor, NoHint); // the text typed goes
            view_.Grid()->CancelRecord();
            return true;
        case Qt::Key_Insert:
        case Qt::Key_Delete:
            if (view_.HandleRecordKey(key))
                return true;
            break;
        default:
            break;
        }
    }
    return CellDelegate::eventFilter(object, event);
}
