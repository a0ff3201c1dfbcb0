// Checking a parameter out of the host and back in, tied to a scope so no exit path leaks a checkout
#include "core/param_checkout.h"

#include <cstring>

#include "core/host_error.h"

namespace vesk {

ParamCheckout::ParamCheckout(const PF_InData* in_data, PF_ParamIndex index) : in_data_(in_data) {
    std::memset(&param_, 0, sizeof param_);
    if (in_data_ == nullptr || in_data_->inter.checkout_param == nullptr || in_data_->inter.checkin_param == nullptr)
        throwHostError(PF_Err_INVALID_CALLBACK);
    checkHost(in_data_->inter.checkout_param(in_data_->effect_ref, index, in_data_->current_time, in_data_->time_step,
                                             in_data_->time_scale, &param_));
}

ParamCheckout::~ParamCheckout() { in_data_->inter.checkin_param(in_data_->effect_ref, &param_); }

}  // namespace vesk
