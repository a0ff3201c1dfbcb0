// The effect as an OpenFX instance: the host's canonical, bottom-up coordinates turned into the render core's layer
#include "ports/ofx/solvane_instance.h"

#include "module_facts.h"
#include "ports/common/layer_render.h"
#include "ports/ofx/canonical_geometry.h"
#include "ports/ofx/clip_images.h"
#include "ports/ofx/host_render_call.h"
#include "ports/ofx/image_pixels.h"
#include "ports/ofx/ofx_failure.h"

namespace vesk::ports {

SolvaneInstance::SolvaneInstance(const HostSuites& s, OfxImageEffectHandle handle) : handle_(handle) {
    const PropertySet effect = effectProperties(s, handle);
    const bool general = effect.getString(kOfxImageEffectPropContext) == kOfxImageEffectContextGeneral;
    OfxPropertySetHandle ignored = nullptr;
    auto clip = [&](const char* name) {
        OfxImageClipHandle c = nullptr;
        const OfxStatus status = s.effect->clipGetHandle(handle, name, &c, &ignored);
        return handedBack(status, c);
    };
    source_ = clip(kOfxImageEffectSimpleSourceClipName);
    output_ = clip(kOfxImageEffectOutputClipName);
    if (general) shape_ = clip(kShapeClipName);
    controls_ = findControls(s, effectParams(s, handle));
}

void SolvaneInstance::showControls(const HostSuites& s) const {
    showControlsFor(s, controls_, readControls(s, controls_, 0.0));
}

namespace {

RenderSettings settingsAt(const HostSuites& s, const ControlHandles& controls, double time) {
    RenderSettings settings = readControls(s, controls, time).renderSettings();
    // The same pixels as solvane render on every system: the CPU path, which
    // the Direct3D path matches only within its filtering tolerance.
    settings.cpuOnly = 1;
    return settings;
}

}  // namespace

void SolvaneInstance::clipPreferences(const HostSuites& s, const PropertySet& out) const {
    // Only RGBA is handled; a host converts other layouts on the way in.
    out.setString((std::string(kOfxImageClipPropComponentsPrefix) + kOfxImageEffectSimpleSourceClipName).c_str(),
                  kOfxImageComponentRGBA);
    if (shape_ != nullptr)
        out.setString((std::string(kOfxImageClipPropComponentsPrefix) + kShapeClipName).c_str(),
                      kOfxImageComponentRGBA);
    // The blur spreads alpha past every edge, so even an opaque source gives
    // a result with partly transparent pixels: premultiplied, unless the
    // source is straight, which the result then keeps.
    const bool straight =
        connected(s, source_) &&
        clipProperties(s, source_).getString(kOfxImageEffectPropPreMultiplication) == kOfxImageUnPreMultiplied;
    out.setString(kOfxImageEffectPropPreMultiplication, straight ? kOfxImageUnPreMultiplied : kOfxImagePreMultiplied);
}

void SolvaneInstance::regionOfDefinition(const HostSuites& s, const PropertySet& in, const PropertySet& out) const {
    // Answering the default here would let a host give up before the render
    // and never show why.
    if (!connected(s, source_)) failAction("the Source clip is not connected");
    const double time = in.getDouble(kOfxPropTime);
    const OfxPointD scale = in.getPointD(kOfxImageEffectPropRenderScale);
    const RenderSettings settings = settingsAt(s, controls_, time);
    const LayerPlace layer = placeClip(s, source_, time, scale);
    const Rect result = resultRect(layer.size, settings);
    setRect(out, kOfxImageEffectPropRegionOfDefinition,
            toCanonical(layer.frame.fromLayer(result), scale, layer.size.pixelAspect));
}

void SolvaneInstance::regionsOfInterest(const HostSuites& s, const PropertySet& in, const PropertySet& out) const {
    const double time = in.getDouble(kOfxPropTime);
    const OfxPointD scale = in.getPointD(kOfxImageEffectPropRenderScale);
    const OfxRectD roi = in.getRectD(kOfxImageEffectPropRegionOfInterest);
    const RenderSettings settings = settingsAt(s, controls_, time);
    const OfxRectD none{0, 0, 0, 0};
    if (connected(s, source_)) {
        const LayerPlace layer = placeClip(s, source_, time, scale);
        const Rect wanted = layer.frame.toLayer(toPixels(roi, scale, layer.size.pixelAspect));
        const Rect need = sourceNeed(wanted, layer.size, settings);
        setRect(out, (std::string(kOfxImageClipPropRoIPrefix) + kOfxImageEffectSimpleSourceClipName).c_str(),
                need.empty() ? none : toCanonical(layer.frame.fromLayer(need), scale, layer.size.pixelAspect));
    }
    if (shape_ != nullptr) {
        // The whole shape picture makes the aperture, whatever part is drawn;
        // the other shapes read none of it.
        const bool wanted = settings.shape == Shape::customLayer && connected(s, shape_);
        setRect(out, (std::string(kOfxImageClipPropRoIPrefix) + kShapeClipName).c_str(),
                wanted ? clipExtent(s, shape_, time) : none);
    }
}

bool SolvaneInstance::isIdentity(const HostSuites& s, const PropertySet& in, const PropertySet& out) const {
    const double time = in.getDouble(kOfxPropTime);
    if (!leavesSourceUnchanged(settingsAt(s, controls_, time))) return false;
    out.setString(kOfxPropName, kOfxImageEffectSimpleSourceClipName);
    out.setDouble(kOfxPropTime, time);
    return true;
}

void SolvaneInstance::instanceChanged(const HostSuites& s, const PropertySet& in) const {
    if (in.getString(kOfxPropType) != kOfxTypeParameter) return;
    const std::string name = in.getString(kOfxPropName);
    if (name == ofxParamName(Control::Quality) || name == ofxParamName(Control::Shape))
        showControlsFor(s, controls_, readControls(s, controls_, in.getDouble(kOfxPropTime)));
}

void SolvaneInstance::render(const HostSuites& s, const PropertySet& in) const {
    const double time = in.getDouble(kOfxPropTime);
    const OfxPointD scale = in.getPointD(kOfxImageEffectPropRenderScale);
    const OfxRectI window = in.getRectI(kOfxImageEffectPropRenderWindow);
    const RenderSettings settings = settingsAt(s, controls_, time);
    if (!connected(s, source_)) failAction("the Source clip is not connected");
    // Rendering a Circle instead would give the user the wrong look and no
    // word why.
    if (settings.shape == Shape::customLayer && shape_ == nullptr)
        failAction(
            "Custom Layer takes its aperture from the Shape clip, which the host offers only in the General "
            "context; choose another Shape here");
    const FetchedImage output(s, output_, time);
    if (!output) failAction("the host gave no output image");
    const FetchedImage source(s, source_, time);
    if (!source) failAction("the host gave no Source image");
    const HostImage outputImage = describeImage(output, kOfxImageEffectOutputClipName, VESK_DISPLAY_NAME);
    const HostImage sourceImage = describeImage(source, kOfxImageEffectSimpleSourceClipName, VESK_DISPLAY_NAME);
    if (sourceImage.depth != outputImage.depth) failAction("the Source and output bit depths differ");

    const PropertySet sourceProps = source.props();
    const double aspect = sourceProps.getDouble(kOfxImagePropPixelAspectRatio);
    const LayerPlace layer = placeLayer(sourceProps.getRectI(kOfxImagePropRegionOfDefinition), scale, aspect);
    const Rect wanted = intersect(layer.frame.toLayer(window), layer.frame.toLayer(outputImage.bounds));
    if (wanted.empty()) return;
    FloatPixels sourcePixels = readPixels(sourceImage, sourceNeed(wanted, layer.size, settings), layer.frame);

    FloatPixels shapePixels;
    if (settings.shape == Shape::customLayer && connected(s, shape_)) {
        const FetchedImage shapeImage(s, shape_, time);
        if (shapeImage) {
            const HostImage shape = describeImage(shapeImage, kShapeClipName, VESK_DISPLAY_NAME);
            const OfxRectI r = shapeImage.props().getRectI(kOfxImagePropRegionOfDefinition);
            // The shape picture is a layer of its own, top-left at (0, 0).
            shapePixels = readPixels(shape, Rect{0, 0, r.x2 - r.x1, r.y2 - r.y1}, LayerFrame{r.x1, r.y2});
        }
    }

    FloatPixels result(wanted);
    const HostRenderCall call(s, handle_);
    const bool finished = renderLayer(layer.size, sourcePixels.view(), shapePixels.view(), result.view(), settings,
                                      call.abort(), call.allocator());
    // An aborted frame is thrown away by the host: nothing half-done is stored.
    if (!finished) return;
    writePixels(result, outputImage, layer.frame);
}

}  // namespace vesk::ports
