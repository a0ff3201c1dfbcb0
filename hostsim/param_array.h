// The host's parameter array, indexed by the module's own parameter positions and room for either effect's
#pragma once

#include <array>
#include <cstddef>

#include "AE_Effect.h"
#include "core/param_index.h"
#include "hostsim/world.h"

namespace vesk::hostsim {

// The first effect's parameter count; the array holds any effect of the
// module's up to kMaxParamCount (the Lens effect's 38).
inline constexpr std::size_t kParamCount = std::size_t(hostIndex(ParamIndex::Count));
inline constexpr std::size_t kMaxParamCount = 48;
using ParamArray = std::array<PF_ParamDef, kMaxParamCount>;
using ParamPointers = std::array<PF_ParamDef*, kMaxParamCount>;

constexpr std::size_t slotOf(ParamIndex index) { return std::size_t(hostIndex(index)); }

// A position the effect may name in a callback, for an effect of `count`
// parameters (the first effect's unless said).
constexpr bool inParamArray(PF_ParamIndex index, int32_t count = hostIndex(ParamIndex::Count)) {
    return index >= 0 && index < count;
}

// A layer parameter as the host fills it for `world` (empty without one); the
// default the effect gave it survives.
void fillLayerParam(PF_ParamDef& def, World* world);

}  // namespace vesk::hostsim
