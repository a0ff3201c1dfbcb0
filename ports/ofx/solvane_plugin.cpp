// The effect's OpenFX plug-in: its identity, contexts, clips and controls, and the instances the host creates
#include "module_facts.h"
#include "ofxsImageEffect.h"
#include "ports/ofx/control_params.h"
#include "ports/ofx/solvane_effect.h"

namespace vesk::ports {
namespace {

class SolvanePluginFactory final : public OFX::PluginFactoryHelper<SolvanePluginFactory> {
public:
    SolvanePluginFactory()
        : OFX::PluginFactoryHelper<SolvanePluginFactory>(VESK_OFX_PLUGIN_ID, VESK_VERSION_MAJOR, VESK_VERSION_MINOR) {}

    void describe(OFX::ImageEffectDescriptor& d) override {
        d.setLabels(VESK_DISPLAY_NAME, VESK_DISPLAY_NAME, VESK_DISPLAY_NAME);
        d.setPluginGrouping(VESK_CATEGORY);
        d.setPluginDescription(
            "Lens bokeh: every pixel becomes a brightness-weighted average over an aperture-shaped set of samples");
        d.addSupportedContext(OFX::eContextFilter);
        d.addSupportedContext(OFX::eContextGeneral);
        d.addSupportedBitDepth(OFX::eBitDepthUByte);
        d.addSupportedBitDepth(OFX::eBitDepthUShort);
        d.addSupportedBitDepth(OFX::eBitDepthFloat);
        d.setSingleInstance(false);
        d.setHostFrameThreading(false);
        // A half-resolution render is the full one at half size, any window of
        // it is the same pixels, and instances share nothing.
        d.setSupportsMultiResolution(true);
        d.setSupportsTiles(true);
        d.setTemporalClipAccess(false);
        d.setRenderTwiceAlways(false);
        d.setSupportsMultipleClipPARs(false);
        d.setSupportsMultipleClipDepths(false);
        d.setRenderThreadSafety(OFX::eRenderFullySafe);
    }

    void describeInContext(OFX::ImageEffectDescriptor& d, OFX::ContextEnum context) override {
        OFX::ClipDescriptor* source = d.defineClip(kOfxImageEffectSimpleSourceClipName);
        source->addSupportedComponent(OFX::ePixelComponentRGBA);
        source->setTemporalClipAccess(false);
        source->setSupportsTiles(true);
        source->setIsMask(false);

        if (context == OFX::eContextGeneral) {
            OFX::ClipDescriptor* shape = d.defineClip(kShapeClipName);
            shape->setLabels("Shape", "Shape", "Shape picture (Custom Layer aperture)");
            shape->addSupportedComponent(OFX::ePixelComponentRGBA);
            shape->setTemporalClipAccess(false);
            // Tiles, so that a host asks for the part we name: all of it for
            // the Custom Layer, none of it for the other shapes.
            shape->setSupportsTiles(true);
            shape->setOptional(true);
            shape->setIsMask(false);
        }

        OFX::ClipDescriptor* output = d.defineClip(kOfxImageEffectOutputClipName);
        output->addSupportedComponent(OFX::ePixelComponentRGBA);
        output->setSupportsTiles(true);

        describeControls(d);
    }

    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum context) override {
        return new SolvaneEffect(handle, context);
    }
};

}  // namespace
}  // namespace vesk::ports

namespace OFX::Plugin {

void getPluginIDs(OFX::PluginFactoryArray& ids) {
    static vesk::ports::SolvanePluginFactory factory;
    ids.push_back(&factory);
}

}  // namespace OFX::Plugin
