// The memory cap: the figures it starts from (physical memory, the control group's limit), its
// shares, and putting them in force.
#include "data/engine/MemoryCap.h"

#include "data/components/CustomADODataSet.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;
// cgroup v1 writes "no limit" as the largest page-aligned 63-bit number; nothing real comes near.
constexpr std::uint64_t kNoRealLimit = std::uint64_t(1) << 60;

std::atomic<std::size_t> largestValue{0};

std::string ReadSmallFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string text;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return text;
}

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::string_view line : Split(text, '\n'))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// mountinfo writes a blank, a tab, a line break and a backslash in a path as \ooo.
std::string Unescape(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
            s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// One cgroup hierarchy mounted: where, and which of its folders is the mount's root.
struct Mount {
    std::string root;
    std::string point;
};

// The mount of the v2 hierarchy (memoryController false) or of v1's memory controller.
std::optional<Mount> FindMount(std::string_view mountinfo, bool memoryController)
{
    for (std::string_view line : Lines(mountinfo)) {
        // id parent major:minor root point options [optional fields] - type source super-options
        const std::size_t dash = line.find(" - ");
        if (dash == std::string_view::npos)
            continue;
        const std::vector<std::string_view> before = Split(line.substr(0, dash), ' ');
        const std::vector<std::string_view> after = Split(line.substr(dash + 3), ' ');
        if (before.size() < 5 || after.size() < 3)
            continue;
        bool match = false;
        if (memoryController) {
            if (after[0] == "cgroup")
                for (std::string_view option : Split(after[2], ','))
                    match = match || option == "memory";
        } else {
            match = after[0] == "cgroup2";
        }
        if (match)
            return Mount{Unescape(before[3]), Unescape(before[4])};
    }
    return std::nullopt;
}

// The lowest limit in file name from the group's folder up to the mount point.
std::optional<std::uint64_t> LowestOnTheWayUp(const Mount& mount, std::string_view groupPath, const char* name)
{
    const fs::path point(mount.point);
    fs::path folder = point;
    // The group's folder lies under the mount point as the group lies under the mount's root;
    // a group outside that root (a namespace that hides its parents) is the mount point itself.
    std::string_view relative = groupPath;
    const std::string_view root = mount.root == "/" ? std::string_view() : std::string_view(mount.root);
    if (relative.substr(0, root.size()) == root) {
        relative.remove_prefix(root.size());
        while (!relative.empty() && relative.front() == '/')
            relative.remove_prefix(1);
        std::error_code ec;
        if (!relative.empty() && fs::is_directory(point / relative, ec))
            folder = point / relative;
    }
    std::optional<std::uint64_t> lowest;
    for (;;) {
        if (auto limit = LimitFromFile(ReadSmallFile(folder / name)))
            lowest = lowest ? std::min(*lowest, *limit) : *limit;
        if (folder == point || !folder.has_parent_path() || folder.parent_path() == folder)
            return lowest;
        folder = folder.parent_path();
    }
}

std::optional<std::uint64_t> Lower(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b)
{
    if (a && b)
        return std::min(*a, *b);
    return a ? a : b;
}

} // namespace

MemoryCap MemoryCapFor(std::uint64_t usable)
{
    MemoryCap cap;
    cap.usable = usable;
    // The window, Qt, the code and the allocator's slack.
    const std::uint64_t headroom = 128 * kMiB + usable / 16;
    const std::uint64_t rest = usable > 2 * headroom ? usable - headroom : usable / 2;
    cap.engineHeap = std::min(std::clamp(rest / 8, 32 * kMiB, 2 * kGiB), rest / 2);
    cap.store = rest - cap.engineHeap;
    // The engine builds a value up to twice this long, and copies of it, within its heap; no cell
    // of a grid needs more.
    cap.largestValue = std::clamp(cap.engineHeap / 64, std::uint64_t(64) << 10, 64 * kMiB);
    return cap;
}

std::optional<std::uint64_t> MemTotalFromMeminfo(std::string_view meminfo)
{
    for (std::string_view line : Lines(meminfo)) {
        if (line.substr(0, 9) != "MemTotal:")
            continue;
        line.remove_prefix(9);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        std::uint64_t value = 0;
        const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (ec != std::errc() || value == 0)
            return std::nullopt;
        std::string_view unit(end, static_cast<std::size_t>(line.data() + line.size() - end));
        while (!unit.empty() && unit.front() == ' ')
            unit.remove_prefix(1);
        if (unit.substr(0, 2) == "kB" || unit.substr(0, 2) == "KB") {
            if (value > UINT64_MAX / 1024)
                return std::nullopt;
            value *= 1024;
        } else if (!unit.empty()) {
            return std::nullopt;
        }
        return value;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> LimitFromFile(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value >= kNoRealLimit)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> ControlGroupMemoryLimit(std::string_view procSelfCgroup, std::string_view mountinfo)
{
    std::optional<std::uint64_t> lowest;
    for (std::string_view line : Lines(procSelfCgroup)) {
        // hierarchy-id:controllers:path; v2's is "0::path".
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos)
            continue;
        const std::string_view id = line.substr(0, first);
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        if (id == "0" && controllers.empty()) {
            if (auto mount = FindMount(mountinfo, false))
                lowest = Lower(lowest, LowestOnTheWayUp(*mount, path, "memory.max"));
            continue;
        }
        bool memory = false;
        for (std::string_view c : Split(controllers, ','))
            memory = memory || c == "memory";
        if (memory)
            if (auto mount = FindMount(mountinfo, true))
                lowest = Lower(lowest, LowestOnTheWayUp(*mount, path, "memory.limit_in_bytes"));
    }
    return lowest;
}

std::uint64_t PhysicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return std::uint64_t(pages) * std::uint64_t(pageSize);
    return MemTotalFromMeminfo(ReadSmallFile("/proc/meminfo")).value_or(0);
}

MemoryCap SystemMemoryCap()
{
    std::uint64_t usable = PhysicalMemory();
    if (auto limit = ControlGroupMemoryLimit(ReadSmallFile("/proc/self/cgroup"), ReadSmallFile("/proc/self/mountinfo")))
        usable = usable ? std::min(usable, *limit) : *limit;
    if (usable == 0)
        usable = 4 * kGiB; // neither says: a small desktop's
    return MemoryCapFor(usable);
}

void ApplyMemoryCap(const MemoryCap& cap)
{
    TCustomADODataSet::SetStoreMemoryLimit(static_cast<std::size_t>(cap.store));
    sqlite3_hard_heap_limit64(static_cast<sqlite3_int64>(std::min<std::uint64_t>(cap.engineHeap, INT64_MAX)));
    largestValue.store(static_cast<std::size_t>(cap.largestValue));
}

std::size_t LargestValueBytes()
{
    return largestValue.load();
}

void ApplyEngineLimits(sqlite3* db)
{
    const std::size_t largest = LargestValueBytes();
    if (largest == 0)
        return;
    // The engine takes no more than its own compiled maximum, whatever is asked.
    const std::uint64_t length = std::min<std::uint64_t>(2 * std::uint64_t(largest), INT_MAX);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, static_cast<int>(length));
}
