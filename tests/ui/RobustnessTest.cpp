// A person presses "Open" as often as they like while rows arrive: every press starts over, only
// the last fetch announces its end, the window keeps every row of it, and db1.mdb never changes.
#include "program/Unit1.h"
#include "tests/support/UiTestSupport.h"
#include "ui/Application.h"
#include "ui/grid/CellText.h"
#include "ui/grid/DataGrid.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

// Drives the real form and grid through mouse clicks on a sample database in a temporary folder,
// and checks how cell text is shortened. The two form tests share one pattern: write the database,
// create Form1 and show it, put a BoxCloser in place, press the button, then wait for the result
// before reading the grid. The text test needs no form and calls CellDisplayText directly.
class Robustness : public UiTest {};

TEST_F(Robustness, FiftyPressesDuringFetchesEndInOneCompleteFetchAndAnUnchangedFile)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 60); // 216,000 rows
    // Read before the form exists, so a write made while merely opening the database would show up
    // too.
    const std::string before = FileBytes(dir.Path() / "db1.mdb");
    Application->CreateForm(Form1);
    ASSERT_NE(Form1, nullptr);
    Form1->OnClosed = nullptr;
    Form1->Widget()->show();
    int completions = 0;
    // Set before the first press so that no notification is missed. Every one must carry S_OK, so
    // a dropped fetch that reported a failure would fail here as well.
    Form1->ADOQuery1->OnNotificationAnswered = [&](const char* n, HRESULT hr, int) {
        EXPECT_EQ(hr, S_OK);
        completions += std::string(n) == "FetchComplete";
    };
    BoxCloser closer;

    for (int i = 0; i < 50; ++i) {
        QTest::mouseClick(Form1->Button1->Button(), Qt::LeftButton);
        // The pause cycles through 0, 3, 6, 9 and 12 ms: press 7 waits 7 % 5 * 3 = 6 ms.
        QTest::qWait(i % 5 * 3); // now and then let a few notifications through
    }
    ASSERT_TRUE(WaitUntil([&] { return completions > 0; }, 120000));
    // The wait above ends at the first completion; this gives a surplus one time to arrive before
    // the count is checked.
    QTest::qWait(100);

    EXPECT_EQ(completions, 1) << "only the last fetch may complete";
    ASSERT_EQ(closer.boxes.size(), 1u);
    EXPECT_EQ(closer.boxes[0].text, QString::fromUtf8("資料已捉完!!"));
    EXPECT_EQ(Form1->ProgressBar1->Max(), 216000);
    EXPECT_EQ(Form1->ProgressBar1->Position(), 216000);
    EXPECT_EQ(Form1->DBGrid1->Model()->rowCount(), 216000);
    EXPECT_EQ(FileBytes(dir.Path() / "db1.mdb"), before);
}

TEST(CellDisplay, LongAndMultiLineTextShowsItsBeginningAndIsMarkedAsCut)
{
    const QString ellipsis(QChar(0x2026));
    const std::string longLine(100000, 'x');
    const std::string wide = std::string(300, 'a') + "\xF0\x9F\x98\x80"; // a character beyond 16 bits at the cut
    // One unit short of the limit, so the limit falls between the two UTF-16 halves of the next
    // character. The expected text drops both halves rather than keep a lone one.
    std::string atSurrogate(kCellDisplayLimit - 1, 'b');
    atSurrogate += "\xF0\x9F\x98\x80tail";
    const struct {
        std::string text;
        QString shown;
    } cases[] = {
        {"", ""},
        {"01581", "01581"},
        {std::string(kCellDisplayLimit, 'y'), QString(kCellDisplayLimit, 'y')},
        {longLine, QString(kCellDisplayLimit, 'x') + ellipsis},
        {"first line\nsecond line", "first line" + ellipsis},
        {"first\r\nsecond", "first" + ellipsis},
        {"\nstarts with a break", ellipsis},
        {wide, QString(kCellDisplayLimit, 'a') + ellipsis},
        {atSurrogate, QString(kCellDisplayLimit - 1, 'b') + ellipsis},
        {"臺北市", QString::fromUtf8("臺北市")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellDisplayText(c.text), c.shown) << c.text.substr(0, 40);
}

TEST_F(Robustness, FurtherColumnsOfOtherTypesShowSensiblyAndEditWhole)
{
    TempDir dir;
    const std::string notes = "line one\nline two";
    // The blob starts with a zero byte, so a size measured up to the first zero would not give 3.
    RunSql(
        dir / "db1.mdb",
        "CREATE TABLE employeeterritories (EmployeeID INTEGER, TerritoryID TEXT, Ratio REAL,"
        " Photo BLOB, Notes TEXT);"
        "INSERT INTO employeeterritories VALUES (1, '01581', 0.25, x'00FF10', 'line one' || char(10) || 'line two')");
    Application->CreateForm(Form1);
    ASSERT_NE(Form1, nullptr);
    Form1->OnClosed = nullptr;
    Form1->Widget()->show();
    BoxCloser closer;
    QTest::mouseClick(Form1->Button1->Button(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !closer.boxes.empty(); }));

    QAbstractItemModel* model = Form1->DBGrid1->Model();
    ASSERT_EQ(model->columnCount(), 3 * 5 + 25);
    EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), "A.Notes");
    EXPECT_EQ(model->index(0, 2).data(Qt::DisplayRole).toString(), "0.25");
    EXPECT_EQ(model->index(0, 3).data(Qt::DisplayRole).toString(), "(BLOB 3 bytes)");
    EXPECT_EQ(model->index(0, 4).data(Qt::DisplayRole).toString(), QString::fromUtf8("line one…"));
    // The edit role must keep the second line, or an edit would start from the shortened text.
    EXPECT_EQ(model->index(0, 4).data(Qt::EditRole).toString().toStdString(), notes);
}
