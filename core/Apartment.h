// Our stand-in for the COM apartment of the user-interface thread. Data objects may only be
// created on a thread whose apartment is initialised; elsewhere their creation fails, as it does
// when the data-access library cannot create its objects.
#pragma once

#include <cstdint>

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

// Initialises the calling thread as a single-threaded apartment: S_OK the first time, S_FALSE
// when it already is one. Every successful call needs a matching CoUninitialize.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
bool ComApartmentReady();
// Throws EOleSysError when the calling thread has no apartment.
void CheckComApartment();
