// The recorder's writes, each under its lock since the effect's worker threads call the host too
#include "hostsim/recorder.h"

namespace vesk::hostsim {

// Appends what the effect told the host to public lists, one short lock per write. Drawing is the
// part with an order: statePushed opens a record, and transformed and imageDrawn then fill in the
// newest one. The lock covers these writes only, so code reading the lists directly has to wait
// until the effect's threads are done.
void Recorder::paramAdded(const PF_ParamDef& def) {
    std::lock_guard<std::mutex> g(lock_);
    addedParams.push_back(def);
}

void Recorder::uiRegistered(const PF_CustomUIInfo& info) {
    std::lock_guard<std::mutex> g(lock_);
    registeredUi.push_back(info);
}

void Recorder::optionsButtonNamed(std::string name) {
    std::lock_guard<std::mutex> g(lock_);
    optionsButtonName = std::move(name);
}

void Recorder::paramUiUpdated(PF_ParamIndex index, const PF_ParamDef& def) {
    std::lock_guard<std::mutex> g(lock_);
    updatedParamUi.emplace_back(index, def);
}

void Recorder::streamFlagSet(PF_ParamIndex index, AEGP_DynStreamFlags flag, bool set) {
    std::lock_guard<std::mutex> g(lock_);
    AEGP_DynStreamFlags& flags = streamFlags[index];
    // Other bits keep their state: clearing 1 in 5 leaves 4.
    flags = set ? (flags | flag) : (flags & ~flag);
    // Calls are logged even when they change nothing, in order; a mask combining this flag with
    // others is not.
    if (flag == AEGP_DynStreamFlag_HIDDEN) hiddenCalls.emplace_back(index, set);
}

void Recorder::effectRequested(AEGP_PluginID plugin) {
    std::lock_guard<std::mutex> g(lock_);
    effectRequestIds.push_back(plugin);
}

void Recorder::suiteEvent(std::string event) {
    std::lock_guard<std::mutex> g(lock_);
    suiteEvents.push_back(std::move(event));
}

void Recorder::paramCheckedOut(const ParamCheckoutRecord& checkout) {
    std::lock_guard<std::mutex> g(lock_);
    paramCheckoutLog.push_back(checkout);
}

void Recorder::aegpRegistered() {
    std::lock_guard<std::mutex> g(lock_);
    ++aegpRegistrations;
}

std::size_t Recorder::imageMade(ImageRecord image) {
    std::lock_guard<std::mutex> g(lock_);
    images.push_back(std::move(image));
    // Taken under the same lock as the append, this is the image's 1-based number: the first gets
    // 1, so its index in images is one less.
    return images.size();
}

void Recorder::statePushed() {
    std::lock_guard<std::mutex> g(lock_);
    draws.emplace_back();
}

void Recorder::transformed(const DRAWBOT_MatrixF32& matrix) {
    std::lock_guard<std::mutex> g(lock_);
    lastDraw().matrix = matrix;
    lastDraw().transformed = true;
}

void Recorder::imageDrawn(const DRAWBOT_PointF32& origin, float alpha) {
    std::lock_guard<std::mutex> g(lock_);
    lastDraw().origin = origin;
    lastDraw().alpha = alpha;
    lastDraw().drawn = true;
}

// The caller must already hold lock_, which cannot be taken twice by one thread. A transform or
// draw before any push gets a record made for it, so back() never meets an empty list.
DrawRecord& Recorder::lastDraw() {
    if (draws.empty()) draws.emplace_back();
    return draws.back();
}

}  // namespace vesk::hostsim
