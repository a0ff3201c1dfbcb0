#pragma once

#include "AE_Effect.h"

namespace vesk {

// Inside a command, a failed host call leaves as its own code, thrown as a
// PF_Err; the dispatcher returns it unchanged.
[[noreturn]] inline void throwHostError(PF_Err code) { throw PF_Err{code}; }

inline void checkHost(PF_Err code) {
    if (code != PF_Err_NONE) throwHostError(code);
}

}  // namespace vesk
