// The test host's part in each action: loading the binary, describing, creating instances, the render protocol
#include "test_host.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host_objects.h"
#include "ofxMessage.h"

#ifdef _WIN32
// Without this (which the C++ library's configuration may have set already),
// windows.h defines min and max as macros over std::min and std::max.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vesk::ofxtest {
namespace {

#ifdef _WIN32
constexpr const char* kArchitecture = "Win64";
#else
constexpr const char* kArchitecture = "Linux-x86-64";
#endif

std::string bundlePath() { return std::string(VESK_OFX_BUNDLE_FOLDER) + "/vesk_Solvane.ofx.bundle"; }

std::string binaryPath() { return bundlePath() + "/Contents/" + kArchitecture + "/vesk_Solvane.ofx"; }

// Windows' loader wants backslashes and takes a relative path from its own
// search order, so the path is made whole first; dlopen takes it as it is.
void* openBinary(const std::string& path, std::string& error) {
#ifdef _WIN32
    std::wstring wide(path.begin(), path.end());
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    wchar_t full[4096];
    const DWORD n = GetFullPathNameW(wide.c_str(), DWORD(std::size(full)), full, nullptr);
    HMODULE module = LoadLibraryW(n > 0 && n < std::size(full) ? full : wide.c_str());
    if (module == nullptr) error = "LoadLibraryW(" + path + ") failed with error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) error = std::string("dlopen: ") + dlerror();
    return handle;
#endif
}

template <class Function>
Function symbol(void* binary, const char* name) {
#ifdef _WIN32
    // Through the one function type the compiler lets any other be cast to.
    auto any = reinterpret_cast<void (*)()>(GetProcAddress(reinterpret_cast<HMODULE>(binary), name));
    return reinterpret_cast<Function>(any);
#else
    return reinterpret_cast<Function>(dlsym(binary, name));
#endif
}

OfxHost theOfxHost{nullptr, fetchSuite};

bool standardStatus(OfxStatus s) { return (s >= kOfxStatOK && s <= kOfxStatReplyDefault) || s == kOfxStatErrImageFormat; }

bool succeeded(OfxStatus s) { return s == kOfxStatOK || s == kOfxStatReplyDefault; }

float loadChannel(const unsigned char* p, const std::string& depth, std::size_t c) {
    if (depth == kOfxBitDepthFloat) {
        float v;
        std::memcpy(&v, p + c * 4, 4);
        return v;
    }
    if (depth == kOfxBitDepthByte) return float(p[c]) / 255.0f;
    uint16_t s;
    std::memcpy(&s, p + c * 2, 2);
    return float(s) / 65535.0f;
}

// Each instance gets clips and parameters of its own, as the context's
// descriptor defined them, which stays untouched for the next instance.
void copyChildren(const Effect& from, Effect& to) {
    for (const auto& c : from.clips) {
        to.clips.push_back(std::make_unique<Clip>(to, c->name, to.what));
        to.clips.back()->props.copyFrom(c->props, Access::PluginReads);
    }
    to.params.props.copyFrom(from.params.props, Access::PluginWrites);
    for (const auto& p : from.params.params) {
        to.params.params.push_back(std::make_unique<Param>(to, p->name, p->type, to.what));
        to.params.params.back()->props.copyFrom(p->props, Access::PluginWrites);
    }
}

// In place, because a multimedia framework makes its descriptor the instance:
// every object keeps its handle and its descriptor's properties, and gains
// what an instance has besides. Input clips start unconnected.
void becomeInstance(Effect& e, const std::string& context) {
    e.stage = Stage::Instance;
    e.context = context;
    makeInstanceProperties(e.props, context);
    makeParamSetInstanceProperties(e.params.props);
    for (auto& p : e.params.params) makeParamInstanceProperties(p->props);
    for (auto& c : e.clips) {
        makeClipInstanceProperties(c->props);
        c->props.setInt(kOfxImageClipPropConnected, c->connected() ? 1 : 0);
        if (!c->isOutput()) continue;
        c->props.setString(kOfxImageEffectPropComponents, kOfxImageComponentRGBA);
        c->props.setString(kOfxImageEffectPropPixelDepth, kOfxBitDepthFloat);
    }
}

void addTimeAndScale(PropertySet& in, OfxTime time, OfxPointD scale) {
    in.addDouble(kOfxPropTime, time);
    in.addDoubles(kOfxImageEffectPropRenderScale, {scale.x, scale.y}, 2);
}

}  // namespace

void checkActionEnd(const char* action, Effect* effect, OfxStatus status) {
    const std::string where = effect != nullptr ? " on " + effect->what : std::string();
    if (!standardStatus(status))
        ledger().violation(std::string(action) + where + " returned " + std::to_string(status) +
                           ", which is none of the standard's status codes");
    if (effect == nullptr) return;
    effect->action = nullptr;
    if (const std::size_t held = effect->dropAll(); held > 0)
        ledger().violation(std::string(action) + where + " ended holding " + std::to_string(held) +
                           " image(s) it never released");
}

// ---- the host ----

Host::Host() {
    theOfxHost.host = hostProperties().handle();
    load();
}

Host::~Host() = default;

namespace {

Host* sharedHost = nullptr;

}  // namespace

Host& Host::shared() {
    // Made once, never destroyed: the plug-in may keep the host's handles
    // until the process ends.
    static Host* const host = [] { return sharedHost = new Host; }();
    return *host;
}

void Host::finish() {
    if (sharedHost != nullptr) sharedHost->unload();
}

void Host::load() {
    std::string error;
    binary_ = openBinary(binaryPath(), error);
    if (binary_ == nullptr) {
        problem_ = error;
        return;
    }
    const auto count = symbol<OfxGetNumberOfPluginsFunction>(binary_, kOfxGetNumberOfPluginsSymbol);
    const auto get = symbol<OfxGetPluginFunction>(binary_, kOfxGetPluginSymbol);
    if (count == nullptr || get == nullptr) {
        problem_ = "the binary does not export OfxGetNumberOfPlugins and OfxGetPlugin";
        return;
    }
    for (int i = 0, n = count(); i < n && plugin_ == nullptr; ++i) {
        const OfxPlugin* p = get(i);
        if (p != nullptr && p->pluginIdentifier != nullptr && std::strcmp(p->pluginIdentifier, VESK_OFX_PLUGIN_ID) == 0)
            plugin_ = p;
    }
    if (plugin_ == nullptr) {
        problem_ = std::string("no plug-in called ") + VESK_OFX_PLUGIN_ID + " in " + binaryPath();
        return;
    }
    if (plugin_->pluginApi == nullptr || std::strcmp(plugin_->pluginApi, kOfxImageEffectPluginApi) != 0 ||
        plugin_->apiVersion != kOfxImageEffectPluginApiVersion || plugin_->setHost == nullptr ||
        plugin_->mainEntry == nullptr) {
        problem_ = "the plug-in is not an image effect of API version 1 with setHost and mainEntry";
        plugin_ = nullptr;
        return;
    }
    plugin_->setHost(&theOfxHost);
    OfxStatus s = call(kOfxActionLoad, nullptr, nullptr, nullptr);
    if (!succeeded(s)) {
        problem_ = "the load action failed with status " + std::to_string(s);
        return;
    }
    loaded_ = true;
    auto descriptor = std::make_unique<Effect>(Stage::PluginDescriptor, "the plug-in descriptor");
    definePluginDescriptorProperties(descriptor->props, bundlePath());
    defineParamSetProperties(descriptor->params.props);
    s = call(kOfxActionDescribe, descriptor.get(), nullptr, nullptr);
    if (!succeeded(s)) {
        problem_ = "the describe action failed with status " + std::to_string(s);
        return;
    }
    descriptor_ = std::move(descriptor);
    const std::vector<std::string> supported = descriptor_->props.strings(kOfxImageEffectPropSupportedContexts);
    for (const char* context : {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}) {
        if (std::find(supported.begin(), supported.end(), context) == supported.end()) continue;
        auto e = std::make_unique<Effect>(Stage::ContextDescriptor, std::string("the ") + context + " descriptor");
        e->props.copyFrom(descriptor_->props, Access::PluginWrites);
        e->props.setAccess(kOfxPropType, Access::PluginReads);
        e->props.setAccess(kOfxPluginPropFilePath, Access::PluginReads);
        e->params.props.copyFrom(descriptor_->params.props, Access::PluginWrites);
        e->context = context;
        PropertySet in("the describe-in-context action's in-arguments");
        in.addString(kOfxImageEffectPropContext, context);
        s = call(kOfxImageEffectActionDescribeInContext, e.get(), &in, nullptr);
        if (!succeeded(s)) {
            problem_ = std::string("the describe-in-context action failed in ") + context + " with status " +
                       std::to_string(s);
            return;
        }
        contexts_[context] = std::move(e);
    }
}

void Host::unload() {
    if (loaded_) {
        loaded_ = false;
        call(kOfxActionUnload, nullptr, nullptr, nullptr);
    }
    contexts_.clear();
    descriptor_.reset();
    const std::vector<std::string> left = ledger().liveBlocksSince(0);
    for (const std::string& b : left) ledger().violation("still allocated after the unload action: " + b);
}

OfxStatus Host::call(const char* action, Effect* effect, PropertySet* in, PropertySet* out) {
    if (plugin_ == nullptr) return kOfxStatErrMissingHostFeature;
    const void* handle = effect != nullptr ? static_cast<const void*>(effect->handle()) : nullptr;
    if (effect != nullptr) effect->action = action;
    const OfxStatus s =
        plugin_->mainEntry(action, handle, in != nullptr ? in->handle() : nullptr, out != nullptr ? out->handle() : nullptr);
    checkActionEnd(action, effect, s);
    return s;
}

const PropertySet* Host::descriptor() const { return descriptor_ ? &descriptor_->props : nullptr; }

const PropertySet* Host::contextDescriptor(const std::string& context) const {
    const auto it = contexts_.find(context);
    return it != contexts_.end() ? &it->second->props : nullptr;
}

std::vector<std::string> Host::contextClips(const std::string& context) const {
    std::vector<std::string> names;
    const auto it = contexts_.find(context);
    if (it != contexts_.end())
        for (const auto& c : it->second->clips) names.push_back(c->name);
    return names;
}

std::vector<std::string> Host::contextParams(const std::string& context) const {
    std::vector<std::string> names;
    const auto it = contexts_.find(context);
    if (it != contexts_.end())
        for (const auto& p : it->second->params.params) names.push_back(p->name);
    return names;
}

const PropertySet* Host::contextParamProperties(const std::string& context, const std::string& name) const {
    const auto it = contexts_.find(context);
    if (it == contexts_.end()) return nullptr;
    const Param* p = it->second->params.named(name);
    return p != nullptr ? &p->props : nullptr;
}

const PropertySet* Host::contextClipProperties(const std::string& context, const std::string& name) const {
    const auto it = contexts_.find(context);
    if (it == contexts_.end()) return nullptr;
    const Clip* c = it->second->clip(name);
    return c != nullptr ? &c->props : nullptr;
}

std::unique_ptr<Instance> Host::create(const std::string& context, OfxStatus* status) {
    if (status != nullptr) *status = kOfxStatErrMissingHostFeature;
    const auto it = contexts_.find(context);
    if (it == contexts_.end()) return nullptr;
    const Effect& descriptor = *it->second;
    auto e = std::make_unique<Effect>(Stage::ContextDescriptor, "an instance in the " + context + " context");
    e->props.copyFrom(descriptor.props, Access::PluginReads);
    copyChildren(descriptor, *e);
    becomeInstance(*e, context);
    const OfxStatus s = call(kOfxActionCreateInstance, e.get(), nullptr, nullptr);
    if (status != nullptr) *status = s;
    // An instance that failed to be created is never destroyed by the host.
    if (!succeeded(s)) return nullptr;
    return std::unique_ptr<Instance>(new Instance(*this, std::move(e)));
}

std::unique_ptr<Instance> Host::createOnOneHandle(const std::string& context, OfxStatus* status) {
    OfxStatus s = plugin_ != nullptr ? kOfxStatOK : kOfxStatErrMissingHostFeature;
    if (status != nullptr) *status = s;
    if (plugin_ == nullptr) return nullptr;
    auto e = std::make_unique<Effect>(Stage::PluginDescriptor, "an effect described and instanced on one handle");
    definePluginDescriptorProperties(e->props, bundlePath());
    defineParamSetProperties(e->params.props);
    PropertySet in("the describe-in-context action's in-arguments");
    in.addString(kOfxImageEffectPropContext, context);
    s = call(kOfxActionLoad, nullptr, nullptr, nullptr);
    if (succeeded(s)) s = call(kOfxActionDescribe, e.get(), nullptr, nullptr);
    if (succeeded(s)) {
        e->stage = Stage::ContextDescriptor;
        e->context = context;
        s = call(kOfxImageEffectActionDescribeInContext, e.get(), &in, nullptr);
    }
    if (succeeded(s)) {
        becomeInstance(*e, context);
        s = call(kOfxActionCreateInstance, e.get(), nullptr, nullptr);
    }
    if (status != nullptr) *status = s;
    if (!succeeded(s)) return nullptr;
    return std::unique_ptr<Instance>(new Instance(*this, std::move(e)));
}

// ---- instances ----

Instance::Instance(Host& host, std::unique_ptr<Effect> effect) : host_(host), effect_(std::move(effect)) {}

Instance::~Instance() { host_.call(kOfxActionDestroyInstance, effect_.get(), nullptr, nullptr); }

const std::string& Instance::context() const { return effect_->context; }

const PropertySet& Instance::properties() const { return effect_->props; }

std::vector<std::string> Instance::paramNames() const {
    std::vector<std::string> names;
    for (const auto& p : effect_->params.params) names.push_back(p->name);
    return names;
}

const PropertySet* Instance::paramProperties(const std::string& name) const {
    const Param* p = effect_->params.named(name);
    return p != nullptr ? &p->props : nullptr;
}

namespace {

bool setValueOf(Effect& e, const std::string& name, const char* type, const ParamValue& v) {
    Param* p = e.params.named(name);
    if (p == nullptr || p->type != type) return false;
    p->setValue(v);
    return true;
}

}  // namespace

bool Instance::setDouble(const std::string& name, double value) {
    return setValueOf(*effect_, name, kOfxParamTypeDouble, value);
}
bool Instance::setInt(const std::string& name, int value) {
    return setValueOf(*effect_, name, kOfxParamTypeInteger, value);
}
bool Instance::setChoice(const std::string& name, int value) {
    return setValueOf(*effect_, name, kOfxParamTypeChoice, value);
}
bool Instance::setBool(const std::string& name, bool value) {
    return setValueOf(*effect_, name, kOfxParamTypeBoolean, value ? 1 : 0);
}

bool Instance::setDoubleKey(const std::string& name, OfxTime time, double value) {
    Param* p = effect_->params.named(name);
    if (p == nullptr || p->type != kOfxParamTypeDouble) return false;
    p->setKey(time, value);
    return true;
}

OfxStatus Instance::changed(const std::string& param) {
    Effect& e = *effect_;
    PropertySet reason("the begin/end-instance-changed actions' in-arguments");
    reason.addString(kOfxPropChangeReason, kOfxChangeUserEdited);
    PropertySet in("the instance-changed action's in-arguments");
    addTimeAndScale(in, e.time, OfxPointD{1.0, 1.0});
    in.addString(kOfxPropType, kOfxTypeParameter);
    in.addString(kOfxPropName, param);
    in.addString(kOfxPropChangeReason, kOfxChangeUserEdited);
    OfxStatus s = host_.call(kOfxActionBeginInstanceChanged, &e, &reason, nullptr);
    if (succeeded(s)) s = host_.call(kOfxActionInstanceChanged, &e, &in, nullptr);
    const OfxStatus end = host_.call(kOfxActionEndInstanceChanged, &e, &reason, nullptr);
    // A parameter the clip preferences hang on makes them due again.
    const std::vector<std::string> slaves = e.props.strings(kOfxImageEffectPropClipPreferencesSlaveParam);
    if (std::find(slaves.begin(), slaves.end(), param) != slaves.end()) e.clipPreferencesDue = true;
    return succeeded(s) && !succeeded(end) ? end : s;
}

const PropertySet* Instance::clipProperties(const std::string& name) const {
    const Clip* c = effect_->clip(name);
    return c != nullptr ? &c->props : nullptr;
}

void Instance::serve(const std::string& name, const Picture& picture, const Serving& serving, OfxPointD scale) {
    Effect& e = *effect_;
    for (auto& c : e.clips) c->scale = scale;
    Clip* c = e.clip(name);
    if (c == nullptr || c->isOutput()) return;
    c->picture = picture;
    c->serving = serving;
    c->served.reset();
    PropertySet& p = c->props;
    p.setInt(kOfxImageClipPropConnected, c->connected() ? 1 : 0);
    p.setString(kOfxImageClipPropUnmappedPixelDepth, c->connected() ? serving.depth : kOfxBitDepthNone);
    p.setString(kOfxImageClipPropUnmappedComponents, c->connected() ? serving.components : kOfxImageComponentNone);
    p.setString(kOfxImageEffectPropPixelDepth, c->connected() ? serving.depth : kOfxBitDepthNone);
    p.setString(kOfxImageEffectPropComponents, c->connected() ? serving.components : kOfxImageComponentNone);
    p.setString(kOfxImageEffectPropPreMultiplication, serving.premult);
    p.setDouble(kOfxImagePropPixelAspectRatio, serving.pixelAspect);
    if (name == kOfxImageEffectSimpleSourceClipName) {
        // The project is the source layer.
        const OfxRectD r = c->connected() ? c->layerCanonical() : OfxRectD{0, 0, 0, 0};
        e.props.setDoubles(kOfxImageEffectPropProjectSize, {r.x2 - r.x1, r.y2 - r.y1});
        e.props.setDoubles(kOfxImageEffectPropProjectExtent, {r.x2 - r.x1, r.y2 - r.y1});
        e.props.setDouble(kOfxImageEffectPropProjectPixelAspectRatio, serving.pixelAspect);
        if (Clip* out = e.clip(kOfxImageEffectOutputClipName)) {
            out->props.setDouble(kOfxImagePropPixelAspectRatio, serving.pixelAspect);
            out->props.setString(kOfxImageEffectPropPixelDepth, serving.depth);
            out->props.setString(kOfxImageClipPropUnmappedPixelDepth, serving.depth);
            out->props.setString(kOfxImageClipPropUnmappedComponents, kOfxImageComponentRGBA);
            out->serving.negativeStride = serving.negativeStride;
            out->serving.pixelAspect = serving.pixelAspect;
        }
    }
    e.clipPreferencesDue = true;
}

void Instance::setTime(OfxTime time) { effect_->time = time; }

OfxStatus Instance::clipPreferences() {
    Effect& e = *effect_;
    e.clipPreferencesDue = false;
    const PropertySet& d = e.props;
    // The host's proposal: the deepest depth of the connected inputs for every
    // clip (neither side takes several depths), each input's own components
    // where the clip takes them, the source's pixel aspect, and a
    // premultiplied output, which is what the host composites.
    auto rank = [](const std::string& depth) {
        return depth == kOfxBitDepthFloat ? 3 : depth == kOfxBitDepthShort ? 2 : depth == kOfxBitDepthByte ? 1 : 0;
    };
    std::string deepest = kOfxBitDepthNone;
    for (const auto& c : e.clips)
        if (!c->isOutput() && c->connected() && rank(c->serving.depth) > rank(deepest)) deepest = c->serving.depth;
    if (deepest == kOfxBitDepthNone) deepest = kOfxBitDepthFloat;
    const Clip* source = e.clip(kOfxImageEffectSimpleSourceClipName);
    const double aspect = source != nullptr ? source->serving.pixelAspect : 1.0;
    PropertySet out("the clip-preferences action's out-arguments");
    for (const auto& c : e.clips) {
        const std::vector<std::string> supported = c->props.strings(kOfxImageEffectPropSupportedComponents);
        std::string components = c->isOutput() ? kOfxImageComponentRGBA : c->serving.components;
        if (!supported.empty() && std::find(supported.begin(), supported.end(), components) == supported.end())
            components = supported.front();
        out.addString(kOfxImageClipPropComponentsPrefix + c->name, components, Access::PluginWrites);
        out.addString(kOfxImageClipPropDepthPrefix + c->name, deepest, Access::PluginWrites);
        out.addDouble(kOfxImageClipPropPARPrefix + c->name, c->isOutput() ? aspect : c->serving.pixelAspect,
                      Access::PluginWrites);
    }
    out.addDouble(kOfxImageEffectPropFrameRate, 25.0, Access::PluginWrites);
    out.addString(kOfxImageEffectPropPreMultiplication, kOfxImagePreMultiplied, Access::PluginWrites);
    out.addString(kOfxImageClipPropFieldOrder, kOfxImageFieldNone, Access::PluginWrites);
    out.addInt(kOfxImageClipPropContinuousSamples, 0, Access::PluginWrites);
    out.addInt(kOfxImageEffectFrameVarying, 0, Access::PluginWrites);
    const OfxStatus s = host_.call(kOfxImageEffectActionGetClipPreferences, &e, nullptr, &out);
    if (!succeeded(s)) return s;

    // The answers, checked before the host serves by them.
    const std::vector<std::string> depths = d.strings(kOfxImageEffectPropSupportedPixelDepths);
    const bool severalDepths = d.integer(kOfxImageEffectPropSupportsMultipleClipDepths).value_or(0) != 0;
    const bool severalAspects = d.integer(kOfxImageEffectPropSupportsMultipleClipPARs).value_or(0) != 0;
    std::string firstDepth;
    double firstAspect = 0.0;
    for (auto& c : e.clips) {
        const std::string components = out.string(kOfxImageClipPropComponentsPrefix + c->name).value_or("");
        const std::string depth = out.string(kOfxImageClipPropDepthPrefix + c->name).value_or("");
        const double par = out.number(kOfxImageClipPropPARPrefix + c->name).value_or(0.0);
        const std::vector<std::string> supported = c->props.strings(kOfxImageEffectPropSupportedComponents);
        const std::string clip = "the clip preferences of the " + c->name + " clip";
        if (std::find(supported.begin(), supported.end(), components) == supported.end())
            ledger().violation(clip + " ask for " + components + ", which the clip does not take");
        if (std::find(depths.begin(), depths.end(), depth) == depths.end())
            ledger().violation(clip + " ask for " + depth + ", which the plug-in does not take");
        if (!(par > 0.0)) ledger().violation(clip + " ask for a pixel aspect of " + std::to_string(par));
        if (c->connected()) {
            if (firstDepth.empty()) firstDepth = depth, firstAspect = par;
            if (!severalDepths && depth != firstDepth)
                ledger().violation(clip + " ask for " + depth + " beside " + firstDepth +
                                   ", though neither side takes several depths");
            if (!severalAspects && par != firstAspect)
                ledger().violation(clip + " ask for a pixel aspect of " + std::to_string(par) + " beside " +
                                   std::to_string(firstAspect) + ", though neither side takes several");
        }
        if (c->serving.ignoresPreferences || !c->connected()) continue;
        c->props.setString(kOfxImageEffectPropComponents, components);
        c->props.setString(kOfxImageEffectPropPixelDepth, depth);
        c->props.setDouble(kOfxImagePropPixelAspectRatio, par);
    }
    const std::string premult = out.string(kOfxImageEffectPropPreMultiplication).value_or("");
    if (premult != kOfxImageOpaque && premult != kOfxImagePreMultiplied && premult != kOfxImageUnPreMultiplied)
        ledger().violation("the clip preferences ask for an output premultiplication of \"" + premult + "\"");
    else if (Clip* output = e.clip(kOfxImageEffectOutputClipName))
        output->props.setString(kOfxImageEffectPropPreMultiplication, premult);
    return s;
}

OfxStatus Instance::regionOfDefinition(OfxPointD scale, OfxRectD& canonical) {
    Effect& e = *effect_;
    if (e.clipPreferencesDue) clipPreferences();
    const Clip* source = e.clip(kOfxImageEffectSimpleSourceClipName);
    // The host's own answer, which the plug-in may leave standing: the source.
    const OfxRectD standing = source != nullptr && source->connected() ? source->layerCanonical() : OfxRectD{};
    PropertySet in("the region-of-definition action's in-arguments");
    addTimeAndScale(in, e.time, scale);
    PropertySet out("the region-of-definition action's out-arguments");
    out.addDoubles(kOfxImageEffectPropRegionOfDefinition, {standing.x1, standing.y1, standing.x2, standing.y2}, 4,
                   Access::PluginWrites);
    const OfxStatus s = host_.call(kOfxImageEffectActionGetRegionOfDefinition, &e, &in, &out);
    const std::vector<double> r = out.numbers(kOfxImageEffectPropRegionOfDefinition);
    canonical = s == kOfxStatOK && r.size() == 4 ? OfxRectD{r[0], r[1], r[2], r[3]} : standing;
    if (succeeded(s)) e.lastRegionOfDefinition = canonical;
    return s;
}

OfxStatus Instance::regionOfDefinitionPixels(OfxPointD scale, OfxRectI& pixels) {
    OfxRectD r{};
    const OfxStatus s = regionOfDefinition(scale, r);
    pixels = pixelsOf(r, scale, effect_->props.number(kOfxImageEffectPropProjectPixelAspectRatio).value_or(1.0));
    return s;
}

OfxStatus Instance::regionsOfInterest(const OfxRectD& region, OfxPointD scale,
                                      std::map<std::string, OfxRectD>& rois) {
    Effect& e = *effect_;
    if (e.clipPreferencesDue) clipPreferences();
    PropertySet in("the regions-of-interest action's in-arguments");
    addTimeAndScale(in, e.time, scale);
    in.addDoubles(kOfxImageEffectPropRegionOfInterest, {region.x1, region.y1, region.x2, region.y2}, 4);
    PropertySet out("the regions-of-interest action's out-arguments");
    // The host's own answer for each input: the region asked for.
    for (const auto& c : e.clips)
        if (!c->isOutput())
            out.addDoubles(kOfxImageClipPropRoIPrefix + c->name, {region.x1, region.y1, region.x2, region.y2}, 4,
                           Access::PluginWrites);
    const OfxStatus s = host_.call(kOfxImageEffectActionGetRegionsOfInterest, &e, &in, &out);
    rois.clear();
    if (!succeeded(s)) return s;
    for (const auto& c : e.clips) {
        if (c->isOutput()) continue;
        const std::vector<double> r = out.numbers(kOfxImageClipPropRoIPrefix + c->name);
        if (r.size() == 4) rois[c->name] = OfxRectD{r[0], r[1], r[2], r[3]};
    }
    return s;
}

OfxStatus Instance::isIdentity(const OfxRectI& window, OfxPointD scale, std::string& clip, OfxTime& time) {
    Effect& e = *effect_;
    if (e.clipPreferencesDue) clipPreferences();
    PropertySet in("the is-identity action's in-arguments");
    addTimeAndScale(in, e.time, scale);
    in.addString(kOfxImageEffectPropFieldToRender, kOfxImageFieldNone);
    in.addInts(kOfxImageEffectPropRenderWindow, {window.x1, window.y1, window.x2, window.y2}, 4);
    PropertySet out("the is-identity action's out-arguments");
    out.addString(kOfxPropName, "", Access::PluginWrites);
    out.addDouble(kOfxPropTime, e.time, Access::PluginWrites);
    const OfxStatus s = host_.call(kOfxImageEffectActionIsIdentity, &e, &in, &out);
    clip = out.string(kOfxPropName).value_or("");
    time = out.number(kOfxPropTime).value_or(e.time);
    if (s == kOfxStatOK && (e.clip(clip) == nullptr || e.clip(clip)->isOutput()))
        ledger().violation("the is-identity action says the effect is the identity of \"" + clip +
                           "\", which is not an input clip");
    return s;
}

OfxStatus Instance::render(const OfxRectI& window, OfxPointD scale, Picture& out, RenderSteps steps) {
    Effect& e = *effect_;
    const OfxStatus s = renderSteps(window, scale, out, steps);
    e.target = RenderTarget{};
    for (auto& c : e.clips) c->served.reset();
    return s;
}

OfxStatus Instance::renderSteps(const OfxRectI& window, OfxPointD scale, Picture& out, RenderSteps steps) {
    Effect& e = *effect_;
    Clip* output = e.clip(kOfxImageEffectOutputClipName);
    if (output == nullptr) return kOfxStatErrMissingHostFeature;
    const double aspect = e.props.number(kOfxImageEffectPropProjectPixelAspectRatio).value_or(1.0);
    OfxRectI regionOfDefinition = window;
    PropertySet sequence("the sequence-render actions' in-arguments");
    addTimeAndScale(sequence, e.time, scale);
    sequence.addDoubles(kOfxImageEffectPropFrameRange, {e.time, e.time}, 2);
    sequence.addDouble(kOfxImageEffectPropFrameStep, 1.0);
    sequence.addInt(kOfxPropIsInteractive, 0);
    sequence.addInt(kOfxImageEffectPropSequentialRenderStatus, 0);
    sequence.addInt(kOfxImageEffectPropInteractiveRenderStatus, 0);
    sequence.addInt(kOfxImageEffectPropRenderQualityDraft, 0);

    if (steps == RenderSteps::Full) {
        OfxStatus s = regionOfDefinitionPixels(scale, regionOfDefinition);
        if (!succeeded(s)) return s;
        const OfxRectD wanted{window.x1 * aspect / scale.x, window.y1 / scale.y, window.x2 * aspect / scale.x,
                              window.y2 / scale.y};
        std::map<std::string, OfxRectD> rois;
        s = regionsOfInterest(wanted, scale, rois);
        if (!succeeded(s)) return s;
        // Exactly what was asked for, as far as the layer reaches; all of it
        // for a clip that takes no tiles.
        const bool effectTiles = e.props.integer(kOfxImageEffectPropSupportsTiles).value_or(1) != 0;
        for (auto& c : e.clips) {
            const auto it = rois.find(c->name);
            if (c->isOutput() || it == rois.end()) continue;
            if (effectTiles && c->props.integer(kOfxImageEffectPropSupportsTiles).value_or(1) != 0)
                c->served = intersection(c->layerPixels(), pixelsOf(it->second, c->scale, c->serving.pixelAspect));
        }
        s = host_.call(kOfxImageEffectActionBeginSequenceRender, &e, &sequence, nullptr);
        if (!succeeded(s)) return s;
    } else if (const Clip* source = e.clip(kOfxImageEffectSimpleSourceClipName)) {
        // A framework's output is the frame it passes in.
        e.lastRegionOfDefinition = source->layerCanonical();
    }

    // The output: the window, at the depth and components the clip
    // preferences settled, filled with a pattern no render writes, so that
    // pixels left unwritten show.
    RenderTarget& t = e.target;
    t.active = true;
    t.window = window;
    t.regionOfDefinition = regionOfDefinition;
    t.scale = scale;
    t.depth = output->props.string(kOfxImageEffectPropPixelDepth).value_or(kOfxBitDepthFloat);
    t.components = output->props.string(kOfxImageEffectPropComponents).value_or(kOfxImageComponentRGBA);
    t.premultiplication = output->props.string(kOfxImageEffectPropPreMultiplication).value_or(kOfxImagePreMultiplied);
    t.negativeStride = output->serving.negativeStride;
    const std::size_t channels = channelCount(t.components);
    const std::size_t pixelBytes = channels * channelBytes(t.depth);
    const std::size_t width = std::size_t(std::max(0, window.x2 - window.x1));
    const std::size_t rows = std::size_t(std::max(0, window.y2 - window.y1));
    t.memory = std::make_shared<std::vector<unsigned char>>(width * rows * pixelBytes, (unsigned char)0x5A);
    output->scale = scale;

    PropertySet in("the render action's in-arguments");
    addTimeAndScale(in, e.time, scale);
    in.addString(kOfxImageEffectPropFieldToRender, kOfxImageFieldNone);
    in.addInts(kOfxImageEffectPropRenderWindow, {window.x1, window.y1, window.x2, window.y2}, 4);
    in.addInt(kOfxImageEffectPropSequentialRenderStatus, 0);
    in.addInt(kOfxImageEffectPropInteractiveRenderStatus, 0);
    in.addInt(kOfxImageEffectPropRenderQualityDraft, 0);
    const OfxStatus s = host_.call(kOfxImageEffectActionRender, &e, &in, nullptr);
    if (steps == RenderSteps::Full) host_.call(kOfxImageEffectActionEndSequenceRender, &e, &sequence, nullptr);
    if (s != kOfxStatOK) return s;

    // The output read back as premultiplied floats, rows top to bottom, placed
    // in the source layer's coordinates.
    const Clip* source = e.clip(kOfxImageEffectSimpleSourceClipName);
    const int32_t layerTop = source != nullptr ? source->picture.height : 0;
    out = Picture(int32_t(width), int32_t(rows), window.x1, layerTop - window.y2);
    const bool straight = t.premultiplication == kOfxImageUnPreMultiplied;
    for (std::size_t r = 0; r < rows; ++r) {
        // Memory row r is layer row y1 + r, or y2 - 1 - r top row first.
        const int32_t y = t.negativeStride ? window.y2 - 1 - int32_t(r) : window.y1 + int32_t(r);
        for (std::size_t x = 0; x < width; ++x) {
            const unsigned char* p = t.memory->data() + (r * width + x) * pixelBytes;
            float* d = out.at(int32_t(x), window.y2 - 1 - y);
            const float a = channels == 3 ? 1.0f : loadChannel(p, t.depth, channels - 1);
            for (std::size_t c = 0; c < 3; ++c)
                d[c] = channels == 1 ? 0.0f : loadChannel(p, t.depth, c) * (straight ? a : 1.0f);
            d[3] = a;
        }
    }
    return s;
}

OfxStatus Instance::purgeCaches() { return host_.call(kOfxActionPurgeCaches, effect_.get(), nullptr, nullptr); }

void Instance::abortAfter(int polls) { effect_->abortPolls = polls; }

int Instance::abortPolls() const { return effect_->abortPolls.load(); }

}  // namespace vesk::ofxtest
