// The suites the test host offers: image effect, parameter, memory, message and multi-thread, each call checked
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "host_objects.h"
#include "ofxMemory.h"
#include "ofxMessage.h"
#include "ofxMultiThread.h"

namespace vesk::ofxtest {
namespace {

std::string actionName(const Effect& e) {
    const char* a = e.action.load();
    return a != nullptr ? a : "no action";
}

// ---- pixels ----

void storeChannel(unsigned char* p, const std::string& depth, std::size_t c, float v) {
    if (depth == kOfxBitDepthFloat) {
        std::memcpy(p + c * 4, &v, 4);
        return;
    }
    const float held = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f);
    if (depth == kOfxBitDepthByte) {
        p[c] = uint8_t(std::lround(held * 255.0f));
    } else {
        const uint16_t s = uint16_t(std::lround(held * 65535.0f));
        std::memcpy(p + c * 2, &s, 2);
    }
}

std::atomic<uint64_t> imageSerial{0};

// The image's properties over `memory`, which holds its rows bottom row first
// (or top row first with a negative stride).
std::unique_ptr<Image> makeImage(Effect& e, Clip& clip, const OfxRectI& bounds, const OfxRectI& rod,
                                 std::shared_ptr<std::vector<unsigned char>> memory, const std::string& depth,
                                 const std::string& components, const std::string& premult, double aspect,
                                 bool negativeStride) {
    auto image = std::make_unique<Image>(e, clip, std::move(memory), imageSerial++);
    const int64_t width = std::max(0, bounds.x2 - bounds.x1);
    const int64_t rows = std::max(0, bounds.y2 - bounds.y1);
    const int64_t rowBytes = width * int64_t(channelCount(components) * channelBytes(depth));
    unsigned char* data = image->memory->empty() ? nullptr : image->memory->data();
    if (data != nullptr && negativeStride && rows > 0) data += (rows - 1) * rowBytes;
    PropertySet& p = image->props;
    p.addString(kOfxPropType, kOfxTypeImage);
    p.addString(kOfxImageEffectPropPixelDepth, depth);
    p.addString(kOfxImageEffectPropComponents, components);
    p.addString(kOfxImageEffectPropPreMultiplication, premult);
    p.addDoubles(kOfxImageEffectPropRenderScale, {clip.scale.x, clip.scale.y}, 2);
    p.addDouble(kOfxImagePropPixelAspectRatio, aspect);
    p.addPointer(kOfxImagePropData, data);
    p.addInts(kOfxImagePropBounds, {bounds.x1, bounds.y1, bounds.x2, bounds.y2}, 4);
    p.addInts(kOfxImagePropRegionOfDefinition, {rod.x1, rod.y1, rod.x2, rod.y2}, 4);
    p.addInt(kOfxImagePropRowBytes, int(negativeStride ? -rowBytes : rowBytes));
    p.addString(kOfxImagePropField, kOfxImageFieldNone);
    p.addString(kOfxImagePropUniqueIdentifier, p.what());
    return image;
}

}  // namespace

// An input clip's layer over `bounds`, at the clip's depth and components as
// the clip preferences settled them, in the premultiplication the host holds.
std::unique_ptr<Image> inputImage(Effect& e, Clip& clip, const OfxRectI& bounds) {
    const std::string depth = clip.props.string(kOfxImageEffectPropPixelDepth).value_or(kOfxBitDepthFloat);
    const std::string components = clip.props.string(kOfxImageEffectPropComponents).value_or(kOfxImageComponentRGBA);
    const std::string premult = clip.serving.premult;
    const double aspect = clip.props.number(kOfxImagePropPixelAspectRatio).value_or(1.0);
    const std::size_t channels = channelCount(components);
    const std::size_t pixelBytes = channels * channelBytes(depth);
    const std::size_t width = std::size_t(std::max(0, bounds.x2 - bounds.x1));
    const std::size_t rows = std::size_t(std::max(0, bounds.y2 - bounds.y1));
    auto memory = std::make_shared<std::vector<unsigned char>>(width * rows * pixelBytes);
    const bool negative = clip.serving.negativeStride;
    const bool straight = premult == kOfxImageUnPreMultiplied;
    for (int32_t y = bounds.y1; y < bounds.y2; ++y) {
        const std::size_t row = negative ? std::size_t(bounds.y2 - 1 - y) : std::size_t(y - bounds.y1);
        for (int32_t x = bounds.x1; x < bounds.x2; ++x) {
            const float* s = clip.picture.at(x, clip.picture.height - 1 - y);
            unsigned char* p = memory->data() + (row * width + std::size_t(x - bounds.x1)) * pixelBytes;
            const float a = s[3];
            const float k = straight ? (a > 0.0f ? 1.0f / a : 0.0f) : 1.0f;
            if (channels == 1) {
                storeChannel(p, depth, 0, a);
                continue;
            }
            for (std::size_t c = 0; c < 3; ++c) storeChannel(p, depth, c, s[c] * k);
            if (channels == 4) storeChannel(p, depth, 3, a);
        }
    }
    return makeImage(e, clip, bounds, clip.layerPixels(), std::move(memory), depth, components, premult, aspect,
                     negative);
}

namespace {

// ---- the image effect suite ----

OfxStatus getPropertySet(OfxImageEffectHandle h, OfxPropertySetHandle* props) {
    Effect* e = Effect::find(h, "getPropertySet");
    if (e == nullptr || props == nullptr) return kOfxStatErrBadHandle;
    *props = e->props.handle();
    return kOfxStatOK;
}

OfxStatus getParamSet(OfxImageEffectHandle h, OfxParamSetHandle* params) {
    Effect* e = Effect::find(h, "getParamSet");
    if (e == nullptr || params == nullptr) return kOfxStatErrBadHandle;
    *params = e->params.handle();
    return kOfxStatOK;
}

OfxStatus clipDefine(OfxImageEffectHandle h, const char* name, OfxPropertySetHandle* props) {
    Effect* e = Effect::find(h, "clipDefine");
    if (e == nullptr || name == nullptr) return kOfxStatErrBadHandle;
    if (e->stage != Stage::ContextDescriptor || !e->inAction(kOfxImageEffectActionDescribeInContext)) {
        ledger().violation(std::string("clipDefine(\"") + name + "\") outside the describe-in-context action (in " +
                           actionName(*e) + ")");
        return kOfxStatErrUnsupported;
    }
    if (e->clip(name) != nullptr) {
        ledger().violation(std::string("clipDefine(\"") + name + "\") of a clip defined already");
        return kOfxStatErrExists;
    }
    e->clips.push_back(std::make_unique<Clip>(*e, name, e->what));
    defineClipDescriptorProperties(e->clips.back()->props, name);
    if (props != nullptr) *props = e->clips.back()->props.handle();
    return kOfxStatOK;
}

OfxStatus clipGetHandle(OfxImageEffectHandle h, const char* name, OfxImageClipHandle* clip,
                        OfxPropertySetHandle* props) {
    Effect* e = Effect::find(h, "clipGetHandle");
    if (e == nullptr || name == nullptr || clip == nullptr) return kOfxStatErrBadHandle;
    if (e->stage != Stage::Instance) {
        ledger().violation(std::string("clipGetHandle(\"") + name + "\") on a descriptor");
        return kOfxStatErrBadHandle;
    }
    Clip* c = e->clip(name);
    if (c == nullptr) {
        ledger().violation(std::string("clipGetHandle(\"") + name + "\"): the plug-in defined no such clip in the " +
                           e->context + " context");
        return kOfxStatErrUnknown;
    }
    *clip = c->handle();
    if (props != nullptr) *props = c->props.handle();
    return kOfxStatOK;
}

OfxStatus clipGetPropertySet(OfxImageClipHandle h, OfxPropertySetHandle* props) {
    Clip* c = Clip::find(h, "clipGetPropertySet");
    if (c == nullptr || props == nullptr) return kOfxStatErrBadHandle;
    *props = c->props.handle();
    return kOfxStatOK;
}

OfxStatus clipGetImage(OfxImageClipHandle h, OfxTime time, const OfxRectD* region, OfxPropertySetHandle* image) {
    Clip* c = Clip::find(h, "clipGetImage");
    if (c == nullptr || image == nullptr) return kOfxStatErrBadHandle;
    *image = nullptr;
    Effect& e = c->effect;
    const std::string call = "clipGetImage on the " + c->name + " clip";
    if (e.stage != Stage::Instance) {
        ledger().violation(call + " of a descriptor");
        return kOfxStatErrBadHandle;
    }
    if (!e.inAction(kOfxImageEffectActionRender) && !e.inAction(kOfxActionInstanceChanged)) {
        ledger().violation(call + " outside the render and instance-changed actions (in " + actionName(e) + ")");
        return kOfxStatFailed;
    }
    // The plug-in asked for no temporal access, so only the frame at hand.
    if (time != e.time) {
        ledger().violation(call + " at time " + std::to_string(time) + " while rendering time " + std::to_string(e.time));
        return kOfxStatFailed;
    }
    if (!c->connected()) return kOfxStatFailed;
    std::unique_ptr<Image> made;
    if (c->isOutput()) {
        const RenderTarget& t = e.target;
        if (!t.active) return kOfxStatFailed;
        made = makeImage(e, *c, t.window, t.regionOfDefinition, t.memory, t.depth, t.components, t.premultiplication,
                         c->props.number(kOfxImagePropPixelAspectRatio).value_or(1.0), t.negativeStride);
    } else {
        OfxRectI bounds = c->served ? *c->served : c->layerPixels();
        if (region != nullptr) bounds = intersection(bounds, pixelsOf(*region, c->scale, c->serving.pixelAspect));
        made = inputImage(e, *c, bounds);
    }
    *image = e.keep(std::move(made))->props.handle();
    return kOfxStatOK;
}

OfxStatus clipReleaseImage(OfxPropertySetHandle h) {
    Image* image = Image::find(h);
    if (image == nullptr) {
        ledger().violation("clipReleaseImage of a handle that is not a live image (released already, or never one)");
        return kOfxStatErrBadHandle;
    }
    image->effect.drop(image);
    return kOfxStatOK;
}

OfxStatus clipGetRegionOfDefinition(OfxImageClipHandle h, OfxTime, OfxRectD* bounds) {
    Clip* c = Clip::find(h, "clipGetRegionOfDefinition");
    if (c == nullptr || bounds == nullptr) return kOfxStatErrBadHandle;
    if (c->effect.stage != Stage::Instance) {
        ledger().violation("clipGetRegionOfDefinition on the " + c->name + " clip of a descriptor");
        return kOfxStatErrBadHandle;
    }
    if (c->isOutput()) {
        // The effect's own answer, as the host last worked it out.
        *bounds = c->effect.lastRegionOfDefinition;
        return kOfxStatOK;
    }
    *bounds = c->connected() ? c->layerCanonical() : OfxRectD{0.0, 0.0, 0.0, 0.0};
    return kOfxStatOK;
}

int abortRender(OfxImageEffectHandle h) {
    Effect* e = Effect::find(h, "abort");
    if (e == nullptr) return 0;
    int polls = e->abortPolls.load();
    while (polls > 0 && !e->abortPolls.compare_exchange_weak(polls, polls - 1)) {
    }
    return polls == 0 ? 1 : 0;
}

// Handles whose objects the host owns until the plug-in gives them back, so
// that nothing is lost when it never does.
template <class T>
class OwnedHandles {
public:
    T* add(std::unique_ptr<T> object) {
        const std::lock_guard<std::mutex> lock(lock_);
        T* raw = object.get();
        objects_[raw] = std::move(object);
        return raw;
    }
    T* find(const void* handle, const char* call, const char* kind) const {
        {
            const std::lock_guard<std::mutex> lock(lock_);
            const auto it = objects_.find(handle);
            if (it != objects_.end()) return it->second.get();
        }
        ledger().violation(std::string(call) + " given a handle that is not a live " + kind);
        return nullptr;
    }
    void erase(const void* handle) {
        std::unique_ptr<T> gone;
        const std::lock_guard<std::mutex> lock(lock_);
        const auto it = objects_.find(handle);
        if (it == objects_.end()) return;
        gone = std::move(it->second);
        objects_.erase(it);
    }

private:
    mutable std::mutex lock_;
    std::unordered_map<const void*, std::unique_ptr<T>> objects_;
};

// Image memory: a block of the host's allocator and how often it is locked.
struct ImageMemory {
    explicit ImageMemory(void* b) : block(b) {}
    ~ImageMemory() { ledger().release(block); }
    ImageMemory(const ImageMemory&) = delete;
    ImageMemory& operator=(const ImageMemory&) = delete;

    void* const block;
    std::atomic<int> locks{0};
};

OwnedHandles<ImageMemory>& imageMemory() {
    static OwnedHandles<ImageMemory> live;
    return live;
}

ImageMemory* findImageMemory(OfxImageMemoryHandle h, const char* call) {
    return imageMemory().find(h, call, "image memory");
}

OfxStatus imageMemoryAlloc(OfxImageEffectHandle h, size_t bytes, OfxImageMemoryHandle* memory) {
    if (memory == nullptr) return kOfxStatErrBadHandle;
    *memory = nullptr;
    if (h != nullptr && Effect::find(h, "imageMemoryAlloc") == nullptr) return kOfxStatErrBadHandle;
    void* block = ledger().allocate(bytes, "image effect suite");
    if (block == nullptr) return kOfxStatErrMemory;
    *memory = reinterpret_cast<OfxImageMemoryHandle>(imageMemory().add(std::make_unique<ImageMemory>(block)));
    return kOfxStatOK;
}

OfxStatus imageMemoryFree(OfxImageMemoryHandle h) {
    if (findImageMemory(h, "imageMemoryFree") == nullptr) return kOfxStatErrBadHandle;
    imageMemory().erase(h);
    return kOfxStatOK;
}

OfxStatus imageMemoryLock(OfxImageMemoryHandle h, void** data) {
    ImageMemory* m = findImageMemory(h, "imageMemoryLock");
    if (m == nullptr || data == nullptr) return kOfxStatErrBadHandle;
    ++m->locks;
    *data = m->block;
    return kOfxStatOK;
}

OfxStatus imageMemoryUnlock(OfxImageMemoryHandle h) {
    ImageMemory* m = findImageMemory(h, "imageMemoryUnlock");
    if (m == nullptr) return kOfxStatErrBadHandle;
    if (m->locks.fetch_sub(1) <= 0) {
        ++m->locks;
        ledger().violation("imageMemoryUnlock of memory that is not locked");
        return kOfxStatErrBadHandle;
    }
    return kOfxStatOK;
}

const OfxImageEffectSuiteV1 kImageEffectSuite = {
    getPropertySet,   getParamSet,     clipDefine,       clipGetHandle,   clipGetPropertySet,
    clipGetImage,     clipReleaseImage, clipGetRegionOfDefinition, abortRender, imageMemoryAlloc,
    imageMemoryFree,  imageMemoryLock, imageMemoryUnlock};

// ---- the parameter suite ----

bool hasType(const std::string& type) {
    static const char* const kTypes[] = {kOfxParamTypeInteger, kOfxParamTypeDouble, kOfxParamTypeBoolean,
                                         kOfxParamTypeChoice,  kOfxParamTypeString, kOfxParamTypeGroup,
                                         kOfxParamTypePage,    kOfxParamTypePushButton};
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

OfxStatus paramDefine(OfxParamSetHandle h, const char* type, const char* name, OfxPropertySetHandle* props) {
    ParamSet* set = ParamSet::find(h, "paramDefine");
    if (set == nullptr || type == nullptr || name == nullptr) return kOfxStatErrBadHandle;
    Effect& e = set->effect;
    const std::string call = std::string("paramDefine(\"") + name + "\")";
    if (e.stage != Stage::ContextDescriptor || !e.inAction(kOfxImageEffectActionDescribeInContext)) {
        ledger().violation(call + " outside the describe-in-context action (in " + actionName(e) + ")");
        return kOfxStatErrUnsupported;
    }
    if (!hasType(type)) {
        ledger().violation(call + " of type " + type + ", which this host does not offer");
        return kOfxStatErrUnsupported;
    }
    if (set->named(name) != nullptr) {
        ledger().violation(call + " of a parameter defined already");
        return kOfxStatErrExists;
    }
    set->params.push_back(std::make_unique<Param>(e, name, type, e.what));
    defineParamDescriptorProperties(set->params.back()->props, type, name);
    if (props != nullptr) *props = set->params.back()->props.handle();
    return kOfxStatOK;
}

OfxStatus paramGetHandle(OfxParamSetHandle h, const char* name, OfxParamHandle* param, OfxPropertySetHandle* props) {
    ParamSet* set = ParamSet::find(h, "paramGetHandle");
    if (set == nullptr || name == nullptr || param == nullptr) return kOfxStatErrBadHandle;
    Param* p = set->named(name);
    if (p == nullptr) {
        ledger().violation(std::string("paramGetHandle(\"") + name + "\"): the plug-in defined no such parameter");
        return kOfxStatErrUnknown;
    }
    *param = p->handle();
    if (props != nullptr) *props = p->props.handle();
    return kOfxStatOK;
}

OfxStatus paramSetGetPropertySet(OfxParamSetHandle h, OfxPropertySetHandle* props) {
    ParamSet* set = ParamSet::find(h, "paramSetGetPropertySet");
    if (set == nullptr || props == nullptr) return kOfxStatErrBadHandle;
    *props = set->props.handle();
    return kOfxStatOK;
}

OfxStatus paramGetPropertySet(OfxParamHandle h, OfxPropertySetHandle* props) {
    Param* p = Param::find(h, "paramGetPropertySet");
    if (p == nullptr || props == nullptr) return kOfxStatErrBadHandle;
    *props = p->props.handle();
    return kOfxStatOK;
}

// A parameter with a value, of an instance; null (and a violation) if not.
Param* valued(OfxParamHandle h, const char* call) {
    Param* p = Param::find(h, call);
    if (p == nullptr) return nullptr;
    if (p->effect.stage != Stage::Instance) {
        ledger().violation(std::string(call) + " on \"" + p->name + "\" of a descriptor, which has no value");
        return nullptr;
    }
    if (!p->holdsValue()) {
        ledger().violation(std::string(call) + " on \"" + p->name + "\", a " + p->type + ", which has no value");
        return nullptr;
    }
    return p;
}

// Strings handed out stay until the thread asks again, which the standard
// allows and which keeps threads from overwriting each other's.
thread_local std::string handedOutString;

void handOut(const Param& p, const ParamValue& v, va_list args) {
    if (p.type == kOfxParamTypeDouble) {
        *va_arg(args, double*) = std::get<double>(v);
    } else if (p.type == kOfxParamTypeString) {
        handedOutString = std::get<std::string>(v);
        *va_arg(args, const char**) = handedOutString.c_str();
    } else {
        *va_arg(args, int*) = std::get<int>(v);
    }
}

ParamValue takeIn(const Param& p, va_list args) {
    if (p.type == kOfxParamTypeDouble) return va_arg(args, double);
    if (p.type == kOfxParamTypeString) {
        const char* s = va_arg(args, const char*);
        return std::string(s != nullptr ? s : "");
    }
    return va_arg(args, int);
}

// The plug-in may change values while the host is not asking it for pixels
// or geometry.
bool maySetValues(const Effect& e) {
    static const char* const kNotWhile[] = {kOfxImageEffectActionRender,
                                            kOfxImageEffectActionBeginSequenceRender,
                                            kOfxImageEffectActionEndSequenceRender,
                                            kOfxImageEffectActionGetRegionOfDefinition,
                                            kOfxImageEffectActionGetRegionsOfInterest,
                                            kOfxImageEffectActionGetClipPreferences,
                                            kOfxImageEffectActionIsIdentity,
                                            kOfxImageEffectActionGetFramesNeeded,
                                            kOfxImageEffectActionGetTimeDomain};
    for (const char* a : kNotWhile)
        if (e.inAction(a)) return false;
    return true;
}

OfxStatus paramGetValue(OfxParamHandle h, ...) {
    Param* p = valued(h, "paramGetValue");
    if (p == nullptr) return kOfxStatErrBadHandle;
    va_list args;
    va_start(args, h);
    handOut(*p, p->valueAt(p->effect.time), args);
    va_end(args);
    return kOfxStatOK;
}

OfxStatus paramGetValueAtTime(OfxParamHandle h, OfxTime time, ...) {
    Param* p = valued(h, "paramGetValueAtTime");
    if (p == nullptr) return kOfxStatErrBadHandle;
    va_list args;
    va_start(args, time);
    handOut(*p, p->valueAt(time), args);
    va_end(args);
    return kOfxStatOK;
}

OfxStatus paramGetDerivative(OfxParamHandle h, OfxTime time, ...) {
    Param* p = valued(h, "paramGetDerivative");
    if (p == nullptr) return kOfxStatErrBadHandle;
    if (p->type != kOfxParamTypeDouble) {
        ledger().violation("paramGetDerivative on \"" + p->name + "\", a " + p->type);
        return kOfxStatErrBadHandle;
    }
    // The slope of the straight line between the keys either side.
    const std::vector<OfxTime> keys = p->keyTimes();
    double slope = 0.0;
    const auto after = std::upper_bound(keys.begin(), keys.end(), time);
    if (after != keys.begin() && after != keys.end()) {
        const OfxTime t0 = *std::prev(after), t1 = *after;
        slope = (std::get<double>(p->valueAt(t1)) - std::get<double>(p->valueAt(t0))) / (t1 - t0);
    }
    va_list args;
    va_start(args, time);
    *va_arg(args, double*) = slope;
    va_end(args);
    return kOfxStatOK;
}

OfxStatus paramGetIntegral(OfxParamHandle h, OfxTime time1, OfxTime time2, ...) {
    Param* p = valued(h, "paramGetIntegral");
    if (p == nullptr) return kOfxStatErrBadHandle;
    if (p->type != kOfxParamTypeDouble) {
        ledger().violation("paramGetIntegral on \"" + p->name + "\", a " + p->type);
        return kOfxStatErrBadHandle;
    }
    // Exact for a value without keys; keyed values the host does not integrate.
    if (!p->keyTimes().empty()) return kOfxStatErrUnsupported;
    va_list args;
    va_start(args, time2);
    *va_arg(args, double*) = std::get<double>(p->valueAt(time1)) * (time2 - time1);
    va_end(args);
    return kOfxStatOK;
}

OfxStatus setValue(Param* p, const char* call, std::optional<OfxTime> time, va_list args) {
    if (!maySetValues(p->effect)) {
        ledger().violation(std::string(call) + " on \"" + p->name + "\" in " + actionName(p->effect));
        return kOfxStatErrUnsupported;
    }
    const ParamValue v = takeIn(*p, args);
    if (time) p->setKey(*time, v);
    else p->setValue(v);
    return kOfxStatOK;
}

OfxStatus paramSetValue(OfxParamHandle h, ...) {
    Param* p = valued(h, "paramSetValue");
    if (p == nullptr) return kOfxStatErrBadHandle;
    va_list args;
    va_start(args, h);
    const OfxStatus s = setValue(p, "paramSetValue", std::nullopt, args);
    va_end(args);
    return s;
}

OfxStatus paramSetValueAtTime(OfxParamHandle h, OfxTime time, ...) {
    Param* p = valued(h, "paramSetValueAtTime");
    if (p == nullptr) return kOfxStatErrBadHandle;
    va_list args;
    va_start(args, time);
    const OfxStatus s = setValue(p, "paramSetValueAtTime", time, args);
    va_end(args);
    return s;
}

OfxStatus paramGetNumKeys(OfxParamHandle h, unsigned int* count) {
    Param* p = valued(h, "paramGetNumKeys");
    if (p == nullptr || count == nullptr) return kOfxStatErrBadHandle;
    *count = unsigned(p->keyTimes().size());
    return kOfxStatOK;
}

OfxStatus paramGetKeyTime(OfxParamHandle h, unsigned int nth, OfxTime* time) {
    Param* p = valued(h, "paramGetKeyTime");
    if (p == nullptr || time == nullptr) return kOfxStatErrBadHandle;
    const std::vector<OfxTime> keys = p->keyTimes();
    if (nth >= keys.size()) return kOfxStatErrBadIndex;
    *time = keys[nth];
    return kOfxStatOK;
}

OfxStatus paramGetKeyIndex(OfxParamHandle h, OfxTime time, int direction, int* index) {
    Param* p = valued(h, "paramGetKeyIndex");
    if (p == nullptr || index == nullptr) return kOfxStatErrBadHandle;
    const std::vector<OfxTime> keys = p->keyTimes();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::size_t k = direction < 0 ? keys.size() - 1 - i : i;
        const bool found = direction == 0 ? keys[k] == time : direction < 0 ? keys[k] < time : keys[k] > time;
        if (found) {
            *index = int(k);
            return kOfxStatOK;
        }
    }
    return kOfxStatFailed;
}

OfxStatus paramDeleteKey(OfxParamHandle h, OfxTime time) {
    Param* p = valued(h, "paramDeleteKey");
    if (p == nullptr) return kOfxStatErrBadHandle;
    return p->deleteKey(time) ? kOfxStatOK : kOfxStatErrBadIndex;
}

OfxStatus paramDeleteAllKeys(OfxParamHandle h) {
    Param* p = valued(h, "paramDeleteAllKeys");
    if (p == nullptr) return kOfxStatErrBadHandle;
    p->deleteAllKeys();
    return kOfxStatOK;
}

OfxStatus paramCopy(OfxParamHandle to, OfxParamHandle from, OfxTime, const OfxRangeD*) {
    if (valued(to, "paramCopy") == nullptr || valued(from, "paramCopy") == nullptr) return kOfxStatErrBadHandle;
    return kOfxStatErrUnsupported;
}

OfxStatus paramEditBegin(OfxParamSetHandle h, const char*) {
    ParamSet* set = ParamSet::find(h, "paramEditBegin");
    if (set == nullptr) return kOfxStatErrBadHandle;
    ++set->effect.editDepth;
    return kOfxStatOK;
}

OfxStatus paramEditEnd(OfxParamSetHandle h) {
    ParamSet* set = ParamSet::find(h, "paramEditEnd");
    if (set == nullptr) return kOfxStatErrBadHandle;
    if (set->effect.editDepth.fetch_sub(1) <= 0) {
        ++set->effect.editDepth;
        ledger().violation("paramEditEnd without a paramEditBegin");
        return kOfxStatFailed;
    }
    return kOfxStatOK;
}

const OfxParameterSuiteV1 kParameterSuite = {
    paramDefine,        paramGetHandle,   paramSetGetPropertySet, paramGetPropertySet, paramGetValue,
    paramGetValueAtTime, paramGetDerivative, paramGetIntegral,     paramSetValue,       paramSetValueAtTime,
    paramGetNumKeys,    paramGetKeyTime,  paramGetKeyIndex,       paramDeleteKey,      paramDeleteAllKeys,
    paramCopy,          paramEditBegin,   paramEditEnd};

// ---- the memory suite ----

OfxStatus memoryAlloc(void* handle, size_t bytes, void** data) {
    if (data == nullptr) return kOfxStatErrBadHandle;
    *data = nullptr;
    if (handle != nullptr && Effect::find(static_cast<OfxImageEffectHandle>(handle), "memoryAlloc") == nullptr)
        return kOfxStatErrBadHandle;
    *data = ledger().allocate(bytes, "memory suite");
    return *data != nullptr ? kOfxStatOK : kOfxStatErrMemory;
}

OfxStatus memoryFree(void* data) {
    if (!ledger().release(data)) {
        ledger().violation("memoryFree of a block that is not live (freed already, or never allocated)");
        return kOfxStatErrBadHandle;
    }
    return kOfxStatOK;
}

const OfxMemorySuiteV1 kMemorySuite = {memoryAlloc, memoryFree};

// ---- the message suites ----

// The host reads no format from the plug-in: the standard's format is
// printf's, so text passed as the format is read for conversions (a '%' in a
// file or clip name would read arguments that were never passed). The only
// format accepted is "%s", with the text as its argument; anything else is a
// violation, recorded without being interpreted.
OfxStatus message(const char* call, void* handle, const char* type, const char* format, va_list args) {
    static const char* const kTypes[] = {kOfxMessageFatal,   kOfxMessageError, kOfxMessageWarning,
                                         kOfxMessageMessage, kOfxMessageLog,   kOfxMessageQuestion};
    if (handle != nullptr && Effect::find(static_cast<OfxImageEffectHandle>(handle), call) == nullptr)
        return kOfxStatErrBadHandle;
    if (type == nullptr || std::none_of(std::begin(kTypes), std::end(kTypes),
                                        [&](const char* t) { return std::strcmp(t, type) == 0; })) {
        ledger().violation(std::string(call) + " of type \"" + (type != nullptr ? type : "(null)") +
                           "\", which is none of the standard's");
        return kOfxStatErrValue;
    }
    if (format == nullptr) {
        ledger().violation(std::string(call) + " with a null format");
        return kOfxStatErrValue;
    }
    std::string text;
    if (std::strcmp(format, "%s") == 0) {
        const char* s = va_arg(args, const char*);
        text = s != nullptr ? s : "(null)";
    } else {
        text = format;
        ledger().violation(std::string(call) + " with the format \"" + text +
                           "\": text is passed as the argument of \"%s\", never as the format");
    }
    ledger().message(type, text);
    return std::strcmp(type, kOfxMessageQuestion) == 0 ? kOfxStatReplyYes : kOfxStatOK;
}

OfxStatus messageV1(void* handle, const char* type, const char*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const OfxStatus s = message("message", handle, type, format, args);
    va_end(args);
    return s;
}

OfxStatus setPersistentMessage(void* handle, const char* type, const char*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const OfxStatus s = message("setPersistentMessage", handle, type, format, args);
    va_end(args);
    return s;
}

OfxStatus clearPersistentMessage(void* handle) {
    if (handle != nullptr && Effect::find(static_cast<OfxImageEffectHandle>(handle), "clearPersistentMessage") == nullptr)
        return kOfxStatErrBadHandle;
    return kOfxStatOK;
}

const OfxMessageSuiteV1 kMessageSuiteV1 = {messageV1};
const OfxMessageSuiteV2 kMessageSuiteV2 = {messageV1, setPersistentMessage, clearPersistentMessage};

// ---- the multi-thread suite ----

thread_local unsigned int threadIndex = 0;
thread_local bool spawnedThread = false;

OfxStatus multiThread(OfxThreadFunctionV1 function, unsigned int count, void* argument) {
    if (function == nullptr) return kOfxStatErrBadHandle;
    if (count == 0) count = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (unsigned int i = 0; i < count; ++i)
        threads.emplace_back([=] {
            threadIndex = i;
            spawnedThread = true;
            function(i, count, argument);
        });
    for (std::thread& t : threads) t.join();
    return kOfxStatOK;
}

OfxStatus multiThreadNumCPUs(unsigned int* count) {
    if (count == nullptr) return kOfxStatErrBadHandle;
    *count = std::max(1u, std::thread::hardware_concurrency());
    return kOfxStatOK;
}

OfxStatus multiThreadIndex(unsigned int* index) {
    if (index == nullptr) return kOfxStatErrBadHandle;
    *index = threadIndex;
    return kOfxStatOK;
}

int multiThreadIsSpawnedThread() { return spawnedThread ? 1 : 0; }

// A counting lock: the standard's mutexes may be locked again by their owner.
struct HostMutex {
    std::recursive_mutex lock;
};

OwnedHandles<HostMutex>& mutexes() {
    static OwnedHandles<HostMutex> live;
    return live;
}

HostMutex* findMutex(OfxMutexHandle h, const char* call) { return mutexes().find(h, call, "mutex"); }

OfxStatus mutexCreate(OfxMutexHandle* mutex, int lockCount) {
    if (mutex == nullptr) return kOfxStatErrBadHandle;
    HostMutex* m = mutexes().add(std::make_unique<HostMutex>());
    for (int i = 0; i < lockCount; ++i) m->lock.lock();
    *mutex = reinterpret_cast<OfxMutexHandle>(m);
    return kOfxStatOK;
}

OfxStatus mutexDestroy(const OfxMutexHandle h) {
    if (findMutex(h, "mutexDestroy") == nullptr) return kOfxStatErrBadHandle;
    mutexes().erase(h);
    return kOfxStatOK;
}

OfxStatus mutexLock(const OfxMutexHandle h) {
    HostMutex* m = findMutex(h, "mutexLock");
    if (m == nullptr) return kOfxStatErrBadHandle;
    m->lock.lock();
    return kOfxStatOK;
}

OfxStatus mutexUnLock(const OfxMutexHandle h) {
    HostMutex* m = findMutex(h, "mutexUnLock");
    if (m == nullptr) return kOfxStatErrBadHandle;
    m->lock.unlock();
    return kOfxStatOK;
}

OfxStatus mutexTryLock(const OfxMutexHandle h) {
    HostMutex* m = findMutex(h, "mutexTryLock");
    if (m == nullptr) return kOfxStatErrBadHandle;
    return m->lock.try_lock() ? kOfxStatOK : kOfxStatFailed;
}

const OfxMultiThreadSuiteV1 kMultiThreadSuite = {multiThread,  multiThreadNumCPUs, multiThreadIndex,
                                                 multiThreadIsSpawnedThread, mutexCreate, mutexDestroy,
                                                 mutexLock,    mutexUnLock,        mutexTryLock};

// ---- fetchSuite ----

struct Offer {
    const char* name;
    int version;
    const void* suite;
};

const Offer kOffers[] = {{kOfxPropertySuite, 1, &propertySuite()},
                         {kOfxImageEffectSuite, 1, &kImageEffectSuite},
                         {kOfxParameterSuite, 1, &kParameterSuite},
                         {kOfxMemorySuite, 1, &kMemorySuite},
                         {kOfxMessageSuite, 1, &kMessageSuiteV1},
                         {kOfxMessageSuite, 2, &kMessageSuiteV2},
                         {kOfxMultiThreadSuite, 1, &kMultiThreadSuite}};

}  // namespace

PropertySet& hostProperties() {
    static PropertySet* const host = [] {
        // Never destroyed: the plug-in may hold the handle until the process ends.
        auto* s = new PropertySet("the host");
        defineHostProperties(*s);
        return s;
    }();
    return *host;
}

const void* fetchSuite(OfxPropertySetHandle host, const char* name, int version) {
    if (host != hostProperties().handle())
        ledger().violation(std::string("fetchSuite(\"") + (name != nullptr ? name : "(null)") +
                           "\") with a handle that is not the host's");
    if (name == nullptr) {
        ledger().violation("fetchSuite with a null name");
        return nullptr;
    }
    bool known = false;
    for (const Offer& o : kOffers) {
        if (std::strcmp(o.name, name) != 0) continue;
        if (o.version == version) return o.suite;
        known = true;
    }
    if (known)
        ledger().violation(std::string("fetchSuite(\"") + name + "\", " + std::to_string(version) +
                           "): a version of the suite this host does not offer");
    else
        ledger().unknownSuite(name, version);
    return nullptr;
}

}  // namespace vesk::ofxtest
