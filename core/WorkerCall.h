// A call made on a worker thread while the calling user-interface thread waits with its events
// running (painting, posted work, a close request), so that a call that runs long, or forever,
// never freezes the window.
#pragma once

#include <functional>

// Runs work on a thread of its own and returns once work has returned, rethrowing what it threw.
// Meanwhile the calling thread waits through the installed main-thread queue's WaitFor; nothing
// else touches what work uses, so work may use a connection that belongs to the calling thread.
// When the program is asked to end during the wait, stop() is called on the calling thread (again
// every few milliseconds until work has returned) and the call throws the silent EAbort.
// Without an installed queue (no event loop to keep running) work runs on the calling thread.
void CallOnWorker(const std::function<void()>& work, const std::function<void()>& stop);
