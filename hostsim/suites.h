// The host suites the simulated host offers, looked up by name and version through its basic suite
#pragma once

#include <map>
#include <string>
#include <utility>

#include "SPBasic.h"

namespace vesk::hostsim {

SPBasicSuite makeBasicSuite();
// Every suite the simulated host offers, by name and version.
std::map<std::pair<std::string, int32_t>, const void*> standardSuites();

}  // namespace vesk::hostsim
