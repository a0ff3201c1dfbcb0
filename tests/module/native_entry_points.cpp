// Natively the scenarios call the module linked into the test program
#include "host/exports.h"
#include "tests/module/entry_points.h"

namespace vesk::testing {

hostsim::EntryPoints moduleEntryPoints() { return {&EffectMain, &PluginDataEntryFunction2}; }

}  // namespace vesk::testing
