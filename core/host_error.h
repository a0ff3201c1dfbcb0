// A host call's failure code as an exception of its own, so only a real host error passes back unchanged
#pragma once

#include "AE_Effect.h"

namespace vesk {

// A failed host call's own code, carried up to the dispatcher, which returns it
// unchanged. A type of its own, so that nothing but a host failure (a stray
// integer thrown by some library, say) can pass for one.
class HostError {
public:
    explicit HostError(PF_Err code) noexcept : code_(code) {}
    PF_Err code() const noexcept { return code_; }

private:
    PF_Err code_;
};

[[noreturn]] inline void throwHostError(PF_Err code) { throw HostError(code); }

inline void checkHost(PF_Err code) {
    if (code != PF_Err_NONE) throwHostError(code);
}

}  // namespace vesk
