// The Lens effect's exports as the host finds them: by name, in the loaded .aex
#include <cstdio>
#include <cstdlib>

#include "tests/module/lens_entry_points.h"
#include "tests/windows/loaded_module.h"

namespace vesk::testing {

hostsim::EntryPoints lensEntryPoints() {
    FARPROC main = GetProcAddress(loadedModule(), "LensEffectMain");
    FARPROC data = GetProcAddress(loadedModule(), "PluginDataEntryFunction2");
    if (main == nullptr || data == nullptr) {
        std::fprintf(stderr, "the module does not export LensEffectMain and PluginDataEntryFunction2\n");
        std::exit(3);
    }
    return {reinterpret_cast<hostsim::EffectMainPtr>(reinterpret_cast<void*>(main)),
            reinterpret_cast<PluginDataEntryFunction2Ptr>(reinterpret_cast<void*>(data)), kLensLayout};
}

}  // namespace vesk::testing
