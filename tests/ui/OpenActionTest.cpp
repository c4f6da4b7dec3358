// The "Open" button and what follows it: the count becomes the bar's maximum, the row query is
// reopened and fetched in the background, the bar follows the fetch, every progress notification
// is answered with the cancel status, and a modal box says when all rows are in. Real widgets,
// real modal boxes closed as a user would.
#include "data/engine/MemoryCap.h"
#include "gridview/GridView.h"
#include "program/Unit1.h"
#include "tests/support/UiTestSupport.h"
#include "tools/SampleDb.h"
#include "ui/Application.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const QString kCompletionText = QString::fromUtf8("資料已捉完!!");

struct Answer {
    std::string notification;
    HRESULT result;
    int status;
};

class OpenAction : public UiTest {
protected:
    void CreateMainWindow()
    {
        Application->CreateForm(Form1);
        ASSERT_NE(Form1, nullptr);
        Form1->OnClosed = nullptr;
        Form1->ADOQuery1->OnNotificationAnswered = [this](const char* n, HRESULT hr, int status) {
            answers.push_back({n, hr, status});
        };
        // Every progress value that reaches the handler, then the handler itself.
        Form1->ADOQuery1->OnFetchProgress = [this](TCustomADODataSet* ds, int progress, int maxProgress,
                                                   TEventStatus& status) {
            progressSeen.push_back(progress);
            Form1->ADOQuery1FetchProgress(ds, progress, maxProgress, status);
        };
    }

    void PressOpen() { QTest::mouseClick(Form1->Button1->Button(), Qt::LeftButton); }

    int GridRows() const { return Form1->DBGrid1->Model()->rowCount(); }
    int GridColumns() const { return Form1->DBGrid1->Model()->columnCount(); }

    std::vector<Answer> answers;
    std::vector<int> progressSeen;
};

} // namespace

TEST_F(OpenAction, APressCountsFetchesEveryRowAndAnnouncesTheEnd)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 3);
    CreateMainWindow();
    Form1->Widget()->show();

    bool answeredWhileBoxOpen = false;
    bool windowBlockedWhileBoxOpen = false;
    BoxCloser closer([&](QMessageBox& box) {
        for (const Answer& a : answers)
            answeredWhileBoxOpen |= a.notification == "FetchComplete";
        windowBlockedWhileBoxOpen = QApplication::activeModalWidget() == &box;
    });

    EXPECT_EQ(Form1->ProgressBar1->Max(), 100);
    PressOpen();
    EXPECT_EQ(Form1->ProgressBar1->Max(), 27); // set before the handler returned
    EXPECT_TRUE(Form1->ADOQuery1->Active());
    EXPECT_TRUE(Form1->ADOQuery1->ExecuteOptions() == TExecuteOptions({eoAsyncFetchNonBlocking}));

    ASSERT_TRUE(WaitUntil([&] { return !closer.boxes.empty(); }));
    ASSERT_TRUE(WaitUntil([&] { return !answers.empty() && answers.back().notification == "FetchComplete"; }));

    ASSERT_EQ(closer.boxes.size(), 1u);
    const SeenBox& box = closer.boxes[0];
    EXPECT_EQ(box.text, kCompletionText);
    EXPECT_EQ(box.title.toStdString(), Application->Title());
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, QStringList{"OK"});
    EXPECT_TRUE(box.applicationModal);
    EXPECT_TRUE(windowBlockedWhileBoxOpen);
    EXPECT_FALSE(answeredWhileBoxOpen) << "the completion must be answered only once the box is closed";

    // The bar stays where the last progress put it: every row.
    EXPECT_EQ(Form1->ProgressBar1->Position(), 27);
    EXPECT_EQ(Form1->ProgressBar1->Max(), 27);
    ASSERT_FALSE(progressSeen.empty());
    EXPECT_EQ(progressSeen.back(), 27);

    // Every progress notification answered with the cancel status; the completion with the status
    // it came with.
    int progressAnswers = 0;
    for (const Answer& a : answers) {
        EXPECT_EQ(a.result, S_OK);
        if (a.notification == "FetchProgress") {
            ++progressAnswers;
            EXPECT_EQ(a.status, adStatusCancel);
        } else {
            EXPECT_EQ(a.status, adStatusOK);
        }
    }
    EXPECT_EQ(progressAnswers, static_cast<int>(progressSeen.size()));

    // The grid shows every row, one column per field.
    EXPECT_EQ(GridRows(), 27);
    EXPECT_EQ(GridColumns(), 3 * 2 + 25);
    EXPECT_EQ(Form1->DBGrid1->Model()->headerData(0, Qt::Horizontal).toString(), "A.EmployeeID");
}

TEST_F(OpenAction, ASecondPressDuringAFetchStartsOverAndOnlyTheNewFetchReports)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 70); // 343,000 rows: long enough to press again while it runs
    CreateMainWindow();
    Form1->Widget()->show();
    BoxCloser closer;

    PressOpen();
    ASSERT_TRUE(WaitUntil([&] { return Form1->ProgressBar1->Position() > 0; }));
    ASSERT_TRUE(Form1->ADOQuery1->Fetching()) << "the fetch ended before the second press";

    // The database grows between the presses: the new count must be in place before the reopen.
    Form1->ADOCommand1->SetCommandText("select 12345");
    const int positionBefore = Form1->ProgressBar1->Position();
    const std::size_t progressBefore = progressSeen.size();
    const int rowsBefore = GridRows();
    ASSERT_GT(rowsBefore, 0);
    PressOpen();
    EXPECT_LT(GridRows(), rowsBefore) << "the new fetch starts again from the first row";
    EXPECT_EQ(Form1->ProgressBar1->Max(), 12345);
    // Until the new fetch's first progress, the bar keeps the old position.
    EXPECT_EQ(Form1->ProgressBar1->Position(), positionBefore);
    EXPECT_EQ(progressSeen.size(), progressBefore);

    ASSERT_TRUE(WaitUntil([&] { return !closer.boxes.empty(); }, 120000));
    QTest::qWait(50);
    ASSERT_EQ(closer.boxes.size(), 1u) << "the closed fetch must not announce its end";
    EXPECT_EQ(closer.boxes[0].text, kCompletionText);

    // The new fetch started again from the first row and went to the last.
    ASSERT_GT(progressSeen.size(), progressBefore);
    EXPECT_EQ(progressSeen.back(), 343000);
    EXPECT_EQ(Form1->ProgressBar1->Position(), 343000); // beyond the maximum, handed over unchanged
    EXPECT_EQ(GridRows(), 343000);
}

TEST_F(OpenAction, APressAfterTheEndCountsAndFetchesAgain)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 4);
    CreateMainWindow();
    Form1->Widget()->show();
    BoxCloser closer;

    PressOpen();
    ASSERT_TRUE(WaitUntil([&] { return closer.boxes.size() == 1; }));
    const std::size_t firstFetchProgress = progressSeen.size();

    PressOpen();
    ASSERT_TRUE(WaitUntil([&] { return closer.boxes.size() == 2; }));
    EXPECT_EQ(closer.boxes[1].text, kCompletionText);
    EXPECT_EQ(Form1->ProgressBar1->Max(), 64);
    EXPECT_EQ(Form1->ProgressBar1->Position(), 64);
    ASSERT_GT(progressSeen.size(), firstFetchProgress);
    EXPECT_EQ(progressSeen.back(), 64);
    EXPECT_EQ(GridRows(), 64);
}

TEST_F(OpenAction, APressOverNearlyTwoThousandColumnsTitlesEachAndLaysTheGridOutOnceNotOnceAColumn)
{
    // Three copies of a table of 658 columns and the 25 substrings: 1,999 columns, one short of
    // SQLite's limit.
    TempDir dir;
    SampleDbOptions wide;
    wide.rows = 2;
    wide.extraColumns = 656;
    wide.path = (dir / "db1.mdb").string();
    MakeSampleDb(wide);
    CreateMainWindow();
    Form1->Widget()->show();
    BoxCloser closer;
    GridView* view = Form1->DBGrid1->View();
    QHeaderView* titles = view->horizontalHeader();
    QSignalSpy ranges(view->horizontalScrollBar(), &QScrollBar::rangeChanged);

    PressOpen();
    ASSERT_EQ(GridColumns(), 1999);
    // The close and the open each lay the view out; the columns' widths come all at once, not
    // one column at a time (which made the press take seconds).
    EXPECT_LE(ranges.count(), 4);
    ASSERT_TRUE(WaitUntil([&] { return closer.boxes.size() == 1; }));
    EXPECT_EQ(closer.boxes[0].text, kCompletionText);
    EXPECT_EQ(GridRows(), 8);

    // Every field is titled, each column as wide as its title needs and at least the default.
    QAbstractItemModel* model = Form1->DBGrid1->Model();
    ASSERT_EQ(titles->count(), 1999);
    const QFontMetrics fm(titles->font());
    int length = 0;
    for (int c = 0; c < 1999; ++c) {
        const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        ASSERT_EQ(title.toStdString(), Form1->ADOQuery1->FieldName(c)) << c;
        ASSERT_EQ(titles->sectionSize(c), std::max(64, fm.horizontalAdvance(title) + 10)) << c;
        length += titles->sectionSize(c);
    }
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "A.Extra1");
    EXPECT_EQ(titles->length(), length);
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), length - view->viewport()->width());
    // The title row is as tall as the titles ask, the rows right below it, and it follows the
    // titles' font.
    EXPECT_EQ(titles->height(), std::max(titles->minimumHeight(), titles->sizeHint().height()));
    EXPECT_EQ(view->viewport()->geometry().top(), titles->geometry().bottom() + 1);
    QFont bigger = titles->font();
    if (bigger.pointSize() > 0)
        bigger.setPointSize(bigger.pointSize() * 3);
    else
        bigger.setPixelSize(bigger.pixelSize() * 3);
    titles->setFont(bigger);
    EXPECT_GT(titles->sizeHint().height(), titles->minimumHeight());
    EXPECT_EQ(titles->height(), titles->sizeHint().height());
    EXPECT_EQ(view->viewport()->geometry().top(), titles->geometry().bottom() + 1);
}

// What the count statement yields, and what becomes of the bar and the row query: the count is
// replaced by a statement yielding the value, which drives the handler's own conversion and checks.
struct CountCase {
    const char* name;
    const char* countText;
    bool fails;
    const char* messagePart; // in the error box
    int maxAfter;            // the bar's maximum afterwards
};

void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.countText << ")";
}

class CountOutcome : public OpenAction, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountOutcome, SetsTheMaximumOrLeavesEverythingAsItWas)
{
    const CountCase& c = GetParam();
    TempDir dir;
    WriteSample(dir / "db1.mdb", 3);
    CreateMainWindow();
    Form1->Widget()->show();
    Form1->ADOCommand1->SetCommandText(c.countText);
    BoxCloser closer;

    PressOpen();
    ASSERT_TRUE(WaitUntil([&] { return !closer.boxes.empty(); }));
    QTest::qWait(50);
    ASSERT_EQ(closer.boxes.size(), 1u);
    EXPECT_EQ(Form1->ProgressBar1->Max(), c.maxAfter);
    if (c.fails) {
        EXPECT_EQ(closer.boxes[0].icon, QMessageBox::Critical);
        EXPECT_NE(closer.boxes[0].text.indexOf(QString::fromUtf8(c.messagePart)), -1)
            << closer.boxes[0].text.toStdString();
        EXPECT_FALSE(Form1->ADOQuery1->Active()) << "the row query must stay untouched";
        EXPECT_TRUE(progressSeen.empty());
    } else {
        EXPECT_EQ(closer.boxes[0].text, kCompletionText);
        EXPECT_EQ(Form1->ProgressBar1->Position(), 27); // handed over whatever the maximum
    }
    EXPECT_EQ(Form1->ProgressBar1->Min(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CountOutcome,
    ::testing::Values(CountCase{"Zero", "select 0", false, "", 0}, CountCase{"BelowTheRows", "select 5", false, "", 5},
                      CountCase{"Beyond16Bits", "select 70000", false, "", 70000},
                      CountCase{"Largest32Bit", "select 2147483647", false, "", 2147483647},
                      CountCase{"Beyond32Bits", "select 2151685171", true, "Overflow", 100},
                      CountCase{"Null", "select null", true, "Null", 100},
                      CountCase{"NotANumber", "select 'many'", true, "Could not convert", 100},
                      CountCase{"Negative", "select -1", true, "out of range", 100},
                      CountCase{"NoSuchTable", "select count(*) from nowhere", true, "nowhere", 100}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return info.param.name; });

TEST_F(OpenAction, WithoutTheDatabaseTheCountFailsUntilTheFileIsThere)
{
    TempDir dir;
    BoxCloser closer;
    CreateMainWindow(); // the failed open at load: one box
    ASSERT_TRUE(WaitUntil([&] { return closer.boxes.size() == 1; }));
    Form1->Widget()->show();

    PressOpen();
    ASSERT_TRUE(WaitUntil([&] { return closer.boxes.size() == 2; }));
    EXPECT_EQ(closer.boxes[1].icon, QMessageBox::Critical);
    EXPECT_NE(closer.boxes[1].text.indexOf("db1.mdb"), -1) << closer.boxes[1].text.toStdString();
    EXPECT_EQ(Form1->ProgressBar1->Max(), 100);
    EXPECT_FALSE(Form1->ADOQuery1->Active());

    // Once the file is in place, the next press connects and runs both statements.
    WriteSample(dir / "db1.mdb", 2);
    PressOpen();
    ASSERT_TRUE(WaitUntil([&] { return closer.boxes.size() == 3; }));
    EXPECT_EQ(closer.boxes[2].text, kCompletionText);
    EXPECT_EQ(Form1->ProgressBar1->Max(), 8);
    EXPECT_EQ(Form1->ProgressBar1->Position(), 8);
}

TEST_F(OpenAction, AFailedOpenIsShownOnceWithTheNewMaximumAndTheQueryClosed)
{
    TempDir dir;
    // The count needs only EmployeeID; the row query also cuts TerritoryID.
    RunSql(dir / "db1.mdb",
           "create table employeeterritories(EmployeeID integer);"
           "insert into employeeterritories values (1), (2);");
    CreateMainWindow();
    Form1->Widget()->show();
    Form1->ProgressBar1->SetPosition(3);
    BoxCloser closer;

    PressOpen();
    ASSERT_TRUE(WaitUntil([&] { return !closer.boxes.empty(); }));
    QTest::qWait(50);
    ASSERT_EQ(closer.boxes.size(), 1u);
    EXPECT_EQ(closer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_NE(closer.boxes[0].text.indexOf("TerritoryID"), -1) << closer.boxes[0].text.toStdString();
    EXPECT_EQ(Form1->ProgressBar1->Max(), 8);
    EXPECT_EQ(Form1->ProgressBar1->Position(), 3);
    EXPECT_FALSE(Form1->ADOQuery1->Active());
}

TEST_F(OpenAction, AFetchEndingInAnErrorShowsTheErrorNotTheCompletionText)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 40); // 64,000 rows; the store may hold far fewer
    CreateMainWindow();
    Form1->Widget()->show();
    const MemoryCap capBefore = MemoryCapInForce();
    MemoryCap small = capBefore;
    small.store = 256 * 1024;
    ApplyMemoryCap(small);
    BoxCloser closer;

    PressOpen();
    ASSERT_TRUE(WaitUntil([&] { return !closer.boxes.empty(); }));
    ApplyMemoryCap(capBefore);
    ASSERT_TRUE(WaitUntil([&] { return !answers.empty() && answers.back().notification == "FetchComplete"; }));

    ASSERT_EQ(closer.boxes.size(), 1u);
    EXPECT_EQ(closer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_NE(closer.boxes[0].text, kCompletionText);
    EXPECT_NE(closer.boxes[0].text.indexOf("memory"), -1) << closer.boxes[0].text.toStdString();
    // The status goes back as it came, and the rows fetched so far stay visible.
    EXPECT_EQ(answers.back().status, adStatusErrorsOccurred);
    EXPECT_EQ(answers.back().result, S_OK);
    EXPECT_GT(GridRows(), 0);
    EXPECT_LT(GridRows(), 64000);
    EXPECT_EQ(Form1->ProgressBar1->Position(), GridRows());
}

TEST_F(OpenAction, StopChangesNothingBeforeDuringOrAfterAFetch)
{
    TempDir dir;
    WriteSample(dir / "db1.mdb", 50);
    CreateMainWindow();
    Form1->Widget()->show();
    BoxCloser closer;
    auto pressStop = [&] { QTest::mouseClick(Form1->Button2->Button(), Qt::LeftButton); };

    pressStop();
    EXPECT_FALSE(Form1->ADOQuery1->Active());
    PressOpen();
    pressStop();
    EXPECT_TRUE(Form1->ADOQuery1->Active());
    ASSERT_TRUE(WaitUntil([&] { return !closer.boxes.empty(); }, 120000));
    pressStop();
    EXPECT_EQ(closer.boxes.size(), 1u);
    EXPECT_EQ(closer.boxes[0].text, kCompletionText);
    EXPECT_EQ(progressSeen.back(), 125000);
    EXPECT_EQ(GridRows(), 125000);
}
