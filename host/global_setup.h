// Process-wide set-up and set-down: registration on the way in, GPU renderer and worker pool on the way out
#pragma once

#include "AE_Effect.h"

namespace vesk {

// Registers with the host once per process (again after a failed attempt) and
// answers with the version and the two flag words.
PF_Err globalSetup(const PF_InData* in_data, PF_OutData* out_data);

// Global set-down: the GPU renderer first (a frame on the GPU holds the gate
// before it uses the pool), then the worker pool. Both are rebuilt on demand.
void globalSetdown();

}  // namespace vesk
