// The data grid: a table view over the dataset of its data source.
#include "DBGrids.h"

#include "SysUtils.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTableView>

#include <algorithm>
#include <climits>
#include <string_view>

namespace {

// Keeps a Qt table in step with a dataset without copying its cells: the model holds just the
// field names and a row count, and reads a cell from the dataset when the view asks for it.
// Dataset events come in through the link, which first brings the model up to date and then makes
// sure some cell is current. Edits go the other way, from the view's editor through setData into
// the dataset. Settings from a form go to the view or to the grid's own fields, and the data
// source is first kept as a name and looked up later.
int ClampRows(std::int64_t rows)
{
    // Qt counts rows in int while the dataset counts in 64 bits: 3,000,000,000 records become
    // 2,147,483,647 rows, and a negative count becomes 0.
    return static_cast<int>(std::clamp<std::int64_t>(rows, 0, INT_MAX));
}

// The indicator column: one fixed-size section per row, no numbers, a marker at the current row.
class IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(QTableView* view) : QHeaderView(Qt::Vertical, view), view_(view)
    {
        setSectionResizeMode(QHeaderView::Fixed);
        setSectionsClickable(false);
        setHighlightSections(false);
        // Lowers the floor on section sizes, so that the row height worked out from the font is
        // not held up by the style's own minimum.
        setMinimumSectionSize(1);
        setFixedWidth(12);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        // The current row is read from the view at each paint, so the header keeps no copy of it;
        // GridView::currentChanged has to ask for the repaint.
        if (logicalIndex != view_->currentIndex().row())
            return;
        // The marker leaves 4 pixels of the row free and is never taller than 8. A 20-pixel row
        // gives h = 8 and a triangle pointing right, 4 wide and 8 high; a row under 6 pixels gets
        // no marker.
        const int h = std::min(8, rect.height() - 4);
        if (h < 2)
            return;
        const int x = rect.center().x() - h / 4;
        const int y = rect.center().y() - h / 2;
        const QPoint marker[3] = {{x, y}, {x + h / 2, y + h / 2}, {x, y + h}};
        painter->save();
        // The style leaves the painter clipped to what the section had before it: an empty
        // region when nothing was clipped.
        painter->setClipRect(rect, Qt::ReplaceClip);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->drawPolygon(marker, 3);
        painter->restore();
    }

private:
    QTableView* view_;
};

// The table view with the grid's keys: Tab and Shift+Tab move between cells and never leave it.
class GridView : public QTableView {
public:
    GridView()
    {
        // The indicator header has to be in place before UpdateRowHeight runs at the end of this
        // constructor, because the row height is set on whichever vertical header the view has
        // then.
        setVerticalHeader(new IndicatorHeader(this));
        QHeaderView* titles = horizontalHeader();
        titles->setSectionsMovable(true);
        titles->setSectionResizeMode(QHeaderView::Interactive);
        titles->setHighlightSections(false);
        titles->setStretchLastSection(false);
        titles->setMinimumSectionSize(8);
        titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setShowGrid(true);
        setGridStyle(Qt::SolidLine);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior(QAbstractItemView::SelectItems);
        setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
        setTabKeyNavigation(true);
        setWordWrap(false);
        setTextElideMode(Qt::ElideNone);
        setCornerButtonEnabled(false);
        setAlternatingRowColors(false);
        UpdateRowHeight();
    }

    void UpdateRowHeight()
    {
        // Row height follows the view's font plus 4 pixels: a font 16 pixels high gives rows of
        // 20. All rows share this one default size, so no row is measured.
        const int rowHeight = fontMetrics().height() + 4;
        verticalHeader()->setDefaultSectionSize(rowHeight);
        // The title row shows even before there are any fields.
        horizontalHeader()->setMinimumHeight(rowHeight);
    }

protected:
    // Works out the next cell in visual order, because the user can drag columns and logical order
    // may differ from what is shown. Returning true tells Qt the key was dealt with, which keeps
    // the focus here even at the first or last cell.
    bool focusNextPrevChild(bool next) override
    {
        // With tab navigation off (Options without dgTabs), Qt's own handling applies.
        if (!tabKeyNavigation())
            return QTableView::focusNextPrevChild(next);
        QAbstractItemModel* m = model();
        const int rows = m ? m->rowCount() : 0;
        const int cols = m ? m->columnCount() : 0;
        if (rows == 0 || cols == 0)
            return true; // nothing to move to, and the focus stays here
        const QModelIndex current = currentIndex();
        int row = current.isValid() ? current.row() : 0;
        // With no current cell both positions stay 0 and the steps below are skipped, so the first
        // Tab lands on the first cell shown instead of the second.
        int visual = current.isValid() ? horizontalHeader()->visualIndex(current.column()) : 0;
        if (current.isValid()) {
            if (next) {
                // With 3 columns and 5 rows, Tab from row 1, visual 2 goes to row 2, visual 0;
                // from row 4, visual 2 it stays put.
                if (visual + 1 < cols)
                    ++visual;
                else if (row + 1 < rows)
                    row += 1, visual = 0;
                else
                    return true;
            } else {
                // The mirror of the case above: from row 2, visual 0 it goes to row 1, visual 2.
                if (visual > 0)
                    --visual;
                else if (row > 0)
                    row -= 1, visual = cols - 1;
                else
                    return true;
            }
        }
        // The model knows logical columns only, so the visual position is translated back here.
        setCurrentIndex(m->index(row, horizontalHeader()->logicalIndex(visual)));
        return true;
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QTableView::currentChanged(current, previous);
        // The base class takes care of the cells but knows nothing of the marker. Repainting the
        // whole header clears the old row's marker and draws the new one.
        verticalHeader()->viewport()->update();
    }

    void changeEvent(QEvent* e) override
    {
        QTableView::changeEvent(e);
        // The row height was taken from the old font and has to be worked out again.
        if (e->type() == QEvent::FontChange)
            UpdateRowHeight();
    }
};

} // namespace

// The grid's view of its data source.
class TDBGrid::Link : public TDataLink {
public:
    explicit Link(TDBGrid& grid) : grid_(grid) {}
    void ActiveChanged() override;
    void RecordsAppended(std::int64_t oldCount, std::int64_t newCount) override;
    void DataSetChanged() override;

private:
    TDBGrid& grid_;
};

// ---- The model over the dataset ----------------------------------------------------------------

class TDBGrid::TableModel : public QAbstractTableModel {
public:
    explicit TableModel(TDBGrid& grid) : grid_(grid) {}

    // Gives the dataset only while it is open, so callers need a single null check. The link is
    // tested too, because the model is built before it and destroyed after it.
    TDataSet* DataSet() const
    {
        TDataSet* ds = grid_.link_ ? grid_.link_->DataSet() : nullptr;
        return ds && ds->Active() ? ds : nullptr;
    }

    // Returns the number of rows announced to the view, not the dataset's present count. Qt
    // requires the count to change only between the begin and end calls, so rows_ is written only
    // there.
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
        // Display and edit roles share this text, so an editor opens with exactly what the cell
        // shows.
        return QString::fromStdString(ds->Cell(index.row(), index.column()).DisplayText());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < columnCount())
            return names_[static_cast<std::size_t>(section)];
        // Vertical headers get nothing, which keeps row numbers out of the indicator column.
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        // Asked afresh on each call, so a change of ReadOnly or AutoEdit takes effect without a
        // model reset.
        if (index.isValid() && Editable())
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        TDataSet* ds = DataSet();
        // Editable is checked again because the dataset or the settings may have changed since the
        // editor opened.
        if (role != Qt::EditRole || !ds || !index.isValid() || !Editable())
            return false;
        try {
            ds->SetCell(index.row(), index.column(), Variant::Text(value.toString().toStdString()));
        } catch (...) {
            // Exceptions must not pass through Qt's event handling, so a refused value is reported
            // here; false tells the view that nothing was stored.
            ApplicationHandleException(std::current_exception());
            return false;
        }
        emit dataChanged(index, index);
        return true;
    }

    bool Editable() const
    {
        TDataSet* ds = DataSet();
        TDataSource* source = grid_.DataSource();
        // The dataset test comes first for a reason: a non-null dataset proves the link exists,
        // and DataSource() uses the link unchecked.
        return ds && source && source->AutoEdit() && !grid_.ReadOnly() && ds->CanModify();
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
            // Without fields there is nothing to show in a row, so the row count is held at 0.
            rows_ = fields > 0 ? ClampRows(ds->RecordCount()) : 0;
        }
        endResetModel();
    }

    // Adds rows at the end and never removes them; a count already reached is ignored. Going from
    // 1000 to 1500 announces rows 1000 to 1499.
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
        // A different number of fields means different columns, which only a full reset can
        // announce. Otherwise the rows are adjusted in place, so the current cell survives if its
        // row does.
        if (!ds || ds->FieldCount() != columnCount()) {
            Reset();
            return;
        }
        const int count = ClampRows(ds->RecordCount());
        if (count > rows_) {
            GrowTo(count);
        } else if (count < rows_) {
            // Surplus rows are dropped from the end: from 10 rows to 7, rows 7 to 9 go.
            beginRemoveRows({}, count, rows_ - 1);
            rows_ = count;
            endRemoveRows();
        }
        if (rows_ > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    }

private:
    TDBGrid& grid_;
    std::vector<QString> names_;
    int rows_ = 0;
};

// ---- The data link -----------------------------------------------------------------------------

void TDBGrid::Link::ActiveChanged()
{
    // The order matters: the columns must exist before they can be sized, and the reset clears the
    // current cell, which the last call then sets again.
    grid_.model_->Reset();
    grid_.FitColumnsToTitles();
    grid_.ShowCurrentRecord();
}

void TDBGrid::Link::RecordsAppended(std::int64_t, std::int64_t newCount)
{
    if (!grid_.model_->DataSet())
        return;
    // Column widths are left alone here, so widths the user has set last while rows arrive.
    grid_.model_->GrowTo(ClampRows(newCount));
    grid_.ShowCurrentRecord();
}

void TDBGrid::Link::DataSetChanged()
{
    grid_.model_->Refresh();
    grid_.ShowCurrentRecord();
}

// ---- The control -------------------------------------------------------------------------------

TDBGrid::TDBGrid(TComponent* owner) : TWinControl(owner)
{
    // The model comes before the link, whose notifications use it at once, and before the view
    // that shows it.
    model_ = std::make_unique<TableModel>(*this);
    link_ = std::make_unique<Link>(*this);
    auto* view = new GridView;
    view->setModel(model_.get());
    SetWidget(view);
    SetTabStop(true);
    SetBounds(0, 0, 320, 120);
}

TDBGrid::~TDBGrid()
{
    // The link goes first so that no dataset event reaches a dying model; then the view lets go of
    // the model before it is destroyed.
    link_.reset();
    View()->setModel(nullptr);
    model_.reset();
}

QTableView* TDBGrid::View() const
{
    // The cast holds because the constructor gives SetWidget a GridView.
    return static_cast<QTableView*>(Widget());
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
    QTableView* view = View();
    // A valid current cell is left alone, so the link can call this after each event without
    // moving the user.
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
        // A title 40 pixels wide gives 50 and so the minimum of 64; one of 90 gives 100. The index
        // is logical, so dragged columns still get their own width.
        titles->resizeSection(c, std::max(64, fm.horizontalAdvance(title) + 10));
    }
}

void TDBGrid::SetProperty(const std::string& name, const TPropValue& value)
{
    if (name == "DataSource") {
        // Only the name is kept; ResolveReferences turns it into a component once the others can
        // be found.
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
        QTableView* view = View();
        // The set is the full state: an option left out is switched off, not left as it was.
        view->horizontalHeader()->setVisible(has("dgTitles"));
        view->verticalHeader()->setVisible(has("dgIndicator"));
        // QTableView has a single switch for its grid lines, so either option turns on both
        // directions.
        view->setShowGrid(has("dgColLines") || has("dgRowLines"));
        view->setTabKeyNavigation(has("dgTabs"));
        view->setSelectionBehavior(has("dgRowSelect") ? QAbstractItemView::SelectRows
                                                      : QAbstractItemView::SelectItems);
        view->horizontalHeader()->setSectionResizeMode(has("dgColumnResize") ? QHeaderView::Interactive
                                                                             : QHeaderView::Fixed);
        readOnly_ = readOnly_ || !has("dgEditing");
    } else if (name.rfind("TitleFont.", 0) == 0) {
        QHeaderView* titles = View()->horizontalHeader();
        QFont font = titles->font();
        QColor color = titles->palette().color(QPalette::ButtonText);
        // Cuts off the 10 characters of "TitleFont." and starts from the current font and colour,
        // so one setting leaves the others as they are.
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
    // The cast gives null both for a missing component and for one of another type, so both end in
    // the error below.
    auto* source = dynamic_cast<TDataSource*>(found);
    if (!source)
        throw EReadError("Error reading " + Name() + ".DataSource: no data source named " + pendingDataSource_);
    // Clearing the name makes a second call do nothing.
    pendingDataSource_.clear();
    SetDataSource(source);
}
