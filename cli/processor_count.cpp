// The processors a farm node, a container or taskset gives the tool, so that its workers neither idle nor oversubscribe
#include "cli/processor_count.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace vesk::cli {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

std::optional<long long> whole(std::string_view s) {
    s = trimmed(s);
    long long v = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<std::string> fileText(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<double> smaller(std::optional<double> a, std::optional<double> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

#if defined(__linux__)
// The tightest quota on the way from the process's own cgroup up to the
// root: a limit set on a parent (a farm job's) binds its children too.
std::optional<double> cgroupQuota() {
    const std::optional<std::string> membership = fileText("/proc/self/cgroup");
    if (!membership) return std::nullopt;
    std::optional<double> quota;
    std::istringstream lines(*membership);
    for (std::string line; std::getline(lines, line);) {
        // "ID:CONTROLLERS:PATH"; cgroup v2 has ID 0 and no controllers.
        const std::size_t a = line.find(':');
        const std::size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        std::string path = line.substr(b + 1);
        const bool v2 = controllers.empty();
        const bool v1 = ("," + controllers + ",").find(",cpu,") != std::string::npos;
        if (!v2 && !v1) continue;
        // Only what lies below the cgroup file system's root can be read;
        // a path outside this namespace's view is skipped by its failure.
        const std::string root = v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/" + controllers;
        for (;;) {
            const std::string dir = root + (path == "/" ? "" : path);
            if (v2) {
                if (const auto text = fileText(dir + "/cpu.max")) quota = smaller(quota, quotaFromCpuMax(*text));
            } else {
                const auto q = fileText(dir + "/cpu.cfs_quota_us");
                const auto p = fileText(dir + "/cpu.cfs_period_us");
                if (q && p) quota = smaller(quota, quotaFromCfs(*q, *p));
            }
            if (path.empty() || path == "/") break;
            const std::size_t slash = path.find_last_of('/');
            path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
        }
    }
    return quota;
}
#endif

}  // namespace

std::optional<double> quotaFromCpuMax(std::string_view text) {
    text = trimmed(text);
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::optional<long long> quota = whole(text.substr(0, space));
    const std::optional<long long> period = whole(text.substr(space + 1));
    if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
    return double(*quota) / double(*period);
}

std::optional<double> quotaFromCfs(std::string_view quotaUs, std::string_view periodUs) {
    const std::optional<long long> quota = whole(quotaUs);
    const std::optional<long long> period = whole(periodUs);
    if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
    return double(*quota) / double(*period);
}

int32_t processorsWithin(int32_t affinity, std::optional<double> quota) {
    int32_t n = std::max(affinity, 1);
    if (quota && std::isfinite(*quota) && *quota > 0.0)
        n = std::min(n, int32_t(std::min(std::ceil(*quota), 1048576.0)));
    return std::max(n, 1);
}

int32_t usableProcessors() {
    const unsigned hardware = std::thread::hardware_concurrency();
    int32_t affinity = hardware > 0 ? int32_t(hardware) : 1;
    std::optional<double> quota;
#if defined(__linux__)
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0 && CPU_COUNT(&mask) > 0) affinity = CPU_COUNT(&mask);
    quota = cgroupQuota();
#endif
    return processorsWithin(affinity, quota);
}

}  // namespace vesk::cli
