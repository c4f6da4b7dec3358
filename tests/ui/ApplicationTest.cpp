// The application object: its identity, the error box for exceptions that reach the event loop,
// work posted from other threads, and running until the main window closes.
#include "ui/Application.h"
#include "core/Errors.h"
#include "core/MainThreadQueue.h"
#include "program/Unit1.h"
#include "tests/support/UiTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Checks the application object through the real main window, event loop and message boxes. The
// fixture adds a temporary folder with a three-row sample database to UiTest's fresh application
// object, and tests that need the window call CreateMainWindow first. Clicks, timers and posted
// work supply the events, a BoxCloser answers and records the boxes they raise, and WaitUntil runs
// the loop until the effect is seen. RunStep reuses the fixture to run the application's own loop
// once per show request.
class ApplicationObject : public UiTest {
protected:
    void CreateMainWindow()
    {
        WriteSample(dir / "db1.mdb", 3);
        Application->CreateForm(Form1);
        ASSERT_NE(Form1, nullptr);
    }
    // Built with the fixture, before SetUp, and destroyed after TearDown, so the application
    // object is gone before the folder is removed.
    TempDir dir;
};

} // namespace

TEST_F(ApplicationObject, CarriesTheTitleAndTheMainIconAndNamesTheProgramByItsTitle)
{
    // The name that EnsureQtApplication passes to Qt as the program's first argument.
    EXPECT_EQ(Application->Title(), "ui_tests");
    EXPECT_EQ(QCoreApplication::applicationName(), "ui_tests");

    const QImage icon(":/MAINICON");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    // Qt reports 0 colours for an image without a colour table, so the two checks together ask for
    // a palette image of at most 16 colours.
    EXPECT_LE(icon.colorCount(), 16);
    EXPECT_GT(icon.colorCount(), 0);
    EXPECT_FALSE(QApplication::windowIcon().isNull());

    CreateMainWindow();
    // The window's own title stays "Form1"; its minimised name and icon are the application's.
    EXPECT_EQ(Form1->Widget()->windowTitle(), "Form1");
    EXPECT_EQ(Form1->Widget()->windowIconText(), "ui_tests");
    EXPECT_FALSE(Form1->Widget()->windowIcon().isNull());
    EXPECT_EQ(Application->MainForm(), Form1);
}

TEST_F(ApplicationObject, AnExceptionFromAClickHandlerIsShownAndTheLoopGoesOn)
{
    CreateMainWindow();
    Form1->OnClosed = nullptr;
    Form1->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1->Widget()));

    // The expected texts show the rule for the full stop: it is added to "Connection refused", but
    // not to an empty message or to one that ends in a full stop or a closing bracket. EAbort
    // shows no box, and a thrown 42, which has no message, gets a fixed text.
    const struct {
        const char* what;
        std::function<void()> raise;
        int boxes;
        const char* text;
    } cases[] = {
        {"Exception", [] { throw Exception("Connection refused"); }, 1, "Connection refused."},
        {"ends in a full stop", [] { throw EOleException("Unspecified error."); }, 1, "Unspecified error."},
        {"ends in a bracket", [] { throw EDatabaseError("Bad value (3)"); }, 1, "Bad value (3)"},
        {"standard exception", [] { throw std::runtime_error("out of memory"); }, 1, "out of memory."},
        {"empty message", [] { throw Exception(""); }, 1, ""},
        {"markup is text", [] { throw Exception("<b>bold</b>"); }, 1, "<b>bold</b>."},
        {"silent", [] { throw EAbort("Operation aborted"); }, 0, ""},
        {"not an exception class", [] { throw 42; }, 1, "Unknown exception."},
    };
    for (const auto& c : cases) {
        BoxCloser closer;
        Form1->Button2->OnClick = [&](TObject*) { c.raise(); };
        QTest::mouseClick(Form1->Button2->Widget(), Qt::LeftButton);
        // No wait is needed: the click is delivered within mouseClick, and the box opens and is
        // closed by the closer's timer before that call returns.
        ASSERT_EQ(static_cast<int>(closer.boxes.size()), c.boxes) << c.what;
        if (c.boxes == 0)
            continue;
        const SeenBox& box = closer.boxes[0];
        EXPECT_EQ(box.text, QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(box.title, "ui_tests");
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QStringList{"OK"});
        EXPECT_TRUE(box.applicationModal);
        EXPECT_TRUE(box.mainWindowVisible);
    }
    // Still running: a click after all of them reaches its handler.
    int clicks = 0;
    Form1->Button2->OnClick = [&](TObject*) { ++clicks; };
    QTest::mouseClick(Form1->Button2->Widget(), Qt::LeftButton);
    QTest::keyClick(Form1->Button2->Widget(), Qt::Key_Space);
    QTest::keyClick(Form1->Button2->Widget(), Qt::Key_Return);
    // One mouse click, one Space and one Return make three.
    EXPECT_TRUE(WaitUntil([&] { return clicks == 3; }));
}

TEST_F(ApplicationObject, AnExceptionFromAnyEventOfTheLoopIsShownNotPassedThrough)
{
    BoxCloser closer;
    // A zero delay still needs the event loop, so the exception is thrown inside the WaitUntil
    // below and not here. Reaching the line after it shows that the exception did not come through
    // the wait.
    QTimer::singleShot(0, [] { throw EDatabaseError("From a timer"); });
    ASSERT_TRUE(WaitUntil([&] { return closer.boxes.size() == 1; }));
    EXPECT_EQ(closer.boxes[0].text, "From a timer.");
}

TEST_F(ApplicationObject, WorkPostedFromAnotherThreadRunsOnTheUserInterfaceThread)
{
    ASSERT_NE(MainThreadQueue(), nullptr);
    const std::thread::id uiThread = std::this_thread::get_id();
    std::thread::id ranOn;
    bool ran = false;
    std::thread worker([&] { MainThreadQueue()->Post([&] { ranOn = std::this_thread::get_id(), ran = true; }); });
    // Once the worker has ended, the work has certainly been posted, so finding it not yet run
    // shows that Post only queues it.
    worker.join();
    EXPECT_FALSE(ran); // only once the loop runs
    ASSERT_TRUE(WaitUntil([&] { return ran; }));
    EXPECT_EQ(ranOn, uiThread);

    // Also while a modal box runs its own loop.
    bool ranInsideBox = false;
    {
        // This runs inside the box's own loop, before the closer clicks the button, so the nested
        // wait can take the posted work while the box is still open.
        BoxCloser closer([&](QMessageBox&) {
            bool done = false;
            std::thread([&] {
                MainThreadQueue()->Post([&] {
                    ranInsideBox = QApplication::activeModalWidget() != nullptr;
                    done = true;
                });
            }).join();
            WaitUntil([&] { return done; });
        });
        // Returns only when the box has closed, so ranInsideBox is settled by then. The inner
        // scope also ends this closer before the next one starts; with two alive, either could
        // take the box.
        Application->ShowException("A box");
    }
    EXPECT_TRUE(ranInsideBox);

    // A failure in posted work goes to the error box.
    BoxCloser failures;
    MainThreadQueue()->Post([] { throw EOleException("Posted work failed"); });
    ASSERT_TRUE(WaitUntil([&] { return failures.boxes.size() == 1; }));
    EXPECT_EQ(failures.boxes[0].text, "Posted work failed.");
}

// While the user-interface thread waits for a statement, ordinary posted work runs but a fetch's
// notifications are held: they run after the wait, in the order posted, ahead of notifications
// posted after it.
TEST_F(ApplicationObject, NotificationsPostedDuringAWaitRunAfterItInOrder)
{
    IMainThreadQueue* queue = MainThreadQueue();
    ASSERT_NE(queue, nullptr);
    std::string log;
    // Posted before the wait begins, yet it must be held like n2, which the worker posts around
    // the time of the wait.
    queue->PostNotification([&] { log += "n1 "; });
    bool workRan = false;
    bool finish = false;
    std::thread worker([&] {
        queue->Post([&] { log += "p1 "; });
        queue->PostNotification([&] { log += "n2 "; });
        queue->Post([&] {
            log += "p2 ";
            workRan = true;
        });
    });
    // The wait can end only if it lets Qt's timers fire, since nothing else sets finish.
    QTimer::singleShot(50, [&] { finish = true; });
    EXPECT_TRUE(queue->WaitFor([&] { return finish; }));
    worker.join();
    EXPECT_TRUE(workRan);
    // The ordinary work has run in its own order, overtaking n1 although n1 was posted first.
    EXPECT_EQ(log, "p1 p2 ");
    queue->PostNotification([&] { log += "n3 "; });
    // Waits for the length, 15 characters, and not for the text, so that a wrong order fails at
    // once in the comparison below and shows what was logged, where it would otherwise only time
    // out.
    ASSERT_TRUE(WaitUntil([&] { return log.size() == std::string("p1 p2 n1 n2 n3 ").size(); }));
    EXPECT_EQ(log, "p1 p2 n1 n2 n3 ");
}

// The parameter is the show command given to the application before it runs.
class RunStep : public ApplicationObject, public ::testing::WithParamInterface<int> {};

TEST_P(RunStep, ShowsTheMainWindowAsTheShowRequestAsksAndEndsWhenItCloses)
{
    CreateMainWindow();
    Application->ShowCommand = GetParam();
    Qt::WindowStates shownAs;
    bool noActivation = false;
    QTimer poll;
    poll.setInterval(10);
    // Run does not return while the window is open, so the checks have to come from a timer inside
    // its loop. The timer waits until the window is visible, stops itself so that this happens
    // once, notes the state and closes the window, which lets Run return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!Form1->Visible())
            return;
        poll.stop();
        shownAs = Form1->Widget()->windowState();
        noActivation = Form1->Widget()->testAttribute(Qt::WA_ShowWithoutActivating);
        Form1->Close();
    });
    poll.start();
    Application->Run(); // returns once the main window is closed
    EXPECT_TRUE(Application->Terminated());
    EXPECT_NE(Form1, nullptr); // torn down only after the run step

    // Window states are flags, so the maximised and minimised cases test one bit, while the
    // default case, for SW_SHOWDEFAULT and SW_SHOWNORMAL, asks for no flag at all.
    switch (GetParam()) {
    case SW_SHOWMAXIMIZED:
        EXPECT_TRUE(shownAs & Qt::WindowMaximized);
        break;
    case SW_SHOWMINNOACTIVE:
        EXPECT_TRUE(shownAs & Qt::WindowMinimized);
        EXPECT_TRUE(noActivation);
        break;
    default:
        EXPECT_EQ(shownAs, Qt::WindowNoState);
        EXPECT_FALSE(noActivation);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(ShowRequests, RunStep,
                         ::testing::Values(SW_SHOWDEFAULT, SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOWMINNOACTIVE));

// The main form must stay the first one both while the second exists and after it is deleted.
// Deleting the second form sets the variable handed to CreateForm back to null, so that variable
// has to outlive the form.
TEST_F(ApplicationObject, OnlyTheFirstFormIsTheMainWindow)
{
    CreateMainWindow();
    TForm1* first = Form1;
    TForm1* second = nullptr;
    Application->CreateForm(second);
    EXPECT_EQ(Application->MainForm(), first);
    delete second; // before the reference it resets goes out of scope
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(Application->MainForm(), first);
}
