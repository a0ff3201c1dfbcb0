// Rule bookkeeping for fault injection, thread-safe since frames call the host from many threads
#include "hostsim/faults.h"

#include <algorithm>
#include <limits>

namespace vesk::hostsim {

void Faults::failCall(std::string_view function, int64_t k, int32_t code) {
    std::lock_guard<std::mutex> guard(lock_);
    rules_.insert({std::string(function), Rule{k, k, code}});
}

void Faults::failFrom(std::string_view function, int64_t k, int32_t code) {
    std::lock_guard<std::mutex> guard(lock_);
    rules_.insert({std::string(function), Rule{k, std::numeric_limits<int64_t>::max(), code}});
}

void Faults::omitSuite(std::string_view name, int32_t version) {
    std::lock_guard<std::mutex> guard(lock_);
    omitted_.emplace_back(name, version);
}

bool Faults::suiteOmitted(std::string_view name, int32_t version) const {
    std::lock_guard<std::mutex> guard(lock_);
    return std::any_of(omitted_.begin(), omitted_.end(),
                       [&](const auto& omitted) { return omitted.second == version && omitted.first == name; });
}

void Faults::failNthCallOverall(int64_t k, int32_t code) {
    std::lock_guard<std::mutex> guard(lock_);
    failOverallAt_ = k;
    failOverallCode_ = code;
}

int32_t Faults::onCall(std::string_view function) {
    std::lock_guard<std::mutex> guard(lock_);
    const int64_t n = ++calls_[function];
    ++total_;
    if (failOverallAt_ != 0 && total_ == failOverallAt_) return failOverallCode_;
    if (rules_.empty()) return 0;
    auto [begin, end] = rules_.equal_range(function);
    for (auto it = begin; it != end; ++it)
        if (n >= it->second.first && n <= it->second.last) return it->second.code;
    return 0;
}

int64_t Faults::calls(std::string_view function) const {
    std::lock_guard<std::mutex> guard(lock_);
    const int64_t* n = calls_.find(function);
    return n == nullptr ? 0 : *n;
}

int64_t Faults::totalCalls() const {
    std::lock_guard<std::mutex> guard(lock_);
    return total_;
}

void Faults::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.clear();
    rules_.clear();
    omitted_.clear();
    total_ = 0;
    failOverallAt_ = 0;
    failOverallCode_ = 0;
}

}  // namespace vesk::hostsim
