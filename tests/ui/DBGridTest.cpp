// The data grid over a dataset: columns from the fields, rows as they arrive, edits through the
// dataset, the indicator, and no work per row however many rows there are.
#include "core/ComponentRegistry.h"
#include "core/Errors.h"
#include "gridview/GridView.h"
#include "tests/support/UiTestSupport.h"
#include "ui/Application.h"
#include "ui/DefinitionReader.h"
#include "ui/Form.h"
#include "ui/grid/CellText.h"
#include "ui/grid/DataGrid.h"

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// A dataset held in memory whose cells are made up from their place.
class TFakeDataSet : public TDataSet {
public:
    using TDataSet::TDataSet;
    const char* ClassName() const override { return "TFakeDataSet"; }

    // A plain flag that Open and Close set before they notify, so a listener asking during the
    // notification gets the new state.
    bool Active() const override { return active; }
    int FieldCount() const override { return static_cast<int>(names.size()); }
    std::string FieldName(int field) const override { return names.at(static_cast<std::size_t>(field)); }
    std::int64_t RecordCount() const override { return rows; }
    // Counts a read of the whole value. The painting tests rely on this count staying apart from
    // displayReads: a grid that paints through Cell instead of CellDisplayText shows up here.
    Variant Cell(std::int64_t row, int field) const override
    {
        ++cellReads;
        return Value(row, field);
    }
    // Counts a read made for display and keeps the largest byte limit asked for, so that a test
    // can bound what painting requests even when the text behind the cell is far longer.
    std::string CellDisplayText(std::int64_t row, int field, std::size_t maxBytes) const override
    {
        ++displayReads;
        largestDisplayAsked = std::max(largestDisplayAsked, maxBytes);
        return Value(row, field).DisplayText(maxBytes);
    }
    // The one source of both kinds of read, itself uncounted. A stored edit wins over everything,
    // then hugeCells, then the made-up text: row 4 of field TerritoryID reads "TerritoryID:4".
    Variant Value(std::int64_t row, int field) const
    {
        if (auto it = edits.find({row, field}); it != edits.end())
            return it->second;
        // 8 << 20 is 8,388,608 characters, built anew on each read.
        if (hugeCells)
            return Variant::Text(std::string(8 << 20, 'h'));
        return Variant::Text(FieldName(field) + ":" + std::to_string(row));
    }
    bool CanModify() const override { return canModify; }
    // A refusal throws before anything is stored or announced, so the old text is still there
    // afterwards. An accepted edit is stored first and announced second, because listeners read
    // the cell again.
    void SetCell(std::int64_t row, int field, const Variant& value) override
    {
        if (refuseEdits)
            throw EDatabaseError("The field cannot be modified");
        edits[{row, field}] = value;
        NotifyDataSetChanged();
    }

    // Names, count and flag are all in place before the notification, since the grid builds its
    // columns and rows from them when it hears of the opening.
    void Open(std::vector<std::string> fields, std::int64_t count)
    {
        names = std::move(fields);
        rows = count;
        active = true;
        NotifyActiveChanged();
    }
    // Announces the old and the new count: 3 rows added to 5 are told as 5 and 8, which makes rows
    // 5 to 7 the new ones. With nothing to add both counts are equal and the notification is still
    // sent.
    void Append(std::int64_t more)
    {
        const std::int64_t old = rows;
        rows += more;
        NotifyRecordsAppended(old, rows);
    }
    // Sends only the general change notification, with no word of which rows went. The grid has to
    // find that out by comparing its own count with RecordCount.
    void Shrink(std::int64_t count)
    {
        rows = count;
        NotifyDataSetChanged();
    }
    // Empties names and rows before notifying, but leaves edits alone: a test that opens the set
    // again must clear them itself or the old edits show through.
    void Close()
    {
        active = false;
        names.clear();
        rows = 0;
        NotifyActiveChanged();
    }

    bool active = false;
    bool canModify = true;
    bool refuseEdits = false;
    bool hugeCells = false; // every cell an 8 MB text
    std::vector<std::string> names;
    std::int64_t rows = 0;
    // Keyed by row and field. The keys are places, not records, so they do not move when the
    // number of rows changes.
    std::map<std::pair<std::int64_t, int>, Variant> edits;
    // The counters are mutable because the reads they count are const methods.
    mutable std::int64_t cellReads = 0;    // whole values
    mutable std::int64_t displayReads = 0; // what cells show
    mutable std::size_t largestDisplayAsked = 0;
};

class TGridForm : public TForm {
public:
    TDBGrid* DBGrid1 = nullptr;
    TFakeDataSet* Data = nullptr;
    TDataSource* DataSource1 = nullptr;
    explicit TGridForm(TComponent* owner) : TForm(owner)
    {
        // The members are published under their names before the definition is read, so that
        // reading it can fill them with the objects it creates.
        Published("DBGrid1", DBGrid1);
        Published("Data", Data);
        Published("DataSource1", DataSource1);
        // The grid names DataSource1 before that object appears in the text, and the class
        // TFakeDataSet has to be registered by the time this runs; the fixture sees to that.
        ReadDefinitionText("object F: TGridForm\n"
                           "  ClientWidth = 400\n"
                           "  ClientHeight = 300\n"
                           "  object DBGrid1: TDBGrid\n"
                           "    Align = alClient\n"
                           "    DataSource = DataSource1\n"
                           "  end\n"
                           "  object Data: TFakeDataSet\n"
                           "  end\n"
                           "  object DataSource1: TDataSource\n"
                           "    DataSet = Data\n"
                           "  end\n"
                           "end\n");
    }
    const char* ClassName() const override { return "TGridForm"; }
};

class DataGrid : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Must come before the form is created, because the form's definition names this class and
        // the reader creates components by class name.
        RegisterComponentClass("TFakeDataSet",
                               [](TComponent* owner) -> TComponent* { return new TFakeDataSet(owner); });
        form = new TGridForm(Application);
        view = form->DBGrid1->View();
        model = view->model();
        data = form->Data;
    }
    TGridForm* form = nullptr;
    GridView* view = nullptr;
    QAbstractItemModel* model = nullptr;
    TFakeDataSet* data = nullptr;
};

// Asks for the display text, as painting does. It therefore goes through CellDisplayText and
// leaves cellReads untouched, which the test with huge cells depends on.
QString Text(QAbstractItemModel* m, int row, int column)
{
    return m->data(m->index(row, column), Qt::DisplayRole).toString();
}

} // namespace

TEST_F(DataGrid, EmptyUntilOpenedThenOneColumnPerFieldTitledWithItsName)
{
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->columnCount(), 0);

    data->Open({"EmployeeID", "TerritoryID", "Expr1002"}, 5);
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "EmployeeID");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Expr1002");
    EXPECT_EQ(Text(model, 4, 1), "TerritoryID:4");
    EXPECT_EQ(view->currentIndex(), model->index(0, 0)); // an open dataset has a current record
    // The indicator column shows no numbers.
    EXPECT_FALSE(model->headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    // Columns can be widened, narrowed and moved.
    EXPECT_TRUE(view->horizontalHeader()->sectionsMovable());
    EXPECT_EQ(view->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_TRUE(view->showGrid());

    data->Close();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->columnCount(), 0);
}

TEST_F(DataGrid, ArrivingRowsAreInsertedAtTheEndAndTheCurrentCellStays)
{
    data->Open({"A", "B"}, 5);
    // A cell away from the first one, where opening puts the current cell, so that a jump back to
    // the start would be noticed.
    view->setCurrentIndex(model->index(2, 1));
    // Both spies are set up after Open, so whatever the opening itself emits is not counted.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);

    data->Append(3);
    ASSERT_EQ(inserted.count(), 1);
    // The signal carries parent, first and last, with last included: 5 rows and 3 more give 5 and
    // 7.
    EXPECT_EQ(inserted[0][1].toInt(), 5);
    EXPECT_EQ(inserted[0][2].toInt(), 7);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model->rowCount(), 8);
    EXPECT_EQ(view->currentIndex(), model->index(2, 1));
    EXPECT_EQ(Text(model, 7, 0), "A:7");

    // An arrival of no rows must not be passed on as an insertion, since a range from 8 to 7 is
    // not a valid one.
    data->Append(0);
    EXPECT_EQ(inserted.count(), 1);
}

TEST_F(DataGrid, RowsChangedInPlaceAreShownAgainAndRowsGoneAreRemoved)
{
    data->Open({"A"}, 6);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    // Written straight into the map, without a notification. The single one from Shrink then has
    // to bring both the changed cell and the loss of rows 4 and 5.
    data->edits[{1, 0}] = Variant::Text("edited");
    data->Shrink(4);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(model->rowCount(), 4);
    // How the model divides the changed cells among signals is left open, so at least one is
    // enough.
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(Text(model, 1, 0), "edited");
}

TEST_F(DataGrid, StaysLazyWithMillionsOfRows)
{
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    data->Open({"A", "B", "C"}, 0);
    // Twenty arrivals of 100,000 rows make the 2,000,000 expected below.
    for (int step = 0; step < 20; ++step) {
        data->Append(100000);
        QTest::qWait(1); // painting happens between arrivals
    }
    ASSERT_EQ(model->rowCount(), 2000000);
    view->scrollToBottom();
    view->viewport()->repaint();
    // Only what is on screen was ever asked for.
    EXPECT_LT(data->cellReads + data->displayReads, 20000);
    EXPECT_EQ(Text(model, 1999999, 2), "C:1999999");
    // Five pixels above the lower edge lies the last row or one close to it. Should no row be
    // there, the index is invalid with row -1 and the check fails as well.
    const QModelIndex bottom = view->indexAt(QPoint(5, view->viewport()->height() - 5));
    EXPECT_GT(bottom.row(), 1999900);
}

TEST_F(DataGrid, PaintingAHugeCellCopiesOnlyWhatItShowsAndTheEditorGetsItWhole)
{
    // Set before Open so that the very first painting already meets the huge texts.
    data->hugeCells = true;
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    data->Open({"A", "B"}, 3);
    view->viewport()->repaint();
    EXPECT_GT(data->displayReads, 0);
    EXPECT_EQ(data->cellReads, 0) << "painting read whole values";
    // A character takes at most four bytes in UTF-8, hence four times the limit, and one byte
    // beyond that is allowed.
    EXPECT_LE(data->largestDisplayAsked, std::size_t(4 * kCellDisplayLimit + 1));
    // The shown text is cut at the limit and ends in an ellipsis, which tells it from a text that
    // is exactly that long.
    EXPECT_EQ(Text(model, 2, 1), QString(kCellDisplayLimit, 'h') + QChar(0x2026));
    EXPECT_EQ(data->cellReads, 0);
    EXPECT_EQ(model->data(model->index(2, 1), Qt::EditRole).toString().size(), 8 << 20);
}

TEST_F(DataGrid, EditsGoToTheDataSetOnlyWhenItAndTheDataSourceAllowThem)
{
    // The first case allows everything; each of the others turns a single switch against editing,
    // which shows that every one of the three is enough to forbid it.
    const struct {
        bool canModify, autoEdit, readOnly;
        bool editable;
    } cases[] = {
        {true, true, false, true},
        {false, true, false, false},
        {true, false, false, false},
        {true, true, true, false},
    };
    for (const auto& c : cases) {
        data->canModify = c.canModify;
        TPropValue autoEdit;
        autoEdit.kind = TPropValue::Boolean;
        autoEdit.boolean = c.autoEdit;
        form->DataSource1->SetProperty("AutoEdit", autoEdit);
        form->DBGrid1->SetReadOnly(c.readOnly);
        data->Open({"A", "B"}, 3);
        const QModelIndex cell = model->index(1, 1);
        EXPECT_EQ(bool(model->flags(cell) & Qt::ItemIsEditable), c.editable);
        // The model is called directly, without an editor, so it has to refuse by itself and not
        // just rely on the flags.
        EXPECT_EQ(model->setData(cell, "typed", Qt::EditRole), c.editable);
        EXPECT_EQ(Text(model, 1, 1), c.editable ? "typed" : "B:1");
        // Close keeps the edits, so without this the "typed" of the first case would still be
        // shown in the second, which expects "B:1".
        data->edits.clear();
        data->Close();
    }
}

TEST_F(DataGrid, AnEditTheDataSetRefusesIsShownInTheErrorBox)
{
    data->Open({"A"}, 2);
    // canModify stays true, so the edit gets as far as SetCell and fails there with an exception,
    // which must end as a box and a false result rather than leave setData.
    data->refuseEdits = true;
    BoxCloser closer;
    EXPECT_FALSE(model->setData(model->index(0, 0), "typed", Qt::EditRole));
    ASSERT_EQ(closer.boxes.size(), 1u);
    // The full stop is added on the way to the box; the exception's text has none.
    EXPECT_EQ(closer.boxes[0].text, "The field cannot be modified.");
    EXPECT_EQ(Text(model, 0, 0), "A:0");
}

TEST_F(DataGrid, TheIndicatorMarksTheCurrentRowOnly)
{
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    data->Open({"A"}, 4);
    view->setCurrentIndex(model->index(2, 0));
    QWidget* indicator = view->indicator();
    const QImage image = indicator->grab().toImage();
    const QRgb mark = indicator->palette().color(QPalette::ButtonText).rgb();
    // Counts the pixels of exactly the mark's colour in one row's section. Three pixels are left
    // out on each side so that border lines do not count as a mark.
    auto markedPixels = [&](int row) {
        const QRect section = view->indicatorRect(row);
        int n = 0;
        // Inside the section, clear of its edges.
        for (int y = section.top() + 3; y <= section.bottom() - 3; ++y)
            for (int x = 3; x < image.width() - 3; ++x)
                n += image.pixel(x, y) == mark;
        return n;
    };
    EXPECT_GT(markedPixels(2), 0);
    EXPECT_EQ(markedPixels(0), 0);
    EXPECT_EQ(markedPixels(1), 0);
    EXPECT_EQ(markedPixels(3), 0);
}
