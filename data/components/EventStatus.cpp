// The event-status conversion between the layer's values (1..5) and TEventStatus (ordinals 0..4).
#include "data/components/EventStatus.h"

int EventStatusToAdo(TEventStatus status)
{
    return static_cast<int>(status) + 1;
}

bool EventStatusFromAdo(int adoStatus, TEventStatus& out)
{
    if (adoStatus < adStatusOK || adoStatus > adStatusUnwantedEvent)
        return false;
    out = static_cast<TEventStatus>(adoStatus - 1);
    return true;
}
