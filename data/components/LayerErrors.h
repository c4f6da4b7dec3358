// Where the data layer's plain failures (DataError.h) become the class library's: a failure or a
// lack of memory an EOleException, a stopped call the silent EAbort; and, for a fetch that ended in
// error, the error object its completion handler receives, with the result code (E_OUTOFMEMORY
// when the rows outgrew the memory cap or the engine ran out of memory, E_FAIL for any other
// failure). Every call of a component into the layers under it goes through CallingLayer.
#pragma once

#include "core/Apartment.h"
#include "data/DataError.h"

#include <string>
#include <utility>

// The error object a fetch's completion hands its handler: the message and the result code.
struct Error {
    std::string Description;
    HRESULT Number = E_UNEXPECTED;
};

Error ErrorObject(const DataError& error);
// Throws the class library's exception for error: EOleException, or EAbort for a stopped call.
[[noreturn]] void ThrowClassLibraryError(const DataError& error);

// Calls call() and returns what it returns; a DataError it throws leaves as the class library's.
template <class Call> decltype(auto) CallingLayer(Call&& call)
{
    try {
        return std::forward<Call>(call)();
    } catch (const DataError& e) {
        ThrowClassLibraryError(e);
    }
}
