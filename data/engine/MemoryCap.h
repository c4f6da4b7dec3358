// The program's own memory cap: what it may really use (the physical memory, or its control
// group's limit when lower), less head-room for the window and the code, shared out between the
// client-side rows of an open, the engine's heap and the largest single value a fetch reads.
// The parsing works on the texts of /proc/meminfo, /proc/self/cgroup and /proc/self/mountinfo, so
// it can be tried on any such texts and folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

struct MemoryCap {
    std::uint64_t usable = 0;       // the physical memory or the control group's limit, the lower
    std::uint64_t store = 0;        // the client-side rows of one open
    std::uint64_t engineHeap = 0;   // everything the engine allocates, in all connections
    std::uint64_t largestValue = 0; // one text or blob a fetch reads into the store
};

// The shares of usable bytes.
MemoryCap MemoryCapFor(std::uint64_t usable);

// "MemTotal:" of a /proc/meminfo text, in bytes.
std::optional<std::uint64_t> MemTotalFromMeminfo(std::string_view meminfo);
// A control group's limit file (v2 memory.max, v1 memory.limit_in_bytes): a number of bytes;
// nothing for "max", a number too large to be a real limit, or text that is not a number.
std::optional<std::uint64_t> LimitFromFile(std::string_view text);
// The lowest memory limit on the way from this process's control groups up to the roots of
// their mounted hierarchies (cgroup v2 and the v1 memory controller), given the texts of
// /proc/self/cgroup and /proc/self/mountinfo; the folders are read where mountinfo says they are.
std::optional<std::uint64_t> ControlGroupMemoryLimit(std::string_view procSelfCgroup, std::string_view mountinfo);

// The machine's physical memory (sysconf, else /proc/meminfo); 0 when neither says.
std::uint64_t PhysicalMemory();
// The cap of this process as it runs now.
MemoryCap SystemMemoryCap();

// Puts cap in force: the store's limit for the opens that follow, the engine's hard heap limit,
// and the largest value, which every connection opened afterwards takes (ApplyEngineLimits).
// Nothing else sets these limits: the fetch and the engine read them from here.
void ApplyMemoryCap(const MemoryCap& cap);
// The cap in force (all 0 until one is put in force: no limits).
MemoryCap MemoryCapInForce();
// The most the client-side rows of one open may take, in bytes (0: no limit). When a fetch would
// pass it, the fetch ends with an "out of memory" error and the rows fetched so far stay readable.
std::size_t StoreBytes();
// The largest value in force (0: none).
std::size_t LargestValueBytes();
// Applies the limits in force to a connection: values up to twice the largest value may be built
// by the engine (a statement's expressions work on copies); a longer one is its "too big" error.
void ApplyEngineLimits(sqlite3* db);
