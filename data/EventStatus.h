// The values that the data-access layer's notifications and options use: event status,
// execute options, and the numeric constants they stand for towards the layer below.
#pragma once

#include <cstdint>
#include <initializer_list>

constexpr int adStatusOK = 1;
constexpr int adStatusErrorsOccurred = 2;
constexpr int adStatusCantDeny = 3;
constexpr int adStatusCancel = 4;
constexpr int adStatusUnwantedEvent = 5;

constexpr int adCmdText = 1;
constexpr int adAsyncExecute = 0x10;
constexpr int adAsyncFetch = 0x20;
constexpr int adAsyncFetchNonBlocking = 0x40;
constexpr int adExecuteNoRecords = 0x80;
constexpr int adUseClient = 3;
constexpr int adOpenStatic = 3;
constexpr int adLockBatchOptimistic = 4;
constexpr int adModeShareDenyNone = 16;
constexpr int adConnectUnspecified = -1;

enum class TEventStatus : std::uint8_t { esOK, esErrorsOccured, esCantDeny, esCancel, esUnwantedEvent };

// Ordinal + 1.
int EventStatusToAdo(TEventStatus status);
// False (and out untouched) for a value outside 1..5.
bool EventStatusFromAdo(int adoStatus, TEventStatus& out);

enum TExecuteOption { eoAsyncExecute, eoAsyncFetch, eoAsyncFetchNonBlocking, eoExecuteNoRecords };

class TExecuteOptions {
public:
    TExecuteOptions() = default;
    TExecuteOptions(std::initializer_list<TExecuteOption> members)
    {
        for (auto m : members)
            bits_ |= 1u << m;
    }
    bool Contains(TExecuteOption m) const { return bits_ & (1u << m); }
    bool Empty() const { return bits_ == 0; }
    // The value added to the command type towards the layer below (0x10 .. 0x80).
    int ToAdo() const { return static_cast<int>(bits_) << 4; }
    friend bool operator==(TExecuteOptions a, TExecuteOptions b) { return a.bits_ == b.bits_; }

private:
    unsigned bits_ = 0;
};
