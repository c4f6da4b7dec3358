// The data layer's plain failures as the class library's exceptions and result codes.
#include "data/components/LayerErrors.h"

#include "core/Errors.h"

Error ErrorObject(const DataError& error)
{
    return Error{error.what(), error.kind() == DataError::Kind::OutOfMemory ? E_OUTOFMEMORY : E_FAIL};
}

void ThrowClassLibraryError(const DataError& error)
{
    if (error.kind() == DataError::Kind::Stopped)
        throw EAbort(error.what());
    throw EOleException(error.what());
}
