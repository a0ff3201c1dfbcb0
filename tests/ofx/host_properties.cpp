// The properties every kind of object has when the plug-in first sees it, with the standard's defaults and access
#include <cfloat>
#include <climits>

#include "host_objects.h"
#include "ofxMessage.h"

namespace vesk::ofxtest {
namespace {

constexpr Access kWrites = Access::PluginWrites;

}  // namespace

void defineHostProperties(PropertySet& s) {
    // A background host without overlays, custom interacts or animated
    // strings and choices: the least a host may be, so that a plug-in that
    // works here does not lean on more.
    s.addString(kOfxPropType, kOfxTypeImageEffectHost);
    s.addString(kOfxPropName, "net.vesk.ofxtesthost");
    s.addString(kOfxPropLabel, "vesk OFX test host");
    s.addInts(kOfxPropVersion, {1, 0, 0}, 0);
    s.addString(kOfxPropVersionLabel, "1.0.0");
    s.addInts(kOfxPropAPIVersion, {1, 4}, 0);
    s.addPointer(kOfxPropHostOSHandle, nullptr);
    s.addInt(kOfxImageEffectHostPropIsBackground, 1);
    s.addInt(kOfxImageEffectPropSupportsOverlays, 0);
    s.addInt(kOfxImageEffectPropSupportsMultiResolution, 1);
    s.addInt(kOfxImageEffectPropSupportsTiles, 1);
    s.addInt(kOfxImageEffectPropTemporalClipAccess, 0);
    s.addStrings(kOfxImageEffectPropSupportedComponents,
                 {kOfxImageComponentRGBA, kOfxImageComponentRGB, kOfxImageComponentAlpha}, 0);
    s.addStrings(kOfxImageEffectPropSupportedContexts, {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral},
                 0);
    s.addStrings(kOfxImageEffectPropSupportedPixelDepths, {kOfxBitDepthByte, kOfxBitDepthShort, kOfxBitDepthFloat}, 0);
    s.addInt(kOfxImageEffectPropSupportsMultipleClipDepths, 0);
    s.addInt(kOfxImageEffectPropSupportsMultipleClipPARs, 0);
    s.addInt(kOfxImageEffectPropSetableFrameRate, 0);
    s.addInt(kOfxImageEffectPropSetableFielding, 0);
    s.addInt(kOfxImageEffectInstancePropSequentialRender, 0);
    s.addString(kOfxImageEffectPropOpenGLRenderSupported, "false");
    s.addInt(kOfxImageEffectPropRenderQualityDraft, 0);
    s.addString(kOfxImageEffectHostPropNativeOrigin, kOfxHostNativeOriginBottomLeft);
    s.addInt(kOfxParamHostPropSupportsCustomInteract, 0);
    s.addInt(kOfxParamHostPropSupportsStringAnimation, 0);
    s.addInt(kOfxParamHostPropSupportsChoiceAnimation, 0);
    s.addInt(kOfxParamHostPropSupportsBooleanAnimation, 0);
    s.addInt(kOfxParamHostPropSupportsCustomAnimation, 0);
    s.addInt(kOfxParamHostPropSupportsParametricAnimation, 0);
    s.addInt(kOfxParamHostPropSupportsStrChoice, 0);
    s.addInt(kOfxParamHostPropSupportsStrChoiceAnimation, 0);
    s.addInt(kOfxParamHostPropMaxParameters, -1);
    s.addInt(kOfxParamHostPropMaxPages, 0);
    s.addInts(kOfxParamHostPropPageRowColumnCount, {0, 0}, 2);
}

void definePluginDescriptorProperties(PropertySet& s, const std::string& bundlePath) {
    s.addString(kOfxPropType, kOfxTypeImageEffect);
    s.addString(kOfxPropLabel, "", kWrites);
    s.addString(kOfxPropShortLabel, "", kWrites);
    s.addString(kOfxPropLongLabel, "", kWrites);
    s.addInts(kOfxPropVersion, {0}, 0, kWrites);
    s.addString(kOfxPropVersionLabel, "", kWrites);
    s.addString(kOfxPropPluginDescription, "", kWrites);
    s.addStrings(kOfxPropIcon, {"", ""}, 2, kWrites);
    s.addStrings(kOfxImageEffectPropSupportedContexts, {}, 0, kWrites);
    s.addString(kOfxImageEffectPluginPropGrouping, "", kWrites);
    s.addInt(kOfxImageEffectPluginPropSingleInstance, 0, kWrites);
    s.addString(kOfxImageEffectPluginRenderThreadSafety, kOfxImageEffectRenderInstanceSafe, kWrites);
    s.addInt(kOfxImageEffectPluginPropHostFrameThreading, 1, kWrites);
    s.addPointer(kOfxImageEffectPluginPropOverlayInteractV1, nullptr, kWrites);
    s.addPointer(kOfxImageEffectPluginPropOverlayInteractV2, nullptr, kWrites);
    s.addInt(kOfxImageEffectPropSupportsMultiResolution, 1, kWrites);
    s.addInt(kOfxImageEffectPropSupportsTiles, 1, kWrites);
    s.addInt(kOfxImageEffectPropTemporalClipAccess, 0, kWrites);
    s.addStrings(kOfxImageEffectPropSupportedPixelDepths, {}, 0, kWrites);
    s.addInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways, 1, kWrites);
    s.addInt(kOfxImageEffectPropSupportsMultipleClipDepths, 0, kWrites);
    s.addInt(kOfxImageEffectPropSupportsMultipleClipPARs, 0, kWrites);
    s.addStrings(kOfxImageEffectPropClipPreferencesSlaveParam, {}, 0, kWrites);
    s.addInt(kOfxImageEffectInstancePropSequentialRender, 0, kWrites);
    s.addString(kOfxImageEffectPropOpenGLRenderSupported, "false", kWrites);
    s.addString(kOfxImageEffectPropNoSpatialAwareness, "false", kWrites);
    s.addString(kOfxPluginPropFilePath, bundlePath);
}

void makeInstanceProperties(PropertySet& s, const std::string& context) {
    // What the descriptor said is now fixed, but for the few things an
    // instance may change about itself.
    for (const std::string& name : s.names()) s.setAccess(name, Access::PluginReads);
    s.addString(kOfxPropType, kOfxTypeImageEffectInstance);
    s.addString(kOfxImageEffectPropContext, context);
    s.addPointer(kOfxPropInstanceData, nullptr, kWrites);
    s.addInt(kOfxPropIsInteractive, 0);
    s.addDoubles(kOfxImageEffectPropProjectSize, {0.0, 0.0}, 2);
    s.addDoubles(kOfxImageEffectPropProjectOffset, {0.0, 0.0}, 2);
    s.addDoubles(kOfxImageEffectPropProjectExtent, {0.0, 0.0}, 2);
    s.addDouble(kOfxImageEffectPropProjectPixelAspectRatio, 1.0);
    s.addDouble(kOfxImageEffectInstancePropEffectDuration, 1.0);
    s.addDouble(kOfxImageEffectPropFrameRate, 25.0);
    s.setAccess(kOfxImageEffectPropSupportsTiles, kWrites);
    s.setAccess(kOfxImageEffectInstancePropSequentialRender, kWrites);
}

void defineClipDescriptorProperties(PropertySet& s, const std::string& name) {
    s.addString(kOfxPropType, kOfxTypeClip);
    s.addString(kOfxPropName, name);
    s.addString(kOfxPropLabel, name, kWrites);
    s.addString(kOfxPropShortLabel, name, kWrites);
    s.addString(kOfxPropLongLabel, name, kWrites);
    s.addStrings(kOfxImageEffectPropSupportedComponents, {}, 0, kWrites);
    s.addInt(kOfxImageEffectPropTemporalClipAccess, 0, kWrites);
    s.addInt(kOfxImageClipPropOptional, 0, kWrites);
    s.addString(kOfxImageClipPropFieldExtraction, kOfxImageFieldDoubled, kWrites);
    s.addInt(kOfxImageClipPropIsMask, 0, kWrites);
    s.addInt(kOfxImageEffectPropSupportsTiles, 1, kWrites);
}

void makeClipInstanceProperties(PropertySet& s) {
    for (const std::string& name : s.names()) s.setAccess(name, Access::PluginReads);
    s.addString(kOfxImageEffectPropPixelDepth, kOfxBitDepthNone);
    s.addString(kOfxImageEffectPropComponents, kOfxImageComponentNone);
    s.addString(kOfxImageClipPropUnmappedPixelDepth, kOfxBitDepthNone);
    s.addString(kOfxImageClipPropUnmappedComponents, kOfxImageComponentNone);
    s.addString(kOfxImageEffectPropPreMultiplication, kOfxImagePreMultiplied);
    s.addDouble(kOfxImagePropPixelAspectRatio, 1.0);
    s.addDouble(kOfxImageEffectPropFrameRate, 25.0);
    s.addDoubles(kOfxImageEffectPropFrameRange, {0.0, 0.0}, 2);
    s.addString(kOfxImageClipPropFieldOrder, kOfxImageFieldNone);
    s.addInt(kOfxImageClipPropConnected, 0);
    s.addDoubles(kOfxImageEffectPropUnmappedFrameRange, {0.0, 0.0}, 2);
    s.addDouble(kOfxImageEffectPropUnmappedFrameRate, 25.0);
    s.addInt(kOfxImageClipPropContinuousSamples, 0);
}

void defineParamSetProperties(PropertySet& s) {
    s.addStrings(kOfxPluginPropParamPageOrder, {}, 0, kWrites);
    s.addInt(kOfxPropParamSetNeedsSyncing, 0, kWrites);
}

void makeParamSetInstanceProperties(PropertySet& s) { s.setAccess(kOfxPluginPropParamPageOrder, Access::PluginReads); }

void defineParamDescriptorProperties(PropertySet& s, const std::string& type, const std::string& name) {
    s.addString(kOfxPropType, kOfxTypeParameter);
    s.addString(kOfxPropName, name);
    s.addString(kOfxParamPropType, type);
    s.addString(kOfxPropLabel, name, kWrites);
    s.addString(kOfxPropShortLabel, name, kWrites);
    s.addString(kOfxPropLongLabel, name, kWrites);
    s.addStrings(kOfxPropIcon, {"", ""}, 2, kWrites);
    s.addInt(kOfxParamPropSecret, 0, kWrites);
    s.addString(kOfxParamPropHint, "", kWrites);
    s.addString(kOfxParamPropScriptName, name, kWrites);
    s.addString(kOfxParamPropParent, "", kWrites);
    s.addInt(kOfxParamPropEnabled, 1, kWrites);
    s.addPointer(kOfxParamPropDataPtr, nullptr, kWrites);
    if (type == kOfxParamTypePage) {
        s.addStrings(kOfxParamPropPageChild, {}, 0, kWrites);
        return;
    }
    if (type == kOfxParamTypeGroup) {
        s.addInt(kOfxParamPropGroupOpen, 1, kWrites);
        return;
    }
    s.addPointer(kOfxParamPropInteractV1, nullptr, kWrites);
    s.addDoubles(kOfxParamPropInteractSize, {0.0, 0.0}, 2);
    s.addDouble(kOfxParamPropInteractSizeAspect, 1.0, kWrites);
    s.addDoubles(kOfxParamPropInteractMinimumSize, {10.0, 10.0}, 2, kWrites);
    s.addInts(kOfxParamPropInteractPreferedSize, {10, 10}, 2, kWrites);
    s.addInt(kOfxParamPropHasHostOverlayHandle, 0);
    s.addInt(kOfxParamPropUseHostOverlayHandle, 0, kWrites);
    if (type == kOfxParamTypePushButton) return;
    s.addInt(kOfxParamPropAnimates, 1, kWrites);
    s.addInt(kOfxParamPropPersistant, 1, kWrites);
    s.addInt(kOfxParamPropEvaluateOnChange, 1, kWrites);
    s.addInt(kOfxParamPropPluginMayWrite, 0, kWrites);
    s.addString(kOfxParamPropCacheInvalidation, kOfxParamInvalidateValueChange, kWrites);
    s.addInt(kOfxParamPropCanUndo, 1, kWrites);
    if (type == kOfxParamTypeDouble) {
        s.addDouble(kOfxParamPropDefault, 0.0, kWrites);
        s.addDouble(kOfxParamPropMin, -DBL_MAX, kWrites);
        s.addDouble(kOfxParamPropMax, DBL_MAX, kWrites);
        s.addDouble(kOfxParamPropDisplayMin, -DBL_MAX, kWrites);
        s.addDouble(kOfxParamPropDisplayMax, DBL_MAX, kWrites);
        s.addDouble(kOfxParamPropIncrement, 1.0, kWrites);
        s.addInt(kOfxParamPropDigits, 2, kWrites);
        s.addString(kOfxParamPropDoubleType, kOfxParamDoubleTypePlain, kWrites);
        s.addString(kOfxParamPropDefaultCoordinateSystem, kOfxParamCoordinatesCanonical, kWrites);
        s.addInt(kOfxParamPropShowTimeMarker, 0, kWrites);
    } else if (type == kOfxParamTypeInteger) {
        s.addInt(kOfxParamPropDefault, 0, kWrites);
        s.addInt(kOfxParamPropMin, INT_MIN, kWrites);
        s.addInt(kOfxParamPropMax, INT_MAX, kWrites);
        s.addInt(kOfxParamPropDisplayMin, INT_MIN, kWrites);
        s.addInt(kOfxParamPropDisplayMax, INT_MAX, kWrites);
    } else if (type == kOfxParamTypeBoolean) {
        s.addInt(kOfxParamPropDefault, 0, kWrites);
    } else if (type == kOfxParamTypeChoice) {
        s.addInt(kOfxParamPropDefault, 0, kWrites);
        s.addStrings(kOfxParamPropChoiceOption, {}, 0, kWrites);
        s.addInts(kOfxParamPropChoiceOrder, {}, 0, kWrites);
    } else if (type == kOfxParamTypeString) {
        s.addString(kOfxParamPropDefault, "", kWrites);
        s.addString(kOfxParamPropStringMode, kOfxParamStringIsSingleLine, kWrites);
        s.addInt(kOfxParamPropStringFilePathExists, 1, kWrites);
    }
}

void makeParamInstanceProperties(PropertySet& s) {
    // What a user's panel may change on an instance, the plug-in may too.
    static const char* const kStillWritable[] = {
        kOfxPropLabel,      kOfxParamPropSecret,     kOfxParamPropHint,       kOfxParamPropEnabled,
        kOfxParamPropDataPtr, kOfxParamPropEvaluateOnChange, kOfxParamPropChoiceOption, kOfxParamPropMin,
        kOfxParamPropMax,   kOfxParamPropDisplayMin, kOfxParamPropDisplayMax, kOfxParamPropIncrement,
        kOfxParamPropDigits, kOfxParamPropDefault,   kOfxParamPropShowTimeMarker};
    for (const std::string& name : s.names()) s.setAccess(name, Access::PluginReads);
    for (const char* name : kStillWritable)
        if (s.has(name)) s.setAccess(name, kWrites);
    s.addString(kOfxPropType, kOfxTypeParameterInstance);
    const std::string type = s.string(kOfxParamPropType).value_or("");
    if (type != kOfxParamTypePage && type != kOfxParamTypeGroup && type != kOfxParamTypePushButton) {
        s.addInt(kOfxParamPropIsAnimating, 0);
        s.addInt(kOfxParamPropIsAutoKeying, 0);
    }
}

std::size_t channelBytes(const std::string& depth) {
    if (depth == kOfxBitDepthByte) return 1;
    if (depth == kOfxBitDepthShort) return 2;
    return 4;
}

std::size_t channelCount(const std::string& components) {
    if (components == kOfxImageComponentAlpha) return 1;
    if (components == kOfxImageComponentRGB) return 3;
    return 4;
}

}  // namespace vesk::ofxtest
