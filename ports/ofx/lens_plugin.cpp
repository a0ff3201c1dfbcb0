// The Lens effect's OpenFX plug-in: its identity, contexts, clips and controls, on the bundle's shared dispatch
#include "ports/ofx/lens_plugin.h"

#include <memory>

#include "module_facts.h"
#include "ports/ofx/effect_entry.h"
#include "ports/ofx/host_suites.h"
#include "ports/ofx/lens_control_params.h"
#include "ports/ofx/lens_instance.h"
#include "ports/ofx/ofx_failure.h"
#include "ports/ofx/property_set.h"

namespace vesk::ports {
namespace {

constexpr const char kLensName[] = VESK_DISPLAY_NAME " Lens";

void describeLens(const HostSuites& s, OfxImageEffectHandle descriptor) {
    const PropertySet p = effectProperties(s, descriptor);
    p.setString(kOfxPropLabel, kLensName);
    p.setString(kOfxPropShortLabel, kLensName);
    p.setString(kOfxPropLongLabel, kLensName);
    // The module's one version, as the first effect carries it.
    const int version[] = {VESK_VERSION_MAJOR, VESK_VERSION_MINOR, VESK_VERSION_PATCH};
    p.setInts(kOfxPropVersion, version, 3);
    p.setString(kOfxPropVersionLabel, VESK_VERSION_TEXT);
    p.setString(kOfxImageEffectPluginPropGrouping, VESK_CATEGORY);
    p.setString(kOfxPropPluginDescription,
                "Lens blur with depth of field: every pixel becomes a brightness-weighted average over every pixel "
                "of the aperture, an exact shape or iris at any radius, blurred by a depth picture's distances");
    p.setString(kOfxImageEffectPropSupportedContexts, kOfxImageEffectContextFilter, 0);
    p.setString(kOfxImageEffectPropSupportedContexts, kOfxImageEffectContextGeneral, 1);
    p.setString(kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthByte, 0);
    p.setString(kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthShort, 1);
    p.setString(kOfxImageEffectPropSupportedPixelDepths, kOfxBitDepthFloat, 2);
    p.setInt(kOfxImageEffectPluginPropSingleInstance, 0);
    p.setInt(kOfxImageEffectPluginPropHostFrameThreading, 0);
    // As the first effect: half resolution is the full render at half size,
    // any window is the same pixels, instances share nothing.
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

// An optional picture of the General context. Tiles, so that a host asks
// for the part the render names.
void defineOptionalPicture(const HostSuites& s, OfxImageEffectHandle descriptor, const char* name,
                           const char* longLabel) {
    const PropertySet clip = defineClip(s, descriptor, name);
    clip.setString(kOfxPropLabel, name);
    clip.setString(kOfxPropShortLabel, name);
    clip.setString(kOfxPropLongLabel, longLabel);
    clip.setString(kOfxImageEffectPropSupportedComponents, kOfxImageComponentRGBA);
    clip.setInt(kOfxImageEffectPropTemporalClipAccess, 0);
    clip.setInt(kOfxImageEffectPropSupportsTiles, 1);
    clip.setInt(kOfxImageClipPropOptional, 1);
    clip.setInt(kOfxImageClipPropIsMask, 0);
}

void describeLensInContext(const HostSuites& s, OfxImageEffectHandle descriptor, const PropertySet& in) {
    const bool general = in.getString(kOfxImageEffectPropContext) == kOfxImageEffectContextGeneral;
    const PropertySet source = defineClip(s, descriptor, kOfxImageEffectSimpleSourceClipName);
    source.setString(kOfxImageEffectPropSupportedComponents, kOfxImageComponentRGBA);
    source.setInt(kOfxImageEffectPropTemporalClipAccess, 0);
    source.setInt(kOfxImageEffectPropSupportsTiles, 1);
    source.setInt(kOfxImageClipPropIsMask, 0);
    if (general) {
        defineOptionalPicture(s, descriptor, kLensDepthClipName, "Depth picture (depth of field)");
        defineOptionalPicture(s, descriptor, kLensShapeClipName, "Shape picture (Custom Layer aperture)");
    }
    const PropertySet output = defineClip(s, descriptor, kOfxImageEffectOutputClipName);
    output.setString(kOfxImageEffectPropSupportedComponents, kOfxImageComponentRGBA);
    output.setInt(kOfxImageEffectPropSupportsTiles, 1);

    describeLensControls(s, effectParams(s, descriptor));
}

std::unique_ptr<EffectInstance> createLens(const HostSuites& s, OfxImageEffectHandle handle) {
    return std::make_unique<LensInstance>(s, handle);
}

constexpr EffectKind kLens{kLensName, describeLens, describeLensInContext, createLens};

void setHost(OfxHost* host) { rememberHost(host); }

OfxPlugin theLensPlugin = {kOfxImageEffectPluginApi,
                           kOfxImageEffectPluginApiVersion,
                           VESK_OFX_LENS_PLUGIN_ID,
                           VESK_VERSION_MAJOR,
                           VESK_VERSION_MINOR,
                           setHost,
                           mainEntryOf<kLens>};

}  // namespace

OfxPlugin* lensPlugin() { return &theLensPlugin; }

}  // namespace vesk::ports
