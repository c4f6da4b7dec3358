// The status that a row set's notification hands its handler and takes back: TEventStatus as the
// handlers see it, and the numbers 1..5 that stand for it towards the layer below (1 OK, 2 errors
// occurred, 3 cannot deny, 4 cancel, 5 unwanted event).
#pragma once

#include <cstdint>

constexpr int adStatusOK = 1;
constexpr int adStatusErrorsOccurred = 2;
constexpr int adStatusCancel = 4;
constexpr int adStatusUnwantedEvent = 5;

enum class TEventStatus : std::uint8_t { esOK, esErrorsOccured, esCantDeny, esCancel, esUnwantedEvent };

// Ordinal + 1.
int EventStatusToAdo(TEventStatus status);
// False (and out untouched) for a value outside 1..5.
bool EventStatusFromAdo(int adoStatus, TEventStatus& out);
