// Which of the module's effects the simulated host runs: its entry point's name, its parameter count, its layer parameters
#pragma once

#include <cstdint>

#include "AE_Effect.h"
#include "core/param_index.h"

namespace vesk::hostsim {

// What the host knows of the effect it runs from the effect's registration
// and parameter set-up: the entry point the registration names, how many
// parameters the array holds (the input layer included), and which of them
// are the layers the host fills from the worlds a test attaches. The
// defaults are the first effect's.
struct EffectLayout {
    const char* entryPoint = "EffectMain";
    int32_t paramCount = hostIndex(ParamIndex::Count);
    PF_ParamIndex shapeLayer = hostIndex(ParamIndex::ShapeLayer);
    PF_ParamIndex depthLayer = -1;  // none
};

}  // namespace vesk::hostsim
