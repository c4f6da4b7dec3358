// The scaling rule at other screen resolutions.
#include "ui/FormScaling.h"

#include <gtest/gtest.h>

#include <map>

TEST(ScalingRule, MulDivRoundsHalfAwayFromZero)
{
    const struct {
        int a, n, d, r;
    } cases[] = {
        {-11, 120, 96, -14}, // -13.75
        {-11, 144, 96, -17}, // -16.5
        {-11, 72, 96, -8},   // -8.25
        {688, 16, 13, 847},  // 846.77
        {5, 1, 2, 3},        // 2.5
        {-5, 1, 2, -3},
        {7, 3, 0, 7},                   // no ratio: unchanged
        {2000000000, 3, 4, 1500000000}, // the product needs more than 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.n, c.d), c.r) << c.a << "*" << c.n << "/" << c.d;
}

namespace {
// Text heights of the designed face at a few character heights, as a font would report them.
int TextHeightOf(int fontHeight)
{
    static const std::map<int, int> heights = {{-8, 10}, {-11, 13}, {-12, 14}, {-14, 16}, {-17, 20}};
    auto it = heights.find(fontHeight);
    return it == heights.end() ? 0 : it->second;
}
} // namespace

TEST(ScalingRule, FontFollowsTheResolutionAndBoundsFollowTheTextHeight)
{
    const struct {
        int ppi;
        int fontHeight;
        bool scaled;
        int numerator;
    } cases[] = {
        {96, -11, false, 1}, // designed resolution: nothing changes
        {120, -14, true, 16}, {144, -17, true, 20},
        {72, -8, true, 10},   {100, -11, false, 1}, // the font rounds back to the designed height
        {110, -13, false, 1},                       // a text height the face cannot report: no scaling
    };
    for (const auto& c : cases) {
        const ScalingRule s = FormScaling(96, c.ppi, -11, 13, TextHeightOf);
        EXPECT_EQ(s.fontHeight, c.fontHeight) << c.ppi;
        EXPECT_EQ(s.scaleBounds, c.scaled) << c.ppi;
        if (c.scaled) {
            EXPECT_EQ(s.numerator, c.numerator) << c.ppi;
            EXPECT_EQ(s.denominator, 13) << c.ppi;
        }
    }
}

TEST(ScalingRule, AtTheDesignedResolutionTheFontIsNotMeasured)
{
    bool measured = false;
    const ScalingRule s = FormScaling(96, 96, -11, 13, [&](int) {
        measured = true;
        return 99;
    });
    EXPECT_FALSE(measured);
    EXPECT_FALSE(s.scaleBounds);
    EXPECT_EQ(s.fontHeight, -11);
}

TEST(ScalingRule, SizesFollowFromTheScaledEdges)
{
    const struct {
        Bounds in;
        int n, d;
        Bounds out;
    } cases[] = {
        {{8, 8, 75, 25}, 16, 13, {10, 10, 92, 31}},   // right 83 -> 102, bottom 33 -> 41
        {{88, 8, 75, 25}, 16, 13, {108, 10, 93, 31}}, // same width, different scaled width
        {{0, 385, 688, 39}, 16, 13, {0, 474, 847, 48}}, {{0, 0, 688, 385}, 10, 13, {0, 0, 529, 296}},
        {{3, 4, 5, 6}, 13, 13, {3, 4, 5, 6}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaleBounds(c.in, c.n, c.d), c.out) << c.in.left << "," << c.in.top;
}
