// The layout of the main window: the alignment rule on its own, then the real window at the
// designed size, taller, lower and narrower.
#include "core/Apartment.h"
#include "program/Unit1.h"
#include "tests/support/UiTestSupport.h"
#include "ui/AlignLayout.h"
#include "ui/Application.h"

#include <QPushButton>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// The window's three children as the definition places them.
std::vector<AlignItem> DesignedChildren()
{
    // The order here matters: results come back at these indexes, so the bar is b[1] and the panel
    // b[2] although the panel ends up above the bar.
    return {
        {alTop, {0, 0, 688, 385}},     // DBGrid1
        {alBottom, {0, 424, 688, 29}}, // ProgressBar1
        {alBottom, {0, 385, 688, 39}}, // Panel1
    };
}

// One client size with the bounds expected at that size. The rule test and the real window test
// both run over the same table, so a changed row has to hold for both.
struct LayoutCase {
    const char* name;
    int width, height;
    Bounds grid, bar, panel;
};

// The bar's top is height - 29 and the panel's top is 39 above that: at 653 they are 624 and 585.
// Nothing is clamped, so at height 50 the panel starts at 21 - 39 = -18, and the grid keeps its
// 385 even where the others overlap it.
const LayoutCase kLayouts[] = {
    {"designed", 688, 453, {0, 0, 688, 385}, {0, 424, 688, 29}, {0, 385, 688, 39}},
    {"taller", 688, 653, {0, 0, 688, 385}, {0, 624, 688, 29}, {0, 585, 688, 39}},
    {"lower", 688, 353, {0, 0, 688, 385}, {0, 324, 688, 29}, {0, 285, 688, 39}},
    {"narrower", 388, 453, {0, 0, 388, 385}, {0, 424, 388, 29}, {0, 385, 388, 39}},
    {"wider and lower", 900, 200, {0, 0, 900, 385}, {0, 171, 900, 29}, {0, 132, 900, 39}},
    {"lower than panel and bar", 300, 50, {0, 0, 300, 385}, {0, 21, 300, 29}, {0, -18, 300, 39}},
};

} // namespace

TEST(AlignRule, TopFirstThenBottomFromTheEdgeUpLowerBottomEdgeFirst)
{
    for (const LayoutCase& c : kLayouts) {
        const std::vector<Bounds> b = AlignBounds(c.width, c.height, DesignedChildren());
        // An ASSERT, since the lines below index b.
        ASSERT_EQ(b.size(), 3u);
        EXPECT_EQ(b[0], c.grid) << c.name;
        EXPECT_EQ(b[1], c.bar) << c.name;
        EXPECT_EQ(b[2], c.panel) << c.name;
    }
}

TEST(AlignRule, OrderWithinAnAlignmentFollowsPlaceNotDefinition)
{
    // Defined panel first: the bar, whose bottom edge is lower, still goes to the bottom.
    const std::vector<Bounds> b =
        AlignBounds(100, 100, {{alBottom, {0, 0, 10, 20}}, {alBottom, {0, 80, 10, 10}}, {alNone, {5, 6, 7, 8}}});
    // The bottom edges are 80 + 10 = 90 for the bar and 0 + 20 = 20 for the panel. The bar takes
    // 100 - 10 = 90, then the panel 90 - 20 = 70.
    EXPECT_EQ(b[1], (Bounds{0, 90, 100, 10}));
    EXPECT_EQ(b[0], (Bounds{0, 70, 100, 20}));
    EXPECT_EQ(b[2], (Bounds{5, 6, 7, 8})); // unaligned controls keep their place

    // Left, right and client share what top and bottom leave.
    const std::vector<Bounds> c = AlignBounds(
        200, 100, {{alClient, {}}, {alLeft, {0, 0, 30, 1}}, {alTop, {0, 0, 1, 10}}, {alRight, {0, 0, 40, 1}}});
    EXPECT_EQ(c[2], (Bounds{0, 0, 200, 10}));
    EXPECT_EQ(c[1], (Bounds{0, 10, 30, 90}));
    EXPECT_EQ(c[3], (Bounds{160, 10, 40, 90}));
    // The client control is listed first but gets what remains: 200 - 30 - 40 = 130 wide and 100 -
    // 10 = 90 high.
    EXPECT_EQ(c[0], (Bounds{30, 10, 130, 90}));
}

class MainWindowLayout : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Loading the form opens the connection, so the database must exist first; otherwise an
        // error box comes up.
        WriteSample(dir / "db1.mdb", 3);
        Application->CreateForm(Form1);
        Form1->OnClosed = nullptr;
    }
    TempDir dir;
};

TEST_F(MainWindowLayout, FollowsEveryResize)
{
    // One window goes through all sizes in turn, so a position must not depend on the size before
    // it.
    for (const LayoutCase& c : kLayouts) {
        Form1->SetClientSize(c.width, c.height);
        auto geometry = [](TControl* control) {
            const QRect r = control->Widget()->geometry();
            return Bounds{r.x(), r.y(), r.width(), r.height()};
        };
        EXPECT_EQ(geometry(Form1->DBGrid1), c.grid) << c.name;
        EXPECT_EQ(geometry(Form1->ProgressBar1), c.bar) << c.name;
        EXPECT_EQ(geometry(Form1->Panel1), c.panel) << c.name;
        // The buttons keep their places inside the panel.
        EXPECT_EQ(Form1->Button1->Widget()->geometry(), QRect(8, 8, 75, 25)) << c.name;
        // Geometry is relative to the parent, here the panel, so it stays the same while the panel
        // moves.
        EXPECT_EQ(Form1->Button2->Widget()->geometry(), QRect(88, 8, 75, 25)) << c.name;
    }
}

TEST_F(MainWindowLayout, LaterControlsLieAboveTheGridAndABandOfBackgroundOpensWhenTaller)
{
    QWidget* window = Form1->Widget();

    Form1->SetClientSize(688, 353); // 100 lower than designed
    // The grid still reaches down to y 384 and covers this point too; childAt returns the topmost
    // child.
    EXPECT_EQ(window->childAt(400, 300), Form1->Panel1->Widget());
    EXPECT_EQ(window->childAt(400, 340), Form1->ProgressBar1->Widget());
    EXPECT_EQ(window->childAt(20, 300), Form1->Button1->Widget());

    Form1->SetClientSize(688, 653);                // 200 taller
    EXPECT_EQ(window->childAt(400, 390), nullptr); // the window's own background
    // The band runs from 385, just below the grid, to 584, just above the panel at 585.
    EXPECT_EQ(window->childAt(400, 584), nullptr);
    EXPECT_EQ(window->childAt(400, 586), Form1->Panel1->Widget());
}

TEST_F(MainWindowLayout, OpensAtItsDesignedPlaceAndSize)
{
    QWidget* window = Form1->Widget();
    EXPECT_EQ(window->pos(), QPoint(192, 107));
    EXPECT_EQ(window->size(), QSize(688, 453));
    EXPECT_EQ(window->windowTitle(), "Form1");
    EXPECT_EQ(window->minimumSize(), QSize(0, 0));
    EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

TEST(MainWindowScaling, AtAnotherResolutionTheWindowFollowsItsScaledTextHeight)
{
    EnsureQtApplication();
    // Kept so that the replaced function can be put back for later tests.
    const auto screen = TForm::ScreenPixelsPerInch;
    TForm::ScreenPixelsPerInch = [] { return 144; };
    new TApplication();
    Application->InitProc = [] { CoInitialize(nullptr); };
    Application->Initialize();
    {
        TempDir dir;
        WriteSample(dir / "db1.mdb", 3);
        Application->CreateForm(Form1);
    }
    TForm::ScreenPixelsPerInch = screen;

    QWidget* window = Form1->Widget();
    EXPECT_EQ(window->font().pixelSize(), 17); // 11 × 144 / 96, rounded
    // The text height grew, so everything grew by the same ratio; the layout still holds.
    const int width = window->width(), height = window->height();
    EXPECT_GT(width, 688);
    // Scales a designed length by the width's actual ratio: at width 1032, 453 becomes 679.5 and
    // rounds to 680. Sizes are rounded separately, hence the tolerance of 1 below.
    auto scaled = [&](int v) { return static_cast<int>(std::lround(v * static_cast<double>(width) / 688)); };
    EXPECT_NEAR(height, scaled(453), 1);
    const QRect grid = Form1->DBGrid1->Widget()->geometry();
    const QRect panel = Form1->Panel1->Widget()->geometry();
    const QRect bar = Form1->ProgressBar1->Widget()->geometry();
    EXPECT_EQ(grid.topLeft(), QPoint(0, 0));
    EXPECT_EQ(grid.width(), width);
    EXPECT_NEAR(grid.height(), scaled(385), 1);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height.
    EXPECT_EQ(bar.bottom(), height - 1);
    EXPECT_EQ(panel.bottom() + 1, bar.top());
    EXPECT_NEAR(bar.height(), scaled(29), 1);
    EXPECT_NEAR(panel.height(), scaled(39), 1);
    EXPECT_NEAR(Form1->Button2->Widget()->x(), scaled(88), 1);
    EXPECT_NEAR(Form1->Button2->Widget()->width(), scaled(75), 1);
    // Goes before CoUninitialize, so that the window's data components end while the apartment
    // still exists.
    delete Application;
    CoUninitialize();
}
