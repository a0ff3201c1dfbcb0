// The module's exports for the scenarios, so the same tests run on linked code and on the loaded .aex
#pragma once

#include "hostsim/host.h"

namespace vesk::testing {

// The module under test: linked in natively, loaded from the .aex on Windows.
hostsim::EntryPoints moduleEntryPoints();

}  // namespace vesk::testing
