// The data grid: its settings and the record actions its keys call.
#include "ui/grid/DataGrid.h"

#include "core/Errors.h"
#include "core/ExceptionHandOver.h"
#include "ui/ColorsAndFonts.h"
#include "ui/MessageBoxes.h"
#include "ui/grid/DataGridDelegate.h"
#include "ui/grid/DataGridLink.h"
#include "ui/grid/DataGridModel.h"
#include "ui/grid/DataGridView.h"

#include <QCoreApplication>
#include <QHeaderView>

#include <algorithm>
#include <string_view>

TDBGrid::TDBGrid(TComponent* owner) : TWinControl(owner)
{
    auto* view = new DataGridView;
    model_ = std::make_unique<DataGridModel>(*this);
    link_ = std::make_unique<DataGridLink>(*model_, *view);
    view->setModel(model_.get());
    delegate_ = std::make_unique<DataGridDelegate>(*view);
    view->setItemDelegate(delegate_.get());
    view->SetGrid(this);
    SetWidget(view);
    SetTabStop(true);
    SetBounds(0, 0, 320, 120);
}

TDBGrid::~TDBGrid()
{
    DataGridView* view = RecordView();
    if (view) {
        view->SetGrid(nullptr);
        view->setItemDelegate(nullptr);
    }
    link_.reset();
    if (view)
        view->setModel(nullptr);
    delegate_.reset();
    model_.reset();
}

DataGridView* TDBGrid::RecordView() const
{
    return static_cast<DataGridView*>(Widget());
}

GridView* TDBGrid::View() const
{
    return RecordView();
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

// ---- Settings ----------------------------------------------------------------------------------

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
        static const char* const known[] = {
            "dgEditing",       "dgAlwaysShowEditor", "dgTitles",     "dgIndicator", "dgColumnResize",
            "dgColLines",      "dgRowLines",         "dgTabs",       "dgRowSelect", "dgAlwaysShowSelection",
            "dgConfirmDelete", "dgCancelOnExit",     "dgMultiSelect"};
        auto has = [&](std::string_view o) {
            return std::find(value.items.begin(), value.items.end(), o) != value.items.end();
        };
        for (const std::string& o : value.items)
            if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return o == k; }))
                InvalidPropertyValue(*this, name, "a set of grid options");
        RecordView()->ApplyOptions(has);
        editing_ = has("dgEditing");
        confirmDelete_ = has("dgConfirmDelete");
        cancelOnExit_ = has("dgCancelOnExit");
    } else if (name.rfind("TitleFont.", 0) == 0) {
        QHeaderView* titles = View()->horizontalHeader();
        if (!ApplyFontSetting(*this, name, name.substr(10), value, *titles, {QPalette::ButtonText}))
            TWinControl::SetProperty(name, value);
    } else {
        TWinControl::SetProperty(name, value);
    }
}

void TDBGrid::ResolveReferences()
{
    if (pendingDataSource_.empty())
        return;
    auto* source = FindComponentOfKind<TDataSource>(*this, "DataSource", pendingDataSource_, "a data source");
    pendingDataSource_.clear();
    SetDataSource(source);
}

// ---- The record actions ------------------------------------------------------------------------

void TDBGrid::BeginEditing(int row)
{
    TDataSet* ds = ShownDataSet();
    if (!ds || !CanEditCells(row) || (ds->State() != dsBrowse && ds->EditingRecord() == row))
        return;
    CallHandingOverExceptions([&] { ds->Edit(row); });
}

void TDBGrid::PostRecord()
{
    TDataSet* ds = ShownDataSet();
    if (!ds || ds->State() == dsBrowse)
        return;
    CallHandingOverExceptions([&] {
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
    CallHandingOverExceptions([&] { ds->Cancel(); });
    // The record that was pushed down by the new one is current again.
    if (inserting && current.isValid() && current.row() == row)
        RecordView()->MoveTo(int(row), current.column());
}

void TDBGrid::InsertRecordAtCurrent()
{
    TDataSet* ds = ShownDataSet();
    if (!ds || !CanModifyRecords() || !ds->CanInsertDelete())
        return;
    RecordView()->CloseCellEditor();
    const QModelIndex current = View()->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    CallHandingOverExceptions([&] { ds->InsertRecord(row); });
    if (ds->State() == dsInsert)
        RecordView()->MoveTo(int(ds->EditingRecord()), current.isValid() ? current.column() : -1);
}

void TDBGrid::AppendRecord()
{
    TDataSet* ds = ShownDataSet();
    if (!ds || !CanModifyRecords() || !ds->CanInsertDelete())
        return;
    const QModelIndex current = View()->currentIndex();
    RecordView()->CloseCellEditor();
    // Down on a new last record with nothing in it yet adds no second one.
    if (ds->State() == dsInsert && !ds->Modified() && ds->EditingRecord() == ds->RecordCount() - 1)
        return;
    CallHandingOverExceptions([&] { ds->InsertRecord(ds->RecordCount()); });
    if (ds->State() == dsInsert)
        RecordView()->MoveTo(int(ds->EditingRecord()), current.column());
}

void TDBGrid::DeleteCurrentRecord()
{
    TDataSet* ds = ShownDataSet();
    DataGridView* view = RecordView();
    if (!ds || !CanModifyRecords() || !ds->CanInsertDelete() || !view->currentIndex().isValid())
        return;
    view->CloseCellEditor();
    if (confirmDelete_) {
        QWidget* window = view->window();
        const bool yes = AskYesNo(QCoreApplication::translate("DataGrid", "Delete record?"), window);
        // The grid keeps the focus across the question, whatever the window system makes of
        // the box going away.
        if (window->isVisible()) {
            window->activateWindow();
            view->setFocus(Qt::OtherFocusReason);
        }
        if (!yes)
            return;
        // While the box was open rows may have arrived, at the end; the dataset may even have gone.
        ds = ShownDataSet();
        if (!ds || !view->currentIndex().isValid())
            return;
    }
    const QModelIndex current = view->currentIndex();
    CallHandingOverExceptions([&] { ds->DeleteRecord(current.row()); });
    // The record after the deleted one becomes current, or the one before when it was the last.
    view->MoveTo(current.row(), current.column());
}

void TDBGrid::LeftRow(int row)
{
    TDataSet* ds = ShownDataSet();
    if (!ds || ds->State() == dsBrowse || ds->EditingRecord() != row)
        return;
    CallHandingOverExceptions([&] { ds->CheckBrowseMode(); });
}

void TDBGrid::LostFocus()
{
    // Only a new record left unchanged goes, as Esc would drop it.
    TDataSet* ds = ShownDataSet();
    if (!cancelOnExit_ || !ds || ds->State() != dsInsert || ds->Modified())
        return;
    CancelRecord();
}
