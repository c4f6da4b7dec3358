// What a row set's notification sink does with each notification before it answers the layer: it
// turns the layer's status (1..5) into TEventStatus, calls the handler when one is bound, and
// hands back the status that the handler leaves. The answer is S_OK, or E_UNEXPECTED when the
// status that came or the one the handler left is none of the five, or the handler threw; the
// status then stays as it came.
#pragma once

#include "core/Apartment.h"
#include "data/components/EventStatus.h"

#include <utility>

// handler is a std::function whose last parameter is TEventStatus&; args are the ones before it.
template <typename Handler, typename... Args>
HRESULT CallNotificationHandler(const Handler& handler, int& adoStatus, Args&&... args)
{
    TEventStatus status;
    if (!EventStatusFromAdo(adoStatus, status))
        return E_UNEXPECTED;
    if (!handler)
        return S_OK;
    try {
        handler(std::forward<Args>(args)..., status);
    } catch (...) {
        return E_UNEXPECTED; // never shown
    }
    const int answer = EventStatusToAdo(status);
    if (answer < adStatusOK || answer > adStatusUnwantedEvent)
        return E_UNEXPECTED;
    adoStatus = answer;
    return S_OK;
}
