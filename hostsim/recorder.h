// What the effect told the simulated host: definitions, UI updates, stream flags, drawing, suite use and checkouts
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectUI.h"
#include "AE_GeneralPlug.h"
#include "DrawbotSuite.h"

namespace vesk::hostsim {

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

// Everything the effect told the host, in the order it said it. The host's
// callbacks and suites write through the member functions, which take the
// lock, since frames call the host from several threads at once; tests read
// the records (and clear or seed them) between calls.
class Recorder {
public:
    std::vector<PF_ParamDef> addedParams;
    std::vector<PF_CustomUIInfo> registeredUi;
    std::string optionsButtonName;
    std::vector<std::pair<PF_ParamIndex, PF_ParamDef>> updatedParamUi;
    // The flags set per parameter; a test may seed them as a stored project would.
    std::map<PF_ParamIndex, AEGP_DynStreamFlags> streamFlags;
    std::vector<std::pair<PF_ParamIndex, bool>> hiddenCalls;
    std::vector<AEGP_PluginID> effectRequestIds;  // plug-in id of each effect and stream request
    std::vector<std::string> suiteEvents;         // "+<name> v<version>" on acquire, "-..." on release
    std::vector<ParamCheckoutRecord> paramCheckoutLog;
    int64_t aegpRegistrations = 0;
    std::vector<ImageRecord> images;
    std::vector<DrawRecord> draws;

    void paramAdded(const PF_ParamDef& def);
    void uiRegistered(const PF_CustomUIInfo& info);
    void optionsButtonNamed(std::string name);
    void paramUiUpdated(PF_ParamIndex index, const PF_ParamDef& def);
    void streamFlagSet(PF_ParamIndex index, AEGP_DynStreamFlags flag, bool set);
    void effectRequested(AEGP_PluginID plugin);
    void suiteEvent(std::string event);
    void paramCheckedOut(const ParamCheckoutRecord& checkout);
    void aegpRegistered();
    // The image's number from 1, which serves as its reference.
    std::size_t imageMade(ImageRecord image);
    void statePushed();
    void transformed(const DRAWBOT_MatrixF32& matrix);
    void imageDrawn(const DRAWBOT_PointF32& origin, float alpha);

private:
    // The draw the next drawing call belongs to; a call without a pushed
    // state starts one, so that nothing drawn goes unrecorded.
    DrawRecord& lastDraw();

    std::mutex lock_;
};

}  // namespace vesk::hostsim
