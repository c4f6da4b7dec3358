// What a screen reader sees of the main window's grid: the data grid's view, a class derived from
// the grid view, answers as a table of the query's rows and fields.
#include "gridview/GridView.h"

#include "program/Unit1.h"
#include "tests/support/UiTestSupport.h"
#include "ui/Application.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace {

class DBGridAccessible : public UiTest {};

} // namespace

TEST_F(DBGridAccessible, TheMainWindowsGridAnswersAsATableOfItsFields)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 2); // 8 rows of 31 columns
    Application->CreateForm(Form1);
    ASSERT_NE(Form1, nullptr);
    Form1->OnClosed = nullptr;
    BoxCloser closer; // the end of the fetch is announced in a box
    Form1->ADOQuery1->Open();
    GridView* grid = Form1->DBGrid1->View();
    ASSERT_TRUE(WaitUntil([&] { return grid->model()->rowCount() == 8; }));
    WaitUntil([&] { return !closer.boxes.empty(); }, 2000);

    QAccessibleInterface* gridTable = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(gridTable, nullptr);
    EXPECT_EQ(gridTable->role(), QAccessible::Table);
    EXPECT_EQ(gridTable->text(QAccessible::Name), "DBGrid1");
    QAccessibleTableInterface* fields = gridTable->tableInterface();
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->rowCount(), 8);
    EXPECT_EQ(fields->columnCount(), 31);
    for (int c : {0, 30})
        EXPECT_EQ(fields->columnDescription(c), grid->model()->headerData(c, Qt::Horizontal).toString());
    QAccessibleInterface* last = fields->cellAt(7, 30);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text(QAccessible::Name), grid->model()->index(7, 30).data().toString());
    EXPECT_FALSE(last->text(QAccessible::Name).isEmpty());
}
