// Once-per-process registration with the host, retried after a failure, and the set-down that undoes it
#include "host/global_setup.h"

#include <atomic>
#include <mutex>

#include "core/module_info.h"
#include "core/plugin_id.h"
#include "core/suite_guard.h"
#include "exec/executor.h"
#include "gpu/gpu_gate.h"

namespace vesk {
namespace {

// A flag and a mutex rather than std::call_once: with mingw-w64's threads,
// a callable that throws leaves the once-flag locked, so the retry after a
// failed registration would wait forever.
std::mutex registrationMutex;
std::atomic<bool> registered{false};

void registerWithHost(const PF_InData* in_data) {
    SPBasicSuite* basic = in_data != nullptr ? in_data->pica_basicP : nullptr;
    SuiteGuard<AEGP_UtilitySuite6> utility(basic, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion6);
    if (utility->AEGP_RegisterWithAEGP == nullptr) throwHostError(PF_Err_INVALID_CALLBACK);
    AEGP_PluginID id = 0;
    if (utility->AEGP_RegisterWithAEGP(nullptr, ModuleInfo::displayName.data(), &id) != 0)
        throwHostError(PF_Err_INVALID_CALLBACK);
    rememberPluginId(id);
}

}  // namespace

PF_Err globalSetup(const PF_InData* in_data, PF_OutData* out_data) {
    // Registers once per process; callers arriving meanwhile wait for it. A
    // registration that throws leaves the flag unset, so the next global
    // set-up tries again.
    if (!registered.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(registrationMutex);
        if (!registered.load(std::memory_order_relaxed)) {
            registerWithHost(in_data);
            registered.store(true, std::memory_order_release);
        }
    }
    if (out_data != nullptr) {
        out_data->my_version = ModuleInfo::version;
        out_data->out_flags = ModuleInfo::outFlags;
        out_data->out_flags2 = ModuleInfo::outFlags2;
    }
    return PF_Err_NONE;
}

void globalSetdown() {
    releaseGpu();
    releaseSharedExecutor();
}

}  // namespace vesk
