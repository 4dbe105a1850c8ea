// Cores from sched_getaffinity, the cgroup's limit from its cpu.max files.
#include "UsableCores.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace PhotoFolder {
namespace {

// The CPUs in the process's affinity mask, however many the machine has; none when it cannot be read.
std::optional<unsigned> affinityCount() {
    for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (set == nullptr) return std::nullopt;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        const bool read = ::sched_getaffinity(0, size, set) == 0;
        const int count = read ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (read) return static_cast<unsigned>(count);
        if (errno != EINVAL) return std::nullopt;  // EINVAL: the mask is larger than the set given
    }
    return std::nullopt;
}

std::optional<std::string> readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Cores a cpu.max allows: none for "max" or a text that is not "<quota> <period>".
std::optional<unsigned> coresAllowed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    const auto space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const auto quota = number(text.substr(0, space));
    const auto period = number(text.substr(space + 1));
    if (!quota || !period || *quota == 0 || *period == 0) return std::nullopt;
    const std::uint64_t cores = (*quota + *period - 1) / *period;
    return static_cast<unsigned>(std::min<std::uint64_t>(cores, 1u << 30));
}

// The path of the cgroup v2 entry ("0::/user.slice/…"), none without one.
std::optional<std::string_view> unifiedPath(std::string_view list) {
    while (!list.empty()) {
        const auto end = list.find('\n');
        const std::string_view line = list.substr(0, end);
        if (line.starts_with("0::/")) return line.substr(3);
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<unsigned> cgroupCpuLimit(std::string_view cgroupList, const std::filesystem::path& cgroupRoot) {
    const auto path = unifiedPath(cgroupList);
    if (!path) return std::nullopt;
    const std::filesystem::path relative = std::filesystem::path(*path).relative_path().lexically_normal();
    // A cgroup outside the process's cgroup namespace shows as "/../…", which is not below the root.
    if (!relative.empty() && *relative.begin() == "..") return std::nullopt;
    std::optional<unsigned> limit;
    std::filesystem::path group = cgroupRoot;
    auto take = [&] {
        if (const auto text = readText(group / "cpu.max"))
            if (const auto cores = coresAllowed(*text)) limit = std::min(limit.value_or(*cores), *cores);
    };
    take();
    for (const auto& step : relative) {
        if (step.empty() || step == ".") continue;
        group /= step;
        take();
    }
    return limit;
}

unsigned usableCores() {
    unsigned cores = affinityCount().value_or(std::thread::hardware_concurrency());
    if (const auto list = readText("/proc/self/cgroup"))
        if (const auto limit = cgroupCpuLimit(*list, "/sys/fs/cgroup")) cores = std::min(cores, *limit);
    return std::max(1u, cores);
}

}  // namespace PhotoFolder
