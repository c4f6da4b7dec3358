// The grid view's tests: the view and its accessible table as plain Qt widgets, on Qt's offscreen
// platform, with no part of the rest of the program.
#include <QApplication>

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
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
