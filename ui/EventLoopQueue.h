// The main-thread queue on Qt's event loop: work posted from any thread runs on the user-interface
// thread, inside its event loop; an exception that escapes it goes to the application object.
// A wait keeps the loop running as a modal operation does: the windows repaint, assistive
// technology is answered, posted work runs and a close request gets through, while the user's
// input to the windows (mouse, keys, wheel, touch) is dropped, except input to a modal box opened
// during the wait.
#pragma once

#include "core/MainThreadQueue.h"

#include <QObject>

class EventLoopQueue : public IMainThreadQueue {
public:
    void Post(std::function<void()> fn) override;
    bool WaitFor(const std::function<bool()>& done) override;

    // The program is ending: every wait, running or to come, ends at once.
    void EndWaits();

private:
    // Posted work is delivered to this object; what is still queued when it goes is dropped.
    QObject context_;
    bool ending_ = false;
};
