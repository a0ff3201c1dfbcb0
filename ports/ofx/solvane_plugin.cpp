// The bundle's two exports, and the first effect's OpenFX plug-in: its identity, contexts, clips and controls
#include <memory>

#include "module_facts.h"
#include "ports/ofx/control_params.h"
#include "ports/ofx/effect_entry.h"
#include "ports/ofx/host_suites.h"
#include "ports/ofx/lens_plugin.h"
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

std::unique_ptr<EffectInstance> createSolvane(const HostSuites& s, OfxImageEffectHandle handle) {
    return std::make_unique<SolvaneInstance>(s, handle);
}

constexpr EffectKind kSolvane{VESK_DISPLAY_NAME, describePlugin, describeInContext, createSolvane};

void setHost(OfxHost* host) { rememberHost(host); }

OfxPlugin thePlugin = {kOfxImageEffectPluginApi,
                       kOfxImageEffectPluginApiVersion,
                       VESK_OFX_PLUGIN_ID,
                       VESK_VERSION_MAJOR,
                       VESK_VERSION_MINOR,
                       setHost,
                       mainEntryOf<kSolvane>};

}  // namespace
}  // namespace vesk::ports

// The binary's only exports, as the standard names them: the first effect,
// then the Lens effect. Hosts find each by its identifier, not its place.
extern "C" {

#if defined(_WIN32)
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
    int OfxGetNumberOfPlugins(void) {
    return 2;
}

#if defined(_WIN32)
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
    OfxPlugin* OfxGetPlugin(int nth) {
    switch (nth) {
        case 0: return &vesk::ports::thePlugin;
        case 1: return vesk::ports::lensPlugin();
        default: return nullptr;
    }
}

}  // extern "C"
