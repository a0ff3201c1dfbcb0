// Thread-safe counting of what the effect takes from the host and gives back
#include "hostsim/ledger.h"

#include <map>

namespace vesk::hostsim {

// Counts, per kind of resource, what was taken and given back, and reports what does not balance.
// take and give change the counters and imbalance reads them, all under one lock, so threads may
// mix the calls freely.
void Ledger::take(std::string_view kind) {
    std::lock_guard<std::mutex> guard(lock_);
    Counts& counts = counts_[kind];
    ++counts.outstanding;
    ++counts.taken;
}

bool Ledger::give(std::string_view kind) {
    std::lock_guard<std::mutex> guard(lock_);
    Counts& counts = counts_[kind];
    // The count never drops below zero: take, give, give leaves outstanding 0, taken 1 and
    // overReleased 1. A later take does not cancel the extra give.
    if (counts.outstanding == 0) {
        ++counts.overReleased;
        return false;
    }
    --counts.outstanding;
    return true;
}

int64_t Ledger::outstanding(std::string_view kind) const {
    std::lock_guard<std::mutex> guard(lock_);
    const Counts* counts = counts_.find(kind);
    // Looking up an unseen kind adds no entry, unlike the indexing in take and give.
    return counts == nullptr ? 0 : counts->outstanding;
}

int64_t Ledger::taken(std::string_view kind) const {
    std::lock_guard<std::mutex> guard(lock_);
    const Counts* counts = counts_.find(kind);
    return counts == nullptr ? 0 : counts->taken;
}

std::string Ledger::imbalance() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Sorted by kind, so that the same imbalance always reads the same.
    std::map<std::string_view, const Counts*> sorted;
    // The map borrows names and counters from the table, so the lock must be held until the text
    // is built.
    for (const auto& entry : counts_)
        if (entry.value.outstanding != 0 || entry.value.overReleased != 0) sorted.emplace(entry.name, &entry.value);
    std::string out;
    for (const auto& [kind, counts] : sorted)
        if (counts->outstanding != 0)
            out += std::string(kind) + " still out: " + std::to_string(counts->outstanding) + "\n";
    for (const auto& [kind, counts] : sorted)
        if (counts->overReleased != 0)
            out += std::string(kind) + " given back without being taken: " + std::to_string(counts->overReleased) + "\n";
    return out;
}

void Ledger::reset() {
    std::lock_guard<std::mutex> guard(lock_);
    counts_.clear();
}

}  // namespace vesk::hostsim
