// The COM support: the apartment's initialisation step and its finalisation.
#include "app/ComInitialization.h"

#include "core/Apartment.h"
#include "ui/Application.h"

namespace {
bool needToUninitialize = false;
}

void InitComObj()
{
    const HRESULT hr = CoInitialize(nullptr);
    // Only the flag depends on the result: a failure does not stop start-up.
    needToUninitialize = hr == S_OK || hr == S_FALSE;
}

void FinalizeComObj()
{
    if (needToUninitialize) {
        needToUninitialize = false;
        CoUninitialize();
    }
}

bool NeedToUninitialize()
{
    return needToUninitialize;
}

void RegisterComInitialization()
{
    if (Application)
        Application->InitProc = InitComObj;
}
