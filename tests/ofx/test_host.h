// A strict OpenFX host of our own: loads the bundle, plays the host's part in every action, serves clips from pictures
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host_ledger.h"
#include "ofxCore.h"
#include "ofxImageEffect.h"
#include "property_store.h"

namespace vesk::ofxtest {

// A picture as the tests hold it: premultiplied float R, G, B, A, rows top to
// bottom, pixel (0, 0) the layer's top-left corner.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    // Where pixel (0, 0) lies in layer coordinates (a result may reach left
    // of and above the layer).
    int32_t left = 0;
    int32_t top = 0;
    std::vector<float> rgba;

    Picture() = default;
    Picture(int32_t w, int32_t h, int32_t l = 0, int32_t t = 0)
        : width(w), height(h), left(l), top(t), rgba(std::size_t(w) * std::size_t(h) * 4, 0.0f) {}
    float* at(int32_t x, int32_t y) { return rgba.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4; }
    const float* at(int32_t x, int32_t y) const {
        return rgba.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    }
};

// How the host holds a clip's layer, before the plug-in's clip preferences.
struct Serving {
    std::string depth = kOfxBitDepthFloat;
    std::string premult = kOfxImagePreMultiplied;
    std::string components = kOfxImageComponentRGBA;
    // Every image of the render (the output's too) stored top row first, the
    // data pointer at the bottom row and the row stride negative.
    bool negativeStride = false;
    double pixelAspect = 1.0;
    // A host that hands over what it has, whatever the clip preferences said.
    bool ignoresPreferences = false;
};

// How the host drives a frame.
enum class RenderSteps {
    // Clip preferences when due, region of definition, regions of interest
    // (each input served as exactly the region asked for), begin sequence
    // render, render, end sequence render.
    Full,
    // The render action alone, every input served whole: what a multimedia
    // framework does.
    Bare,
};

class Effect;
class Host;

// One instance of the plug-in. Destroying it sends the destroy-instance action.
class Instance {
public:
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    const std::string& context() const;
    const PropertySet& properties() const;

    // The parameters, in the order the plug-in defined them.
    std::vector<std::string> paramNames() const;
    // Null when the plug-in defined no such parameter.
    const PropertySet* paramProperties(const std::string& name) const;
    // Values set as a user would (choices 0-based); false when there is no
    // parameter of that name and type. The plug-in is not told: see changed().
    bool setDouble(const std::string& name, double value);
    bool setInt(const std::string& name, int value);
    bool setChoice(const std::string& name, int value);
    bool setBool(const std::string& name, bool value);
    // A key: the value at `time` (between keys the host interpolates).
    bool setDoubleKey(const std::string& name, OfxTime time, double value);
    // Begin instance changed, instance changed for `param`, end instance changed.
    OfxStatus changed(const std::string& param);

    // Null when the plug-in defined no such clip.
    const PropertySet* clipProperties(const std::string& name) const;
    // The layer a clip serves at `scale` (the scale the next renders use); an
    // empty picture disconnects the clip.
    void serve(const std::string& clip, const Picture& picture, const Serving& serving, OfxPointD scale);

    // The time the actions ask about (0 to start with).
    void setTime(OfxTime time);
    OfxStatus clipPreferences();
    OfxStatus regionOfDefinition(OfxPointD scale, OfxRectD& canonical);
    // The region of definition in pixels at `scale`.
    OfxStatus regionOfDefinitionPixels(OfxPointD scale, OfxRectI& pixels);
    // The regions of interest of every input clip for `region` (canonical).
    OfxStatus regionsOfInterest(const OfxRectD& region, OfxPointD scale, std::map<std::string, OfxRectD>& rois);
    OfxStatus isIdentity(const OfxRectI& window, OfxPointD scale, std::string& clip, OfxTime& time);
    // Renders `window` (pixels at `scale`) and returns the output image's
    // pixels over it, in layer coordinates of the source, rows top to bottom.
    OfxStatus render(const OfxRectI& window, OfxPointD scale, Picture& out, RenderSteps steps = RenderSteps::Full);
    OfxStatus purgeCaches();

    // The host says stop after `polls` questions (a negative count: never).
    void abortAfter(int polls);
    int abortPolls() const;

private:
    friend class Host;
    Instance(Host& host, std::unique_ptr<Effect> effect);
    OfxStatus renderSteps(const OfxRectI& window, OfxPointD scale, Picture& out, RenderSteps steps);

    Host& host_;
    std::unique_ptr<Effect> effect_;
};

// The host, with the bundle's binary loaded and the plug-in described in every
// context both support. One per process: the plug-in is loaded once and
// unloaded by finish().
class Host {
public:
    static Host& shared();
    // The unload action, then the host lets go of its descriptors; records
    // anything the plug-in leaves behind. Nothing happens if shared() never ran.
    static void finish();

    // Empty when the plug-in loaded and described itself; else why not.
    const std::string& problem() const { return problem_; }
    const OfxPlugin* plugin() const { return plugin_; }
    // After the describe action; null when it failed.
    const PropertySet* descriptor() const;
    // After the describe-in-context action; null for a context not described.
    const PropertySet* contextDescriptor(const std::string& context) const;
    // The clips and parameters a context descriptor defined, in order.
    std::vector<std::string> contextClips(const std::string& context) const;
    std::vector<std::string> contextParams(const std::string& context) const;
    const PropertySet* contextParamProperties(const std::string& context, const std::string& name) const;
    const PropertySet* contextClipProperties(const std::string& context, const std::string& name) const;

    // A new instance from the context's descriptor, its create action run;
    // null when that failed (`status` says how).
    std::unique_ptr<Instance> create(const std::string& context, OfxStatus* status = nullptr);
    // The way of a multimedia framework: on one effect handle, the load,
    // describe, describe-in-context and create-instance actions, the
    // descriptor becoming the instance in place; null when one failed.
    std::unique_ptr<Instance> createOnOneHandle(const std::string& context, OfxStatus* status = nullptr);

    // Runs an action and checks what the plug-in did in it (public for the
    // suites' and the instances' use).
    OfxStatus call(const char* action, Effect* effect, PropertySet* in, PropertySet* out);

    ~Host();

private:
    Host();
    void load();
    void unload();

    std::string problem_;
    void* binary_ = nullptr;
    const OfxPlugin* plugin_ = nullptr;
    bool loaded_ = false;
    std::unique_ptr<Effect> descriptor_;
    std::map<std::string, std::unique_ptr<Effect>> contexts_;
};

}  // namespace vesk::ofxtest
