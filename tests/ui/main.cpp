// The user interface's tests: real widgets on Qt's offscreen platform, real modal boxes closed by
// the tests. Death tests re-run this program, so nothing of Qt is created before a test needs it.
#include "app/ComponentClasses.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt wants a private runtime folder; without one in the session it makes /tmp/runtime-USER,
    // which would outlive the tests. This one lies in the build tree.
    if (!getenv("XDG_RUNTIME_DIR")) {
        mkdir(GL_TEST_RUNTIME_DIR, 0700);
        setenv("XDG_RUNTIME_DIR", GL_TEST_RUNTIME_DIR, 1);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RegisterStandardComponents(); // the kinds a window definition may name, as the run time does
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
