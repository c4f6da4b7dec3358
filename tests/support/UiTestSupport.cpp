// Qt's application, the application object per test, the box closer and the life-cycle trace.
#include "tests/support/UiTestSupport.h"

#include "app/ComInitialization.h"
#include "core/Component.h"
#include "program/Unit1.h"
#include "ui/Application.h"
#include "ui/GuiApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

// Drives the user interface's tests from inside Qt's event loop. One Qt application serves the
// whole process, while UiTest makes and deletes the program's own application object around each
// test. Message boxes block their caller in a loop of their own, so BoxCloser and the fixture's
// fallback both work from timers, which go on firing in that loop. TraceRecorder collects
// component events through a static hook, and WaitUntil runs the loop until a condition holds.
void EnsureQtApplication()
{
    if (QCoreApplication::instance())
        return;
    // Qt keeps referring to argc and argv for as long as the application exists, so they must not
    // be locals of this call.
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    new GuiApplication(argc, argv); // lives as long as the process
}

void UiTest::SetUpTestSuite()
{
    EnsureQtApplication();
}

void UiTest::SetUp()
{
    new TApplication(); // becomes Application
    Application->InitProc = InitComObj;
    Application->Initialize();

    // BoxCloser looks every 10 ms, so a box normally lasts until this 3-second tick only when no
    // closer is alive.
    unexpectedBoxes_.setInterval(3000);
    QObject::connect(&unexpectedBoxes_, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        ADD_FAILURE() << "unexpected box: " << box->windowTitle().toStdString() << ": " << box->text().toStdString();
        box->buttons().first()->click();
    });
    unexpectedBoxes_.start();
}

void UiTest::TearDown()
{
    unexpectedBoxes_.stop();
    // Undoes SetUp in reverse: the application object goes while COM is still initialised.
    delete Application;
    FinalizeComObj();
    // A quit request of a closed main window must not end a later test's loops.
    QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);
    TComponent::Trace = nullptr;
}

BoxCloser::BoxCloser(std::function<void(QMessageBox&)> onBox) : onBox_(std::move(onBox))
{
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        SeenBox seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        // Drops the mnemonic marker, so a button labelled &OK is recorded as OK.
        for (QAbstractButton* b : box->buttons())
            seen.buttons << b->text().remove(QLatin1Char('&'));
        seen.applicationModal = box->windowModality() == Qt::ApplicationModal;
        seen.hasParent = box->parentWidget() != nullptr;
        seen.mainWindowVisible = Form1 && Form1->Visible();
        // Recorded before onBox runs, because onBox may close the box; the check after it then
        // skips the click.
        boxes.push_back(seen);
        if (onBox_)
            onBox_(*box);
        if (box->isVisible() && !box->buttons().isEmpty())
            box->buttons().first()->click();
    });
    timer_.start();
}

BoxCloser::~BoxCloser() = default;

TraceRecorder::TraceRecorder()
{
    // There is one hook for all components, so a second recorder would take it from the first. The
    // function holds this recorder's address, and the destructor therefore clears the hook.
    TComponent::Trace = [this](const char* event, const std::string& name) {
        events.push_back(std::string(event) + " " + name);
    };
}

TraceRecorder::~TraceRecorder()
{
    TComponent::Trace = nullptr;
}

std::vector<std::string> TraceRecorder::Names(const std::string& event) const
{
    std::vector<std::string> names;
    // The space after the event keeps longer names out: Load matches "Load Form1" and yields
    // Form1, but does not match "Loaded Form1".
    for (const std::string& e : events)
        if (e.rfind(event + " ", 0) == 0)
            names.push_back(e.substr(event.size() + 1));
    return names;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Checked only after done() has said no, so a condition that already holds returns true
        // without running the loop.
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}
