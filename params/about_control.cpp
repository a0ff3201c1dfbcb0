#include "params/about_control.h"

namespace vesk {

// Placeholder until the About control lands: behaves as an unhandled command.
PF_Err handleControlEvent(const PF_InData*, PF_EventExtra*) { return PF_Err_NONE; }

}  // namespace vesk
