// A person presses "Open" as often as they like while rows arrive: every press starts over, only
// the last fetch announces its end, the window keeps every row of it, and db1.mdb never changes.
#include "Application.h"
#include "UiTestSupport.h"
#include "Unit1.h"

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string FileBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

class Robustness : public UiTest {};

TEST_F(Robustness, FiftyPressesDuringFetchesEndInOneCompleteFetchAndAnUnchangedFile)
{
    TempWorkDir dir;
    WriteSampleDb(dir.Path(), 60); // 216,000 rows
    const std::string before = FileBytes(dir.Path() / "db1.mdb");
    Application->CreateForm(Form1);
    ASSERT_NE(Form1, nullptr);
    Form1->OnClosed = nullptr;
    Form1->Widget()->show();
    int completions = 0;
    Form1->ADOQuery1->OnNotificationAnswered = [&](const char* n, HRESULT hr, int) {
        EXPECT_EQ(hr, S_OK);
        completions += std::string(n) == "FetchComplete";
    };
    BoxCloser closer;

    for (int i = 0; i < 50; ++i) {
        QTest::mouseClick(Form1->Button1->Button(), Qt::LeftButton);
        QTest::qWait(i % 5 * 3); // now and then let a few notifications through
    }
    ASSERT_TRUE(WaitUntil([&] { return completions > 0; }, 120000));
    QTest::qWait(100);

    EXPECT_EQ(completions, 1) << "only the last fetch may complete";
    ASSERT_EQ(closer.boxes.size(), 1u);
    EXPECT_EQ(closer.boxes[0].text, QString::fromUtf8("資料已捉完!!"));
    EXPECT_EQ(Form1->ProgressBar1->Max(), 216000);
    EXPECT_EQ(Form1->ProgressBar1->Position(), 216000);
    EXPECT_EQ(Form1->DBGrid1->Model()->rowCount(), 216000);
    EXPECT_EQ(FileBytes(dir.Path() / "db1.mdb"), before);
}
