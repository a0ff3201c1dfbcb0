// The module's exports as the host finds them: by name, in the loaded .aex.
#include <cstdio>
#include <cstdlib>

#include "tests/module/entry_points.h"
#include "tests/windows/loaded_module.h"

namespace vesk::testing {
namespace {

template <typename Function>
Function exported(const char* name) {
    FARPROC address = GetProcAddress(loadedModule(), name);
    if (address == nullptr) {
        std::fprintf(stderr, "the module does not export %s\n", name);
        std::exit(3);
    }
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

}  // namespace

hostsim::EntryPoints moduleEntryPoints() {
    return {exported<hostsim::EffectMainPtr>("EffectMain"),
            exported<PluginDataEntryFunction2Ptr>("PluginDataEntryFunction2")};
}

}  // namespace vesk::testing
