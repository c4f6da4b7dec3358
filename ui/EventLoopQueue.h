// The main-thread queue on Qt's event loop: work posted from any thread runs on the user-interface
// thread, inside its event loop; an exception that escapes it goes to the application object.
#pragma once

#include "core/MainThreadQueue.h"

#include <QObject>

class EventLoopQueue : public IMainThreadQueue {
public:
    void Post(std::function<void()> fn) override;

private:
    // Posted work is delivered to this object; what is still queued when it goes is dropped.
    QObject context_;
};
