#include "host/dispatch.h"

#include "host/error_translation.h"
#include "host/global_setup.h"
#include "params/param_setup.h"

namespace vesk {

PF_Err dispatchCommand(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                       PF_LayerDef* output, void* extra) noexcept {
    (void)params;
    (void)output;
    (void)extra;
    return translateErrors(out_data, [&]() -> PF_Err {
        switch (cmd) {
        case PF_Cmd_GLOBAL_SETUP:
            return globalSetup(in_data, out_data);
        case PF_Cmd_PARAMS_SETUP:
            return paramsSetup(in_data, out_data);
        default:
            // Sequence, frame set-down, audio and the rest need nothing from us.
            return PF_Err_NONE;
        }
    });
}

}  // namespace vesk
