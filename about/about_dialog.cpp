// The About command: the modal dialog over the host's main window, or the About text where none can show
#include "about/about_dialog.h"

#include <cstdio>

#include "about/about_text.h"
#include "about/dialog_window.h"
#include "AE_EffectCB.h"
#include "core/suite_guard.h"

namespace vesk {
namespace {

// A host running without a user interface (a render engine) can show no dialog.
bool hostHasNoUserInterface(const OptionalSuite<PFAppSuite6>& app) {
    if (!app || app->PF_IsRenderEngine == nullptr) return false;
    PF_Boolean renderEngine = 0;
    return app->PF_IsRenderEngine(&renderEngine) == PF_Err_NONE && renderEngine != 0;
}

void* hostMainWindow(const PF_InData* in_data) {
    if (in_data == nullptr || in_data->utils == nullptr || in_data->utils->get_platform_data == nullptr) return nullptr;
    void* window = nullptr;
    if (in_data->utils->get_platform_data(in_data->effect_ref, PF_PlatData_MAIN_WND, &window) != PF_Err_NONE)
        return nullptr;
    return window;
}

void writeAboutText(PF_OutData* out_data) {
    if (out_data == nullptr) return;
    std::snprintf(out_data->return_msg, sizeof out_data->return_msg, "%s", aboutText().c_str());
}

}  // namespace

PF_Err showAboutDialog(const PF_InData* in_data, PF_OutData* out_data) {
    // Colours are a nicety: a host without the App suite still gets a dialog.
    const OptionalSuite<PFAppSuite6> app(in_data != nullptr ? in_data->pica_basicP : nullptr, kPFAppSuite,
                                         kPFAppSuiteVersion6);
    if (hostHasNoUserInterface(app)) {
        writeAboutText(out_data);
        return PF_Err_NONE;
    }
    void* owner = hostMainWindow(in_data);
    const DialogOutcome outcome = owner != nullptr ? runAboutDialog(owner, app.operator->()) : DialogOutcome::NotShown;
    switch (outcome) {
        case DialogOutcome::Shown:
            return PF_Err_NONE;
        case DialogOutcome::NoBrush:
            return PF_Err_OUT_OF_MEMORY;
        case DialogOutcome::NotShown:
            break;
    }
    writeAboutText(out_data);
    return PF_Err_NONE;
}

}  // namespace vesk
