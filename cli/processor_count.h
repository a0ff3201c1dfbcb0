// How many processors the process is given: its affinity mask, held to its cgroup's CPU quota
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vesk::cli {

// The processors this process may run on at once: the count of its affinity
// mask (taskset, a scheduler's CPU binding), no more than its cgroup's CPU
// quota allows (a container's or a farm job's share), at least 1. Where
// neither can be read, the machine's hardware threads.
int32_t usableProcessors();

// A cgroup v2 "cpu.max" file ("QUOTA PERIOD", or "max PERIOD" when there is
// no limit) as a number of processors; nothing when unlimited or unreadable.
std::optional<double> quotaFromCpuMax(std::string_view text);
// The same from cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us (a
// quota of -1 is no limit).
std::optional<double> quotaFromCfs(std::string_view quotaUs, std::string_view periodUs);
// `affinity` processors held to `quota` (a fraction of a processor still
// needs a whole worker), at least 1.
int32_t processorsWithin(int32_t affinity, std::optional<double> quota);

}  // namespace vesk::cli
