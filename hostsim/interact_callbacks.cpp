// The input record's callbacks, each counted by the fault injector and balanced in the ledger
#include "hostsim/interact_callbacks.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>

#include "hostsim/call_context.h"
#include "hostsim/host.h"
#include "hostsim/unused_slots.h"

namespace vesk::hostsim {
namespace {

// "param:<index>" for a position in the array, spelled once: every setting
// the effect reads is a checkout.
const std::string& paramKind(PF_ParamIndex index) {
    static const auto kinds = [] {
        std::array<std::string, kMaxParamCount> names;
        for (std::size_t i = 0; i < kMaxParamCount; ++i) names[i] = "param:" + std::to_string(i);
        return names;
    }();
    return kinds[std::size_t(index)];
}

// The checkout held in this definition, or the list's end.
auto heldIn(CallContext& call, const PF_ParamDef* param) {
    return std::find_if(call.paramCheckouts.begin(), call.paramCheckouts.end(),
                        [param](const auto& checkout) { return checkout.first == param; });
}

PF_Err checkoutParam(PF_ProgPtr ref, PF_ParamIndex index, A_long time, A_long timeStep, A_u_long timeScale,
                     PF_ParamDef* param) {
    CallContext& call = callOf(ref);
    Host& host = *call.host;
    if (PF_Err err = host.faults().onCall("checkout_param")) return err;
    if (param == nullptr || !host.inParams(index)) return PF_Err_BAD_CALLBACK_PARAM;
    // The UI thread may be updating the definition's flags meanwhile.
    std::lock_guard<std::mutex> g(host.stateLock());
    *param = call.frame ? call.frame->params[std::size_t(index)] : host.param(index);
    host.answers().valueAtTime(index, time, timeScale, *param);
    host.recorder().paramCheckedOut({index, time, timeStep, timeScale});
    // A second checkout into a definition not yet checked in keeps one entry,
    // so the ledger shows the first one as never given back.
    auto held = heldIn(call, param);
    if (held != call.paramCheckouts.end())
        held->second = index;
    else
        call.paramCheckouts.emplace_back(param, index);
    host.ledger().take(paramKind(index));
    return PF_Err_NONE;
}

PF_Err checkinParam(PF_ProgPtr ref, PF_ParamDef* param) {
    CallContext& call = callOf(ref);
    Host& host = *call.host;
    const PF_Err err = host.faults().onCall("checkin_param");
    std::lock_guard<std::mutex> g(host.stateLock());
    auto it = heldIn(call, param);
    if (it == call.paramCheckouts.end()) {
        host.ledger().give("param:unknown");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    host.ledger().give(paramKind(it->second));
    call.paramCheckouts.erase(it);
    return err;
}

PF_Err addParam(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDefPtr def) {
    Host& host = *callOf(ref).host;
    if (PF_Err err = host.faults().onCall("add_param")) return err;
    // The module appends; -1 is the host's "at the end".
    if (def == nullptr || index != -1) return PF_Err_BAD_CALLBACK_PARAM;
    host.recorder().paramAdded(*def);
    return PF_Err_NONE;
}

PF_Err abortCallback(PF_ProgPtr ref) {
    Host& host = *callOf(ref).host;
    if (PF_Err err = host.faults().onCall("abort")) return err;
    return host.answers().pollAbort() ? PF_Interrupt_CANCEL : PF_Err_NONE;
}

PF_Err registerUi(PF_ProgPtr ref, PF_CustomUIInfo* info) {
    Host& host = *callOf(ref).host;
    if (PF_Err err = host.faults().onCall("register_ui")) return err;
    if (info == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    host.recorder().uiRegistered(*info);
    return PF_Err_NONE;
}

PF_Err getPlatformData(PF_ProgPtr ref, PF_PlatDataID which, void* data) {
    Host& host = *callOf(ref).host;
    if (PF_Err err = host.faults().onCall("get_platform_data")) return err;
    if (which != PF_PlatData_MAIN_WND || data == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    *static_cast<void**>(data) = host.answers().mainWindow;
    return PF_Err_NONE;
}

}  // namespace

void installInteractCallbacks(PF_InteractCallbacks& inter, PF_UtilCallbacks& utils) {
    trapUnusedSlots(inter);
    inter.checkout_param = checkoutParam;
    inter.checkin_param = checkinParam;
    inter.add_param = addParam;
    inter.abort = abortCallback;
    inter.register_ui = registerUi;
    trapUnusedSlots(utils);
    utils.get_platform_data = getPlatformData;
}

}  // namespace vesk::hostsim
