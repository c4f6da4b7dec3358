// The user interface's tests: real widgets on Qt's offscreen platform, real modal boxes closed by
// the tests. Death tests re-run this program, so nothing of Qt is created before a test needs it.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
