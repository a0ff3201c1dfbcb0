// Scope guard for one parameter checkout: every value the module reads from the host comes through it
#pragma once

#include "AE_Effect.h"

namespace vesk {

// Checks one parameter out of the host at the current time for a scope and
// checks it back in when the scope ends (only if the checkout succeeded).
class ParamCheckout {
public:
    ParamCheckout(const PF_InData* in_data, PF_ParamIndex index);
    ~ParamCheckout();
    ParamCheckout(const ParamCheckout&) = delete;
    ParamCheckout& operator=(const ParamCheckout&) = delete;

    const PF_ParamDef& param() const { return param_; }

private:
    const PF_InData* in_data_;
    PF_ParamDef param_;
};

}  // namespace vesk
