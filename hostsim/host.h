// A host the effect can be tested and run in without the real application, keeping a ledger of everything
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "AE_EffectCBSuites.h"
#include "AE_EffectSuites.h"
#include "AE_EffectUI.h"
#include "AE_GeneralPlug.h"
#include "AE_PluginData.h"
#include "DrawbotSuite.h"
#include "hostsim/faults.h"
#include "hostsim/frame_state.h"
#include "hostsim/ledger.h"
#include "hostsim/world.h"

namespace vesk::hostsim {

// The command entry's signature; the host declares no name for it.
typedef PF_Err (*EffectMainPtr)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                PF_LayerDef* output, void* extra);

// The module's two exports, however they were obtained (linked in natively,
// or from a loaded .aex on Windows).
struct EntryPoints {
    EffectMainPtr effectMain = nullptr;
    PluginDataEntryFunction2Ptr pluginDataEntry = nullptr;
};

// One call of the scan-time registration callback.
struct RegistrationCall {
    void* inPtr = nullptr;
    std::string name, matchName, category, entryPoint;
    A_long kind = 0, apiMajor = 0, apiMinor = 0, reservedInfo = 0;
    std::string supportUrl;
};

// One checkout_layer request of a pre-render.
struct LayerRequest {
    PF_ParamIndex index = 0;
    A_long checkoutId = 0;
    PF_RenderRequest request{};
    A_long time = 0, timeStep = 0;
    A_u_long timeScale = 0;
};

// One checkout_param call: the parameter and the time it was asked for at.
struct ParamCheckoutRecord {
    PF_ParamIndex index = 0;
    A_long time = 0, timeStep = 0;
    A_u_long timeScale = 0;
};

struct ImageRecord {
    int width = 0, height = 0, rowBytes = 0;
    DRAWBOT_PixelLayout layout = kDRAWBOT_PixelLayout_24RGB;
    std::vector<uint8_t> bytes;
};

struct DrawRecord {
    DRAWBOT_MatrixF32 matrix{};
    bool transformed = false;
    DRAWBOT_PointF32 origin{};
    float alpha = 0;
    bool drawn = false;
};

// Result of a whole frame through one of the two render protocols.
struct FrameRun {
    PF_Err err = PF_Err_NONE;
    PF_Err setupErr = PF_Err_NONE;  // frame set-up or pre-render
    std::unique_ptr<World> output;
    PF_LRect resultRect{};               // smart: result rectangle; classic: output extent in layer coordinates
    PF_LRect maxResultRect{};            // smart only
    std::vector<LayerRequest> requests;  // smart only
    std::vector<A_long> pixelCheckouts;  // smart: ids checked out for pixels, in order
    std::vector<A_long> pixelCheckins;
    bool outputCheckedOut = false;
    std::string message;  // what the effect left in this frame's return-message field
};

// The simulated host. One instance is current at a time (suite functions have
// no context argument, as on the real host); command calls may come from
// several threads at once.
class Host {
public:
    explicit Host(EntryPoints entry);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host& current();

    // ---- records and instruments
    PF_InData& inData() { return in_; }
    PF_OutData& outData() { return out_; }
    Ledger& ledger() { return ledger_; }
    Faults& faults() { return faults_; }
    SPBasicSuite* basicSuite() { return &basic_; }
    PF_ParamDef** params() { return paramPtrs_.data(); }
    PF_ParamDef& param(int index) { return params_.at(std::size_t(index)); }

    // ---- commands
    PF_Err command(PF_Cmd cmd, void* extra = nullptr, PF_LayerDef* output = nullptr, bool withParams = true);
    PF_Err globalSetup() { return command(PF_Cmd_GLOBAL_SETUP, nullptr, nullptr, false); }
    PF_Err globalSetdown() { return command(PF_Cmd_GLOBAL_SETDOWN, nullptr, nullptr, false); }
    // Records the definitions and, when all went well, builds the parameter
    // array from them with their default values.
    PF_Err paramsSetup();
    RegistrationCall registration(PF_Err answer = PF_Err_NONE, PF_Err* result = nullptr);

    // An input record for calling the module's parts directly, as a command
    // would see it; its callbacks act on this host.
    struct DirectCall;
    std::unique_ptr<DirectCall> directCall();

    // ---- parameter values (popups 1-based, angles 16.16)
    void setPopup(int index, int32_t value);
    void setSlider(int index, double value);
    void setCheckbox(int index, bool value);
    void setAngle(int index, PF_Fixed value);

    // ---- layers (at the current resolution); the host keeps the pointers
    void setInput(World* world, int32_t originX = 0, int32_t originY = 0);
    void setShapeLayer(World* world);
    void setDownsample(PF_RationalScale x, PF_RationalScale y);
    void setPixelAspect(PF_RationalScale par);

    // ---- the two render protocols; with a frame, the render sees that
    // frame's layer, values and time instead of the host's current ones
    FrameRun renderClassic(int32_t depth, const FrameState* frame = nullptr);
    FrameRun renderSmart(int32_t bitdepth, std::optional<PF_LRect> request = std::nullopt,
                         const FrameState* frame = nullptr);
    // The current layer, shape layer and values, as a frame to change and render.
    FrameState frameState() const;
    // Pre-render and smart render only, for tests of one protocol step.
    PF_Err preRender(PF_PreRenderExtra& extra, std::vector<LayerRequest>* requests = nullptr);

    // ---- abort
    void abortAfterPolls(int64_t polls);  // polls beyond this many say stop
    // Only the calling thread's frames stop, after this many of its own polls
    // (-1: never); for several host threads rendering at once.
    static void abortThisThreadAfterPolls(int64_t polls);
    void requestAbort(bool stop) { abortNow_ = stop; }
    int64_t abortPolls() const { return abortPolls_; }

    // ---- what the effect told the host
    std::vector<PF_ParamDef> addedParams;
    std::vector<PF_CustomUIInfo> registeredUi;
    std::string optionsButtonName;
    std::vector<std::pair<PF_ParamIndex, PF_ParamDef>> updatedParamUi;
    std::map<PF_ParamIndex, AEGP_DynStreamFlags> streamFlags;  // flags set per parameter
    std::vector<std::pair<PF_ParamIndex, bool>> hiddenCalls;
    std::vector<AEGP_PluginID> effectRequestIds;  // plug-in id of each effect and stream request
    std::vector<std::string> suiteEvents;         // "+<name> v<version>" on acquire, "-..." on release
    // Every checkout_param, in the order asked.
    std::vector<ParamCheckoutRecord> paramCheckoutLog;
    int64_t aegpRegistrations = 0;
    std::vector<ImageRecord> images;
    std::vector<DrawRecord> draws;

    // ---- how the host answers
    AEGP_PluginID pluginIdToGive = 77;
    bool nullDrawingReference = false;
    bool renderEngine = false;
    std::map<PF_App_ColorType, PF_App_Color> appColors;
    void* mainWindow = nullptr;
    int32_t shapeRefWidth = -1, shapeRefHeight = -1;  // -1: the shape world's size
    int32_t inputRefWidth = -1, inputRefHeight = -1;  // the input probe's answer; -1: the layer's size in in_data
    // Keyframed sliders: a checkout, and the parameter array a command is
    // given, hold the value at the call's time (time / timeScale seconds);
    // the command then gets a copy of the array, so what it writes there is
    // not kept. A slider without an entry keeps the value set.
    std::map<PF_ParamIndex, std::function<double(A_long time, A_u_long timeScale)>> sliderOverTime;

    // Internals used by the callback and suite tables.
    struct CallContext;
    PF_Err checkoutLayerFor(CallContext& call, const LayerRequest& r, PF_CheckoutResult* result);
    PF_Err checkoutPixels(CallContext& call, A_long id, PF_EffectWorld** world);
    PF_Err checkinPixels(CallContext& call, A_long id);
    PF_Err checkoutOutput(CallContext& call, PF_EffectWorld** world);
    bool pollAbort();
    const void* suite(const std::string& name, int32_t version) const;
    std::mutex recordLock;

private:
    void buildInData();
    PF_OutData snapshotOutData();
    void refreshLayerParams();
    PF_InData inDataFor(const CallContext& call) const;
    PF_Err invoke(PF_Cmd cmd, CallContext& call, PF_OutData* out, void* extra, PF_LayerDef* output, bool withParams);

    EntryPoints entry_;
    PF_InData in_{};
    PF_OutData out_{};
    SPBasicSuite basic_{};
    PF_UtilCallbacks utils_{};
    std::array<PF_ParamDef, 16> params_{};
    std::array<PF_ParamDef*, 16> paramPtrs_{};
    bool paramsReady_ = false;
    Ledger ledger_;
    Faults faults_;
    World* input_ = nullptr;
    int32_t inputOriginX_ = 0, inputOriginY_ = 0;
    World* shape_ = nullptr;
    std::atomic<int64_t> abortPolls_{0};
    std::atomic<int64_t> abortAfter_{-1};
    std::atomic<bool> abortNow_{false};
    std::map<std::pair<std::string, int32_t>, const void*> suites_;
};

// The per-command identity handed to the effect as effect_ref.
struct Host::CallContext {
    Host* host = nullptr;
    // Smart rendering: what pre-render asked for, and what is checked out.
    std::map<A_long, LayerRequest> requests;
    std::vector<LayerRequest> log;
    std::map<A_long, std::unique_ptr<World>> pixels;
    std::vector<A_long> pixelCheckouts, pixelCheckins;
    std::unique_ptr<World> output;
    int32_t outputDepth = 0;
    PF_LRect outputRect{};
    bool outputCheckedOut = false;
    std::map<const PF_ParamDef*, PF_ParamIndex> paramCheckouts;
    // A frame rendered with its own state; its layer parameters point at its worlds.
    std::optional<FrameState> frame;
    std::array<PF_ParamDef*, 16> frameParamPtrs{};
    // Classic render: where the output's origin lies.
    int32_t outputOriginX = 0, outputOriginY = 0;
};

struct Host::DirectCall {
    CallContext context;
    PF_InData in{};
};

}  // namespace vesk::hostsim
