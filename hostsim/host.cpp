// The simulated host: its callbacks, worlds, layer checkouts and both render protocols, strict about misuse
#include "hostsim/host.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "hostsim/suites.h"
#include "hostsim/unused_slots.h"

namespace vesk::hostsim {
namespace {

std::atomic<Host*> currentHost{nullptr};

// Output worlds carry guard bytes before the first and after the last row, so
// a write outside the given buffer shows up even where it lands in memory the
// host owns.
constexpr int32_t kOutputGuardBytes = 64;

// The calling host thread's own abort plan; -1: none.
thread_local int64_t threadAbortAfter = -1;
thread_local int64_t threadPolls = 0;

double hostRatioOr1(const PF_RationalScale& r) { return r.den == 0 ? 1.0 : double(r.num) / double(r.den); }

// A layer's size at full resolution from its size at the current one. A
// factor that is not positive (no host sends one, a fuzzer does) keeps the
// size, and the result stays within what an A_long holds.
A_long fullResolution(int32_t size, const PF_RationalScale& factor) {
    const double ratio = hostRatioOr1(factor);
    const double full = ratio > 0 ? size / ratio + 0.5 : double(size);
    return A_long(std::min(full, 2147483647.0));
}

// The effect reference the host hands out is opaque to the module; here it is
// the command's call context.
Host::CallContext& callOf(PF_ProgPtr ref) { return *reinterpret_cast<Host::CallContext*>(ref); }
PF_ProgPtr refOf(Host::CallContext& call) { return reinterpret_cast<PF_ProgPtr>(&call); }

std::string paramKind(PF_ParamIndex index) { return "param:" + std::to_string(index); }
std::string layerKind(A_long id) { return "layer:" + std::to_string(id); }

// A keyframed slider's value at a time; any other parameter is left as it is.
void valueAtTime(const Host& host, PF_ParamIndex index, A_long time, A_u_long timeScale, PF_ParamDef& param) {
    auto it = host.sliderOverTime.find(index);
    if (it != host.sliderOverTime.end()) param.u.fs_d.value = it->second(time, timeScale);
}

// ---- callbacks of the input record
PF_Err checkoutParam(PF_ProgPtr ref, PF_ParamIndex index, A_long time, A_long timeStep, A_u_long timeScale,
                     PF_ParamDef* param) {
    Host::CallContext& call = callOf(ref);
    Host& host = *call.host;
    if (PF_Err err = host.faults().onCall("checkout_param")) return err;
    if (param == nullptr || index < 0 || index >= 16) return PF_Err_BAD_CALLBACK_PARAM;
    // The UI thread may be updating the definition's flags meanwhile.
    std::lock_guard<std::mutex> g(host.recordLock);
    *param = call.frame ? call.frame->params[std::size_t(index)] : host.param(index);
    valueAtTime(host, index, time, timeScale, *param);
    host.paramCheckoutLog.push_back({index, time, timeStep, timeScale});
    call.paramCheckouts[param] = index;
    host.ledger().take(paramKind(index));
    return PF_Err_NONE;
}

PF_Err checkinParam(PF_ProgPtr ref, PF_ParamDef* param) {
    Host::CallContext& call = callOf(ref);
    Host& host = *call.host;
    const PF_Err err = host.faults().onCall("checkin_param");
    std::lock_guard<std::mutex> g(host.recordLock);
    auto it = call.paramCheckouts.find(param);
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
    if (def == nullptr || index != -1) return PF_Err_BAD_CALLBACK_PARAM;
    std::lock_guard<std::mutex> g(host.recordLock);
    host.addedParams.push_back(*def);
    return PF_Err_NONE;
}

PF_Err abortCallback(PF_ProgPtr ref) {
    Host& host = *callOf(ref).host;
    if (PF_Err err = host.faults().onCall("abort")) return err;
    return host.pollAbort() ? PF_Interrupt_CANCEL : PF_Err_NONE;
}

PF_Err registerUi(PF_ProgPtr ref, PF_CustomUIInfo* info) {
    Host& host = *callOf(ref).host;
    if (PF_Err err = host.faults().onCall("register_ui")) return err;
    if (info == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    std::lock_guard<std::mutex> g(host.recordLock);
    host.registeredUi.push_back(*info);
    return PF_Err_NONE;
}

PF_Err getPlatformData(PF_ProgPtr ref, PF_PlatDataID which, void* data) {
    Host& host = *callOf(ref).host;
    if (PF_Err err = host.faults().onCall("get_platform_data")) return err;
    if (which != PF_PlatData_MAIN_WND || data == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    *static_cast<void**>(data) = host.mainWindow;
    return PF_Err_NONE;
}

// ---- pre-render and smart render callbacks
PF_Err checkoutLayer(PF_ProgPtr ref, PF_ParamIndex index, A_long id, const PF_RenderRequest* req, A_long time,
                     A_long step, A_u_long scale, PF_CheckoutResult* result) {
    Host::CallContext& call = callOf(ref);
    if (PF_Err err = call.host->faults().onCall("checkout_layer")) return err;
    if (req == nullptr || result == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    return call.host->checkoutLayerFor(call, LayerRequest{index, id, *req, time, step, scale}, result);
}

PF_Err checkoutLayerPixels(PF_ProgPtr ref, A_long id, PF_EffectWorld** world) {
    Host::CallContext& call = callOf(ref);
    if (PF_Err err = call.host->faults().onCall("checkout_layer_pixels")) return err;
    return call.host->checkoutPixels(call, id, world);
}

PF_Err checkinLayerPixels(PF_ProgPtr ref, A_long id) {
    Host::CallContext& call = callOf(ref);
    const PF_Err err = call.host->faults().onCall("checkin_layer_pixels");
    const PF_Err result = call.host->checkinPixels(call, id);
    return err != PF_Err_NONE ? err : result;
}

PF_Err checkoutOutputCb(PF_ProgPtr ref, PF_EffectWorld** world) {
    Host::CallContext& call = callOf(ref);
    if (PF_Err err = call.host->faults().onCall("checkout_output")) return err;
    return call.host->checkoutOutput(call, world);
}

PF_PreRenderCallbacks makePreRenderCallbacks() {
    PF_PreRenderCallbacks callbacks{};
    trapUnusedSlots(callbacks);
    callbacks.checkout_layer = checkoutLayer;
    return callbacks;
}
PF_PreRenderCallbacks preRenderCallbacks = makePreRenderCallbacks();
PF_SmartRenderCallbacks smartRenderCallbacks{checkoutLayerPixels, checkinLayerPixels, checkoutOutputCb};

// The part of `from` covered by `rect`, copied into a world whose origin is
// the covered part's top-left in layer coordinates.
std::unique_ptr<World> cropLayer(const World* from, int32_t fromX, int32_t fromY, PF_LRect rect, int32_t depth) {
    if (from != nullptr) {
        rect.left = std::max(rect.left, fromX);
        rect.top = std::max(rect.top, fromY);
        rect.right = std::min(rect.right, fromX + from->width());
        rect.bottom = std::min(rect.bottom, fromY + from->height());
    }
    if (from == nullptr || rect.right <= rect.left || rect.bottom <= rect.top)
        return std::make_unique<World>(0, 0, depth, 0, 0, 0);
    // Uneven padding, so that a wrong row pitch shows up in tests.
    auto out = std::make_unique<World>(rect.right - rect.left, rect.bottom - rect.top, depth, 12, rect.left, rect.top);
    out->world().pix_aspect_ratio = from->world().pix_aspect_ratio;
    const int32_t bpp = out->bytesPerPixel();
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        if (from->depth() == depth) {
            std::memcpy(out->row(y - rect.top), from->row(y - fromY) + int64_t(rect.left - fromX) * bpp,
                        std::size_t(out->width()) * std::size_t(bpp));
        } else {
            // The host hands layers over at the render's depth.
            for (int32_t x = rect.left; x < rect.right; ++x)
                out->set(x - rect.left, y - rect.top, from->get(x - fromX, y - fromY));
        }
    }
    return out;
}

// A layer parameter as the host fills it for `world` (empty without one).
void fillLayerParam(PF_ParamDef& def, World* world) {
    const A_long dephault = def.u.ld.dephault;
    std::memset(&def.u.ld, 0, sizeof def.u.ld);
    def.param_type = PF_Param_LAYER;
    def.u.ld.dephault = dephault;
    if (world != nullptr) {
        def.u.ld = world->world();
        def.u.ld.dephault = dephault;
    }
}

// The frame a call renders, with its layer parameters pointing at its worlds.
void attachFrame(Host::CallContext& call, const FrameState* frame) {
    if (frame == nullptr) return;
    call.frame = *frame;
    fillLayerParam(call.frame->params[0], call.frame->input);
    fillLayerParam(call.frame->params[11], call.frame->shape);
    for (std::size_t i = 0; i < call.frameParamPtrs.size(); ++i) call.frameParamPtrs[i] = &call.frame->params[i];
}

}  // namespace

Host::Host(EntryPoints entry) : entry_(entry) {
    Host* expected = nullptr;
    if (!currentHost.compare_exchange_strong(expected, this))
        throw std::logic_error("only one simulated host may exist at a time");
    basic_ = makeBasicSuite();
    suites_ = standardSuites();
    trapUnusedSlots(utils_);
    utils_.get_platform_data = getPlatformData;
    buildInData();
    for (std::size_t i = 0; i < paramPtrs_.size(); ++i) paramPtrs_[i] = &params_[i];
    params_[0].param_type = PF_Param_LAYER;
    appColors[PF_App_Color_PANEL_BACKGROUND] = {0x2000, 0x2000, 0x2000};
    appColors[PF_App_Color_TEXT] = {0xC000, 0xC000, 0xC000};
}

Host::~Host() { currentHost.store(nullptr); }

Host& Host::current() {
    Host* host = currentHost.load();
    if (host == nullptr) throw std::logic_error("no simulated host");
    return *host;
}

void Host::buildInData() {
    trapUnusedSlots(in_.inter);
    in_.inter.checkout_param = checkoutParam;
    in_.inter.checkin_param = checkinParam;
    in_.inter.add_param = addParam;
    in_.inter.abort = abortCallback;
    in_.inter.register_ui = registerUi;
    in_.utils = &utils_;
    in_.version = {PF_AE_PLUG_IN_VERSION, PF_AE_PLUG_IN_SUBVERS};
    in_.current_time = 0;
    in_.time_step = 1;
    in_.time_scale = 24;
    in_.downsample_x = {1, 1};
    in_.downsample_y = {1, 1};
    in_.pixel_aspect_ratio = {1, 1};
    in_.pica_basicP = &basic_;
}

const void* Host::suite(const std::string& name, int32_t version) const {
    auto it = suites_.find({name, version});
    return it == suites_.end() ? nullptr : it->second;
}

bool Host::pollAbort() {
    const int64_t n = ++abortPolls_;
    const int64_t after = abortAfter_.load();
    const bool threadStop = threadAbortAfter >= 0 && ++threadPolls > threadAbortAfter;
    return abortNow_.load() || (after >= 0 && n > after) || threadStop;
}

void Host::abortThisThreadAfterPolls(int64_t polls) {
    threadPolls = 0;
    threadAbortAfter = polls;
}

void Host::abortAfterPolls(int64_t polls) {
    abortPolls_ = 0;
    abortAfter_ = polls;
}

PF_InData Host::inDataFor(const CallContext& call) const {
    PF_InData in = in_;
    if (call.frame) {
        const FrameState& f = *call.frame;
        in.width = fullResolution(f.width(), in_.downsample_x);
        in.height = fullResolution(f.height(), in_.downsample_y);
        in.extent_hint = {0, 0, f.width(), f.height()};
        in.current_time = f.time;
        in.output_origin_x = call.outputOriginX;
        in.output_origin_y = call.outputOriginY;
    }
    return in;
}

PF_Err Host::invoke(PF_Cmd cmd, CallContext& call, PF_OutData* out, void* extra, PF_LayerDef* output, bool withParams) {
    PF_InData in = inDataFor(call);
    in.effect_ref = refOf(call);
    PF_ParamDef** params = call.frame ? call.frameParamPtrs.data() : paramPtrs_.data();
    // With keyframed sliders the command sees every value at its own time.
    std::array<PF_ParamDef, 16> timed{};
    std::array<PF_ParamDef*, 16> timedPtrs{};
    if (!sliderOverTime.empty()) {
        for (std::size_t i = 0; i < timed.size(); ++i) {
            timed[i] = *params[i];
            valueAtTime(*this, PF_ParamIndex(i), in.current_time, in.time_scale, timed[i]);
            timedPtrs[i] = &timed[i];
        }
        params = timedPtrs.data();
    }
    return entry_.effectMain(cmd, &in, out, withParams && paramsReady_ ? params : nullptr, output, extra);
}

FrameState Host::frameState() const {
    FrameState f;
    f.input = input_;
    f.inputOriginX = inputOriginX_;
    f.inputOriginY = inputOriginY_;
    f.shape = shape_;
    f.params = params_;
    f.time = in_.current_time;
    return f;
}

PF_Err Host::command(PF_Cmd cmd, void* extra, PF_LayerDef* output, bool withParams) {
    CallContext call;
    call.host = this;
    return invoke(cmd, call, &out_, extra, output, withParams);
}

PF_OutData Host::snapshotOutData() {
    std::lock_guard<std::mutex> g(recordLock);
    return out_;
}

std::unique_ptr<Host::DirectCall> Host::directCall() {
    auto call = std::make_unique<DirectCall>();
    call->context.host = this;
    call->in = in_;
    call->in.effect_ref = refOf(call->context);
    return call;
}

PF_Err Host::paramsSetup() {
    addedParams.clear();
    const PF_Err err = command(PF_Cmd_PARAMS_SETUP, nullptr, nullptr, false);
    if (addedParams.size() == 15) {
        for (std::size_t i = 0; i < 15; ++i) params_[i + 1] = addedParams[i];
        paramsReady_ = true;
        refreshLayerParams();
    }
    return err;
}

RegistrationCall Host::registration(PF_Err answer, PF_Err* result) {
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
    if (seen.size() != 1)
        throw std::runtime_error("registration callback called " + std::to_string(seen.size()) + " times");
    if (seen[0].inPtr != inPtr) throw std::runtime_error("registration callback got another inPtr");
    return seen[0];
}

void Host::setPopup(int index, int32_t value) { param(index).u.pd.value = value; }
void Host::setSlider(int index, double value) { param(index).u.fs_d.value = value; }
void Host::setCheckbox(int index, bool value) { param(index).u.bd.value = value ? 1 : 0; }
void Host::setAngle(int index, PF_Fixed value) { param(index).u.ad.value = value; }

void Host::setInput(World* world, int32_t originX, int32_t originY) {
    input_ = world;
    inputOriginX_ = originX;
    inputOriginY_ = originY;
    if (world != nullptr) {
        in_.width = fullResolution(world->width(), in_.downsample_x);
        in_.height = fullResolution(world->height(), in_.downsample_y);
        in_.extent_hint = {0, 0, world->width(), world->height()};
    }
    refreshLayerParams();
}

void Host::setShapeLayer(World* world) {
    shape_ = world;
    refreshLayerParams();
}

void Host::setDownsample(PF_RationalScale x, PF_RationalScale y) {
    in_.downsample_x = x;
    in_.downsample_y = y;
    if (input_ != nullptr) setInput(input_, inputOriginX_, inputOriginY_);
}

void Host::setPixelAspect(PF_RationalScale par) { in_.pixel_aspect_ratio = par; }

void Host::refreshLayerParams() {
    fillLayerParam(params_[0], input_);
    if (paramsReady_) fillLayerParam(params_[11], shape_);
}

PF_Err Host::checkoutLayerFor(CallContext& call, const LayerRequest& r, PF_CheckoutResult* result) {
    std::lock_guard<std::mutex> g(recordLock);
    call.log.push_back(r);
    if (call.requests.count(r.checkoutId) != 0) return PF_Err_BAD_CALLBACK_PARAM;  // ids are distinct
    call.requests[r.checkoutId] = r;
    std::memset(result, 0, sizeof *result);
    World* input = call.frame ? call.frame->input : input_;
    const int32_t originX = call.frame ? call.frame->inputOriginX : inputOriginX_;
    const int32_t originY = call.frame ? call.frame->inputOriginY : inputOriginY_;
    World* shape = call.frame ? call.frame->shape : shape_;
    if (r.index == 0 && input != nullptr) {
        const PF_InData in = inDataFor(call);
        result->max_result_rect = {originX, originY, originX + input->width(), originY + input->height()};
        result->ref_width = inputRefWidth >= 0 ? inputRefWidth : in.width;
        result->ref_height = inputRefHeight >= 0 ? inputRefHeight : in.height;
        result->par = {1, 1};
    } else if (r.index == 11 && shape != nullptr) {
        result->max_result_rect = {0, 0, shape->width(), shape->height()};
        result->ref_width = shapeRefWidth >= 0 ? shapeRefWidth : fullResolution(shape->width(), in_.downsample_x);
        result->ref_height = shapeRefHeight >= 0 ? shapeRefHeight : fullResolution(shape->height(), in_.downsample_y);
        result->par = shape->world().pix_aspect_ratio;
    }
    result->result_rect = result->max_result_rect;
    return PF_Err_NONE;
}

PF_Err Host::checkoutPixels(CallContext& call, A_long id, PF_EffectWorld** world) {
    if (world == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    *world = nullptr;
    std::lock_guard<std::mutex> g(recordLock);
    auto it = call.requests.find(id);
    if (it == call.requests.end() || call.pixels.count(id) != 0) return PF_Err_BAD_CALLBACK_PARAM;
    const LayerRequest& r = it->second;
    std::unique_ptr<World> pixels =
        call.frame ? (r.index == 0 ? cropLayer(call.frame->input, call.frame->inputOriginX, call.frame->inputOriginY,
                                               r.request.rect, call.outputDepth)
                                   : cropLayer(call.frame->shape, 0, 0, r.request.rect, call.outputDepth))
                   : (r.index == 0 ? cropLayer(input_, inputOriginX_, inputOriginY_, r.request.rect, call.outputDepth)
                                   : cropLayer(shape_, 0, 0, r.request.rect, call.outputDepth));
    *world = pixels->get();
    call.pixels[id] = std::move(pixels);
    call.pixelCheckouts.push_back(id);
    ledger_.take(layerKind(id));
    return PF_Err_NONE;
}

PF_Err Host::checkinPixels(CallContext& call, A_long id) {
    std::lock_guard<std::mutex> g(recordLock);
    call.pixelCheckins.push_back(id);
    if (call.pixels.erase(id) == 0) {
        ledger_.give(layerKind(id) + " (never checked out)");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    ledger_.give(layerKind(id));
    return PF_Err_NONE;
}

PF_Err Host::checkoutOutput(CallContext& call, PF_EffectWorld** world) {
    if (world == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    std::lock_guard<std::mutex> g(recordLock);
    if (!call.output) {
        const PF_LRect& r = call.outputRect;
        call.output = std::make_unique<World>(std::max(0, r.right - r.left), std::max(0, r.bottom - r.top),
                                              call.outputDepth, 20, r.left, r.top, kOutputGuardBytes);
        // Garbage, so that a pixel the effect forgets shows up.
        for (int32_t y = 0; y < call.output->height(); ++y)
            std::memset(call.output->row(y), 0x5A, std::size_t(call.output->width() * call.output->bytesPerPixel()));
    }
    call.outputCheckedOut = true;
    *world = call.output->get();
    return PF_Err_NONE;
}

PF_Err Host::preRender(PF_PreRenderExtra& extra, std::vector<LayerRequest>* requests) {
    CallContext call;
    call.host = this;
    extra.cb = &preRenderCallbacks;
    const PF_Err err = invoke(PF_Cmd_SMART_PRE_RENDER, call, &out_, &extra, nullptr, false);
    if (requests != nullptr) *requests = call.log;
    return err;
}

FrameRun Host::renderSmart(int32_t bitdepth, std::optional<PF_LRect> request, const FrameState* frame) {
    FrameRun run;
    CallContext call;
    call.host = this;
    attachFrame(call, frame);
    call.outputDepth = bitdepth == 32 ? 2 : bitdepth == 16 ? 1 : 0;
    PF_OutData out = snapshotOutData();

    PF_PreRenderInput preInput{};
    preInput.output_request.rect = request.value_or(PF_LRect{-100000, -100000, 100000, 100000});
    preInput.output_request.channel_mask = PF_ChannelMask_ARGB;
    preInput.bitdepth = A_short(bitdepth);
    PF_PreRenderOutput preOutput{};
    PF_PreRenderExtra preExtra{&preInput, &preOutput, &preRenderCallbacks};
    run.setupErr = invoke(PF_Cmd_SMART_PRE_RENDER, call, &out, &preExtra, nullptr, false);
    run.requests = call.log;
    if (run.setupErr != PF_Err_NONE) {
        run.err = run.setupErr;
        run.message.assign(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg));
        return run;
    }
    if (preOutput.pre_render_data != nullptr) ledger_.take("prerender-data");
    run.resultRect = preOutput.result_rect;
    run.maxResultRect = preOutput.max_result_rect;
    call.outputRect = preOutput.result_rect;

    PF_SmartRenderInput smartInput{};
    smartInput.output_request = preInput.output_request;
    smartInput.output_request.rect = preOutput.result_rect;
    smartInput.bitdepth = A_short(bitdepth);
    smartInput.pre_render_data = preOutput.pre_render_data;
    PF_SmartRenderExtra smartExtra{&smartInput, &smartRenderCallbacks};
    run.err = invoke(PF_Cmd_SMART_RENDER, call, &out, &smartExtra, nullptr, false);

    if (preOutput.pre_render_data != nullptr) {
        if (preOutput.delete_pre_render_data_func == nullptr)
            throw std::runtime_error("pre-render data without a deletion function");
        preOutput.delete_pre_render_data_func(preOutput.pre_render_data);
        ledger_.give("prerender-data");
    }
    {
        // Frames may finish on several threads at once; the host's record is shared.
        std::lock_guard<std::mutex> g(recordLock);
        std::memcpy(out_.return_msg, out.return_msg, sizeof out.return_msg);
        out_.out_flags |= out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    }
    run.message.assign(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg));
    run.output = std::move(call.output);
    run.pixelCheckouts = call.pixelCheckouts;
    run.pixelCheckins = call.pixelCheckins;
    run.outputCheckedOut = call.outputCheckedOut;
    return run;
}

FrameRun Host::renderClassic(int32_t depth, const FrameState* frame) {
    // The classic protocol hands over input and output at one depth.
    World* input = frame != nullptr ? frame->input : input_;
    if (input != nullptr && input->depth() != depth)
        throw std::logic_error("classic render: input and output depths differ");
    FrameRun run;
    PF_OutData out = snapshotOutData();
    {
        CallContext call;
        call.host = this;
        attachFrame(call, frame);
        const PF_InData in = inDataFor(call);
        out.width = in.width;
        out.height = in.height;
        out.origin = {0, 0};
        run.setupErr = invoke(PF_Cmd_FRAME_SETUP, call, &out, nullptr, nullptr, true);
    }
    if (run.setupErr != PF_Err_NONE) {
        run.err = run.setupErr;
        run.message.assign(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg));
        return run;
    }
    run.output =
        std::make_unique<World>(std::max(0, out.width), std::max(0, out.height), depth, 8, 0, 0, kOutputGuardBytes);
    for (int32_t y = 0; y < run.output->height(); ++y)
        std::memset(run.output->row(y), 0x5A, std::size_t(run.output->width() * run.output->bytesPerPixel()));
    run.resultRect = {-out.origin.h, -out.origin.v, out.width - out.origin.h, out.height - out.origin.v};
    CallContext call;
    call.host = this;
    attachFrame(call, frame);
    if (frame != nullptr) {
        // The frame's own record carries the origin; the host's stays untouched
        // for the frames rendering beside it.
        call.outputOriginX = out.origin.h;
        call.outputOriginY = out.origin.v;
        run.err = invoke(PF_Cmd_RENDER, call, &out, nullptr, run.output->get(), true);
    } else {
        const PF_InData saved = in_;
        in_.output_origin_x = out.origin.h;
        in_.output_origin_y = out.origin.v;
        run.err = invoke(PF_Cmd_RENDER, call, &out, nullptr, run.output->get(), true);
        in_ = saved;
    }
    run.message.assign(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg));
    std::lock_guard<std::mutex> g(recordLock);
    std::memcpy(out_.return_msg, out.return_msg, sizeof out.return_msg);
    return run;
}

}  // namespace vesk::hostsim
