// The host's parameter array, sized and indexed by the module's own parameter positions
#pragma once

#include <array>
#include <cstddef>

#include "AE_Effect.h"
#include "core/param_index.h"
#include "hostsim/world.h"

namespace vesk::hostsim {

inline constexpr std::size_t kParamCount = std::size_t(hostIndex(ParamIndex::Count));
using ParamArray = std::array<PF_ParamDef, kParamCount>;
using ParamPointers = std::array<PF_ParamDef*, kParamCount>;

constexpr std::size_t slotOf(ParamIndex index) { return std::size_t(hostIndex(index)); }

// A position the effect may name in a callback.
constexpr bool inParamArray(PF_ParamIndex index) { return index >= 0 && index < hostIndex(ParamIndex::Count); }

// A layer parameter as the host fills it for `world` (empty without one); the
// default the effect gave it survives.
void fillLayerParam(PF_ParamDef& def, World* world);

}  // namespace vesk::hostsim
