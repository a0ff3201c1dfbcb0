// Rule bookkeeping for fault injection, thread-safe since frames call the host from many threads
#include "hostsim/faults.h"

#include <limits>

namespace vesk::hostsim {

void Faults::failCall(const std::string& function, int64_t k, int32_t code) {
    std::lock_guard<std::mutex> guard(lock_);
    rules_.insert({function, Rule{k, k, code}});
}

void Faults::failFrom(const std::string& function, int64_t k, int32_t code) {
    std::lock_guard<std::mutex> guard(lock_);
    rules_.insert({function, Rule{k, std::numeric_limits<int64_t>::max(), code}});
}

void Faults::omitSuite(const std::string& name, int32_t version) {
    std::lock_guard<std::mutex> guard(lock_);
    omitted_.insert({name, version});
}

bool Faults::suiteOmitted(const std::string& name, int32_t version) const {
    std::lock_guard<std::mutex> guard(lock_);
    return omitted_.count({name, version}) != 0;
}

void Faults::failNthCallOverall(int64_t k, int32_t code) {
    std::lock_guard<std::mutex> guard(lock_);
    failOverallAt_ = k;
    failOverallCode_ = code;
}

int32_t Faults::onCall(const std::string& function) {
    std::lock_guard<std::mutex> guard(lock_);
    const int64_t n = ++calls_[function];
    ++total_;
    if (failOverallAt_ != 0 && total_ == failOverallAt_) return failOverallCode_;
    auto [begin, end] = rules_.equal_range(function);
    for (auto it = begin; it != end; ++it)
        if (n >= it->second.first && n <= it->second.last) return it->second.code;
    return 0;
}

int64_t Faults::calls(const std::string& function) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = calls_.find(function);
    return it == calls_.end() ? 0 : it->second;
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
