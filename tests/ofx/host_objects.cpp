// The host's objects: registered while alive, so that a suite can refuse a stale handle; parameter values and keys
#include "host_objects.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "host_ledger.h"

namespace vesk::ofxtest {
namespace {

LiveHandles& liveEffects() {
    static LiveHandles live;
    return live;
}
LiveHandles& liveParamSets() {
    static LiveHandles live;
    return live;
}
LiveHandles& liveParams() {
    static LiveHandles live;
    return live;
}
LiveHandles& liveClips() {
    static LiveHandles live;
    return live;
}

// Images are found by their property set, which is what the plug-in holds.
struct LiveImages {
    std::mutex lock;
    std::unordered_map<const void*, Image*> images;
};

LiveImages& liveImages() {
    static LiveImages live;
    return live;
}

template <class T, class Handle>
T* findLive(LiveHandles& live, Handle handle, const char* call, const char* kind) {
    if (handle != nullptr && live.contains(handle)) return reinterpret_cast<T*>(handle);
    ledger().violation(std::string(call) + " given a handle that is not a live " + kind);
    return nullptr;
}

}  // namespace

OfxRectI pixelsOf(const OfxRectD& r, OfxPointD scale, double aspect) {
    const double sx = scale.x / aspect;
    return OfxRectI{int(std::floor(r.x1 * sx + 1e-6)), int(std::floor(r.y1 * scale.y + 1e-6)),
                    int(std::ceil(r.x2 * sx - 1e-6)), int(std::ceil(r.y2 * scale.y - 1e-6))};
}

OfxRectI intersection(const OfxRectI& a, const OfxRectI& b) {
    OfxRectI r{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
    if (r.x2 <= r.x1 || r.y2 <= r.y1) return OfxRectI{0, 0, 0, 0};
    return r;
}

// ---- parameters ----

Param::Param(Effect& e, std::string n, std::string t, const std::string& owner)
    : effect(e), name(std::move(n)), type(std::move(t)), props("the " + type + " parameter \"" + name + "\" of " + owner) {
    liveParams().add(this);
}

Param::~Param() { liveParams().remove(this); }

Param* Param::find(OfxParamHandle handle, const char* call) {
    return findLive<Param>(liveParams(), handle, call, "parameter");
}

bool Param::holdsValue() const {
    return type != kOfxParamTypePage && type != kOfxParamTypeGroup && type != kOfxParamTypePushButton;
}

ParamValue Param::defaultValue() const {
    if (type == kOfxParamTypeDouble) return props.number(kOfxParamPropDefault).value_or(0.0);
    if (type == kOfxParamTypeString) return props.string(kOfxParamPropDefault).value_or("");
    return props.integer(kOfxParamPropDefault).value_or(0);
}

ParamValue Param::valueAt(OfxTime time) const {
    const std::lock_guard<std::mutex> lock(lock_);
    if (keys_.empty()) return value_ ? *value_ : defaultValue();
    const auto after = keys_.lower_bound(time);
    if (after == keys_.end()) return std::prev(after)->second;
    if (after->first == time || after == keys_.begin()) return after->second;
    const auto before = std::prev(after);
    const double* a = std::get_if<double>(&before->second);
    const double* b = std::get_if<double>(&after->second);
    if (a == nullptr || b == nullptr) return before->second;
    const double t = (time - before->first) / (after->first - before->first);
    return *a + (*b - *a) * t;
}

void Param::setValue(const ParamValue& value) {
    const std::lock_guard<std::mutex> lock(lock_);
    value_ = value;
    keys_.clear();
}

void Param::setKey(OfxTime time, const ParamValue& value) {
    const std::lock_guard<std::mutex> lock(lock_);
    keys_[time] = value;
}

std::vector<OfxTime> Param::keyTimes() const {
    const std::lock_guard<std::mutex> lock(lock_);
    std::vector<OfxTime> times;
    for (const auto& [t, v] : keys_) times.push_back(t);
    return times;
}

bool Param::deleteKey(OfxTime time) {
    const std::lock_guard<std::mutex> lock(lock_);
    return keys_.erase(time) != 0;
}

void Param::deleteAllKeys() {
    const std::lock_guard<std::mutex> lock(lock_);
    keys_.clear();
}

ParamSet::ParamSet(Effect& e, const std::string& owner) : effect(e), props("the parameter set of " + owner) {
    liveParamSets().add(this);
}

ParamSet::~ParamSet() { liveParamSets().remove(this); }

ParamSet* ParamSet::find(OfxParamSetHandle handle, const char* call) {
    return findLive<ParamSet>(liveParamSets(), handle, call, "parameter set");
}

Param* ParamSet::named(const std::string& name) const {
    for (const auto& p : params)
        if (p->name == name) return p.get();
    return nullptr;
}

// ---- clips ----

Clip::Clip(Effect& e, std::string n, const std::string& owner)
    : effect(e), name(std::move(n)), props("the " + name + " clip of " + owner) {
    liveClips().add(this);
}

Clip::~Clip() { liveClips().remove(this); }

Clip* Clip::find(OfxImageClipHandle handle, const char* call) {
    return findLive<Clip>(liveClips(), handle, call, "clip");
}

OfxRectD Clip::layerCanonical() const {
    const double sx = scale.x / serving.pixelAspect;
    return OfxRectD{0.0, 0.0, picture.width / sx, picture.height / scale.y};
}

// ---- images ----

Image::Image(Effect& e, Clip& c, std::shared_ptr<std::vector<unsigned char>> m, uint64_t serial)
    : effect(e), clip(c), props("image #" + std::to_string(serial) + " of the " + c.name + " clip"), memory(std::move(m)) {
    LiveImages& live = liveImages();
    const std::lock_guard<std::mutex> lock(live.lock);
    live.images[&props] = this;
    ++ledger().liveImages;
}

Image::~Image() {
    LiveImages& live = liveImages();
    const std::lock_guard<std::mutex> lock(live.lock);
    live.images.erase(&props);
    --ledger().liveImages;
}

Image* Image::find(OfxPropertySetHandle handle) {
    LiveImages& live = liveImages();
    const std::lock_guard<std::mutex> lock(live.lock);
    const auto it = live.images.find(handle);
    return it != live.images.end() ? it->second : nullptr;
}

// ---- effects ----

Effect::Effect(Stage s, std::string w) : stage(s), what(w), props(w), params(*this, w) { liveEffects().add(this); }

Effect::~Effect() {
    liveEffects().remove(this);
    images_.clear();
}

Effect* Effect::find(OfxImageEffectHandle handle, const char* call) {
    return findLive<Effect>(liveEffects(), handle, call, "image effect");
}

Clip* Effect::clip(const std::string& name) const {
    for (const auto& c : clips)
        if (c->name == name) return c.get();
    return nullptr;
}

bool Effect::inAction(const char* name) const {
    const char* a = action.load();
    return a != nullptr && std::string_view(a) == name;
}

Image* Effect::keep(std::unique_ptr<Image> image) {
    const std::lock_guard<std::mutex> lock(imagesLock_);
    images_.push_back(std::move(image));
    return images_.back().get();
}

bool Effect::drop(Image* image) {
    std::unique_ptr<Image> gone;
    {
        const std::lock_guard<std::mutex> lock(imagesLock_);
        const auto it = std::find_if(images_.begin(), images_.end(), [&](const auto& i) { return i.get() == image; });
        if (it == images_.end()) return false;
        gone = std::move(*it);
        images_.erase(it);
    }
    return true;
}

std::size_t Effect::dropAll() {
    std::vector<std::unique_ptr<Image>> gone;
    {
        const std::lock_guard<std::mutex> lock(imagesLock_);
        gone.swap(images_);
    }
    return gone.size();
}

}  // namespace vesk::ofxtest
