// What the host learns of each of the module's two effects before it loads them: names, entry point, flags
#pragma once

#include <cstdint>
#include <string_view>

#include "core/module_info.h"

namespace vesk {

// One effect as its property list and its scan-time registration name it.
// The host finds each effect's entry point by the name given here, so each
// effect has a command function of its own; the rest of the module is shared.
struct EffectFacts {
    std::string_view displayName;
    std::string_view matchName;
    std::string_view category;
    std::string_view entryPoint;
    int32_t outFlags;
    int32_t outFlags2;
};

// The first effect, exactly as it always was.
inline constexpr EffectFacts kFirstEffectFacts{ModuleInfo::displayName, ModuleInfo::matchName, ModuleInfo::category,
                                               ModuleInfo::entryPoint,  ModuleInfo::outFlags,  ModuleInfo::outFlags2};

// The Lens effect beside it, in the same category. Its match name, like the
// first effect's, is how stored projects find it and never changes. It
// renders on the processor alone and says nothing of the host's GPU
// rendering; its controls need what the first effect's need (a dialog,
// custom UI, a growing buffer, deep and float colour, smart and threaded
// rendering), so the flag words are the same.
inline constexpr EffectFacts kLensEffectFacts{VESK_DISPLAY_NAME " Lens",
                                              VESK_MATCH_NAME " Lens",
                                              ModuleInfo::category,
                                              "LensEffectMain",
                                              ModuleInfo::outFlags,
                                              ModuleInfo::outFlags2};

// Both, in the order the module registers them and its resources list them.
inline constexpr EffectFacts kModuleEffects[] = {kFirstEffectFacts, kLensEffectFacts};

// The host shows at most 47 characters of a name.
static_assert(kLensEffectFacts.displayName.size() <= 47 && kLensEffectFacts.matchName.size() <= 47);

}  // namespace vesk
