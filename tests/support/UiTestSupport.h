// What the user interface's tests share besides the common support: Qt's application, a fresh
// application object per test, a watcher that closes modal boxes as a user would and records what
// they showed, the life-cycle trace, key names for traces, and waiting on the event loop.
#pragma once

#include "tests/support/TestSupport.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Creates Qt's application once per process (on the offscreen platform).
void EnsureQtApplication();

// Each test gets its own application object with the apartment initialised, as after the
// program's initialisation step; its forms are destroyed at the end of the test.
// A box that no BoxCloser takes care of fails the test and is closed, so that no test waits forever.
class UiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

private:
    QTimer unexpectedBoxes_;
};

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool applicationModal = false;
    bool hasParent = false;
    bool mainWindowVisible = false; // Form1's window, at the moment the box showed
};

// While it lives, every modal message box that opens is recorded and closed with its first
// button (or handed to onBox, which may close it itself).
class BoxCloser {
public:
    explicit BoxCloser(std::function<void(QMessageBox&)> onBox = {});
    ~BoxCloser();
    std::vector<SeenBox> boxes;

private:
    QTimer timer_;
    std::function<void(QMessageBox&)> onBox_;
};

// Records the life cycle of components as "event name" strings.
class TraceRecorder {
public:
    TraceRecorder();
    ~TraceRecorder();
    std::vector<std::string> events;
    // Only the names of one event, in order.
    std::vector<std::string> Names(const std::string& event) const;
};

// Runs the event loop until done() is true or the timeout (milliseconds) passes; returns done().
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
