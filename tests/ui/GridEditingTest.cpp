// Editing in the main window's grid as a person does it, with the keys: typing, F2, Enter and Esc;
// Insert, Down on the last row, Ctrl+Delete with its question; Tab between cells; the indicator's
// marks; a new row left unchanged dropped on leaving it or the grid. On a small result once all rows
// are in, and while a large one is still arriving. Nothing of it ever reaches db1.mdb.
#include "gridview/GridView.h"
#include "program/Unit1.h"
#include "tests/support/UiTestSupport.h"
#include "ui/Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const QString kCompletionText = QString::fromUtf8("資料已捉完!!");
const QString kDeleteQuestion = "Delete record?";

class GridEditing : public UiTest {
protected:
    // The main window over a sample of tableRows rows, shown and active, the focus in the grid.
    void CreateMainWindow(int tableRows)
    {
        WriteSample(dir / "db1.mdb", tableRows);
        ShowMainWindow();
    }
    // The main window over the db1.mdb the test wrote.
    void ShowMainWindow()
    {
        Application->CreateForm(Form1);
        ASSERT_NE(Form1, nullptr);
        Form1->OnClosed = nullptr;
        Form1->ADOQuery1->OnNotificationAnswered = [this](const char* n, HRESULT, int) {
            completed |= std::string(n) == "FetchComplete";
        };
        grid = Form1->DBGrid1->View();
        model = grid->model();
        Form1->Show();
        Form1->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
        ASSERT_EQ(QApplication::focusWidget(), grid);
    }

    void PressOpen() { QTest::mouseClick(Form1->Button1->Button(), Qt::LeftButton); }

    // "Open", then all rows in and the completion box closed; the focus back in the grid.
    void OpenAndFetchAll(int tableRows)
    {
        CreateMainWindow(tableRows);
        PressOpen();
        ASSERT_TRUE(WaitUntil([&] { return completed; }, 120000));
        ASSERT_EQ(Rows(), tableRows * tableRows * tableRows);
        FocusGrid();
    }

    // The window active again after a box, and the focus in the grid.
    void FocusGrid()
    {
        Form1->Widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
        grid->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == grid; }));
    }

    // Keys go where a person's would: to the widget with the focus (the grid or its cell editor).
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
    }
    void Type(const QString& text)
    {
        for (QChar c : text) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            QTest::keyClick(target, c.toLatin1());
        }
    }

    // Ctrl+Delete, the question answered; the focus is back in the grid afterwards.
    void DeleteAnswering(QMessageBox::StandardButton answer)
    {
        deleteAnswer = answer;
        Key(Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_TRUE(WaitUntil([&] { return FocusInGrid(); })) << "the grid keeps the focus";
    }

    int Rows() const { return model->rowCount(); }
    QString Text(int row, int column) const { return model->data(model->index(row, column)).toString(); }
    std::vector<QString> Row(int row) const
    {
        std::vector<QString> cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.push_back(Text(row, c));
        return cells;
    }
    std::vector<std::vector<QString>> AllRows() const
    {
        std::vector<std::vector<QString>> rows;
        for (int r = 0; r < Rows(); ++r)
            rows.push_back(Row(r));
        return rows;
    }
    void SetCurrent(int row, int column) { grid->setCurrentIndex(model->index(row, column)); }
    std::pair<int, int> Current() const { return {grid->currentIndex().row(), grid->currentIndex().column()}; }
    TDataSetState State() const { return Form1->ADOQuery1->State(); }
    bool EditorOpen() const
    {
        QWidget* focus = QApplication::focusWidget();
        return qobject_cast<QLineEdit*>(focus) && grid->isAncestorOf(focus);
    }
    bool FocusInGrid() const
    {
        QWidget* focus = QApplication::focusWidget();
        return focus == grid || grid->isAncestorOf(focus);
    }

    TempDir dir;
    GridView* grid = nullptr;
    QAbstractItemModel* model = nullptr;
    bool completed = false;
    // How the delete question is answered, and what it looked like.
    QMessageBox::StandardButton deleteAnswer = QMessageBox::No;
    BoxCloser boxes{[this](QMessageBox& box) {
        if (box.text() == kDeleteQuestion)
            box.button(deleteAnswer)->click();
    }};
    int Questions() const
    {
        int n = 0;
        for (const SeenBox& b : boxes.boxes)
            n += b.text == kDeleteQuestion;
        return n;
    }
};

// Which pixels of a row's indicator section are drawn in the mark's colour, relative to the
// section's top left.
std::set<std::pair<int, int>> MarkOf(GridView* grid, int row)
{
    QWidget* indicator = grid->indicator();
    const QImage image = indicator->grab().toImage();
    const QRgb ink = indicator->palette().color(QPalette::ButtonText).rgb();
    const QRect section = grid->indicatorRect(row);
    const int top = section.top();
    std::set<std::pair<int, int>> pixels;
    for (int y = top + 2; y < top + section.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            if (image.pixel(x, y) == ink)
                pixels.insert({x, y - top});
    return pixels;
}

} // namespace

TEST_F(GridEditing, TypingEditsInPlaceEnterPostsEscAbandonsAndF2EditsTheCurrentCell)
{
    OpenAndFetchAll(3);
    const auto before = AllRows();
    const QString original21 = Text(2, 1), original31 = Text(3, 1);

    // Typing starts the edit; the typed text replaces the cell; Enter posts.
    SetCurrent(1, 1);
    Type("xy");
    EXPECT_TRUE(EditorOpen());
    EXPECT_EQ(State(), dsEdit);
    EXPECT_EQ(Form1->ADOQuery1->EditingRecord(), 1);
    Key(Qt::Key_Return);
    EXPECT_FALSE(EditorOpen());
    EXPECT_TRUE(FocusInGrid());
    EXPECT_EQ(State(), dsBrowse);
    EXPECT_EQ(Text(1, 1), "xy");
    EXPECT_EQ(Current(), std::make_pair(1, 1));

    // Esc abandons what was typed.
    SetCurrent(2, 1);
    Type("zz");
    Key(Qt::Key_Escape);
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(State(), dsBrowse);
    EXPECT_EQ(Text(2, 1), original21);

    // F2 opens the current cell's text for editing; nothing is in edit until something changes.
    SetCurrent(3, 1);
    Key(Qt::Key_F2);
    ASSERT_TRUE(EditorOpen());
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), original31);
    EXPECT_EQ(State(), dsBrowse);
    Key(Qt::Key_End);
    Type("!");
    EXPECT_EQ(State(), dsEdit);
    // Tab takes the text along to the next cell; the row stays in edit until it is left.
    Key(Qt::Key_Tab);
    EXPECT_EQ(Current(), std::make_pair(3, 2));
    EXPECT_EQ(State(), dsEdit);
    EXPECT_EQ(Text(3, 1), original31 + "!");
    Key(Qt::Key_Escape); // abandons the whole row, the cell left before included
    EXPECT_EQ(Text(3, 1), original31);
    EXPECT_EQ(State(), dsBrowse);

    // Moving to another row posts.
    SetCurrent(3, 0);
    Type("a");
    Key(Qt::Key_Down);
    EXPECT_EQ(Current(), std::make_pair(4, 0));
    EXPECT_EQ(State(), dsBrowse);
    EXPECT_EQ(Text(3, 0), "a");
    // A click on another cell of the row closes the editor and keeps the row in edit; then Esc
    // in the grid abandons it, or Enter posts it.
    SetCurrent(5, 0);
    Type("b");
    SetCurrent(5, 2);
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(State(), dsEdit);
    EXPECT_EQ(Text(5, 0), "b");
    Key(Qt::Key_Escape);
    EXPECT_EQ(State(), dsBrowse);
    EXPECT_EQ(Row(5), before[5]);
    SetCurrent(6, 0);
    Type("c");
    SetCurrent(6, 2);
    Key(Qt::Key_Return);
    EXPECT_EQ(State(), dsBrowse);
    EXPECT_EQ(Text(6, 0), "c");

    // Everything else as it was fetched.
    auto expected = before;
    expected[1][1] = "xy";
    expected[3][0] = "a";
    expected[6][0] = "c";
    EXPECT_EQ(AllRows(), expected);
    EXPECT_EQ(Questions(), 0);
}

TEST_F(GridEditing, AnEditorLeftUnchangedChangesNothingAndATypedEditKeepsEveryCharacter)
{
    // Two territory codes: one whose last byte is not UTF-8, one of 40,000 characters. Of the
    // eight rows, row 0 shows the first in column 1, row 1 the second in column 5.
    const std::string notUtf8("01581Z\xFC");
    const std::string longText = std::string(39996, '0') + "tail";
    RunSql(dir / "db1.mdb",
           "CREATE TABLE employeeterritories (EmployeeID INTEGER, TerritoryID TEXT);"
           "INSERT INTO employeeterritories VALUES (1, CAST(X'30313538315AFC' AS TEXT)),"
           " (2, hex(zeroblob(19998)) || 'tail')");
    const std::filesystem::path file = dir.Path() / "db1.mdb";
    const std::string bytes = FileBytes(file);
    ShowMainWindow();
    PressOpen();
    ASSERT_TRUE(WaitUntil([&] { return completed; }));
    FocusGrid();
    ASSERT_EQ(Rows(), 8);
    auto value = [&](int row, int column) { return Form1->ADOQuery1->Cell(row, column); };
    ASSERT_EQ(value(0, 1), Variant::Text(notUtf8));
    ASSERT_EQ(value(1, 5), Variant::Text(longText));
    // Shown with a replacement mark for the byte that is not UTF-8.
    EXPECT_EQ(Text(0, 1), QString("01581Z") + QChar(0xFFFD));
    const auto before = AllRows();
    auto editorText = [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(); };

    // F2 and then every way of leaving the editor untouched: the value stays byte for byte and
    // nothing is in edit.
    const struct {
        const char* name;
        std::vector<int> keys;
    } untouched[] = {
        {"Enter", {Qt::Key_Return}},
        {"Esc", {Qt::Key_Escape}},
        {"Tab", {Qt::Key_Tab, Qt::Key_Escape}},
        {"moving the cursor in it, then Enter", {Qt::Key_End, Qt::Key_Home, Qt::Key_Return}},
        {"Down", {Qt::Key_Down}},
    };
    for (const auto& c : untouched) {
        for (const auto& [row, column] : {std::pair{0, 1}, std::pair{1, 5}}) {
            SCOPED_TRACE(std::string(c.name) + " in row " + std::to_string(row));
            SetCurrent(row, column);
            Key(Qt::Key_F2);
            ASSERT_TRUE(EditorOpen());
            EXPECT_EQ(editorText().size(), row == 0 ? 7 : 40000);
            for (int key : c.keys)
                Key(key);
            EXPECT_FALSE(EditorOpen());
            EXPECT_EQ(State(), dsBrowse);
            EXPECT_FALSE(Form1->ADOQuery1->Modified());
            EXPECT_EQ(value(0, 1), Variant::Text(notUtf8));
            EXPECT_EQ(value(1, 5), Variant::Text(longText));
        }
    }
    // Typed into and brought back to what it showed: still nothing changed.
    SetCurrent(0, 1);
    Key(Qt::Key_F2);
    Key(Qt::Key_End);
    Type("!");
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Return);
    EXPECT_EQ(State(), dsBrowse);
    EXPECT_EQ(value(0, 1), Variant::Text(notUtf8));
    EXPECT_EQ(AllRows(), before);

    // A typed edit keeps every character: the long text with one more, the other as it was shown
    // with one more.
    SetCurrent(1, 5);
    Key(Qt::Key_F2);
    Key(Qt::Key_End);
    Type("!");
    EXPECT_EQ(editorText().size(), 40001);
    Key(Qt::Key_Return);
    EXPECT_EQ(value(1, 5), Variant::Text(longText + "!"));
    SetCurrent(0, 1);
    Key(Qt::Key_F2);
    Key(Qt::Key_End);
    Type("!");
    Key(Qt::Key_Return);
    EXPECT_EQ(value(0, 1), Variant::Text("01581Z\xEF\xBF\xBD!"));
    EXPECT_EQ(State(), dsBrowse);

    delete Form1;
    Form1 = nullptr;
    EXPECT_EQ(FileBytes(file), bytes);
}

TEST_F(GridEditing, InsertPutsANewRowAtTheCurrentOneThatGoesAgainWhenLeftUnchanged)
{
    OpenAndFetchAll(3);
    const auto before = AllRows();
    const std::vector<QString> empty(before[0].size());

    SetCurrent(3, 2);
    Key(Qt::Key_Insert);
    EXPECT_EQ(Rows(), 28);
    EXPECT_EQ(Current(), std::make_pair(3, 2));
    EXPECT_EQ(State(), dsInsert);
    EXPECT_EQ(Row(3), empty);
    EXPECT_EQ(Row(4), before[3]);
    EXPECT_EQ(Row(2), before[2]);

    // Leaving it unchanged drops it, whichever way the row is left.
    Key(Qt::Key_Down);
    EXPECT_EQ(Rows(), 27);
    EXPECT_EQ(Current(), std::make_pair(3, 2)); // on the row that followed the new one
    EXPECT_EQ(AllRows(), before);
    Key(Qt::Key_Insert);
    Key(Qt::Key_Up);
    EXPECT_EQ(Current(), std::make_pair(2, 2));
    EXPECT_EQ(AllRows(), before);
    Key(Qt::Key_Insert);
    Key(Qt::Key_Escape);
    EXPECT_EQ(Current(), std::make_pair(2, 2));
    EXPECT_EQ(AllRows(), before);
    // A click further down lands on the record clicked, though the new row above it goes.
    Key(Qt::Key_Insert);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(6, 1)).center());
    EXPECT_EQ(Current(), std::make_pair(5, 1));
    EXPECT_EQ(grid->selectionModel()->selectedIndexes(), QModelIndexList{model->index(5, 1)});
    EXPECT_EQ(AllRows(), before);
    SetCurrent(2, 2);
    Key(Qt::Key_Insert);
    Key(Qt::Key_Return); // nothing to post: the new row stays new
    EXPECT_EQ(State(), dsInsert);
    EXPECT_EQ(Rows(), 28);
    SetCurrent(10, 0);
    EXPECT_EQ(AllRows(), before);

    // With something typed in it, it stays.
    SetCurrent(3, 2);
    Key(Qt::Key_Insert);
    Type("new");
    Key(Qt::Key_Down);
    EXPECT_EQ(Rows(), 28);
    EXPECT_EQ(State(), dsBrowse);
    EXPECT_EQ(Current(), std::make_pair(4, 2));
    auto expected = before;
    std::vector<QString> added = empty;
    added[2] = "new";
    expected.insert(expected.begin() + 3, added);
    EXPECT_EQ(AllRows(), expected);

    // Insert on a row in edit posts it first; Insert in the first row puts the new one on top.
    SetCurrent(0, 0);
    Type("top");
    Key(Qt::Key_Insert);
    EXPECT_EQ(Current(), std::make_pair(0, 0));
    EXPECT_EQ(Text(1, 0), "top");
    Type("first");
    Key(Qt::Key_Return);
    EXPECT_EQ(Text(0, 0), "first");
    EXPECT_EQ(Rows(), 29);
}

TEST_F(GridEditing, DownOnTheLastRowAppendsOneAndOnlyOneEmptyRow)
{
    OpenAndFetchAll(3);
    const auto before = AllRows();

    SetCurrent(26, 4);
    Key(Qt::Key_Down);
    EXPECT_EQ(Rows(), 28);
    EXPECT_EQ(Current(), std::make_pair(27, 4));
    EXPECT_EQ(State(), dsInsert);
    Key(Qt::Key_Down); // on an empty new last row: nothing more
    EXPECT_EQ(Rows(), 28);
    EXPECT_EQ(Current(), std::make_pair(27, 4));

    Type("tail");
    Key(Qt::Key_Down); // posts it and appends the next
    EXPECT_EQ(Rows(), 29);
    EXPECT_EQ(Current(), std::make_pair(28, 4));
    EXPECT_EQ(Text(27, 4), "tail");
    Key(Qt::Key_Up); // the empty one goes
    EXPECT_EQ(Rows(), 28);
    EXPECT_EQ(Current(), std::make_pair(27, 4));
    EXPECT_EQ(State(), dsBrowse);
    for (int r = 0; r < 27; ++r)
        EXPECT_EQ(Row(r), before[static_cast<std::size_t>(r)]) << "row " << r;
}

TEST_F(GridEditing, CtrlDeleteAsksFirstAndDeletesTheCurrentRowOnlyOnYes)
{
    const int last = -1;
    const struct {
        const char* name;
        QMessageBox::StandardButton answer;
        int row; // or the last
        bool deleted;
        int currentAfter; // or the last
    } cases[] = {
        {"no keeps the row", QMessageBox::No, 4, false, 4},
        {"yes deletes it, the next row becomes current", QMessageBox::Yes, 4, true, 4},
        {"the first row", QMessageBox::Yes, 0, true, 0},
        {"the last row, the one before becomes current", QMessageBox::Yes, last, true, last},
    };
    OpenAndFetchAll(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = AllRows();
        const std::size_t seen = boxes.boxes.size();
        const int row = c.row == last ? Rows() - 1 : c.row;
        SetCurrent(row, 1);
        DeleteAnswering(c.answer);
        ASSERT_EQ(boxes.boxes.size(), seen + 1);
        const SeenBox& box = boxes.boxes.back();
        EXPECT_EQ(box.text, kDeleteQuestion);
        EXPECT_EQ(box.title.toStdString(), Application->Title());
        EXPECT_EQ(box.icon, QMessageBox::Question);
        EXPECT_EQ(QSet<QString>(box.buttons.begin(), box.buttons.end()), (QSet<QString>{"Yes", "No"}));
        EXPECT_TRUE(box.applicationModal);
        if (c.deleted)
            before.erase(before.begin() + row);
        EXPECT_EQ(AllRows(), before);
        EXPECT_EQ(Current(), std::make_pair(c.currentAfter == last ? Rows() - 1 : c.currentAfter, 1));
        // Without Ctrl, Delete deletes nothing and asks nothing.
        Key(Qt::Key_Delete);
        EXPECT_EQ(boxes.boxes.size(), seen + 1);
    }
    EXPECT_EQ(Rows(), 24);

    // A new row, or a row in edit, can be deleted too; No leaves either as it was.
    SetCurrent(2, 0);
    Key(Qt::Key_Insert);
    DeleteAnswering(QMessageBox::No);
    EXPECT_EQ(State(), dsInsert) << "the question took the focus, which must not drop the new row";
    EXPECT_EQ(Rows(), 25);
    DeleteAnswering(QMessageBox::Yes);
    EXPECT_EQ(State(), dsBrowse);
    EXPECT_EQ(Rows(), 24);
    const auto beforeEdit = AllRows();
    Type("doomed");
    EXPECT_EQ(State(), dsEdit);
    DeleteAnswering(QMessageBox::Yes); // from inside the cell editor
    EXPECT_EQ(State(), dsBrowse);
    auto expected = beforeEdit;
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(AllRows(), expected);
    EXPECT_EQ(Questions(), 7);
}

TEST_F(GridEditing, TheOptionsAndAutoEditDecideWhatTheKeysMayChange)
{
    OpenAndFetchAll(2); // 8 rows
    auto options = [](std::vector<std::string> items) {
        TPropValue v;
        v.kind = TPropValue::Set;
        v.items = std::move(items);
        return v;
    };
    Form1->DBGrid1->SetProperty("Options", options({"dgEditing", "dgTitles", "dgIndicator", "dgTabs"}));
    auto before = AllRows();
    SetCurrent(1, 0);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Questions(), 0);
    before.erase(before.begin() + 1);
    EXPECT_EQ(AllRows(), before);

    Form1->DBGrid1->SetProperty("Options", options({"dgTitles", "dgIndicator", "dgTabs", "dgConfirmDelete"}));
    SetCurrent(6, 0);
    Type("x");
    Key(Qt::Key_F2);
    Key(Qt::Key_Insert);
    Key(Qt::Key_Down);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(State(), dsBrowse);
    EXPECT_EQ(AllRows(), before);
    EXPECT_EQ(Questions(), 0);

    // Without AutoEdit typing edits no row by itself, but a new row takes what is typed.
    Form1->DBGrid1->SetProperty("Options", options({"dgEditing", "dgTitles", "dgIndicator", "dgTabs"}));
    TPropValue no;
    no.kind = TPropValue::Boolean;
    no.boolean = false;
    Form1->DataSource1->SetProperty("AutoEdit", no);
    SetCurrent(2, 0);
    Type("x");
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(AllRows(), before);
    Key(Qt::Key_Insert);
    Type("y");
    Key(Qt::Key_Return);
    EXPECT_EQ(State(), dsBrowse);
    EXPECT_EQ(Text(2, 0), "y");
    EXPECT_EQ(Rows(), 8);
}

TEST_F(GridEditing, TheIndicatorMarksTheCurrentRowTheRowInEditAndTheNewRowDistinctly)
{
    OpenAndFetchAll(2);
    SetCurrent(2, 0);
    const auto current = MarkOf(grid, 2);
    EXPECT_FALSE(current.empty());
    for (int r : {0, 1, 3})
        EXPECT_TRUE(MarkOf(grid, r).empty()) << "row " << r;

    Type("e");
    const auto editing = MarkOf(grid, 2);
    EXPECT_FALSE(editing.empty());
    EXPECT_NE(editing, current);
    EXPECT_TRUE(MarkOf(grid, 3).empty());

    Key(Qt::Key_Return);
    EXPECT_EQ(MarkOf(grid, 2), current);

    Key(Qt::Key_Insert);
    const auto inserting = MarkOf(grid, 2);
    EXPECT_FALSE(inserting.empty());
    EXPECT_NE(inserting, current);
    EXPECT_NE(inserting, editing);
    EXPECT_TRUE(MarkOf(grid, 3).empty()); // the row pushed down is just a row

    Type("n"); // typing in a new row keeps it a new row
    EXPECT_EQ(MarkOf(grid, 2), inserting);
    Key(Qt::Key_Down);
    EXPECT_EQ(MarkOf(grid, 3), current);
    EXPECT_TRUE(MarkOf(grid, 2).empty());
}

TEST_F(GridEditing, ANewRowLeftUnchangedIsDroppedWhenTheGridLosesTheFocus)
{
    const struct {
        const char* name;
        bool cancelOnExit;
        bool typed;
        bool dropped;
    } cases[] = {
        {"unchanged", true, false, true},
        {"with something typed", true, true, false},
        {"without dgCancelOnExit", false, false, false},
    };
    OpenAndFetchAll(2); // 8 rows
    const auto before = AllRows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPropValue options;
        options.kind = TPropValue::Set;
        options.items = {"dgEditing", "dgTitles", "dgIndicator", "dgTabs", "dgConfirmDelete"};
        if (c.cancelOnExit)
            options.items.push_back("dgCancelOnExit");
        Form1->DBGrid1->SetProperty("Options", options);
        SetCurrent(5, 1);
        Key(Qt::Key_Insert);
        if (c.typed)
            Type("kept");
        QTest::mouseClick(Form1->Button2->Button(), Qt::LeftButton); // "STOP" takes the focus
        ASSERT_FALSE(FocusInGrid());
        EXPECT_EQ(Rows(), c.dropped ? 8 : 9);
        EXPECT_EQ(State(), c.dropped ? dsBrowse : dsInsert);
        if (c.typed) {
            EXPECT_EQ(Text(5, 1), "kept"); // the editor's text went into the row on the way out
        }
        // Back in the grid, Esc drops what is left of it.
        FocusGrid();
        Key(Qt::Key_Escape);
        ASSERT_EQ(AllRows(), before);
    }
}

TEST_F(GridEditing, TabMovesBetweenCellsWhileEditingAndInAnEmptyResultDoesNothing)
{
    OpenAndFetchAll(2);
    const int last = model->columnCount() - 1;
    SetCurrent(7, last - 1);
    Type("t");
    Key(Qt::Key_Tab);
    EXPECT_EQ(Current(), std::make_pair(7, last));
    EXPECT_TRUE(EditorOpen()); // the editor follows
    Key(Qt::Key_Tab);          // at the very last cell Tab stays
    EXPECT_EQ(Current(), std::make_pair(7, last));
    EXPECT_TRUE(FocusInGrid());
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Current(), std::make_pair(7, last - 1));
    EXPECT_EQ(Text(7, last - 1), "t");
    SetCurrent(7, 0);
    Key(Qt::Key_Backtab, Qt::ShiftModifier); // to the row before, which posts this one
    EXPECT_EQ(Current(), std::make_pair(6, last));
    EXPECT_EQ(State(), dsBrowse);
    EXPECT_EQ(Text(7, last - 1), "t");

    // An empty result: the title row and nothing else; Tab keeps the focus, Insert adds a row.
    Form1->ADOQuery1->Close();
    Form1->ADOCommand1->SetCommandText("select 0");
    Form1->ADOQuery1->SetSQL({"select * from employeeterritories where 0"});
    completed = false;
    PressOpen();
    ASSERT_TRUE(WaitUntil([&] { return completed; }));
    FocusGrid();
    ASSERT_EQ(Rows(), 0);
    ASSERT_GT(model->columnCount(), 0);
    Key(Qt::Key_Tab);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    Key(Qt::Key_Down);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Questions(), 0);
    Key(Qt::Key_Insert);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Current(), std::make_pair(0, 0));
    Type("only");
    Key(Qt::Key_Return);
    EXPECT_EQ(Text(0, 0), "only");
}

TEST_F(GridEditing, WhileRowsArriveEditsInsertsAndDeletesStayWithTheirRows)
{
    CreateMainWindow(70); // 343,000 rows: the keys below come while they arrive
    PressOpen();
    ASSERT_TRUE(WaitUntil([&] { return Rows() > 3; }));
    ASSERT_LT(Rows(), 343000) << "the fetch ended before the keys";
    grid->setFocus();

    const std::vector<QString> row1 = Row(1), row2 = Row(2);
    SetCurrent(1, 3);
    Type("during");
    Key(Qt::Key_Return);
    SetCurrent(0, 0);
    Key(Qt::Key_Insert);
    Type("first");
    Key(Qt::Key_Return);
    // The last row shown so far: Down appends a row after it, which the rows to come follow.
    const int lastShown = Rows() - 1;
    const std::vector<QString> lastRow = Row(lastShown);
    SetCurrent(lastShown, 0);
    Key(Qt::Key_Down);
    ASSERT_EQ(State(), dsInsert);
    const int appended = lastShown + 1;
    EXPECT_EQ(Current(), std::make_pair(appended, 0));
    Type("mine");
    ASSERT_TRUE(EditorOpen());
    // Rows arrive while the editor is open: nothing moves under it.
    const int rowsWhileTyping = Rows();
    ASSERT_TRUE(WaitUntil([&] { return Rows() > rowsWhileTyping; }, 120000));
    EXPECT_TRUE(EditorOpen());
    EXPECT_EQ(Current(), std::make_pair(appended, 0));
    Key(Qt::Key_Return);
    EXPECT_EQ(Text(appended, 0), "mine");
    // The original first row, now second, goes.
    SetCurrent(1, 0);
    DeleteAnswering(QMessageBox::Yes);

    ASSERT_TRUE(WaitUntil([&] { return completed; }, 120000));
    EXPECT_EQ(Rows(), 343000 + 2 - 1);
    // In order: the new first row, the edited row, the rows shown before the keys, the appended
    // row, then every row that came after it.
    EXPECT_EQ(Text(0, 0), "first");
    std::vector<QString> edited = row1;
    edited[3] = "during";
    EXPECT_EQ(Row(1), edited);
    EXPECT_EQ(Row(2), row2);
    const int mine = appended - 1; // one row above it was deleted
    EXPECT_EQ(Row(mine - 1), lastRow);
    EXPECT_EQ(Text(mine, 0), "mine");
    EXPECT_NE(Text(mine + 1, 0), "mine");
    EXPECT_NE(Text(mine + 1, 0), "");
    EXPECT_EQ(Questions(), 1);
}

TEST_F(GridEditing, EveryChangeIsGoneAfterTheNextOpenAndTheFileNeverChanges)
{
    CreateMainWindow(3);
    const std::filesystem::path file = dir.Path() / "db1.mdb";
    const std::string bytes = FileBytes(file);
    const auto modified = std::filesystem::last_write_time(file);
    PressOpen();
    ASSERT_TRUE(WaitUntil([&] { return completed; }));
    FocusGrid();
    const auto fetched = AllRows();

    // A session of changes: edits posted and pending, rows inserted, appended and deleted.
    SetCurrent(0, 0);
    Type("edited");
    Key(Qt::Key_Down);
    Key(Qt::Key_Insert);
    Type("inserted");
    Key(Qt::Key_Return);
    SetCurrent(5, 2);
    DeleteAnswering(QMessageBox::Yes);
    SetCurrent(Rows() - 1, 0);
    Key(Qt::Key_Down);
    Type("appended");
    Key(Qt::Key_Up);
    SetCurrent(9, 9);
    Type("pending");
    ASSERT_NE(AllRows(), fetched);
    EXPECT_EQ(FileBytes(file), bytes);

    completed = false;
    PressOpen();
    ASSERT_TRUE(WaitUntil([&] { return completed; }));
    EXPECT_EQ(AllRows(), fetched);
    EXPECT_EQ(State(), dsBrowse);

    // And at the end of the program.
    FocusGrid();
    SetCurrent(1, 1);
    Type("last");
    Key(Qt::Key_Return);
    delete Form1;
    Form1 = nullptr;
    EXPECT_EQ(FileBytes(file), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(file), modified);
    for (const char* side : {"db1.mdb-journal", "db1.mdb-wal", "db1.mdb-shm"})
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / side)) << side;
}
