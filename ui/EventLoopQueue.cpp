// The main-thread queue on Qt's event loop.
#include "ui/EventLoopQueue.h"

#include "core/ExceptionHandOver.h"

#include <QMetaObject>

void EventLoopQueue::Post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(
        &context_, [fn = std::move(fn)] { CallHandingOverExceptions(fn); }, Qt::QueuedConnection);
}
