// How a row set is opened: the execute options (asynchronous execution and fetch, no records),
// and the numbers they stand for towards the layer below, added to the command type.
#pragma once

#include <initializer_list>

constexpr int adCmdText = 1;
constexpr int adAsyncExecute = 0x10;
constexpr int adAsyncFetch = 0x20;
constexpr int adAsyncFetchNonBlocking = 0x40;
constexpr int adExecuteNoRecords = 0x80;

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
    // The value added to the command type towards the layer below: the sum of the members' ad*
    // values.
    int ToAdo() const
    {
        constexpr int values[] = {adAsyncExecute, adAsyncFetch, adAsyncFetchNonBlocking, adExecuteNoRecords};
        int sum = 0;
        for (unsigned m = 0; m < 4; ++m)
            if (bits_ & (1u << m))
                sum += values[m];
        return sum;
    }
    friend bool operator==(TExecuteOptions a, TExecuteOptions b) { return a.bits_ == b.bits_; }

private:
    unsigned bits_ = 0;
};
