// What the simulated host answers the effect: resolution, probe sizes, keyframed values, faults, abort polls, app facts
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>

#include "AE_Effect.h"
#include "AE_EffectCBSuites.h"
#include "AE_EffectSuites.h"
#include "AE_GeneralPlug.h"
#include "hostsim/faults.h"

namespace vesk::hostsim {

// The host's side of every question the effect asks, scripted by a test or
// tool before the calls; the host reads it while commands run.
class Answers {
public:
    Answers();

    // ---- failures the host call of any name may answer with
    Faults& faults() { return faults_; }

    // ---- resolution: in_data's downsample factors and pixel aspect ratio.
    // Host::setDownsample rescales the layer's full-resolution size as well.
    void setDownsample(PF_RationalScale x, PF_RationalScale y);
    void setPixelAspect(PF_RationalScale par) { pixelAspect_ = par; }
    PF_RationalScale downsampleX() const { return downsampleX_; }
    PF_RationalScale downsampleY() const { return downsampleY_; }
    PF_RationalScale pixelAspect() const { return pixelAspect_; }
    // A size at the current resolution, at full resolution. A factor that is
    // not positive (no host sends one, a fuzzer does) keeps the size, and the
    // result stays within what an A_long holds.
    A_long fullWidth(int32_t size) const;
    A_long fullHeight(int32_t size) const;

    // ---- the sizes checkout_layer reports for a layer; -1: the input's from
    // in_data, the shape layer's from its world
    int32_t inputRefWidth = -1, inputRefHeight = -1;
    int32_t shapeRefWidth = -1, shapeRefHeight = -1;

    // ---- keyframed sliders: a checkout, and the parameter array a command is
    // given, hold the value at the call's time (time / timeScale seconds); the
    // command then gets a copy of the array, so what it writes there is not
    // kept. A slider without an entry keeps the value set.
    std::map<PF_ParamIndex, std::function<double(A_long time, A_u_long timeScale)>> sliderOverTime;
    // A keyframed slider's value at a time; any other parameter is left as it is.
    void valueAtTime(PF_ParamIndex index, A_long time, A_u_long timeScale, PF_ParamDef& param) const;

    // ---- the suites' answers
    AEGP_PluginID pluginIdToGive = 77;
    bool nullDrawingReference = false;
    bool renderEngine = false;
    std::map<PF_App_ColorType, PF_App_Color> appColors;
    void* mainWindow = nullptr;

    // ---- abort polls
    void abortAfterPolls(int64_t polls);  // polls beyond this many say stop
    // Only the calling thread's frames stop, after this many of its own polls
    // (-1: never); for several host threads rendering at once.
    static void abortThisThreadAfterPolls(int64_t polls);
    void requestAbort(bool stop) { abortNow_ = stop; }
    int64_t abortPolls() const { return abortPolls_; }
    // Counts the poll; true when the effect must stop.
    bool pollAbort();

private:
    Faults faults_;
    PF_RationalScale downsampleX_{1, 1}, downsampleY_{1, 1};
    PF_RationalScale pixelAspect_{1, 1};
    std::atomic<int64_t> abortPolls_{0};
    std::atomic<int64_t> abortAfter_{-1};
    std::atomic<bool> abortNow_{false};
};

}  // namespace vesk::hostsim
