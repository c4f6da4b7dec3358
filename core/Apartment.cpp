// The apartment is a per-thread initialisation count.
#include "core/Apartment.h"

#include "core/Errors.h"

namespace {
thread_local int apartmentCount = 0;
}

HRESULT CoInitialize(void*)
{
    return apartmentCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // An unmatched call leaves the count at zero; at -1 the next CoInitialize would return S_FALSE
    // and the apartment would still not be ready.
    if (apartmentCount > 0)
        --apartmentCount;
}

bool ComApartmentReady()
{
    return apartmentCount > 0;
}

void CheckComApartment()
{
    if (!ComApartmentReady())
        throw EOleSysError("CoInitialize has not been called");
}
