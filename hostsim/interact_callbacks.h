// The callbacks of the input record every command gets: parameter checkouts, definitions, abort, UI registration
#pragma once

#include "AE_Effect.h"
#include "AE_EffectCB.h"

namespace vesk::hostsim {

// Fills the input record's callback tables: the slots the module uses act on
// the call's host, every other slot is a trap.
void installInteractCallbacks(PF_InteractCallbacks& inter, PF_UtilCallbacks& utils);

}  // namespace vesk::hostsim
