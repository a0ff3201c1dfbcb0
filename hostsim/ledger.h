// What the effect took from the host and returned, so any leak or double release shows as an imbalance
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "hostsim/name_table.h"

namespace vesk::hostsim {

// What the effect took from the host and gave back. Every kind of resource is
// a named counter of outstanding items; a balanced ledger has none left.
class Ledger {
public:
    // kind: "suite:<name> v<version>", "param:<index>", "layer:<id>", "handle",
    // "locked-handle", "stream", "effect", "image", "state", "prerender-data".
    void take(std::string_view kind);
    // False (and the imbalance is recorded) when nothing of the kind is out.
    bool give(std::string_view kind);

    int64_t outstanding(std::string_view kind) const;
    int64_t taken(std::string_view kind) const;
    // Empty when balanced; otherwise a readable list of what is still out or
    // was given back without being taken.
    std::string imbalance() const;
    void reset();

private:
    mutable std::mutex lock_;
    struct Counts {
        int64_t outstanding = 0;
        int64_t taken = 0;
        int64_t overReleased = 0;
    };
    // Every checkout and suite of the effect passes through here; imbalance()
    // sorts what it reports.
    NameTable<Counts> counts_;
};

}  // namespace vesk::hostsim
