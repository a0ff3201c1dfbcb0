// The simulated host's own state: the input record, the parameter array, the layers, and commands outside rendering
#include "hostsim/host.h"

#include <atomic>
#include <cstring>
#include <stdexcept>

#include "hostsim/classic_render.h"
#include "hostsim/interact_callbacks.h"
#include "hostsim/smart_render.h"
#include "hostsim/suites.h"
#include "hostsim/unused_slots.h"

namespace vesk::hostsim {
namespace {

// Keeps one simulated host current for the process and turns its settings into what a command of
// the effect receives. A command goes through invoke, which lays the call's frame and the scripted
// answers over a copy of in_ and picks the parameter array to pass. The setters change params_ and
// in_ in place, so later commands see the new values, while a FrameState carries its own copy.
// paramsSetup has to succeed before commands get parameters at all. stateLock_ covers the output
// record and flag updates shared with frames on other threads.
std::atomic<Host*> currentHost{nullptr};

// What the effect adds at parameter set-up: every control, in the slots after the input layer's.
constexpr std::size_t kFirstControl = slotOf(ParamIndex::Input) + 1;

}  // namespace

Host::Host(EntryPoints entry) : entry_(entry) {
    if (entry_.layout.paramCount < 1 || std::size_t(entry_.layout.paramCount) > kMaxParamCount)
        throw std::logic_error("an effect layout of " + std::to_string(entry_.layout.paramCount) + " parameters");
    Host* expected = nullptr;
    if (!currentHost.compare_exchange_strong(expected, this))
        throw std::logic_error("only one simulated host may exist at a time");
    basic_ = makeBasicSuite();
    buildInData();
    for (std::size_t i = 0; i < paramPtrs_.size(); ++i) paramPtrs_[i] = &params_[i];
    params_[slotOf(ParamIndex::Input)].param_type = PF_Param_LAYER;
}

Host::~Host() { currentHost.store(nullptr); }

Host& Host::current() {
    Host* host = currentHost.load();
    if (host == nullptr) throw std::logic_error("no simulated host");
    return *host;
}

// Time counts in units of 1/24 second: a current_time of 48 is two seconds in. The layer's size is
// filled in later by setInput.
void Host::buildInData() {
    installInteractCallbacks(in_.inter, utils_);
    in_.utils = &utils_;
    in_.version = {PF_AE_PLUG_IN_VERSION, PF_AE_PLUG_IN_SUBVERS};
    in_.current_time = 0;
    in_.time_step = 1;
    in_.time_scale = 24;
    in_.pica_basicP = &basic_;
}

Host::Layers Host::layersOf(const CallContext& call) const {
    if (call.frame)
        return {call.frame->input, call.frame->inputOriginX, call.frame->inputOriginY, call.frame->shape,
                call.frame->depth};
    return layers();
}

// Works on a copy, so nothing laid over it reaches in_. effect_ref is left to the caller, which
// must set it before the effect can call back.
PF_InData Host::inDataFor(const CallContext& call) const {
    PF_InData in = in_;
    in.downsample_x = answers_.downsampleX();
    in.downsample_y = answers_.downsampleY();
    in.pixel_aspect_ratio = answers_.pixelAspect();
    if (call.frame) {
        const FrameState& f = *call.frame;
        // The frame's worlds are at the current resolution, so width and height are scaled up to
        // full size while extent_hint stays in the world's own pixels.
        in.width = answers_.fullWidth(f.width());
        in.height = answers_.fullHeight(f.height());
        in.extent_hint = {0, 0, f.width(), f.height()};
        in.current_time = f.time;
    }
    if (call.outputOrigin) {
        in.output_origin_x = call.outputOrigin->h;
        in.output_origin_y = call.outputOrigin->v;
    }
    return in;
}

PF_Err Host::invoke(PF_Cmd cmd, CallContext& call, PF_OutData* out, void* extra, PF_LayerDef* output, bool withParams) {
    PF_InData in = inDataFor(call);
    in.effect_ref = refOf(call);
    // A frame's own values win over the host's, so a setter called meanwhile does not change what
    // the frame renders with.
    PF_ParamDef** params = call.frame ? call.frameParamPtrs.data() : paramPtrs_.data();
    // With keyframed sliders the command sees every value at its own time;
    // the copy is made only then, since every command passes through here.
    std::optional<ParamArray> timed;
    ParamPointers timedPtrs{};
    if (!answers_.sliderOverTime.empty()) {
        timed.emplace();
        for (std::size_t i = 0; i < timed->size(); ++i) {
            (*timed)[i] = *params[i];
            // The time is the one in the call's record, hence the frame's when there is one; the
            // untimed definitions stay as they were.
            answers_.valueAtTime(PF_ParamIndex(i), in.current_time, in.time_scale, (*timed)[i]);
            timedPtrs[i] = &(*timed)[i];
        }
        params = timedPtrs.data();
    }
    // The effect gets a null array when the command carries no parameters or paramsSetup has not
    // yet filled the slots.
    return entry_.effectMain(cmd, &in, out, withParams && paramsReady_ ? params : nullptr, output, extra);
}

FrameState Host::frameState() const {
    FrameState f;
    f.input = input_;
    f.inputOriginX = inputOriginX_;
    f.inputOriginY = inputOriginY_;
    f.shape = shape_;
    f.depth = depth_;
    f.params = params_;
    f.time = in_.current_time;
    return f;
}

PF_Err Host::command(PF_Cmd cmd, void* extra, PF_LayerDef* output, bool withParams) {
    CallContext call;
    call.host = this;
    return invoke(cmd, call, &out_, extra, output, withParams);
}

// The returned copy is made before the guard lets go, so it cannot mix two states of a record
// written under the lock.
PF_OutData Host::snapshotOutData() {
    std::lock_guard<std::mutex> g(stateLock_);
    return out_;
}

// The message is replaced even by an empty one. The display flag is only ever added, and the
// frame's other flags are dropped.
void Host::keepMessage(const PF_OutData& frameOut, bool withDisplayFlag) {
    std::lock_guard<std::mutex> g(stateLock_);
    std::memcpy(out_.return_msg, frameOut.return_msg, sizeof out_.return_msg);
    if (withDisplayFlag) out_.out_flags |= frameOut.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE;
}

// The state lock is taken before the recorder's own, the order all callers must keep to avoid a
// deadlock. The record gets the whole definition, the array only its ui_flags.
void Host::updateParamUi(PF_ParamIndex index, const PF_ParamDef& def) {
    std::lock_guard<std::mutex> g(stateLock_);
    recorder_.paramUiUpdated(index, def);
    param(index).ui_flags = def.ui_flags;
}

// effect_ref leads back to the context, so both live in one heap object that stays put when the
// returned pointer is moved.
std::unique_ptr<Host::DirectCall> Host::directCall() {
    auto call = std::make_unique<DirectCall>();
    call->context.host = this;
    call->in = inDataFor(call->context);
    call->in.effect_ref = refOf(call->context);
    return call;
}

PF_Err Host::paramsSetup() {
    recorder_.addedParams.clear();
    const PF_Err err = command(PF_Cmd_PARAMS_SETUP, nullptr, nullptr, false);
    const std::size_t added = std::size_t(entry_.layout.paramCount) - kFirstControl;
    if (recorder_.addedParams.size() == added) {
        for (std::size_t i = 0; i < added; ++i) params_[kFirstControl + i] = recorder_.addedParams[i];
        paramsReady_ = true;
        refreshLayerParams();
    }
    return err;
}

std::vector<RegistrationCall> Host::registrations(PF_Err answer, PF_Err* result) {
    static thread_local std::vector<RegistrationCall>* calls = nullptr;
    static thread_local PF_Err answerToGive = 0;
    std::vector<RegistrationCall> seen;
    calls = &seen;
    answerToGive = answer;
    auto callback = [](PF_PluginDataPtr inPtr, const A_u_char* name, const A_u_char* match, const A_u_char* category,
                       const A_u_char* entryPoint, A_long kind, A_long major, A_long minor, A_long reserved,
                       const A_u_char* url) -> PF_Err {
        auto text = [](const A_u_char* s) {
            return s == nullptr ? std::string("<null>") : std::string(reinterpret_cast<const char*>(s));
        };
        calls->push_back({inPtr, text(name), text(match), text(category), text(entryPoint), kind, major, minor,
                          reserved, text(url)});
        return answerToGive;
    };
    int token = 0;
    const auto inPtr = reinterpret_cast<PF_PluginDataPtr>(&token);
    const PF_Err err = entry_.pluginDataEntry(inPtr, callback, &basic_, "Simulated Host", "1.0");
    if (result != nullptr) *result = err;
    calls = nullptr;
    for (const RegistrationCall& call : seen)
        if (call.inPtr != inPtr) throw std::runtime_error("registration callback got another inPtr");
    return seen;
}

RegistrationCall Host::registration(PF_Err answer, PF_Err* result) {
    const std::vector<RegistrationCall> seen = registrations(answer, result);
    std::vector<RegistrationCall> ours;
    for (const RegistrationCall& call : seen)
        if (call.entryPoint == entry_.layout.entryPoint) ours.push_back(call);
    if (ours.size() != 1)
        throw std::runtime_error("registration callback called " + std::to_string(ours.size()) + " times for " +
                                 entry_.layout.entryPoint);
    return ours[0];
}

void Host::setPopup(int index, int32_t value) { param(index).u.pd.value = value; }
void Host::setSlider(int index, double value) { param(index).u.fs_d.value = value; }
void Host::setCheckbox(int index, bool value) { param(index).u.bd.value = value ? 1 : 0; }
void Host::setAngle(int index, PF_Fixed value) { param(index).u.ad.value = value; }
void Host::setPoint(int index, PF_Fixed x, PF_Fixed y) {
    param(index).u.td.x_value = x;
    param(index).u.td.y_value = y;
}

// A null world empties the layer parameter but leaves the last size and extent in the input
// record.
void Host::setInput(World* world, int32_t originX, int32_t originY) {
    input_ = world;
    inputOriginX_ = originX;
    inputOriginY_ = originY;
    if (world != nullptr) {
        in_.width = answers_.fullWidth(world->width());
        in_.height = answers_.fullHeight(world->height());
        in_.extent_hint = {0, 0, world->width(), world->height()};
    }
    refreshLayerParams();
}

void Host::setShapeLayer(World* world) {
    shape_ = world;
    refreshLayerParams();
}

void Host::setDepthLayer(World* world) {
    if (entry_.layout.depthLayer < 0) throw std::logic_error("this effect has no depth layer");
    depth_ = world;
    refreshLayerParams();
}

void Host::setDownsample(PF_RationalScale x, PF_RationalScale y) {
    answers_.setDownsample(x, y);
    // The full size was worked out with the old factors, so the same layer is set again to derive
    // it anew.
    if (input_ != nullptr) setInput(input_, inputOriginX_, inputOriginY_);
}

void Host::refreshLayerParams() {
    fillLayerParam(params_[slotOf(ParamIndex::Input)], input_);
    if (!paramsReady_) return;
    fillLayerParam(params_.at(std::size_t(entry_.layout.shapeLayer)), shape_);
    if (entry_.layout.depthLayer >= 0) fillLayerParam(params_.at(std::size_t(entry_.layout.depthLayer)), depth_);
}

PF_Err Host::preRender(PF_PreRenderExtra& extra, std::vector<LayerRequest>* requests) {
    return SmartRender(*this).preRender(extra, requests);
}

FrameRun Host::renderSmart(Depth depth, std::optional<PF_LRect> request, const FrameState* frame,
                           const SmartRenderGate& gate) {
    return SmartRender(*this).render(depth, request, frame, gate);
}

FrameRun Host::renderClassic(Depth depth, const FrameState* frame) { return ClassicRender(*this).render(depth, frame); }

}  // namespace vesk::hostsim
