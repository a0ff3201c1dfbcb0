// The test host's objects behind the handles it gives the plug-in: effects, clips, parameters, images (host side only)
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ofxCore.h"
#include "ofxImageEffect.h"
#include "ofxParam.h"
#include "property_store.h"
#include "test_host.h"

namespace vesk::ofxtest {

class Effect;

// What an effect object is at the moment: the standard gives descriptors and
// instances different properties and different things the plug-in may do.
enum class Stage { PluginDescriptor, ContextDescriptor, Instance };

using ParamValue = std::variant<int, double, std::string>;

class Param {
public:
    Param(Effect& effect, std::string name, std::string type, const std::string& owner);
    ~Param();
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    OfxParamHandle handle() { return reinterpret_cast<OfxParamHandle>(this); }
    static Param* find(OfxParamHandle handle, const char* call);

    // Pages, groups and push buttons hold no value.
    bool holdsValue() const;
    // The value at `time`: the keys, when there are any (doubles in a straight
    // line between them, every other type held from one key to the next).
    ParamValue valueAt(OfxTime time) const;
    void setValue(const ParamValue& value);
    void setKey(OfxTime time, const ParamValue& value);
    std::vector<OfxTime> keyTimes() const;
    bool deleteKey(OfxTime time);
    void deleteAllKeys();
    // The value the descriptor gave, in the parameter's own type.
    ParamValue defaultValue() const;

    Effect& effect;
    const std::string name;
    const std::string type;
    PropertySet props;

private:
    mutable std::mutex lock_;
    std::optional<ParamValue> value_;  // none: the default
    std::map<OfxTime, ParamValue> keys_;
};

class ParamSet {
public:
    ParamSet(Effect& effect, const std::string& owner);
    ~ParamSet();
    ParamSet(const ParamSet&) = delete;
    ParamSet& operator=(const ParamSet&) = delete;

    OfxParamSetHandle handle() { return reinterpret_cast<OfxParamSetHandle>(this); }
    static ParamSet* find(OfxParamSetHandle handle, const char* call);
    Param* named(const std::string& name) const;

    Effect& effect;
    PropertySet props;
    std::vector<std::unique_ptr<Param>> params;  // in the order defined
};

// A clip and the layer the host serves through it.
class Clip {
public:
    Clip(Effect& effect, std::string name, const std::string& owner);
    ~Clip();
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    OfxImageClipHandle handle() { return reinterpret_cast<OfxImageClipHandle>(this); }
    static Clip* find(OfxImageClipHandle handle, const char* call);
    bool isOutput() const { return name == kOfxImageEffectOutputClipName; }
    bool connected() const { return isOutput() || picture.width > 0; }
    // The layer in pixels at the render scale, and in canonical coordinates.
    OfxRectI layerPixels() const { return OfxRectI{0, 0, picture.width, picture.height}; }
    OfxRectD layerCanonical() const;

    Effect& effect;
    const std::string name;
    PropertySet props;
    Picture picture;
    Serving serving;
    OfxPointD scale{1.0, 1.0};
    // The part the host hands over at the next render, in pixels; none: the
    // whole layer.
    std::optional<OfxRectI> served;
};

// One image handed to the plug-in: a property set and the pixels behind it.
class Image {
public:
    Image(Effect& effect, Clip& clip, std::shared_ptr<std::vector<unsigned char>> memory, uint64_t serial);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // The live image whose property set is `handle`; null when there is none.
    static Image* find(OfxPropertySetHandle handle);

    Effect& effect;
    Clip& clip;
    PropertySet props;
    std::shared_ptr<std::vector<unsigned char>> memory;
};

// The output buffer of the render under way, shared by every image of the
// Output clip the plug-in fetches during it.
struct RenderTarget {
    bool active = false;
    OfxRectI window{};
    OfxRectI regionOfDefinition{};  // pixels
    OfxPointD scale{1.0, 1.0};
    std::string depth;
    std::string components;
    std::string premultiplication;
    bool negativeStride = false;
    std::shared_ptr<std::vector<unsigned char>> memory;
};

class Effect {
public:
    Effect(Stage stage, std::string what);
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    OfxImageEffectHandle handle() { return reinterpret_cast<OfxImageEffectHandle>(this); }
    static Effect* find(OfxImageEffectHandle handle, const char* call);
    Clip* clip(const std::string& name) const;
    bool inAction(const char* action) const;

    // Images the plug-in holds, oldest first.
    Image* keep(std::unique_ptr<Image> image);
    bool drop(Image* image);
    // Releases what the plug-in still holds; how many there were.
    std::size_t dropAll();

    Stage stage;
    std::string what;
    std::string context;
    PropertySet props;
    ParamSet params;
    std::vector<std::unique_ptr<Clip>> clips;

    // The action the plug-in is in (null between actions), for the rules that
    // depend on it.
    std::atomic<const char*> action{nullptr};
    std::atomic<int> abortPolls{-1};
    std::atomic<int> editDepth{0};
    OfxTime time = 0.0;
    RenderTarget target;
    OfxRectD lastRegionOfDefinition{};
    bool clipPreferencesDue = true;

private:
    std::mutex imagesLock_;
    std::vector<std::unique_ptr<Image>> images_;
};

// What the host checks when an action returns: a status of the standard's,
// and no image still held (which it then releases).
void checkActionEnd(const char* action, Effect* effect, OfxStatus status);

// An image of `clip` over `bounds`, as clipGetImage hands one out.
std::unique_ptr<Image> inputImage(Effect& effect, Clip& clip, const OfxRectI& bounds);

// Suites and property lists, shared by the host's files.
const void* fetchSuite(OfxPropertySetHandle host, const char* name, int version);
void defineHostProperties(PropertySet& set);
void definePluginDescriptorProperties(PropertySet& set, const std::string& bundlePath);
void makeInstanceProperties(PropertySet& set, const std::string& context);
void defineClipDescriptorProperties(PropertySet& set, const std::string& name);
void makeClipInstanceProperties(PropertySet& set);
void defineParamSetProperties(PropertySet& set);
void makeParamSetInstanceProperties(PropertySet& set);
void defineParamDescriptorProperties(PropertySet& set, const std::string& type, const std::string& name);
void makeParamInstanceProperties(PropertySet& set);
// The host's property set, which fetchSuite checks its handle against.
PropertySet& hostProperties();

// The pixels a canonical rectangle touches at a render scale and pixel
// aspect, as few as hold it (a rounding error adds no column); the overlap of
// two pixel rectangles, empty as {0, 0, 0, 0}.
OfxRectI pixelsOf(const OfxRectD& r, OfxPointD scale, double aspect);
OfxRectI intersection(const OfxRectI& a, const OfxRectI& b);

// Pixels: bytes per channel and channels per pixel of the standard's names.
std::size_t channelBytes(const std::string& depth);
std::size_t channelCount(const std::string& components);

}  // namespace vesk::ofxtest
