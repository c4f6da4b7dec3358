// The progress bar: a 32-bit range, a position kept as given, a range that cannot end before it
// begins.
#include "ui/ProgressBar.h"
#include "core/Errors.h"
#include "tests/support/UiTestSupport.h"

#include <QImage>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

// Each test gets its own bar, built without a parent and owned by the fixture, so range and
// position start from the defaults every time.
class ProgressBar : public UiTest {
protected:
    void SetUp() override
    {
        // The base fixture's set-up runs before the widget is constructed.
        UiTest::SetUp();
        bar = std::make_unique<TProgressBar>(nullptr);
    }
    std::unique_ptr<TProgressBar> bar;
};

TEST_F(ProgressBar, StartsAtZeroOfZeroToHundredAndTakesNoFocus)
{
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->Max(), 100);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_FALSE(bar->TabStop());
    EXPECT_EQ(bar->Widget()->focusPolicy(), Qt::NoFocus);
}

// The bar holds two values: the position as handed over, and the drawn value limited to the range.
// With a maximum of 100, position 250 reads back as 250 but is drawn at 100, and -5 is drawn at
// the untouched minimum of 0.
TEST_F(ProgressBar, PositionKeepsAnyValueAndTheDrawingStaysInTheRange)
{
    const struct {
        int max;
        int position;
        int drawn;
    } cases[] = {
        {100, 50, 50},         {100, 250, 100},                                           // more rows than counted
        {100, -5, 0},          {27, 27, 27},        {2000000000, 1999999999, 1999999999}, // far beyond 16 bits
        {70000, 65536, 65536}, {100, INT_MAX, 100}, {100, INT_MIN, 0},
    };
    for (const auto& c : cases) {
        bar->SetMax(c.max);
        bar->SetPosition(c.position);
        EXPECT_EQ(bar->Position(), c.position);
        EXPECT_EQ(bar->Bar()->maximum(), c.max);
        EXPECT_EQ(bar->Bar()->value(), c.drawn) << c.max << " " << c.position;
    }
}

TEST_F(ProgressBar, MaxBelowMinIsRefusedAndChangesNothing)
{
    // Both new ends fit the default 0 to 100, so the refusals below come only from 9 being one
    // under the minimum and 51 one over the maximum.
    bar->SetMin(10);
    bar->SetMax(50);
    bar->SetPosition(30);
    // Caught by hand, not with EXPECT_THROW, because the message must name the property and the
    // reason.
    try {
        bar->SetMax(9);
        ADD_FAILURE() << "accepted";
    } catch (const EInvalidOperation& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("Max"), std::string::npos) << message;
        EXPECT_NE(message.find("out of range"), std::string::npos) << message;
    }
    EXPECT_THROW(bar->SetMin(51), EInvalidOperation);
    EXPECT_EQ(bar->Min(), 10);
    EXPECT_EQ(bar->Max(), 50);
    EXPECT_EQ(bar->Position(), 30);
    EXPECT_EQ(bar->Bar()->minimum(), 10);
    EXPECT_EQ(bar->Bar()->maximum(), 50);
    EXPECT_EQ(bar->Bar()->value(), 30);
}

TEST_F(ProgressBar, AnEmptyRangeIsAcceptedAndShowsAnEmptyBarNotABusyOne)
{
    bar->SetPosition(40);
    bar->SetMax(0); // a count of no rows
    EXPECT_EQ(bar->Max(), 0);
    EXPECT_EQ(bar->Position(), 40);
    EXPECT_NE(bar->Bar()->minimum(), bar->Bar()->maximum()); // Qt animates an empty range
    EXPECT_EQ(bar->Bar()->value(), bar->Bar()->minimum());

    // The empty range is tried at both ends of int, where it cannot be widened downwards or
    // upwards respectively. The maximum is raised before the minimum, since a minimum above the
    // maximum is refused.
    bar->SetMin(INT_MIN);
    bar->SetMax(INT_MIN);
    EXPECT_NE(bar->Bar()->minimum(), bar->Bar()->maximum());
    bar->SetMax(INT_MAX);
    bar->SetMin(INT_MAX);
    EXPECT_NE(bar->Bar()->minimum(), bar->Bar()->maximum());
}

TEST_F(ProgressBar, DrawsTheDonePartAsBlocksClampedToTheBar)
{
    bar->SetBounds(0, 0, 688, 29);
    const QRgb block = bar->Bar()->palette().color(QPalette::Highlight).rgb();
    const struct {
        int max, position;
        double done; // the part of the bar drawn as done
    } cases[] = {
        {100, 0, 0.0}, {100, 50, 0.5}, {100, 250, 1.0}, {100, -5, 0.0}, {2000000000, 1500000000, 0.75}, {0, 7, 0.0},
    };
    for (const auto& c : cases) {
        bar->SetMax(c.max);
        bar->SetPosition(c.position);
        const QImage image = bar->Widget()->grab().toImage();
        const int y = image.height() / 2;
        int last = -1, runs = 0;
        bool inRun = false;
        // Scans the middle row of pixels: last ends at the rightmost block pixel, and runs counts
        // each change from background to block.
        for (int x = 0; x < image.width(); ++x) {
            const bool drawn = image.pixel(x, y) == block;
            if (drawn)
                last = x;
            runs += drawn && !inRun;
            inRun = drawn;
        }
        const int inner = image.width() - 4;
        // Two pixels at each side are left out of the drawn area. At 688 wide the inner width is
        // 684, so half done ends at 2 + 342 - 1 = 343, and last may lie from 323 to 343.
        const int expectedEnd = 2 + static_cast<int>(c.done * inner) - 1;
        if (c.done == 0.0) {
            EXPECT_EQ(last, -1) << c.max << " " << c.position;
            continue;
        }
        EXPECT_LE(last, expectedEnd) << c.max << " " << c.position;
        EXPECT_GE(last, expectedEnd - 20) << c.max << " " << c.position; // within one block and gap
        EXPECT_GT(runs, 5) << "blocks, not one smooth bar";
    }
    bar->SetMin(0);
}
