// The Lens effect's parameter set-up: every control declared from its table, then the options button and custom UI
#include "params/lens_param_setup.h"

#include "core/host_error.h"
#include "params/lens_param_table.h"
#include "params/param_setup.h"

namespace vesk {

PF_Err lensParamsSetup(PF_InData* in_data, PF_OutData* out_data) {
    if (in_data == nullptr || out_data == nullptr || in_data->inter.add_param == nullptr)
        throwHostError(PF_Err_INVALID_CALLBACK);
    for (const ParamRow& entry : registeredLensParams()) {
        PF_ParamDef def = makeLensParamDef(entry);
        checkHost(in_data->inter.add_param(in_data->effect_ref, -1, &def));
    }
    out_data->num_params = hostIndex(LensParamIndex::Count);
    return setupOptionsButton(in_data);
}

}  // namespace vesk
