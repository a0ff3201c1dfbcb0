// The effect's OpenFX plug-in: its two exports, its identity, contexts, clips and controls, and the action dispatch
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "module_facts.h"
#include "ports/ofx/control_params.h"
#include "ports/ofx/host_suites.h"
#include "ports/ofx/ofx_failure.h"
#include "ports/ofx/property_set.h"
#include "ports/ofx/solvane_instance.h"

namespace vesk::ports {
namespace {

void describePlugin(const HostSuites& s, OfxImageEffectHandle descriptor) {
    const PropertySet p = effectProperties(s, descriptor);
    p.setString(kOfxPropLabel, VESK_DISPLAY_NAME);
    p.setString(kOfxPropShortLabel, VESK_DISPLAY_NAME);
    p.setString(kOfxPropLongLabel, VESK_DISPLAY_NAME);
    // The one version source: the module's, as its About box shows it.
    const int version[] = {VESK_VERSION_MAJOR, VESK_VERSION_MINOR, VESK_VERSION_PATCH};
    p.setInts(kOfxPropVersion, version, 3);
    p.setString(kOfxPropVersionLabel, VESK_VERSION_TEXT);
    p.setString(kOfxImageEffectPluginPropGrouping, VESK_CATEGORY);
    p.setString(kOfxPropPluginDescription,
                "Lens bokeh: every pixel becomes a brightness-weighted average over an aperture-shaped set of samples");
    p.setString(kOfxImageEffectPropSupportedContexts, kOfxImageEffectContextFilter, 0);
    p.setString(kOfxImageEffectPropSupportedContexts, kOfxImageEffectContextGeneral, 1);
    p.setString(kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthByte, 0);
    p.setString(kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthShort, 1);
    p.setString(kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthFloat, 2);
    p.setInt(kOfxImageEffectPluginPropSingleInstance, 0);
    p.setInt(kOfxImageEffectPluginPropHostFrameThreading, 0);
    // A half-resolution render is the full one at half size, any window of it
    // is the same pixels, and instances share nothing.
    p.setInt(kOfxImageEffectPropSupportsMultiResolution, 1);
    p.setInt(kOfxImageEffectPropSupportsTiles, 1);
    p.setInt(kOfxImageEffectPropTemporalClipAccess, 0);
    p.setInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways, 0);
    p.setInt(kOfxImageEffectPropSupportsMultipleClipPARs, 0);
    p.setInt(kOfxImageEffectPropSupportsMultipleClipDepths, 0);
    p.setString(kOfxImageEffectPluginRenderThreadSafety, kOfxImageEffectRenderFullySafe);
}

PropertySet defineClip(const HostSuites& s, OfxImageEffectHandle descriptor, const char* name) {
    OfxPropertySetHandle props = nullptr;
    const OfxStatus status = s.effect->clipDefine(descriptor, name, &props);
    return PropertySet(*s.property, handedBack(status, props));
}

void describeInContext(const HostSuites& s, OfxImageEffectHandle descriptor, const PropertySet& in) {
    const bool general = in.getString(kOfxImageEffectPropContext) == kOfxImageEffectContextGeneral;
    const PropertySet source = defineClip(s, descriptor, kOfxImageEffectSimpleSourceClipName);
    source.setString(kOfxImageEffectPropSupportedComponents, kOfxImageComponentRGBA);
    source.setInt(kOfxImageEffectPropTemporalClipAccess, 0);
    source.setInt(kOfxImageEffectPropSupportsTiles, 1);
    source.setInt(kOfxImageClipPropIsMask, 0);
    if (general) {
        const PropertySet shape = defineClip(s, descriptor, kShapeClipName);
        shape.setString(kOfxPropLabel, "Shape");
        shape.setString(kOfxPropShortLabel, "Shape");
        shape.setString(kOfxPropLongLabel, "Shape picture (Custom Layer aperture)");
        shape.setString(kOfxImageEffectPropSupportedComponents, kOfxImageComponentRGBA);
        shape.setInt(kOfxImageEffectPropTemporalClipAccess, 0);
        // Tiles, so that a host asks for the part we name: all of it for the
        // Custom Layer, none of it for the other shapes.
        shape.setInt(kOfxImageEffectPropSupportsTiles, 1);
        shape.setInt(kOfxImageClipPropOptional, 1);
        shape.setInt(kOfxImageClipPropIsMask, 0);
    }
    const PropertySet output = defineClip(s, descriptor, kOfxImageEffectOutputClipName);
    output.setString(kOfxImageEffectPropSupportedComponents, kOfxImageComponentRGBA);
    output.setInt(kOfxImageEffectPropSupportsTiles, 1);

    describeControls(s, effectParams(s, descriptor));
}

// An instance's state lives behind its own data pointer. Hosts have been
// seen to hand the descriptor's handle back as the instance's; that works
// the same way, since the pointer is the handle's own.
SolvaneInstance* instanceOf(const PropertySet& effect) {
    return static_cast<SolvaneInstance*>(effect.getPointer(kOfxPropInstanceData));
}

void createInstance(const HostSuites& s, OfxImageEffectHandle handle) {
    const PropertySet effect = effectProperties(s, handle);
    auto instance = std::make_unique<SolvaneInstance>(s, handle);
    instance->showControls(s);
    // A host that creates an instance again on the same handle without
    // destroying it first would otherwise lose the first one's state.
    std::unique_ptr<SolvaneInstance> previous(instanceOf(effect));
    effect.setPointer(kOfxPropInstanceData, instance.get());
    instance.release();
}

void destroyInstance(const HostSuites& s, OfxImageEffectHandle handle) {
    const PropertySet effect = effectProperties(s, handle);
    std::unique_ptr<SolvaneInstance> instance(instanceOf(effect));
    effect.setPointer(kOfxPropInstanceData, nullptr);
}

// The instance an action is for. One the host never created (an action sent
// before create-instance, or after a create that failed) is looked up for
// this action alone.
template <class Action>
OfxStatus withInstance(const HostSuites& s, OfxImageEffectHandle handle, Action&& action) {
    SolvaneInstance* instance = instanceOf(effectProperties(s, handle));
    if (instance != nullptr) return action(*instance);
    const SolvaneInstance transient(s, handle);
    return action(transient);
}

OfxStatus dispatch(const char* action, OfxImageEffectHandle handle, OfxPropertySetHandle inArgs,
                   OfxPropertySetHandle outArgs) {
    if (std::strcmp(action, kOfxActionLoad) == 0) {
        loadSuites();
        return kOfxStatOK;
    }
    if (std::strcmp(action, kOfxActionUnload) == 0) return kOfxStatOK;
    const HostSuites s = hostSuites();
    auto in = [&] { return PropertySet(*s.property, inArgs); };
    auto out = [&] { return PropertySet(*s.property, outArgs); };
    if (std::strcmp(action, kOfxActionDescribe) == 0) {
        describePlugin(s, handle);
        return kOfxStatOK;
    }
    if (std::strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) {
        describeInContext(s, handle, in());
        return kOfxStatOK;
    }
    if (std::strcmp(action, kOfxActionCreateInstance) == 0) {
        createInstance(s, handle);
        return kOfxStatOK;
    }
    if (std::strcmp(action, kOfxActionDestroyInstance) == 0) {
        destroyInstance(s, handle);
        return kOfxStatOK;
    }
    if (std::strcmp(action, kOfxImageEffectActionRender) == 0)
        return withInstance(s, handle, [&](const SolvaneInstance& i) {
            i.render(s, in());
            return kOfxStatOK;
        });
    if (std::strcmp(action, kOfxImageEffectActionGetRegionOfDefinition) == 0)
        return withInstance(s, handle, [&](const SolvaneInstance& i) {
            i.regionOfDefinition(s, in(), out());
            return kOfxStatOK;
        });
    if (std::strcmp(action, kOfxImageEffectActionGetRegionsOfInterest) == 0)
        return withInstance(s, handle, [&](const SolvaneInstance& i) {
            i.regionsOfInterest(s, in(), out());
            return kOfxStatOK;
        });
    if (std::strcmp(action, kOfxImageEffectActionIsIdentity) == 0)
        return withInstance(s, handle, [&](const SolvaneInstance& i) {
            return i.isIdentity(s, in(), out()) ? kOfxStatOK : kOfxStatReplyDefault;
        });
    if (std::strcmp(action, kOfxImageEffectActionGetClipPreferences) == 0)
        return withInstance(s, handle, [&](const SolvaneInstance& i) {
            i.clipPreferences(s, out());
            return kOfxStatOK;
        });
    if (std::strcmp(action, kOfxActionInstanceChanged) == 0)
        return withInstance(s, handle, [&](const SolvaneInstance& i) {
            i.instanceChanged(s, in());
            return kOfxStatOK;
        });
    // Nothing is kept between actions, so there is nothing to purge, and
    // nothing to gather before or after a batch of changes.
    if (std::strcmp(action, kOfxActionPurgeCaches) == 0 || std::strcmp(action, kOfxActionBeginInstanceChanged) == 0 ||
        std::strcmp(action, kOfxActionEndInstanceChanged) == 0)
        return kOfxStatOK;
    return kOfxStatReplyDefault;
}

// What the user reads when an action fails, through the host's message suite.
// The text goes in as an argument: a '%' in it must never be read as a format.
void tell(OfxImageEffectHandle handle, const std::string& text) {
    if (text.empty()) return;
    try {
        const HostSuites s = hostSuites();
        if (s.message != nullptr) s.message->message(handle, kOfxMessageError, "", "%s", text.c_str());
    } catch (const OfxFailure&) {
        // No host to tell: the status alone goes back.
    }
}

OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs, OfxPropertySetHandle outArgs) {
    if (action == nullptr) return kOfxStatErrBadHandle;
    auto* effect = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
    try {
        return dispatch(action, effect, inArgs, outArgs);
    } catch (const OfxFailure& failure) {
        tell(effect, failure.message);
        return failure.status;
    } catch (const std::bad_alloc&) {
        return kOfxStatErrMemory;
    } catch (const std::exception& e) {
        tell(effect, std::string(VESK_DISPLAY_NAME ": ") + e.what());
        return kOfxStatFailed;
    } catch (...) {
        return kOfxStatErrUnknown;
    }
}

void setHost(OfxHost* host) { rememberHost(host); }

OfxPlugin thePlugin = {kOfxImageEffectPluginApi,
                       kOfxImageEffectPluginApiVersion,
                       VESK_OFX_PLUGIN_ID,
                       VESK_VERSION_MAJOR,
                       VESK_VERSION_MINOR,
                       setHost,
                       mainEntry};

}  // namespace
}  // namespace vesk::ports

// The binary's only exports, as the standard names them.
extern "C" {

#if defined(_WIN32)
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
    int OfxGetNumberOfPlugins(void) {
    return 1;
}

#if defined(_WIN32)
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
    OfxPlugin* OfxGetPlugin(int nth) {
    return nth == 0 ? &vesk::ports::thePlugin : nullptr;
}

}  // extern "C"
