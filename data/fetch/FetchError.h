// The error object that a fetch that ended in error hands its completion handler: the message, and
// the result code (E_OUTOFMEMORY when the rows outgrew the memory cap or the engine ran out of
// memory, E_FAIL for any other failure).
#pragma once

#include "core/Apartment.h"

#include <string>

struct Error {
    std::string Description;
    HRESULT Number = E_UNEXPECTED;
};
