// The main window TForm1 as its definition builds it: settings, orders of the life cycle, the
// connection's open at load, focus and Tab.
#include "core/Apartment.h"
#include "gridview/GridView.h"
#include "program/Unit1.h"
#include "tests/support/UiTestSupport.h"
#include "ui/Application.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class MainWindow : public UiTest {
protected:
    void CreateMainWindow()
    {
        Application->CreateForm(Form1);
        ASSERT_NE(Form1, nullptr);
        Form1->OnClosed = nullptr; // a test's window closing must not end anything else
    }
};

} // namespace

TEST_F(MainWindow, VisibleControlsTakeTheirDefinedSettings)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 3);
    CreateMainWindow();

    QWidget* window = Form1->Widget();
    EXPECT_EQ(window->windowTitle(), "Form1");
    EXPECT_EQ(window->font().family(), "MS Sans Serif"); // asked for; Qt draws with a stand-in face
    EXPECT_EQ(window->font().pixelSize(), 11);
    EXPECT_FALSE(window->font().bold() || window->font().italic() || window->font().underline());
    EXPECT_EQ(window->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(Form1->PixelsPerInch(), 96);
    EXPECT_EQ(Form1->TextHeight(), 13);
    EXPECT_FALSE(Form1->Visible()); // shown only by the run step

    const struct {
        TControl* control;
        TWinControl* parent;
        QRect bounds;
        TAlign align;
        bool tabStop;
        const char* accessibleName;
    } controls[] = {
        {Form1->DBGrid1, Form1, {0, 0, 688, 385}, alTop, true, "DBGrid1"},
        {Form1->ProgressBar1, Form1, {0, 424, 688, 29}, alBottom, false, "ProgressBar1"},
        {Form1->Panel1, Form1, {0, 385, 688, 39}, alBottom, false, "Panel1"},
        {Form1->Button1, Form1->Panel1, {8, 8, 75, 25}, alNone, true, "Open"},
        {Form1->Button2, Form1->Panel1, {88, 8, 75, 25}, alNone, true, "STOP"},
    };
    for (const auto& c : controls) {
        ASSERT_NE(c.control, nullptr);
        EXPECT_EQ(c.control->Parent(), c.parent) << c.accessibleName;
        EXPECT_EQ(c.control->Widget()->geometry(), c.bounds) << c.accessibleName;
        EXPECT_EQ(c.control->Align(), c.align) << c.accessibleName;
        EXPECT_EQ(c.control->TabStop(), c.tabStop) << c.accessibleName;
        EXPECT_EQ(c.control->Widget()->focusPolicy() != Qt::NoFocus, c.tabStop) << c.accessibleName;
        EXPECT_EQ(c.control->Widget()->accessibleName(), c.accessibleName);
        // No control sets a font of its own: all use the window's.
        EXPECT_EQ(c.control->Widget()->font(), window->font()) << c.accessibleName;
    }

    EXPECT_EQ(Form1->Button1->Button()->text(), "Open");
    EXPECT_EQ(Form1->Button2->Button()->text(), "STOP");
    EXPECT_TRUE(Form1->Button1->OnClick);
    EXPECT_FALSE(Form1->Button2->OnClick);
    for (TButton* b : {Form1->Button1, Form1->Button2}) {
        EXPECT_FALSE(b->Button()->isDefault());
        EXPECT_FALSE(b->Button()->autoDefault());
        EXPECT_TRUE(b->Button()->shortcut().isEmpty());
    }

    EXPECT_EQ(Form1->ProgressBar1->Min(), 0);
    EXPECT_EQ(Form1->ProgressBar1->Max(), 100);
    EXPECT_EQ(Form1->ProgressBar1->Position(), 0);
    EXPECT_FALSE(Form1->ProgressBar1->Bar()->isTextVisible());

    auto* panel = static_cast<QFrame*>(Form1->Panel1->Widget());
    EXPECT_EQ(Form1->Panel1->BevelOuter(), bvNone);
    EXPECT_EQ(panel->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(Form1->Panel1->Caption(), "");
    EXPECT_EQ(panel->palette().color(panel->backgroundRole()), QApplication::palette().color(QPalette::Button));

    GridView* grid = Form1->DBGrid1->View();
    EXPECT_EQ(Form1->DBGrid1->DataSource(), Form1->DataSource1);
    EXPECT_EQ(grid->model()->rowCount(), 0); // the row query stays closed: the grid starts empty
    EXPECT_EQ(grid->model()->columnCount(), 0);
    EXPECT_FALSE(grid->horizontalHeader()->isHidden());        // the title row
    EXPECT_TRUE(Form1->DBGrid1->View()->isIndicatorVisible()); // the indicator column
    EXPECT_EQ(grid->horizontalHeader()->font().family(), "MS Sans Serif");
    EXPECT_EQ(grid->horizontalHeader()->font().pixelSize(), 11);
}

TEST_F(MainWindow, DataComponentsTakeTheirDefinedSettingsAndTexts)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 3);
    CreateMainWindow();

    // Every published reference names the component of the same name.
    const std::pair<TComponent*, const char*> references[] = {
        {Form1->ADOConnection1, "ADOConnection1"},
        {Form1->ADOQuery1, "ADOQuery1"},
        {Form1->DataSource1, "DataSource1"},
        {Form1->DBGrid1, "DBGrid1"},
        {Form1->ProgressBar1, "ProgressBar1"},
        {Form1->Panel1, "Panel1"},
        {Form1->Button1, "Button1"},
        {Form1->ADOCommand1, "ADOCommand1"},
        {Form1->Button2, "Button2"},
    };
    for (const auto& [component, name] : references) {
        ASSERT_NE(component, nullptr) << name;
        EXPECT_EQ(component->Name(), name);
        EXPECT_EQ(component->Owner(), Form1);
        EXPECT_EQ(Form1->FindComponent(name), component);
    }

    // The texts as program/Unit1.dfm stores them, read apart from the window.
    const ProgramTexts& texts = ProgramDefinitionTexts();
    TADOConnection* c = Form1->ADOConnection1;
    EXPECT_EQ(c->ConnectionString(), texts.connectionString);
    EXPECT_EQ(c->ConnectionString().size(), 547u);
    EXPECT_FALSE(c->LoginPrompt());
    EXPECT_EQ(c->Mode(), cmShareDenyNone);
    EXPECT_EQ(c->Provider(), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_TRUE(c->Connected());

    TADOQuery* q = Form1->ADOQuery1;
    EXPECT_EQ(q->Connection(), c);
    EXPECT_EQ(q->CursorType(), ctStatic);
    EXPECT_EQ(q->LockType(), ltBatchOptimistic);
    EXPECT_TRUE(q->OnFetchProgress);
    EXPECT_TRUE(q->OnFetchComplete);
    EXPECT_TRUE(q->ExecuteOptions().Empty());
    EXPECT_FALSE(q->Active());
    ASSERT_EQ(q->SQL().size(), texts.rowQueryLines.size());
    for (std::size_t i = 0; i < texts.rowQueryLines.size(); ++i)
        EXPECT_EQ(q->SQL()[i], texts.rowQueryLines[i]) << "line " << i + 1;
    EXPECT_EQ(q->SourceText(), kRowQueryCommandText);
    EXPECT_EQ(q->SourceText().size(), 772u);

    EXPECT_EQ(Form1->DataSource1->DataSet(), q);
    EXPECT_TRUE(Form1->DataSource1->AutoEdit());

    TADOCommand* count = Form1->ADOCommand1;
    EXPECT_EQ(count->Connection(), c);
    EXPECT_EQ(count->CommandText(), texts.countText);
    EXPECT_EQ(count->CommandText().size(), 100u);
}

TEST_F(MainWindow, CreatedInDefinitionOrderLoadedWindowFirstDestroyedControlsFirst)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 3);
    TraceRecorder trace;
    CreateMainWindow();
    delete Form1;
    EXPECT_EQ(Form1, nullptr); // the global reference does not outlive the window

    using Names = std::vector<std::string>;
    EXPECT_EQ(trace.Names("create"),
              (Names{"Form1", "DBGrid1", "ProgressBar1", "Panel1", "Button1", "Button2", "ADOConnection1", "ADOQuery1",
                     "DataSource1", "ADOCommand1"}));
    EXPECT_EQ(trace.Names("loaded"),
              (Names{"Form1", "DBGrid1", "ProgressBar1", "Button1", "Button2", "Panel1", "ADOConnection1", "ADOQuery1",
                     "DataSource1", "ADOCommand1"}));
    // A container's contents go before it; the window's own end comes between its controls and
    // its other components.
    EXPECT_EQ(trace.Names("destroy"),
              (Names{"Button2", "Button1", "Panel1", "ProgressBar1", "DBGrid1", "Form1", "ADOCommand1", "DataSource1",
                     "ADOQuery1", "ADOConnection1"}));
}

TEST_F(MainWindow, WithoutTheDatabaseOneErrorBoxComesBeforeTheWindowAndLoadingGoesOn)
{
    TempDir dir; // no db1.mdb here
    BoxCloser closer;
    CreateMainWindow();

    ASSERT_EQ(closer.boxes.size(), 1u);
    const SeenBox& box = closer.boxes[0];
    EXPECT_EQ(box.title.toStdString(), Application->Title());
    EXPECT_EQ(box.title, "ui_tests");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QStringList{"OK"});
    EXPECT_TRUE(box.applicationModal);
    EXPECT_FALSE(box.mainWindowVisible);
    EXPECT_FALSE(box.text.isEmpty());
    EXPECT_NE(box.text.indexOf("db1.mdb"), -1) << box.text.toStdString();
    const QChar last = box.text.back();
    EXPECT_TRUE(last.unicode() <= '.') << box.text.toStdString(); // the full-stop rule was applied

    // Loading went on: every component is there, the connection is closed, the window can show.
    EXPECT_NE(Form1->ADOCommand1, nullptr);
    EXPECT_EQ(Form1->DataSource1->DataSet(), Form1->ADOQuery1);
    EXPECT_FALSE(Form1->ADOConnection1->Connected());
    Form1->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form1->Widget()));
}

TEST_F(MainWindow, WithTheDatabaseNoBoxAndTheConnectionIsOpen)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 3);
    BoxCloser closer;
    CreateMainWindow();
    EXPECT_TRUE(closer.boxes.empty());
    EXPECT_TRUE(Form1->ADOConnection1->Connected());
}

TEST_F(MainWindow, WithoutTheApartmentConstructionFailsAndLeavesNothingBehind)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 3);
    const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
    CoUninitialize(); // as if the data-access library could not create its objects
    TraceRecorder trace;
    bool thrown = false;
    try {
        Application->CreateForm(Form1);
    } catch (const EOleSysError&) {
        thrown = true;
    }
    CoInitialize(nullptr);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_TRUE(Application->Components().empty());
    EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windowsBefore);
    using Names = std::vector<std::string>;
    EXPECT_EQ(trace.Names("create"), (Names{"Form1", "DBGrid1", "ProgressBar1", "Panel1", "Button1", "Button2"}));
    EXPECT_EQ(trace.Names("destroy"), (Names{"Button2", "Button1", "Panel1", "ProgressBar1", "DBGrid1", "Form1"}));
}

TEST_F(MainWindow, FocusStartsInTheGridAndTabRunsGridOpenStop)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 3);
    CreateMainWindow();
    QWidget* window = Form1->Widget();
    QWidget* grid = Form1->DBGrid1->Widget();
    QWidget* open = Form1->Button1->Widget();
    QWidget* stop = Form1->Button2->Widget();

    Form1->Show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // The grid keeps Tab and Shift+Tab for itself: with no rows they do nothing.
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // From the buttons, Tab goes on in tab order, the bar and the panel skipped.
    open->setFocus(Qt::TabFocusReason);
    QTest::keyClick(open, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), stop);
    QTest::keyClick(stop, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    open->setFocus(Qt::TabFocusReason);
    QTest::keyClick(open, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), grid);
}

TEST_F(MainWindow, TabMovesBetweenCellsWhileRowsAreShownAndNeverLeavesTheGrid)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 2); // 8 rows of 31 columns
    CreateMainWindow();
    BoxCloser closer;         // the end of the fetch is announced in a box
    Form1->ADOQuery1->Open(); // all rows in before it returns
    GridView* grid = Form1->DBGrid1->View();
    ASSERT_TRUE(WaitUntil([&] { return grid->model()->rowCount() == 8; }));
    WaitUntil([&] { return !closer.boxes.empty(); }, 2000);
    const int columns = grid->model()->columnCount();
    ASSERT_EQ(columns, 31);

    Form1->Show();
    Form1->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
    ASSERT_EQ(QApplication::focusWidget(), grid);
    grid->setCurrentIndex(grid->model()->index(0, 0));

    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, 1));
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, 0));
    // At the first cell Shift+Tab stays; from a row's last cell Tab goes to the next row.
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, 0));
    grid->setCurrentIndex(grid->model()->index(0, columns - 1));
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(1, 0));
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, columns - 1));
    // At the very last cell Tab stays there, and the focus never leaves the grid.
    grid->setCurrentIndex(grid->model()->index(7, columns - 1));
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(7, columns - 1));
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // Tab follows the columns as they are shown after one was moved.
    grid->horizontalHeader()->moveSection(2, 0); // logical 2 is now first on screen
    grid->setCurrentIndex(grid->model()->index(3, 2));
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(3, 0));
    Form1->ADOQuery1->Close();
}
