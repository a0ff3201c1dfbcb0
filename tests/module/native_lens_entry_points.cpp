// Natively the Lens scenarios call the module linked into the test program
#include "host/exports.h"
#include "tests/module/lens_entry_points.h"

namespace vesk::testing {

hostsim::EntryPoints lensEntryPoints() { return {&LensEffectMain, &PluginDataEntryFunction2, kLensLayout}; }

}  // namespace vesk::testing
