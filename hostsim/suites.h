// The host suites the simulated host offers, looked up by name and version through its basic suite
#pragma once

#include <cstdint>
#include <string>

#include "SPBasic.h"

namespace vesk::hostsim {

// A suite the simulated host offers, with the words its ledger and its
// recorder use for it, spelled once rather than on every acquire.
struct OfferedSuite {
    const char* name;
    int32_t version;
    const void* functions;
    std::string kind;      // "suite:<name> v<version>"
    std::string acquired;  // "+<name> v<version>"
    std::string released;  // "-<name> v<version>"
};

SPBasicSuite makeBasicSuite();
// The suite of that name and version, or null when the host has none.
const OfferedSuite* offeredSuite(const char* name, int32_t version);

}  // namespace vesk::hostsim
