// The main-thread queue on Qt's event loop, and the wait that keeps the loop running.
#include "ui/EventLoopQueue.h"

#include "core/ExceptionHandOver.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

namespace {

// Events not listed here, such as paint, timer and close events, get through during a wait.
bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

// Drops the user's input to every window but a modal box, while it lives.
class InputBlock : public QObject {
public:
    InputBlock() { qApp->installEventFilter(this); }
    ~InputBlock() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (!IsUserInput(event->type()))
            return false;
        // Qt delivers input to the native window first and then to a widget in it, so the modal
        // box must be recognized in both forms.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* widget = qobject_cast<QWidget*>(receiver); widget && widget->window() == modal)
                return false;
            if (auto* window = qobject_cast<QWindow*>(receiver); window && window == modal->windowHandle())
                return false;
        }
        event->accept();
        return true;
    }
};

} // namespace

void EventLoopQueue::Post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(
        &context_, [fn = std::move(fn)] { CallHandingOverExceptions(fn); }, Qt::QueuedConnection);
}

void EventLoopQueue::PostNotification(std::function<void()> fn)
{
    QMetaObject::invokeMethod(
        &context_,
        [this, fn = std::move(fn)]() mutable {
            // Tested at delivery, not at posting. held_ can be filled with no wait running, since
            // a wait's end only queues RunHeld; a notification arriving in that gap joins the back
            // so that it does not overtake older ones.
            if (waits_ > 0 || !held_.empty()) {
                held_.push_back(std::move(fn));
                return;
            }
            CallHandingOverExceptions(fn);
        },
        Qt::QueuedConnection);
}

bool EventLoopQueue::WaitFor(const std::function<bool()>& done)
{
    InputBlock block;
    ++waits_;
    // Sleeps until an event arrives and only then tests done again, so whatever makes done true
    // must also wake the loop, for instance by posting work.
    while (!ending_ && !done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Waits nest when work run by the loop waits too: an inner end takes waits_ from 2 to 1 and
    // releases nothing.
    if (--waits_ == 0 && !held_.empty())
        QMetaObject::invokeMethod(
            &context_, [this] { RunHeld(); }, Qt::QueuedConnection);
    // False once the program is ending, even if done has come true.
    return !ending_;
}

void EventLoopQueue::RunHeld()
{
    // A notification may itself wait, so waits_ is tested before each one, and each is removed
    // before it runs so that a nested RunHeld cannot run it twice.
    while (waits_ == 0 && !held_.empty()) {
        std::function<void()> fn = std::move(held_.front());
        held_.pop_front();
        CallHandingOverExceptions(fn);
    }
}

void EventLoopQueue::EndWaits()
{
    // Set before posting, so the woken wait finds it; it is never reset.
    ending_ = true;
    Post([] {}); // wakes a wait
}
