// The installed exception handler of the application object.
#include "core/ExceptionHandOver.h"

#include <cstdio>

namespace {
// Keeps one replaceable handler for the whole program; an error goes to it or, while none is set,
// is rethrown on the spot so that its type decides what is printed.
ExceptionHandler applicationHandler;
}

void SetApplicationHandleException(ExceptionHandler handler)
{
    applicationHandler = std::move(handler);
}

void ApplicationHandleException(std::exception_ptr error)
{
    if (applicationHandler) {
        applicationHandler(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "unknown error\n");
    }
}
