// A host the effect can be tested and run in without the real application: the façade over its records, answers and protocols
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "AE_PluginData.h"
#include "SPBasic.h"
#include "hostsim/answers.h"
#include "hostsim/call_context.h"
#include "hostsim/depth.h"
#include "hostsim/effect_layout.h"
#include "hostsim/faults.h"
#include "hostsim/frame_run.h"
#include "hostsim/frame_state.h"
#include "hostsim/ledger.h"
#include "hostsim/param_array.h"
#include "hostsim/recorder.h"
#include "hostsim/world.h"

namespace vesk::hostsim {

// The command entry's signature; the host declares no name for it.
typedef PF_Err (*EffectMainPtr)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                PF_LayerDef* output, void* extra);

// The exports the host drives, however they were obtained (linked in
// natively, or from a loaded .aex on Windows): one effect's command entry,
// the module's registration, and that effect's layout (the first effect's
// unless said).
struct EntryPoints {
    EffectMainPtr effectMain = nullptr;
    PluginDataEntryFunction2Ptr pluginDataEntry = nullptr;
    EffectLayout layout{};
};

// One call of the scan-time registration callback.
struct RegistrationCall {
    void* inPtr = nullptr;
    std::string name, matchName, category, entryPoint;
    A_long kind = 0, apiMajor = 0, apiMinor = 0, reservedInfo = 0;
    std::string supportUrl;
};

// The simulated host. One instance is current at a time (suite functions have
// no context argument, as on the real host); command calls may come from
// several threads at once. What the effect told it is in recorder(), what it
// will answer in answers(), what the effect holds in ledger(); the two render
// protocols are SmartRender and ClassicRender, reached through renderSmart
// and renderClassic.
class Host {
public:
    explicit Host(EntryPoints entry);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host& current();

    // ---- records and instruments
    // The input record every command's is copied from; the downsample and
    // pixel aspect come from answers() and are laid over each copy.
    PF_InData& inData() { return in_; }
    PF_OutData& outData() { return out_; }
    Recorder& recorder() { return recorder_; }
    const Recorder& recorder() const { return recorder_; }
    Answers& answers() { return answers_; }
    const Answers& answers() const { return answers_; }
    Ledger& ledger() { return ledger_; }
    Faults& faults() { return answers_.faults(); }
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
    // Every call of the scan-time registration callback, in order; each
    // answered with `answer`. Every call must pass the host's own inPtr.
    std::vector<RegistrationCall> registrations(PF_Err answer = PF_Err_NONE, PF_Err* result = nullptr);
    // The one call that registered this host's effect (the one naming its
    // entry point); none, or more than one, is an error.
    RegistrationCall registration(PF_Err answer = PF_Err_NONE, PF_Err* result = nullptr);
    const EffectLayout& layout() const { return entry_.layout; }
    // A position the effect may name in a callback.
    bool inParams(PF_ParamIndex index) const { return inParamArray(index, entry_.layout.paramCount); }

    // An input record for calling the module's parts directly, as a command
    // would see it; its callbacks act on this host.
    struct DirectCall {
        CallContext context;
        PF_InData in{};
    };
    std::unique_ptr<DirectCall> directCall();

    // ---- parameter values (popups 1-based, angles 16.16)
    void setPopup(int index, int32_t value);
    void setSlider(int index, double value);
    void setCheckbox(int index, bool value);
    void setAngle(int index, PF_Fixed value);
    void setPoint(int index, PF_Fixed x, PF_Fixed y);

    // ---- layers (at the current resolution); the host keeps the pointers
    void setInput(World* world, int32_t originX = 0, int32_t originY = 0);
    void setShapeLayer(World* world);
    // The depth layer of an effect that has one (its layout says where).
    void setDepthLayer(World* world);
    // Also rescales the layer's full-resolution size in in_data.
    void setDownsample(PF_RationalScale x, PF_RationalScale y);
    void setPixelAspect(PF_RationalScale par) { answers_.setPixelAspect(par); }

    // ---- the two render protocols; with a frame, the render sees that
    // frame's layer, values and time instead of the host's current ones
    FrameRun renderClassic(Depth depth, const FrameState* frame = nullptr);
    FrameRun renderSmart(Depth depth, std::optional<PF_LRect> request = std::nullopt,
                         const FrameState* frame = nullptr, const SmartRenderGate& gate = {});
    // The current layer, shape layer and values, as a frame to change and render.
    FrameState frameState() const;
    // Pre-render only, for tests of one protocol step.
    PF_Err preRender(PF_PreRenderExtra& extra, std::vector<LayerRequest>* requests = nullptr);

    // ---- abort, as the answers script it
    void abortAfterPolls(int64_t polls) { answers_.abortAfterPolls(polls); }
    static void abortThisThreadAfterPolls(int64_t polls) { Answers::abortThisThreadAfterPolls(polls); }
    void requestAbort(bool stop) { answers_.requestAbort(stop); }
    int64_t abortPolls() const { return answers_.abortPolls(); }

    // ---- for the protocols, the callback tables and the suites
    struct Layers {
        World* input = nullptr;
        int32_t inputOriginX = 0, inputOriginY = 0;
        World* shape = nullptr;
        World* depth = nullptr;
    };
    Layers layers() const { return {input_, inputOriginX_, inputOriginY_, shape_, depth_}; }
    // The layers a call sees: its frame's, else the host's current ones.
    Layers layersOf(const CallContext& call) const;
    // The input record a call's command gets: the host's, with the call's
    // frame, origin and the scripted resolution laid over it.
    PF_InData inDataFor(const CallContext& call) const;
    PF_Err invoke(PF_Cmd cmd, CallContext& call, PF_OutData* out, void* extra, PF_LayerDef* output, bool withParams);
    // The output record as it stands, for a frame to work on a copy of.
    PF_OutData snapshotOutData();
    // Keeps a finished frame's message (and, when asked, its request to show
    // it) in the host's output record.
    void keepMessage(const PF_OutData& frameOut, bool withDisplayFlag);
    // PF_UpdateParamUI: the definition's flags change for every later command.
    void updateParamUi(PF_ParamIndex index, const PF_ParamDef& def);
    // Guards the parameter array, the output record and the calls' checkouts
    // against frames on other threads; taken before the recorder's own lock.
    std::mutex& stateLock() { return stateLock_; }

private:
    void buildInData();
    void refreshLayerParams();

    EntryPoints entry_;
    PF_InData in_{};
    PF_OutData out_{};
    SPBasicSuite basic_{};
    PF_UtilCallbacks utils_{};
    ParamArray params_{};
    ParamPointers paramPtrs_{};
    bool paramsReady_ = false;
    Recorder recorder_;
    Answers answers_;
    Ledger ledger_;
    World* input_ = nullptr;
    int32_t inputOriginX_ = 0, inputOriginY_ = 0;
    World* shape_ = nullptr;
    World* depth_ = nullptr;
    std::mutex stateLock_;
};

}  // namespace vesk::hostsim
