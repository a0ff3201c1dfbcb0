// Thread-safe counting of what the effect takes from the host and gives back
#include "hostsim/ledger.h"

#include <map>

namespace vesk::hostsim {

void Ledger::take(const std::string& kind) {
    std::lock_guard<std::mutex> guard(lock_);
    ++outstanding_[kind];
    ++taken_[kind];
}

bool Ledger::give(const std::string& kind) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = outstanding_.find(kind);
    if (it == outstanding_.end() || it->second == 0) {
        ++overReleased_[kind];
        return false;
    }
    --it->second;
    return true;
}

int64_t Ledger::outstanding(const std::string& kind) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = outstanding_.find(kind);
    return it == outstanding_.end() ? 0 : it->second;
}

int64_t Ledger::taken(const std::string& kind) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = taken_.find(kind);
    return it == taken_.end() ? 0 : it->second;
}

std::string Ledger::imbalance() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Sorted by kind, so that the same imbalance always reads the same.
    auto nonZero = [](const std::unordered_map<std::string, int64_t>& counts) {
        std::map<std::string, int64_t> sorted;
        for (const auto& [kind, n] : counts)
            if (n != 0) sorted.emplace(kind, n);
        return sorted;
    };
    std::string out;
    for (const auto& [kind, n] : nonZero(outstanding_)) out += kind + " still out: " + std::to_string(n) + "\n";
    for (const auto& [kind, n] : nonZero(overReleased_))
        out += kind + " given back without being taken: " + std::to_string(n) + "\n";
    return out;
}

void Ledger::reset() {
    std::lock_guard<std::mutex> guard(lock_);
    outstanding_.clear();
    taken_.clear();
    overReleased_.clear();
}

}  // namespace vesk::hostsim
