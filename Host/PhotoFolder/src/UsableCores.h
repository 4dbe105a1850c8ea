// How many cores this process may use: its CPU affinity, and its cgroup's CPU limit.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace PhotoFolder {

/// The cores the process may run on (its CPU affinity), no more than its cgroup's CPU limit where one
/// is set (cgroupCpuLimit of /proc/self/cgroup under /sys/fs/cgroup), and at least 1.
unsigned usableCores();

/// The CPU limit of a process's cgroup v2 (the "0::" entry of cgroupList, /proc/<pid>/cgroup's text)
/// in the hierarchy mounted at cgroupRoot: of each cgroup from it up to the root that has a cpu.max
/// ("<quota> <period>", or "max <period>" for none), the smallest quota over its period, rounded up;
/// none when none is set or the entry cannot be followed.
std::optional<unsigned> cgroupCpuLimit(std::string_view cgroupList, const std::filesystem::path& cgroupRoot);

}  // namespace PhotoFolder
