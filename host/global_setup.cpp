#include "host/global_setup.h"

#include <mutex>

#include "host/module_info.h"
#include "host/suite_guard.h"

namespace vesk {
namespace {

std::once_flag registrationOnce;
AEGP_PluginID registeredId = 0;

void registerWithHost(const PF_InData* in_data) {
    SPBasicSuite* basic = in_data != nullptr ? in_data->pica_basicP : nullptr;
    SuiteGuard<AEGP_UtilitySuite13> utility(basic, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion13);
    if (utility->AEGP_RegisterWithAEGP == nullptr) throwHostError(PF_Err_INVALID_CALLBACK);
    AEGP_PluginID id = 0;
    if (utility->AEGP_RegisterWithAEGP(nullptr, ModuleInfo::displayName.data(), &id) != 0)
        throwHostError(PF_Err_INVALID_CALLBACK);
    registeredId = id;
}

}  // namespace

AEGP_PluginID pluginId() { return registeredId; }

PF_Err globalSetup(const PF_InData* in_data, PF_OutData* out_data) {
    // call_once leaves the flag unset when the callable throws, so a failed
    // registration is tried again at the next global set-up.
    std::call_once(registrationOnce, registerWithHost, in_data);
    if (out_data != nullptr) {
        out_data->my_version = ModuleInfo::version;
        out_data->out_flags = ModuleInfo::outFlags;
        out_data->out_flags2 = ModuleInfo::outFlags2;
    }
    return PF_Err_NONE;
}

}  // namespace vesk
