// The Lens effect's switch from host command to handler: its own controls and renders, the module's set-up and About
#include "host/lens_dispatch.h"

#include "AE_EffectUI.h"
#include "about/about_dialog.h"
#include "host/error_translation.h"
#include "host/global_setup.h"
#include "params/about_control.h"
#include "params/lens_param_index.h"
#include "params/lens_param_setup.h"
#include "params/lens_param_ui_state.h"
#include "render/lens_render_commands.h"

namespace vesk {

// The About control sits where the first effect's does, so the control's
// events and the dialog are the module's one handler.
static_assert(hostIndex(LensParamIndex::About) == 1);

PF_Err dispatchLensCommand(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef* output, void* extra) noexcept {
    return translateErrors(out_data, [&]() -> PF_Err {
        switch (cmd) {
            case PF_Cmd_ABOUT:
            case PF_Cmd_DO_DIALOG:
                return showAboutDialog(in_data, out_data);
            case PF_Cmd_GLOBAL_SETUP:
                return globalSetup(in_data, out_data);
            case PF_Cmd_GLOBAL_SETDOWN:
                globalSetdown();
                return PF_Err_NONE;
            case PF_Cmd_PARAMS_SETUP:
                return lensParamsSetup(in_data, out_data);
            case PF_Cmd_FRAME_SETUP:
                return lensFrameSetup(in_data, out_data, params);
            case PF_Cmd_RENDER:
                return lensRenderClassic(in_data, params, output);
            case PF_Cmd_SMART_PRE_RENDER:
                return lensPreRender(in_data, static_cast<PF_PreRenderExtra*>(extra));
            case PF_Cmd_SMART_RENDER:
                return lensSmartRender(in_data, static_cast<PF_SmartRenderExtra*>(extra));
            case PF_Cmd_USER_CHANGED_PARAM: {
                const auto* changed = static_cast<const PF_UserChangedParamExtra*>(extra);
                if (changed != nullptr && changed->param_index == hostIndex(LensParamIndex::About))
                    return showAboutDialog(in_data, out_data);
                return updateLensParamUi(in_data, params);
            }
            case PF_Cmd_UPDATE_PARAMS_UI:
                return updateLensParamUi(in_data, params);
            case PF_Cmd_EVENT:
                return handleControlEvent(in_data, static_cast<PF_EventExtra*>(extra));
            default:
                return PF_Err_NONE;
        }
    });
}

}  // namespace vesk
