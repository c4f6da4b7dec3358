// How a row set is opened: the execute options, a set of TExecuteOption. Any of the asynchronous
// ones makes the open return while the rows are still arriving.
#pragma once

#include <initializer_list>

enum TExecuteOption { eoAsyncExecute, eoAsyncFetch, eoAsyncFetchNonBlocking, eoExecuteNoRecords };

class TExecuteOptions {
public:
    TExecuteOptions() = default;
    TExecuteOptions(std::initializer_list<TExecuteOption> members)
    {
        for (auto m : members)
            bits_ |= 1u << m;
    }
    bool Empty() const { return bits_ == 0; }
    // eoAsyncExecute, eoAsyncFetch or eoAsyncFetchNonBlocking is in the set.
    bool Asynchronous() const
    {
        return bits_ & ((1u << eoAsyncExecute) | (1u << eoAsyncFetch) | (1u << eoAsyncFetchNonBlocking));
    }
    friend bool operator==(TExecuteOptions a, TExecuteOptions b) { return a.bits_ == b.bits_; }

private:
    unsigned bits_ = 0;
};
