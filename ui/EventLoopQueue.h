// The main-thread queue on Qt's event loop: work posted from any thread runs on the user-interface
// thread, inside its event loop; an exception that escapes it goes to the application object.
// A wait keeps the loop running as a modal operation does: the windows repaint, assistive
// technology is answered, posted work runs and a close request gets through, while the user's
// input to the windows (mouse, keys, wheel, touch) is dropped, except input to a modal box opened
// during the wait. A fetch's notifications wait for the wait's end.
#pragma once

#include "core/MainThreadQueue.h"

#include <QObject>

#include <deque>

class EventLoopQueue : public IMainThreadQueue {
public:
    void Post(std::function<void()> fn) override;
    void PostNotification(std::function<void()> fn) override;
    bool WaitFor(const std::function<bool()>& done) override;

    // The program is ending: every wait, running or to come, ends at once.
    void EndWaits();

private:
    // Runs the held notifications in order, until a wait begins again.
    void RunHeld();

    // Posted work is delivered to this object; what is still queued when it goes is dropped.
    QObject context_;
    bool ending_ = false;
    int waits_ = 0;
    // Notifications delivered during a wait, or after it while earlier ones still wait their turn.
    std::deque<std::function<void()>> held_;
};
