// The hand-over of exceptions that no caller can take (a failed open at the end of loading, a
// failing click handler, a failing edit in the grid) to the application object, which shows its
// error box. The application object installs the handler; without one the message goes to
// standard error.
#pragma once

#include <exception>
#include <functional>

using ExceptionHandler = std::function<void(std::exception_ptr)>;
void SetApplicationHandleException(ExceptionHandler handler);
void ApplicationHandleException(std::exception_ptr error);

// Runs fn; an exception that escapes it goes to the application object. True when fn returned.
template <typename Fn> bool CallHandingOverExceptions(Fn&& fn)
{
    try {
        fn();
        return true;
    } catch (...) {
        ApplicationHandleException(std::current_exception());
        return false;
    }
}
