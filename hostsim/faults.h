// Fault injection: any host call the effect makes can be made to fail on its k-th call, or suites withheld
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "A.h"
#include "hostsim/name_table.h"

namespace vesk::hostsim {

// Fault injection: any host function the effect calls counts its calls under
// its own name and can be made to fail on its k-th call.
class Faults {
public:
    // Fails call number k (1-based) of the named function with code.
    void failCall(std::string_view function, int64_t k, int32_t code);
    // Fails every call of the named function from call k on.
    void failFrom(std::string_view function, int64_t k, int32_t code);
    // The basic suite then refuses this suite, as a host without it would.
    void omitSuite(std::string_view name, int32_t version);
    bool suiteOmitted(std::string_view name, int32_t version) const;
    // Fails every call of any function once `arm` is set, after counting; used
    // by sweeps: arm(k) fails the k-th host call of whatever kind.
    void failNthCallOverall(int64_t k, int32_t code);

    // Counts the call; returns the code it must fail with, or 0.
    int32_t onCall(std::string_view function);
    int64_t calls(std::string_view function) const;
    int64_t totalCalls() const;
    void clear();

private:
    struct Rule {
        int64_t first;
        int64_t last;  // inclusive; INT64_MAX for "from k on"
        int32_t code;
    };
    mutable std::mutex lock_;
    // Every call of the effect into the host counts here.
    NameTable<int64_t> calls_;
    std::multimap<std::string, Rule, std::less<>> rules_;
    std::vector<std::pair<std::string, int32_t>> omitted_;
    int64_t total_ = 0;
    int64_t failOverallAt_ = 0;
    int32_t failOverallCode_ = 0;
};

}  // namespace vesk::hostsim
