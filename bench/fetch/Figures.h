// The figures of one run of one part, as the driver gathers them from a child process of this
// program, and their median over the runs.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// Key to value, as the part printed them ("fetch_s" -> "2.04"), plus "maxrss_kib".
using Figures = std::map<std::string, std::string>;

// Runs this program as a child with the given part; its key=value lines, plus the child's peak
// resident memory as the kernel counted it ("maxrss_kib") and when the driver saw it end
// ("ended_at_ns", on the steady clock, which is the same in every process).
std::optional<Figures> RunChild(const std::string& part, const std::string& folder);

// The median of the values; -1 when there are none.
double Median(std::vector<double> v);
