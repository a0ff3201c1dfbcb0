#pragma once

#include "hostsim/host.h"

namespace vesk::testing {

// The module under test: linked in natively, loaded from the .aex on Windows.
hostsim::EntryPoints moduleEntryPoints();

}  // namespace vesk::testing
