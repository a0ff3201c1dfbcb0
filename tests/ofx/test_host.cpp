// The test host's answers to HostSupport: clips served from pictures, parameters kept by value, a memory suite that can refuse
#include "test_host.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "ofxhPluginCache.h"

namespace vesk::ofxtest {
namespace {

// ---- memory suite: the host's allocator, counted, and able to refuse ----

OfxStatus memoryAlloc(void*, size_t bytes, void** data) {
    *data = nullptr;
    if (ledger().refuseMemory) return kOfxStatErrMemory;
    *data = std::malloc(bytes == 0 ? 1 : bytes);
    if (*data == nullptr) return kOfxStatErrMemory;
    ++ledger().liveBlocks;
    return kOfxStatOK;
}

OfxStatus memoryFree(void* data) {
    if (data == nullptr) return kOfxStatErrBadHandle;
    std::free(data);
    --ledger().liveBlocks;
    return kOfxStatOK;
}

const OfxMemorySuiteV1 kMemorySuite = {memoryAlloc, memoryFree};

std::string formatted(const char* format, va_list args);

// Errors are kept for the tests; a question is answered yes.
OfxStatus recordMessage(const char* type, const char* format, va_list args) {
    const std::string text = formatted(format, args);
    if (std::strcmp(type, kOfxMessageError) == 0 || std::strcmp(type, kOfxMessageFatal) == 0) {
        std::lock_guard<std::mutex> lock(ledger().messageLock);
        ledger().errors.push_back(text);
    }
    return std::strcmp(type, kOfxMessageQuestion) == 0 ? kOfxStatReplyYes : kOfxStatOK;
}

std::string formatted(const char* format, va_list args) {
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

// ---- images ----

std::size_t channelBytes(const std::string& depth) {
    if (depth == kOfxBitDepthByte) return 1;
    if (depth == kOfxBitDepthShort) return 2;
    return 4;
}

// An image the host owns the pixels of; counted so a test sees every image
// the plug-in fetched come back.
class TestImage final : public OFX::Host::ImageEffect::Image {
public:
    TestImage(OFX::Host::ImageEffect::ClipInstance& clip, OfxPointD scale, const OfxRectI& bounds, const OfxRectI& rod,
              std::size_t pixelBytes, bool negativeStride, std::vector<unsigned char>&& memory)
        : OFX::Host::ImageEffect::Image(clip, scale.x, scale.y, nullptr, bounds, rod,
                                        rowBytesFor(bounds, pixelBytes, negativeStride), kOfxImageFieldNone, "test"),
          memory_(std::move(memory)) {
        const int64_t rows = bounds.y2 - bounds.y1;
        const int rowBytes = getIntProperty(kOfxImagePropRowBytes);
        // Row y1 is the bottom row; with a negative stride it is the last in memory.
        unsigned char* base = memory_.data();
        if (rowBytes < 0 && rows > 0) base += (rows - 1) * int64_t(-rowBytes);
        setPointerProperty(kOfxImagePropData, memory_.empty() ? nullptr : base);
        ++ledger().liveImages;
    }
    ~TestImage() override { --ledger().liveImages; }

    unsigned char* pixel(int x, int y) {
        const OfxRectI b = bounds();
        auto* base = static_cast<unsigned char*>(getPointerProperty(kOfxImagePropData));
        return base + int64_t(y - b.y1) * getIntProperty(kOfxImagePropRowBytes) +
               int64_t(x - b.x1) * int64_t(pixelBytes());
    }
    OfxRectI bounds() const {
        return OfxRectI{getIntProperty(kOfxImagePropBounds, 0), getIntProperty(kOfxImagePropBounds, 1),
                        getIntProperty(kOfxImagePropBounds, 2), getIntProperty(kOfxImagePropBounds, 3)};
    }
    std::size_t pixelBytes() const { return 4 * channelBytes(getStringProperty(kOfxImageEffectPropPixelDepth)); }

private:
    static int rowBytesFor(const OfxRectI& b, std::size_t pixelBytes, bool negative) {
        const int bytes = int(std::size_t(std::max(0, b.x2 - b.x1)) * pixelBytes);
        return negative ? -bytes : bytes;
    }

    std::vector<unsigned char> memory_;
};

void storeChannel(unsigned char* p, const std::string& depth, int c, float v) {
    if (depth == kOfxBitDepthFloat) {
        reinterpret_cast<float*>(p)[c] = v;
        return;
    }
    const float held = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f);
    if (depth == kOfxBitDepthByte)
        p[c] = uint8_t(std::lround(held * 255.0f));
    else
        reinterpret_cast<uint16_t*>(p)[c] = uint16_t(std::lround(held * 65535.0f));
}

float loadChannel(const unsigned char* p, const std::string& depth, int c) {
    if (depth == kOfxBitDepthFloat) return reinterpret_cast<const float*>(p)[c];
    if (depth == kOfxBitDepthByte) return float(p[c]) / 255.0f;
    return float(reinterpret_cast<const uint16_t*>(p)[c]) / 65535.0f;
}

OfxRectI intersection(const OfxRectI& a, const OfxRectI& b) {
    OfxRectI r{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
    if (r.x2 <= r.x1 || r.y2 <= r.y1) return OfxRectI{0, 0, 0, 0};
    return r;
}

OfxRectI pixelsOf(const OfxRectD& r, OfxPointD scale, double aspect) {
    const double sx = scale.x / aspect;
    return OfxRectI{int(std::floor(r.x1 * sx + 1e-6)), int(std::floor(r.y1 * scale.y + 1e-6)),
                    int(std::ceil(r.x2 * sx - 1e-6)), int(std::ceil(r.y2 * scale.y - 1e-6))};
}

// ---- parameters: values kept by the host, defaults from the descriptor ----

template <class Base, class T>
class StoredParam final : public Base {
public:
    StoredParam(OFX::Host::Param::Descriptor& d, OFX::Host::Param::SetInstance* set, T initial)
        : Base(d, set), value_(initial) {}
    OfxStatus get(T& v) override {
        v = value_;
        return kOfxStatOK;
    }
    OfxStatus get(OfxTime, T& v) override { return get(v); }
    OfxStatus set(T v) override {
        value_ = v;
        return kOfxStatOK;
    }
    OfxStatus set(OfxTime, T v) override { return set(v); }

private:
    T value_;
};

class StoredDouble final : public OFX::Host::Param::DoubleInstance {
public:
    StoredDouble(OFX::Host::Param::Descriptor& d, OFX::Host::Param::SetInstance* set)
        : DoubleInstance(d, set), value_(d.getProperties().getDoubleProperty(kOfxParamPropDefault)) {}
    OfxStatus get(double& v) override {
        v = value_;
        return kOfxStatOK;
    }
    OfxStatus get(OfxTime, double& v) override { return get(v); }
    OfxStatus set(double v) override {
        value_ = v;
        return kOfxStatOK;
    }
    OfxStatus set(OfxTime, double v) override { return set(v); }
    OfxStatus derive(OfxTime, double& v) override {
        v = 0.0;
        return kOfxStatOK;
    }
    OfxStatus integrate(OfxTime t1, OfxTime t2, double& v) override {
        v = value_ * (t2 - t1);
        return kOfxStatOK;
    }

private:
    double value_;
};

}  // namespace

// ---- ledger ----

void Ledger::reset() {
    refuseMemory = false;
    std::lock_guard<std::mutex> lock(messageLock);
    errors.clear();
}

std::string Ledger::lastError() {
    std::lock_guard<std::mutex> lock(messageLock);
    return errors.empty() ? std::string() : errors.back();
}

Ledger& ledger() {
    static Ledger l;
    return l;
}

// ---- the clip ----

TestClip::TestClip(TestInstance* effect, OFX::Host::ImageEffect::ClipDescriptor* descriptor)
    : OFX::Host::ImageEffect::ClipInstance(effect, *descriptor), effect_(effect) {}

TestClip::~TestClip() {
    if (output_ != nullptr) output_->releaseReference();
}

void TestClip::serve(const Picture& picture, const Serving& serving, OfxPointD scale) {
    picture_ = picture;
    serving_ = serving;
    scale_ = scale;
    hasRegion_ = false;
}

void TestClip::setServedRegion(const OfxRectD* roi) {
    hasRegion_ = roi != nullptr;
    if (roi != nullptr) region_ = *roi;
}

void TestClip::setOutputWindow(const OfxRectI& window, OfxPointD scale) {
    window_ = window;
    scale_ = scale;
    if (output_ != nullptr) output_->releaseReference();
    output_ = nullptr;
}

const std::string& TestClip::getFieldOrder() const {
    static const std::string none = kOfxImageFieldNone;
    return none;
}

bool TestClip::getConnected() const { return isOutput() || picture_.width > 0; }

OfxRectI TestClip::layerPixels() const { return OfxRectI{0, 0, picture_.width, picture_.height}; }

OfxRectD TestClip::getRegionOfDefinition(OfxTime) const {
    if (isOutput()) {
        // The output's own extent is the effect's; hosts ask the effect.
        TestClip* source = effect_->testClip(kOfxImageEffectSimpleSourceClipName);
        return source != nullptr ? source->getRegionOfDefinition(0.0) : OfxRectD{0, 0, 0, 0};
    }
    const double sx = scale_.x / serving_.pixelAspect;
    return OfxRectD{0.0, 0.0, picture_.width / sx, picture_.height / scale_.y};
}

OFX::Host::ImageEffect::Image* TestClip::getImage(OfxTime, const OfxRectD* optionalBounds) {
    if (isOutput()) {
        if (output_ == nullptr) {
            const std::size_t pixelBytes = 4 * channelBytes(getPixelDepth());
            const OfxRectI& w = window_;
            std::vector<unsigned char> memory(std::size_t(w.x2 - w.x1) * std::size_t(w.y2 - w.y1) * pixelBytes);
            output_ = new TestImage(*this, scale_, w, w, pixelBytes, false, std::move(memory));
        }
        output_->addReference();
        return output_;
    }
    if (!getConnected()) return nullptr;
    OfxRectI bounds = layerPixels();
    if (hasRegion_) bounds = intersection(bounds, pixelsOf(region_, scale_, serving_.pixelAspect));
    if (optionalBounds != nullptr)
        bounds = intersection(bounds, pixelsOf(*optionalBounds, scale_, serving_.pixelAspect));
    const std::string depth = getPixelDepth();
    const std::size_t pixelBytes = 4 * channelBytes(depth);
    const int32_t w = bounds.x2 - bounds.x1, h = bounds.y2 - bounds.y1;
    std::vector<unsigned char> memory(std::size_t(w) * std::size_t(h) * pixelBytes);
    auto* image = new TestImage(*this, scale_, bounds, layerPixels(), pixelBytes, serving_.negativeStride,
                                std::move(memory));
    // A host that ignores the clip preferences hands over what it has.
    if (serving_.components != kOfxImageComponentRGBA)
        image->setStringProperty(kOfxImageEffectPropComponents, serving_.components);
    const bool straight = serving_.premult == kOfxImageUnPreMultiplied;
    for (int32_t y = bounds.y1; y < bounds.y2; ++y) {
        for (int32_t x = bounds.x1; x < bounds.x2; ++x) {
            const float* s = picture_.at(x, picture_.height - 1 - y);
            unsigned char* p = image->pixel(x, y);
            const float a = s[3];
            const float k = straight ? (a > 0.0f ? 1.0f / a : 0.0f) : 1.0f;
            for (int c = 0; c < 3; ++c) storeChannel(p, depth, c, s[c] * k);
            storeChannel(p, depth, 3, a);
        }
    }
    return image;
}

bool TestClip::takeOutput(Picture& out, int32_t layerTop) {
    auto* image = dynamic_cast<TestImage*>(output_);
    if (image == nullptr) return false;
    const OfxRectI b = image->bounds();
    const std::string depth = getPixelDepth();
    const bool straight = getPremult() == kOfxImageUnPreMultiplied;
    out = Picture(b.x2 - b.x1, b.y2 - b.y1, b.x1, layerTop - b.y2);
    for (int32_t y = b.y1; y < b.y2; ++y) {
        for (int32_t x = b.x1; x < b.x2; ++x) {
            const unsigned char* p = image->pixel(x, y);
            float* d = out.at(x - b.x1, b.y2 - 1 - y);
            const float a = loadChannel(p, depth, 3);
            for (int c = 0; c < 3; ++c) d[c] = loadChannel(p, depth, c) * (straight ? a : 1.0f);
            d[3] = a;
        }
    }
    output_->releaseReference();
    output_ = nullptr;
    return true;
}

// ---- the instance ----

TestInstance::TestInstance(OFX::Host::ImageEffect::ImageEffectPlugin* plugin, OFX::Host::ImageEffect::Descriptor& desc,
                           const std::string& context)
    : OFX::Host::ImageEffect::Instance(plugin, desc, context, false) {}

const std::string& TestInstance::getDefaultOutputFielding() const {
    static const std::string none = kOfxImageFieldNone;
    return none;
}

OFX::Host::ImageEffect::ClipInstance* TestInstance::newClipInstance(OFX::Host::ImageEffect::Instance*,
                                                                    OFX::Host::ImageEffect::ClipDescriptor* descriptor,
                                                                    int) {
    return new TestClip(this, descriptor);
}

OfxStatus TestInstance::vmessage(const char* type, const char*, const char* format, va_list args) {
    return recordMessage(type, format, args);
}

OfxStatus TestInstance::setPersistentMessage(const char* type, const char* id, const char* format, va_list args) {
    return vmessage(type, id, format, args);
}

OfxStatus TestInstance::clearPersistentMessage() { return kOfxStatOK; }

void TestInstance::getProjectSize(double& x, double& y) const {
    const TestClip* s = testClip(kOfxImageEffectSimpleSourceClipName);
    const OfxRectD r = s != nullptr ? s->getRegionOfDefinition(0.0) : OfxRectD{0, 0, 0, 0};
    x = r.x2 - r.x1;
    y = r.y2 - r.y1;
}

void TestInstance::getProjectOffset(double& x, double& y) const { x = y = 0.0; }

void TestInstance::getProjectExtent(double& x, double& y) const { getProjectSize(x, y); }

double TestInstance::getProjectPixelAspectRatio() const {
    const TestClip* s = testClip(kOfxImageEffectSimpleSourceClipName);
    return s != nullptr ? s->serving().pixelAspect : 1.0;
}

void TestInstance::getRenderScaleRecursive(double& x, double& y) const {
    x = scale_.x;
    y = scale_.y;
}

OFX::Host::Param::Instance* TestInstance::newParam(const std::string&, OFX::Host::Param::Descriptor& d) {
    const std::string& type = d.getType();
    const auto& props = d.getProperties();
    if (type == kOfxParamTypeDouble) return new StoredDouble(d, this);
    if (type == kOfxParamTypeInteger)
        return new StoredParam<OFX::Host::Param::IntegerInstance, int>(d, this, props.getIntProperty(kOfxParamPropDefault));
    if (type == kOfxParamTypeChoice)
        return new StoredParam<OFX::Host::Param::ChoiceInstance, int>(d, this, props.getIntProperty(kOfxParamPropDefault));
    if (type == kOfxParamTypeBoolean)
        return new StoredParam<OFX::Host::Param::BooleanInstance, bool>(d, this,
                                                                         props.getIntProperty(kOfxParamPropDefault) != 0);
    if (type == kOfxParamTypePage) return new OFX::Host::Param::PageInstance(d, this);
    if (type == kOfxParamTypeGroup) return new OFX::Host::Param::GroupInstance(d, this);
    return nullptr;
}

int TestInstance::abort() {
    int polls = abortPolls_.load();
    if (polls < 0) return 0;
    if (polls == 0) return 1;
    abortPolls_.compare_exchange_strong(polls, polls - 1);
    return 0;
}

TestClip* TestInstance::testClip(const std::string& name) const { return dynamic_cast<TestClip*>(getClip(name)); }

void TestInstance::serve(const std::string& clip, const Picture& picture, const Serving& serving, OfxPointD scale) {
    TestClip* c = testClip(clip);
    if (c != nullptr) c->serve(picture, serving, scale);
    scale_ = scale;
    // The clips' depth, premultiplication and aspect come from the clip
    // preferences, which the host works out again after a change.
    getClipPreferences();
}

namespace {

template <class T, class V>
bool setParam(TestInstance& instance, const std::string& name, V v) {
    auto* p = dynamic_cast<T*>(instance.getParam(name));
    if (p == nullptr) return false;
    return p->set(v) == kOfxStatOK;
}

}  // namespace

bool TestInstance::setDouble(const std::string& name, double v) {
    return setParam<OFX::Host::Param::DoubleInstance>(*this, name, v);
}
bool TestInstance::setInt(const std::string& name, int v) {
    return setParam<OFX::Host::Param::IntegerInstance>(*this, name, v);
}
bool TestInstance::setChoice(const std::string& name, int v) {
    return setParam<OFX::Host::Param::ChoiceInstance>(*this, name, v);
}
bool TestInstance::setBool(const std::string& name, bool v) {
    return setParam<OFX::Host::Param::BooleanInstance>(*this, name, v);
}

OfxStatus TestInstance::regionOfDefinition(OfxPointD scale, OfxRectI& rod) {
    OfxRectD r{};
    const OfxStatus s = getRegionOfDefinitionAction(0.0, scale, r);
    rod = pixelsOf(r, scale, getProjectPixelAspectRatio());
    return s;
}

std::map<std::string, OfxRectD> TestInstance::regionsOfInterest(const OfxRectD& roi, OfxPointD scale) {
    std::map<OFX::Host::ImageEffect::ClipInstance*, OfxRectD> rois;
    std::map<std::string, OfxRectD> named;
    if (getRegionOfInterestAction(0.0, scale, roi, rois) != kOfxStatOK) return named;
    for (const auto& [clip, r] : rois) named[clip->getName()] = r;
    return named;
}

OfxStatus TestInstance::render(const OfxRectI& window, OfxPointD scale, Picture& out) {
    scale_ = scale;
    const double aspect = getProjectPixelAspectRatio();
    const double sx = scale.x / aspect;
    const OfxRectD roi{window.x1 / sx, window.y1 / scale.y, window.x2 / sx, window.y2 / scale.y};
    const std::map<std::string, OfxRectD> rois = regionsOfInterest(roi, scale);
    for (const char* name : {kOfxImageEffectSimpleSourceClipName, "Shape"}) {
        TestClip* c = testClip(name);
        if (c == nullptr) continue;
        const auto it = rois.find(name);
        c->setServedRegion(it == rois.end() ? nullptr : &it->second);
    }
    TestClip* output = testClip(kOfxImageEffectOutputClipName);
    output->setOutputWindow(window, scale);
    OfxStatus s = beginRenderAction(0.0, 0.0, 1.0, false, scale, true, false);
    if (s != kOfxStatOK && s != kOfxStatReplyDefault) return s;
    s = renderAction(0.0, kOfxImageFieldNone, window, scale, true, false, false);
    endRenderAction(0.0, 0.0, 1.0, false, scale, true, false);
    const TestClip* source = testClip(kOfxImageEffectSimpleSourceClipName);
    const int32_t layerTop = source != nullptr ? int32_t(std::lround(source->getRegionOfDefinition(0.0).y2 * scale.y)) : 0;
    if (s == kOfxStatOK) output->takeOutput(out, layerTop);
    else output->setOutputWindow(window, scale);  // the host drops its half-done image
    return s;
}

// ---- the host ----

TestHost::TestHost() {
    _properties.setStringProperty(kOfxPropName, "net.vesk.ofxtesthost");
    _properties.setStringProperty(kOfxPropLabel, "vesk OFX test host");
    _properties.setIntProperty(kOfxImageEffectHostPropIsBackground, 1);
    _properties.setIntProperty(kOfxImageEffectPropSupportsOverlays, 0);
    _properties.setIntProperty(kOfxImageEffectPropSupportsMultiResolution, 1);
    _properties.setIntProperty(kOfxImageEffectPropSupportsTiles, 1);
    _properties.setIntProperty(kOfxImageEffectPropTemporalClipAccess, 0);
    _properties.setStringProperty(kOfxImageEffectPropSupportedComponents, kOfxImageComponentRGBA, 0);
    _properties.setStringProperty(kOfxImageEffectPropSupportedComponents, kOfxImageComponentAlpha, 1);
    _properties.setStringProperty(kOfxImageEffectPropSupportedContexts, kOfxImageEffectContextFilter, 0);
    _properties.setStringProperty(kOfxImageEffectPropSupportedContexts, kOfxImageEffectContextGeneral, 1);
    _properties.setIntProperty(kOfxImageEffectPropSupportsMultipleClipDepths, 0);
    _properties.setIntProperty(kOfxImageEffectPropSupportsMultipleClipPARs, 0);
    _properties.setIntProperty(kOfxParamHostPropMaxParameters, -1);
    _properties.setIntProperty(kOfxParamHostPropMaxPages, 0);
}

OFX::Host::ImageEffect::Instance* TestHost::newInstance(void*, OFX::Host::ImageEffect::ImageEffectPlugin* plugin,
                                                        OFX::Host::ImageEffect::Descriptor& desc,
                                                        const std::string& context) {
    return new TestInstance(plugin, desc, context);
}

OFX::Host::ImageEffect::Descriptor* TestHost::makeDescriptor(OFX::Host::ImageEffect::ImageEffectPlugin* plugin) {
    return new OFX::Host::ImageEffect::Descriptor(plugin);
}

OFX::Host::ImageEffect::Descriptor* TestHost::makeDescriptor(const OFX::Host::ImageEffect::Descriptor& rootContext,
                                                             OFX::Host::ImageEffect::ImageEffectPlugin* plugin) {
    return new OFX::Host::ImageEffect::Descriptor(rootContext, plugin);
}

OFX::Host::ImageEffect::Descriptor* TestHost::makeDescriptor(const std::string& bundlePath,
                                                             OFX::Host::ImageEffect::ImageEffectPlugin* plugin) {
    return new OFX::Host::ImageEffect::Descriptor(bundlePath, plugin);
}

OfxStatus TestHost::vmessage(const char* type, const char*, const char* format, va_list args) {
    return recordMessage(type, format, args);
}

OfxStatus TestHost::setPersistentMessage(const char* type, const char* id, const char* format, va_list args) {
    return vmessage(type, id, format, args);
}

const void* TestHost::fetchSuite(const char* suiteName, int suiteVersion) {
    if (std::strcmp(suiteName, kOfxMemorySuite) == 0 && suiteVersion == 1) return &kMemorySuite;
    return OFX::Host::ImageEffect::Host::fetchSuite(suiteName, suiteVersion);
}

// ---- the shelf ----

PluginShelf::PluginShelf(const std::string& folder) {
    OFX::Host::PluginCache* cache = OFX::Host::PluginCache::getPluginCache();
    cache->setCacheVersion("veskOfxTestHost1");
    cache_ = std::make_unique<OFX::Host::ImageEffect::PluginCache>(host_);
    cache_->registerInCache(*cache);
    cache->prependFileToPath(folder, false);
    cache->scanPluginFiles();
}

PluginShelf::~PluginShelf() {
    OFX::Host::PluginCache::clearPluginCache();
}

OFX::Host::ImageEffect::ImageEffectPlugin* PluginShelf::plugin(const std::string& id) {
    return cache_->getPluginById(id);
}

std::unique_ptr<TestInstance> PluginShelf::create(const std::string& id, const std::string& context) {
    OFX::Host::ImageEffect::ImageEffectPlugin* p = plugin(id);
    if (p == nullptr) return nullptr;
    std::unique_ptr<TestInstance> instance(static_cast<TestInstance*>(p->createInstance(context, nullptr)));
    if (!instance) return nullptr;
    const OfxStatus s = instance->createInstanceAction();
    if (s != kOfxStatOK && s != kOfxStatReplyDefault) return nullptr;
    return instance;
}

}  // namespace vesk::ofxtest
