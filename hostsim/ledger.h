// What the effect took from the host and returned, so any leak or double release shows as an imbalance
#pragma once

#include <cstdint>
#include <unordered_map>
#include <mutex>
#include <string>

namespace vesk::hostsim {

// What the effect took from the host and gave back. Every kind of resource is
// a named counter of outstanding items; a balanced ledger has none left.
class Ledger {
public:
    // kind: "suite:<name> v<version>", "param:<index>", "layer:<id>", "handle",
    // "locked-handle", "stream", "effect", "image", "state", "prerender-data".
    void take(const std::string& kind);
    // False (and the imbalance is recorded) when nothing of the kind is out.
    bool give(const std::string& kind);

    int64_t outstanding(const std::string& kind) const;
    int64_t taken(const std::string& kind) const;
    // Empty when balanced; otherwise a readable list of what is still out or
    // was given back without being taken.
    std::string imbalance() const;
    void reset();

private:
    mutable std::mutex lock_;
    // Hashed: every checkout and suite of the effect passes through here;
    // imbalance() sorts what it reports.
    std::unordered_map<std::string, int64_t> outstanding_;
    std::unordered_map<std::string, int64_t> taken_;
    std::unordered_map<std::string, int64_t> overReleased_;
};

}  // namespace vesk::hostsim
