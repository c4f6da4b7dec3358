// The data grid: a table view over the dataset of its data source, and the grid's keys for
// editing, inserting and deleting records.
#include "core/ExceptionHandOver.h"
#include "ui/DataGrid.h"

#include "core/Errors.h"

#include "ui/Application.h"
#include "gridview/GridView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <climits>
#include <string_view>

QString CellDisplayText(const std::string& text)
{
    std::string_view shown = text;
    bool cut = false;
    if (const std::size_t lineEnd = shown.find_first_of("\r\n"); lineEnd != std::string_view::npos) {
        shown = shown.substr(0, lineEnd);
        cut = true;
    }
    // A character takes at most four bytes: converting more than this never adds to what shows.
    if (shown.size() > 4 * std::size_t(kCellDisplayLimit)) {
        shown = shown.substr(0, 4 * std::size_t(kCellDisplayLimit));
        cut = true;
    }
    QString result = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
    if (result.size() > kCellDisplayLimit) {
        qsizetype keep = kCellDisplayLimit;
        if (result.at(keep - 1).isHighSurrogate())
            --keep;
        result.truncate(keep);
        cut = true;
    }
    return cut ? result + QChar(0x2026) : result;
}

namespace {

int ClampRows(std::int64_t rows)
{
    return static_cast<int>(std::clamp<std::int64_t>(rows, 0, INT_MAX));
}

// Runs an action of the user's; a failure goes to the application's error box.
template <typename Fn>
void Guarded(Fn fn)
{
    try {
        fn();
    } catch (...) {
        ApplicationHandleException(std::current_exception());
    }
}

bool IsInside(const QWidget* widget, const QWidget* container)
{
    for (; widget; widget = widget->parentWidget())
        if (widget == container)
            return true;
    return false;
}

} // namespace

// ---- The view ----------------------------------------------------------------------------------

// The grid view with the grid's keys and the dataset's marks in the indicator column. Its grid is
// cleared when the grid goes, so that nothing the view still does on its way out reaches a grid
// half destroyed.
class TDBGrid::RecordView : public GridView {
public:
    RecordView();

    TDBGrid* grid = nullptr;
    bool EditorOpen() const { return state() == EditingState; }

    // The cell Tab (next) or Shift+Tab (previous) goes to: along the row as its columns are shown,
    // on to the next or previous row at its end, and no further than the first or last cell.
    QModelIndex NextCell(bool next) const
    {
        QAbstractItemModel* m = model();
        const int rows = m ? m->rowCount() : 0;
        const int cols = m ? m->columnCount() : 0;
        if (rows == 0 || cols == 0)
            return {};
        const QModelIndex current = currentIndex();
        int row = current.isValid() ? current.row() : 0;
        int visual = current.isValid() ? horizontalHeader()->visualIndex(current.column()) : 0;
        if (current.isValid()) {
            if (next) {
                if (visual + 1 < cols)
                    ++visual;
                else if (row + 1 < rows)
                    row += 1, visual = 0;
            } else {
                if (visual > 0)
                    --visual;
                else if (row > 0)
                    row -= 1, visual = cols - 1;
            }
        }
        return m->index(row, horizontalHeader()->logicalIndex(visual));
    }

    // The keys that work on records, from the grid or from a cell editor; true when taken.
    bool HandleRecordKey(QKeyEvent* event)
    {
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        switch (event->key()) {
        case Qt::Key_Insert:
            if (mods != Qt::NoModifier)
                return false;
            grid->InsertRecordAtCurrent();
            return true;
        case Qt::Key_Delete:
            if (mods != Qt::ControlModifier)
                return false;
            grid->DeleteCurrentRecord();
            return true;
        case Qt::Key_Down:
            if (mods != Qt::NoModifier || !currentIndex().isValid() || currentIndex().row() + 1 != model()->rowCount())
                return false;
            grid->AppendRecord();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (mods != Qt::NoModifier)
                return false;
            grid->PostRecord();
            return true;
        case Qt::Key_Escape:
            if (mods != Qt::NoModifier)
                return false;
            grid->CancelRecord();
            return true;
        default:
            return false;
        }
    }

protected:
    RowMark markOf(int row) const override
    {
        if (TDataSet* ds = grid ? grid->ShownDataSet() : nullptr; ds && ds->EditingRecord() == row) {
            if (ds->State() == dsEdit)
                return RowMark::Edit;
            if (ds->State() == dsInsert)
                return RowMark::Insert;
        }
        return GridView::markOf(row);
    }

    bool focusNextPrevChild(bool next) override
    {
        if (!tabKeyNavigation())
            return GridView::focusNextPrevChild(next);
        const QModelIndex target = NextCell(next);
        if (target.isValid() && target != currentIndex())
            setCurrentIndex(target);
        return true; // with nothing to move to, the focus stays here all the same
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // Tab in a cell editor comes here: the same cells as Tab outside it.
        if (action == MoveNext || action == MovePrevious) {
            const QModelIndex target = NextCell(action == MoveNext);
            return target.isValid() ? target : currentIndex();
        }
        return GridView::moveCursor(action, modifiers);
    }

    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override
    {
        // One cell is selected: the current one. (A row dropped while the mouse went down must
        // not leave the selection one row off the current cell.)
        if (selectionMode() == SingleSelection && currentIndex().isValid()) {
            selectionModel()->select(currentIndex(), command);
            return;
        }
        GridView::setSelection(rect, command);
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        GridView::currentChanged(current, previous);
        if (grid && previous.isValid() && (!current.isValid() || current.row() != previous.row()))
            grid->LeftRow(previous.row());
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (grid && HandleRecordKey(event))
            return;
        GridView::keyPressEvent(event);
    }
};

TDBGrid::RecordView::RecordView()
{
    QHeaderView* titles = horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    titles->setMinimumSectionSize(8);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setShowGrid(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setTextElideMode(Qt::ElideNone);
    setAlternatingRowColors(false);
}

// ---- The cell editor ---------------------------------------------------------------------------

// Qt's line editor for a cell, with the grid's meaning of the keys: the first change puts the
// record in edit; Enter takes the text and posts the record; Esc drops the text and abandons the
// record; the keys for records (Insert, Ctrl+Delete) work from inside the editor too.
class TDBGrid::Delegate : public GridView::CellDelegate {
public:
    explicit Delegate(RecordView& view) : CellDelegate(&view), view_(view) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = CellDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const QPersistentModelIndex cell(index);
            QObject::connect(line, &QLineEdit::textEdited, line, [this, cell] {
                if (view_.grid && cell.isValid())
                    view_.grid->BeginEditing(cell.row());
            });
        }
        return editor;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && view_.grid && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (mods != Qt::NoModifier)
                    break;
                emit commitData(editor);
                emit closeEditor(editor, NoHint);
                view_.grid->PostRecord();
                return true;
            case Qt::Key_Escape:
                if (mods != Qt::NoModifier)
                    break;
                emit closeEditor(editor, NoHint); // the text typed goes
                view_.grid->CancelRecord();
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

private:
    RecordView& view_;
};

// The grid's view of its data source.
class TDBGrid::Link : public TDataLink {
public:
    explicit Link(TDBGrid& grid) : grid_(grid) {}
    void ActiveChanged() override;
    void RecordsAppended(std::int64_t oldCount, std::int64_t newCount) override;
    void DataSetChanged() override;
    void RecordInserted(std::int64_t row) override;
    void RecordDeleted(std::int64_t row) override;
    void RecordChanged(std::int64_t row) override;
    void EditingChanged() override;

private:
    TDBGrid& grid_;
};

// ---- The model over the dataset ----------------------------------------------------------------

class TDBGrid::TableModel : public QAbstractTableModel {
public:
    explicit TableModel(TDBGrid& grid) : grid_(grid) {}

    TDataSet* DataSet() const { return grid_.ShownDataSet(); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(names_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        TDataSet* ds = DataSet();
        if (!ds || !index.isValid() || index.row() >= rows_ || index.column() >= columnCount())
            return {};
        const std::string text = ds->Cell(index.row(), index.column()).DisplayText();
        return role == Qt::DisplayRole ? CellDisplayText(text) : QString::fromStdString(text);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < columnCount())
            return names_[static_cast<std::size_t>(section)];
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.isValid() && grid_.CanEditCells(index.row()))
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        TDataSet* ds = DataSet();
        if (role != Qt::EditRole || !ds || !index.isValid() || index.row() >= rows_ || !grid_.CanEditCells(index.row()))
            return false;
        const std::string text = value.toString().toStdString();
        // An editor closed as it was opened changes nothing, and puts nothing in edit.
        if (text == ds->Cell(index.row(), index.column()).DisplayText())
            return true;
        try {
            if (ds->State() == dsBrowse || ds->EditingRecord() != index.row())
                ds->Edit(index.row()); // typing starts the edit
            ds->SetCell(index.row(), index.column(), Variant::Text(text));
        } catch (...) {
            ApplicationHandleException(std::current_exception());
            return false;
        }
        emit dataChanged(index, index);
        return true;
    }

    // The dataset opened, closed or changed: new fields, new rows.
    void Reset()
    {
        beginResetModel();
        names_.clear();
        rows_ = 0;
        if (TDataSet* ds = DataSet()) {
            const int fields = ds->FieldCount();
            for (int f = 0; f < fields; ++f)
                names_.push_back(QString::fromStdString(ds->FieldName(f)));
            rows_ = fields > 0 ? ClampRows(ds->RecordCount()) : 0;
        }
        endResetModel();
    }

    void GrowTo(int count)
    {
        if (count <= rows_ || names_.empty())
            return;
        beginInsertRows({}, rows_, count - 1);
        rows_ = count;
        endInsertRows();
    }

    void Refresh()
    {
        TDataSet* ds = DataSet();
        if (!ds || ds->FieldCount() != columnCount()) {
            Reset();
            return;
        }
        const int count = ClampRows(ds->RecordCount());
        if (count > rows_) {
            GrowTo(count);
        } else if (count < rows_) {
            beginRemoveRows({}, count, rows_ - 1);
            rows_ = count;
            endRemoveRows();
        }
        if (rows_ > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    }

    // One record came or went at row; anything the grid cannot place exactly is shown afresh.
    void Inserted(std::int64_t row)
    {
        TDataSet* ds = DataSet();
        if (!ds || names_.empty() || row < 0 || row > rows_ || ds->RecordCount() != std::int64_t(rows_) + 1) {
            Refresh();
            return;
        }
        beginInsertRows({}, int(row), int(row));
        ++rows_;
        endInsertRows();
    }

    void Deleted(std::int64_t row)
    {
        TDataSet* ds = DataSet();
        if (!ds || row < 0 || row >= rows_ || ds->RecordCount() != std::int64_t(rows_) - 1) {
            Refresh();
            return;
        }
        beginRemoveRows({}, int(row), int(row));
        --rows_;
        endRemoveRows();
    }

    void Changed(std::int64_t row)
    {
        if (row < 0 || row >= rows_ || names_.empty())
            return;
        emit dataChanged(index(int(row), 0), index(int(row), columnCount() - 1));
    }

private:
    TDBGrid& grid_;
    std::vector<QString> names_;
    int rows_ = 0;
};

// ---- The data link -----------------------------------------------------------------------------

void TDBGrid::Link::ActiveChanged()
{
    grid_.model_->Reset();
    grid_.FitColumnsToTitles();
    grid_.ShowCurrentRecord();
}

void TDBGrid::Link::RecordsAppended(std::int64_t, std::int64_t newCount)
{
    if (!grid_.model_->DataSet())
        return;
    grid_.model_->GrowTo(ClampRows(newCount));
    grid_.ShowCurrentRecord();
}

void TDBGrid::Link::DataSetChanged()
{
    grid_.model_->Refresh();
    grid_.ShowCurrentRecord();
}

void TDBGrid::Link::RecordInserted(std::int64_t row)
{
    grid_.model_->Inserted(row);
    grid_.ShowCurrentRecord();
}

void TDBGrid::Link::RecordDeleted(std::int64_t row)
{
    grid_.model_->Deleted(row);
    grid_.ShowCurrentRecord();
}

void TDBGrid::Link::RecordChanged(std::int64_t row)
{
    grid_.model_->Changed(row);
}

void TDBGrid::Link::EditingChanged()
{
    grid_.View()->updateIndicator();
}

// ---- The control -------------------------------------------------------------------------------

TDBGrid::TDBGrid(TComponent* owner) : TWinControl(owner)
{
    model_ = std::make_unique<TableModel>(*this);
    link_ = std::make_unique<Link>(*this);
    auto* view = new RecordView;
    view->setModel(model_.get());
    delegate_ = std::make_unique<Delegate>(*view);
    view->setItemDelegate(delegate_.get());
    view->grid = this;
    SetWidget(view);
    SetTabStop(true);
    SetBounds(0, 0, 320, 120);
    // Leaving the grid for another control of its window (not for a box over it) drops a new
    // record left unchanged.
    if (qApp)
        QObject::connect(qApp, &QApplication::focusChanged, view, [this, view](QWidget* old, QWidget* now) {
            if (view->grid && IsInside(old, view) && now && !IsInside(now, view) && now->window() == view->window())
                LostFocus();
        });
}

TDBGrid::~TDBGrid()
{
    auto* view = static_cast<RecordView*>(View());
    if (view) {
        view->grid = nullptr;
        view->setItemDelegate(nullptr);
    }
    link_.reset();
    if (view)
        view->setModel(nullptr);
    delegate_.reset();
    model_.reset();
}

GridView* TDBGrid::View() const
{
    return static_cast<GridView*>(Widget());
}

TDataSet* TDBGrid::ShownDataSet() const
{
    TDataSet* ds = link_ ? link_->DataSet() : nullptr;
    return ds && ds->Active() ? ds : nullptr;
}

bool TDBGrid::CanModifyRecords() const
{
    TDataSet* ds = ShownDataSet();
    return ds && editing_ && !readOnly_ && ds->CanModify() && model_->columnCount() > 0;
}

bool TDBGrid::CanEditCells(int row) const
{
    if (!CanModifyRecords())
        return false;
    // Typing puts a record in edit by itself only with AutoEdit; a record already in edit or
    // being inserted takes what is typed either way.
    TDataSource* source = DataSource();
    TDataSet* ds = ShownDataSet();
    return (source && source->AutoEdit()) || (ds->State() != dsBrowse && ds->EditingRecord() == row);
}

// ---- What the keys do --------------------------------------------------------------------------

void TDBGrid::MoveTo(int row, int column)
{
    const int rows = model_->rowCount();
    if (rows == 0 || model_->columnCount() == 0)
        return;
    if (column < 0 || column >= model_->columnCount())
        column = std::max(0, View()->horizontalHeader()->logicalIndex(0));
    const QModelIndex target = model_->index(std::clamp(row, 0, rows - 1), column);
    View()->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    View()->scrollTo(target);
}

void TDBGrid::CloseCellEditor()
{
    auto* view = static_cast<RecordView*>(View());
    if (!view->EditorOpen())
        return;
    // The editor is the focus widget (or holds it); its text goes into the record as it would
    // when the cell is left.
    QWidget* editor = view->indexWidget(view->currentIndex());
    if (!editor) {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (w->parentWidget() == view->viewport()) {
                editor = w;
                break;
            }
    }
    if (!editor)
        return;
    emit delegate_->commitData(editor);
    emit delegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TDBGrid::BeginEditing(int row)
{
    TDataSet* ds = ShownDataSet();
    if (!ds || !CanEditCells(row) || (ds->State() != dsBrowse && ds->EditingRecord() == row))
        return;
    Guarded([&] { ds->Edit(row); });
}

void TDBGrid::PostRecord()
{
    TDataSet* ds = ShownDataSet();
    if (!ds || ds->State() == dsBrowse)
        return;
    Guarded([&] {
        if (ds->Modified())
            ds->Post();
        else if (ds->State() == dsEdit)
            ds->Cancel(); // nothing changed: back to browsing
        // A new record with nothing in it yet stays new until it is left.
    });
}

void TDBGrid::CancelRecord()
{
    TDataSet* ds = ShownDataSet();
    if (!ds || ds->State() == dsBrowse)
        return;
    const QModelIndex current = View()->currentIndex();
    const bool inserting = ds->State() == dsInsert;
    const std::int64_t row = ds->EditingRecord();
    Guarded([&] { ds->Cancel(); });
    // The record that was pushed down by the new one is current again.
    if (inserting && current.isValid() && current.row() == row)
        MoveTo(int(row), current.column());
}

void TDBGrid::InsertRecordAtCurrent()
{
    TDataSet* ds = ShownDataSet();
    if (!ds || !CanModifyRecords() || !ds->CanInsertDelete())
        return;
    CloseCellEditor();
    const QModelIndex current = View()->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    Guarded([&] { ds->InsertRecord(row); });
    if (ds->State() == dsInsert)
        MoveTo(int(ds->EditingRecord()), current.isValid() ? current.column() : -1);
}

void TDBGrid::AppendRecord()
{
    TDataSet* ds = ShownDataSet();
    if (!ds || !CanModifyRecords() || !ds->CanInsertDelete())
        return;
    const QModelIndex current = View()->currentIndex();
    CloseCellEditor();
    // Down on a new last record with nothing in it yet adds no second one.
    if (ds->State() == dsInsert && !ds->Modified() && ds->EditingRecord() == ds->RecordCount() - 1)
        return;
    Guarded([&] { ds->InsertRecord(ds->RecordCount()); });
    if (ds->State() == dsInsert)
        MoveTo(int(ds->EditingRecord()), current.column());
}

void TDBGrid::DeleteCurrentRecord()
{
    TDataSet* ds = ShownDataSet();
    if (!ds || !CanModifyRecords() || !ds->CanInsertDelete() || !View()->currentIndex().isValid())
        return;
    CloseCellEditor();
    if (confirmDelete_) {
        QWidget* window = View()->window();
        QMessageBox box(QMessageBox::Question, QString::fromStdString(Application ? Application->Title() : std::string()),
                        QStringLiteral("Delete record?"), QMessageBox::Yes | QMessageBox::No, window);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        box.setWindowModality(Qt::ApplicationModal);
        const bool yes = box.exec() == QMessageBox::Yes;
        // The grid keeps the focus across the question, whatever the window system makes of
        // the box going away.
        if (window->isVisible()) {
            window->activateWindow();
            View()->setFocus(Qt::OtherFocusReason);
        }
        if (!yes)
            return;
        // While the box was open rows may have arrived, at the end; the dataset may even have gone.
        ds = ShownDataSet();
        if (!ds || !View()->currentIndex().isValid())
            return;
    }
    const QModelIndex current = View()->currentIndex();
    Guarded([&] { ds->DeleteRecord(current.row()); });
    // The record after the deleted one becomes current, or the one before when it was the last.
    MoveTo(current.row(), current.column());
}

void TDBGrid::LeftRow(int row)
{
    TDataSet* ds = ShownDataSet();
    if (!ds || ds->State() == dsBrowse || ds->EditingRecord() != row)
        return;
    Guarded([&] { ds->CheckBrowseMode(); });
}

void TDBGrid::LostFocus()
{
    TDataSet* ds = ShownDataSet();
    if (!cancelOnExit_ || !ds || ds->State() != dsInsert || ds->Modified())
        return;
    const QModelIndex current = View()->currentIndex();
    const std::int64_t row = ds->EditingRecord();
    Guarded([&] { ds->Cancel(); });
    if (current.isValid() && current.row() == row)
        MoveTo(int(row), current.column());
}

QAbstractItemModel* TDBGrid::Model() const
{
    return model_.get();
}

TDataSource* TDBGrid::DataSource() const
{
    return link_->DataSource();
}

void TDBGrid::SetDataSource(TDataSource* source)
{
    link_->SetDataSource(source);
}

void TDBGrid::ShowCurrentRecord()
{
    // An open dataset with rows always has a current record: the first one, until the user moves.
    GridView* view = View();
    if (view->currentIndex().isValid() || model_->rowCount() == 0 || model_->columnCount() == 0)
        return;
    const int firstColumn = view->horizontalHeader()->logicalIndex(0);
    view->selectionModel()->setCurrentIndex(model_->index(0, std::max(0, firstColumn)),
                                            QItemSelectionModel::ClearAndSelect);
}

void TDBGrid::FitColumnsToTitles()
{
    // Each column as wide as the system grid's default, or as its title when that is wider; the
    // rows are never measured.
    QHeaderView* titles = View()->horizontalHeader();
    const QFontMetrics fm(titles->font());
    for (int c = 0; c < model_->columnCount(); ++c) {
        const QString title = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        titles->resizeSection(c, std::max(64, fm.horizontalAdvance(title) + 10));
    }
}

void TDBGrid::SetProperty(const std::string& name, const TPropValue& value)
{
    if (name == "DataSource") {
        pendingDataSource_ = IdentValue(*this, name, value);
    } else if (name == "ReadOnly") {
        readOnly_ = BooleanValue(*this, name, value);
    } else if (name == "Columns") {
        if (value.kind != TPropValue::StringList || !value.items.empty())
            InvalidPropertyValue(*this, name, "an empty collection");
    } else if (name == "Options") {
        if (value.kind != TPropValue::Set)
            InvalidPropertyValue(*this, name, "a set of grid options");
        static const char* const known[] = {"dgEditing", "dgAlwaysShowEditor", "dgTitles", "dgIndicator",
            "dgColumnResize", "dgColLines", "dgRowLines", "dgTabs", "dgRowSelect", "dgAlwaysShowSelection",
            "dgConfirmDelete", "dgCancelOnExit", "dgMultiSelect"};
        auto has = [&](std::string_view o) {
            return std::find(value.items.begin(), value.items.end(), o) != value.items.end();
        };
        for (const std::string& o : value.items)
            if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return o == k; }))
                InvalidPropertyValue(*this, name, "a set of grid options");
        GridView* view = View();
        view->horizontalHeader()->setVisible(has("dgTitles"));
        view->setIndicatorVisible(has("dgIndicator"));
        view->setShowGrid(has("dgColLines") || has("dgRowLines"));
        view->setTabKeyNavigation(has("dgTabs"));
        view->setSelectionBehavior(has("dgRowSelect") ? QAbstractItemView::SelectRows
                                                      : QAbstractItemView::SelectItems);
        view->horizontalHeader()->setSectionResizeMode(has("dgColumnResize") ? QHeaderView::Interactive
                                                                             : QHeaderView::Fixed);
        editing_ = has("dgEditing");
        confirmDelete_ = has("dgConfirmDelete");
        cancelOnExit_ = has("dgCancelOnExit");
    } else if (name.rfind("TitleFont.", 0) == 0) {
        QHeaderView* titles = View()->horizontalHeader();
        QFont font = titles->font();
        QColor color = titles->palette().color(QPalette::ButtonText);
        if (!ApplyFontSetting(*this, name, name.substr(10), value, font, color))
            TWinControl::SetProperty(name, value);
        titles->setFont(font);
        QPalette p = titles->palette();
        p.setColor(QPalette::ButtonText, color);
        titles->setPalette(p);
    } else {
        TWinControl::SetProperty(name, value);
    }
}

void TDBGrid::ResolveReferences()
{
    if (pendingDataSource_.empty())
        return;
    TComponent* found = Owner() ? Owner()->FindComponent(pendingDataSource_) : nullptr;
    auto* source = dynamic_cast<TDataSource*>(found);
    if (!source)
        throw EReadError("Error reading " + Name() + ".DataSource: no data source named " + pendingDataSource_);
    pendingDataSource_.clear();
    SetDataSource(source);
}
