// The switch from host command to handler; every command passes through here inside the error translation
#include "host/dispatch.h"

#include "AE_Effect.h"
#include "AE_EffectUI.h"
#include "about/about_dialog.h"
#include "host/error_translation.h"
#include "host/global_setup.h"
#include "params/about_control.h"
#include "core/param_index.h"
#include "params/param_setup.h"
#include "params/param_ui_state.h"
#include "render/render_commands.h"

namespace vesk {

// Selects a handler by command and runs it inside translateErrors, whose result goes back to the
// host. The untyped extra pointer is cast according to the command, so each case must name the
// structure the host passes with it. Since the function is noexcept, an exception that got past
// the translation would end the process.
PF_Err dispatchCommand(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                       void* extra) noexcept {
    return translateErrors(out_data, [&]() -> PF_Err {
        switch (cmd) {
            case PF_Cmd_ABOUT:
            case PF_Cmd_DO_DIALOG:
                return showAboutDialog(in_data, out_data);
            case PF_Cmd_GLOBAL_SETUP:
                return globalSetup(in_data, out_data);
            case PF_Cmd_GLOBAL_SETDOWN:
                // Returns no status, so success is reported explicitly.
                globalSetdown();
                return PF_Err_NONE;
            case PF_Cmd_PARAMS_SETUP:
                return paramsSetup(in_data, out_data);
            case PF_Cmd_FRAME_SETUP:
                return frameSetup(in_data, out_data, params);
            case PF_Cmd_RENDER:
                // The classic path gets its layers through params and output, while the smart pair
                // below works from extra alone.
                return renderClassic(in_data, params, output);
            case PF_Cmd_SMART_PRE_RENDER:
                return preRender(in_data, static_cast<PF_PreRenderExtra*>(extra));
            case PF_Cmd_SMART_RENDER:
                return smartRender(in_data, static_cast<PF_SmartRenderExtra*>(extra));
            case PF_Cmd_USER_CHANGED_PARAM: {
                const auto* changed = static_cast<const PF_UserChangedParamExtra*>(extra);
                // The About control is a parameter, so using it arrives as a change. Any other
                // parameter, or a null extra, refreshes the parameter UI instead.
                if (changed != nullptr && changed->param_index == hostIndex(ParamIndex::About))
                    return showAboutDialog(in_data, out_data);
                return updateParamUi(in_data, params);
            }
            case PF_Cmd_UPDATE_PARAMS_UI:
                return updateParamUi(in_data, params);
            case PF_Cmd_EVENT:
                return handleControlEvent(in_data, static_cast<PF_EventExtra*>(extra));
            default:
                // Sequence, frame set-down, audio and the rest need nothing from us.
                return PF_Err_NONE;
        }
    });
}

}  // namespace vesk
