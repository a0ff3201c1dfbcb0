// A small OpenFX host on the standard's HostSupport library: loads bundles, serves clips from pictures, renders and records
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// HostSupport's headers rely on one another in this order.
#include "ofxCore.h"
#include "ofxImageEffect.h"
#include "ofxMemory.h"
#include "ofxPixels.h"
#include "ofxhBinary.h"
#include "ofxhPropertySuite.h"
#include "ofxhClip.h"
#include "ofxhParam.h"
#include "ofxhMemory.h"
#include "ofxhImageEffect.h"
#include "ofxhPluginAPICache.h"
#include "ofxhPluginCache.h"
#include "ofxhHost.h"
#include "ofxhImageEffectAPI.h"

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

// How a clip hands its pictures to the plug-in.
struct Serving {
    std::string depth = kOfxBitDepthFloat;
    std::string premult = kOfxImagePreMultiplied;
    std::string components = kOfxImageComponentRGBA;
    bool negativeStride = false;  // rows stored top row first, the data pointer at the bottom row
    double pixelAspect = 1.0;
};

// What the host counts, for the tests to check that nothing is left behind.
struct Ledger {
    std::atomic<int64_t> liveImages{0};
    std::atomic<int64_t> liveBlocks{0};       // memory-suite blocks not yet freed
    std::atomic<bool> refuseMemory{false};
    std::mutex messageLock;
    std::vector<std::string> errors;  // error messages the plug-in sent

    void reset();
    std::string lastError();
};

Ledger& ledger();

class TestClip;

// One effect instance with the host's side of its clips and parameters.
class TestInstance final : public OFX::Host::ImageEffect::Instance {
public:
    TestInstance(OFX::Host::ImageEffect::ImageEffectPlugin* plugin, OFX::Host::ImageEffect::Descriptor& desc,
                 const std::string& context);

    // The layer a clip serves (at the render scale the next render uses), or
    // disconnects it (an empty picture).
    void serve(const std::string& clip, const Picture& picture, const Serving& serving, OfxPointD renderScale);
    // Sets a parameter by name; false when there is none of that name.
    bool setDouble(const std::string& name, double v);
    bool setInt(const std::string& name, int v);
    bool setChoice(const std::string& name, int v);
    bool setBool(const std::string& name, bool v);

    // Asks the regions of interest for `window` (pixels at `scale`), serves
    // only those, renders and returns the output image's pixels over
    // `window` (in layer coordinates of the source, rows top to bottom).
    OfxStatus render(const OfxRectI& window, OfxPointD scale, Picture& out);
    // The region of definition in pixels at `scale`.
    OfxStatus regionOfDefinition(OfxPointD scale, OfxRectI& rod);
    std::map<std::string, OfxRectD> regionsOfInterest(const OfxRectD& roi, OfxPointD scale);

    // The host says stop after `polls` questions (a negative count: never).
    void abortAfter(int polls) { abortPolls_ = polls; }
    int abortPolls() const { return abortPolls_; }

    TestClip* testClip(const std::string& name) const;

    // HostSupport's questions.
    const std::string& getDefaultOutputFielding() const override;
    OFX::Host::ImageEffect::ClipInstance* newClipInstance(OFX::Host::ImageEffect::Instance* plugin,
                                                          OFX::Host::ImageEffect::ClipDescriptor* descriptor,
                                                          int index) override;
    OfxStatus vmessage(const char* type, const char* id, const char* format, va_list args) override;
    OfxStatus setPersistentMessage(const char* type, const char* id, const char* format, va_list args) override;
    OfxStatus clearPersistentMessage() override;
    void getProjectSize(double& xSize, double& ySize) const override;
    void getProjectOffset(double& xOffset, double& yOffset) const override;
    void getProjectExtent(double& xSize, double& ySize) const override;
    double getProjectPixelAspectRatio() const override;
    double getEffectDuration() const override { return 1.0; }
    double getFrameRate() const override { return 25.0; }
    double getFrameRecursive() const override { return 0.0; }
    void getRenderScaleRecursive(double& x, double& y) const override;
    OFX::Host::Param::Instance* newParam(const std::string& name, OFX::Host::Param::Descriptor& descriptor) override;
    OfxStatus editBegin(const std::string&) override { return kOfxStatOK; }
    OfxStatus editEnd() override { return kOfxStatOK; }
    void progressStart(const std::string&, const std::string&) override {}
    void progressEnd() override {}
    bool progressUpdate(double) override { return true; }
    double timeLineGetTime() override { return 0.0; }
    void timeLineGotoTime(double) override {}
    void timeLineGetBounds(double& t1, double& t2) override { t1 = t2 = 0.0; }
    int abort() override;

private:
    std::atomic<int> abortPolls_{-1};
    OfxPointD scale_{1.0, 1.0};
};

// A clip: the source and shape serve a picture, the output gets one image
// over the render window, which the host keeps until it has read it.
class TestClip final : public OFX::Host::ImageEffect::ClipInstance {
public:
    TestClip(TestInstance* effect, OFX::Host::ImageEffect::ClipDescriptor* descriptor);
    ~TestClip() override;

    void serve(const Picture& picture, const Serving& serving, OfxPointD scale);
    void setServedRegion(const OfxRectD* roi);  // null: the whole layer
    void setOutputWindow(const OfxRectI& window, OfxPointD scale);
    // The output's pixels over the window, rows top to bottom in the source's
    // layer coordinates (`layerTop`: the source layer's top edge in pixels).
    bool takeOutput(Picture& out, int32_t layerTop);
    const Serving& serving() const { return serving_; }

    const std::string& getUnmappedBitDepth() const override { return serving_.depth; }
    const std::string& getUnmappedComponents() const override { return serving_.components; }
    const std::string& getPremult() const override { return serving_.premult; }
    double getAspectRatio() const override { return serving_.pixelAspect; }
    double getFrameRate() const override { return 25.0; }
    void getFrameRange(double& s, double& e) const override { s = e = 0.0; }
    const std::string& getFieldOrder() const override;
    bool getConnected() const override;
    double getUnmappedFrameRate() const override { return 25.0; }
    void getUnmappedFrameRange(double& s, double& e) const override { s = e = 0.0; }
    bool getContinuousSamples() const override { return false; }
    OFX::Host::ImageEffect::Image* getImage(OfxTime time, const OfxRectD* optionalBounds) override;
#ifdef OFX_SUPPORTS_OPENGLRENDER
    OFX::Host::ImageEffect::Texture* loadTexture(OfxTime, const char*, const OfxRectD*) override { return nullptr; }
#endif
    OfxRectD getRegionOfDefinition(OfxTime time) const override;

private:
    OfxRectI layerPixels() const;

    TestInstance* effect_;
    Picture picture_;
    Serving serving_;
    OfxPointD scale_{1.0, 1.0};
    bool hasRegion_ = false;
    OfxRectD region_{};
    OfxRectI window_{};
    OFX::Host::ImageEffect::Image* output_ = nullptr;  // the host's reference to the output image
};

class TestHost final : public OFX::Host::ImageEffect::Host {
public:
    TestHost();

    OFX::Host::ImageEffect::Instance* newInstance(void* clientData, OFX::Host::ImageEffect::ImageEffectPlugin* plugin,
                                                  OFX::Host::ImageEffect::Descriptor& desc,
                                                  const std::string& context) override;
    OFX::Host::ImageEffect::Descriptor* makeDescriptor(OFX::Host::ImageEffect::ImageEffectPlugin* plugin) override;
    OFX::Host::ImageEffect::Descriptor* makeDescriptor(const OFX::Host::ImageEffect::Descriptor& rootContext,
                                                       OFX::Host::ImageEffect::ImageEffectPlugin* plug) override;
    OFX::Host::ImageEffect::Descriptor* makeDescriptor(const std::string& bundlePath,
                                                       OFX::Host::ImageEffect::ImageEffectPlugin* plug) override;
    OfxStatus vmessage(const char* type, const char* id, const char* format, va_list args) override;
    OfxStatus setPersistentMessage(const char* type, const char* id, const char* format, va_list args) override;
    OfxStatus clearPersistentMessage() override { return kOfxStatOK; }
#ifdef OFX_SUPPORTS_OPENGLRENDER
    OfxStatus flushOpenGLResources() const override { return kOfxStatFailed; }
#endif
    const void* fetchSuite(const char* suiteName, int suiteVersion) override;
};

// The plug-ins of the bundles in `folder`, described; the effect called `id`.
class PluginShelf {
public:
    explicit PluginShelf(const std::string& folder);
    ~PluginShelf();
    OFX::Host::ImageEffect::ImageEffectPlugin* plugin(const std::string& id);
    // A new instance in `context`, its create action run, or null.
    std::unique_ptr<TestInstance> create(const std::string& id, const std::string& context);

private:
    TestHost host_;
    std::unique_ptr<OFX::Host::ImageEffect::PluginCache> cache_;
};

}  // namespace vesk::ofxtest
