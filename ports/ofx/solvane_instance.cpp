// The effect as an OpenFX instance: the host's canonical, bottom-up coordinates turned into the render core's layer
#include "ports/ofx/solvane_instance.h"

#include <algorithm>
#include <cmath>

#include "ports/common/layer_render.h"
#include "ports/ofx/image_pixels.h"
#include "ports/ofx/ofx_failure.h"

namespace vesk::ports {
namespace {

// What a canonical rectangle covers in pixels at a render scale and pixel
// aspect ratio; the smallest pixel rectangle that holds it.
OfxRectI toPixels(const OfxRectD& r, OfxPointD scale, double aspect) {
    const double sx = scale.x / aspect;
    // A rounding error must not add a column: 99.9999999 is 100. A host's
    // "infinite" extent (a generator's) is held to what 32 bits can count.
    static constexpr double kFar = 1073741823.0;
    auto held = [](double v) { return std::isnan(v) ? 0 : int(std::clamp(v, -kFar, kFar)); };
    auto low = [&](double v) { return held(std::floor(v + 1e-6)); };
    auto high = [&](double v) { return held(std::ceil(v - 1e-6)); };
    return OfxRectI{low(r.x1 * sx), low(r.y1 * scale.y), high(r.x2 * sx), high(r.y2 * scale.y)};
}

OfxRectD toCanonical(const OfxRectI& r, OfxPointD scale, double aspect) {
    const double sx = scale.x / aspect;
    return OfxRectD{r.x1 / sx, r.y1 / scale.y, r.x2 / sx, r.y2 / scale.y};
}

// The source layer at one render scale: its size for the core, and where it
// lies in the host's pixel coordinates.
struct LayerPlace {
    LayerSize size;
    LayerFrame frame;
};

LayerPlace placeLayer(const OfxRectI& pixels, OfxPointD scale, double aspect) {
    LayerPlace p;
    p.size = LayerSize{pixels.x2 - pixels.x1, pixels.y2 - pixels.y1, scale.x, scale.y, aspect};
    p.frame = LayerFrame{pixels.x1, pixels.y2};
    return p;
}

void setRect(const PropertySet& props, const char* name, const OfxRectD& r) { props.setDoubles(name, &r.x1, 4); }

// ---- clips ----

PropertySet clipProperties(const HostSuites& s, OfxImageClipHandle clip) {
    OfxPropertySetHandle props = nullptr;
    const OfxStatus status = s.effect->clipGetPropertySet(clip, &props);
    return PropertySet(*s.property, handedBack(status, props));
}

bool connected(const HostSuites& s, OfxImageClipHandle clip) {
    return clip != nullptr && clipProperties(s, clip).getInt(kOfxImageClipPropConnected) != 0;
}

double clipAspect(const HostSuites& s, OfxImageClipHandle clip) {
    return clipProperties(s, clip).getDouble(kOfxImagePropPixelAspectRatio);
}

OfxRectD clipExtent(const HostSuites& s, OfxImageClipHandle clip, double time) {
    OfxRectD r{};
    const OfxStatus status = s.effect->clipGetRegionOfDefinition(clip, time, &r);
    if (status != kOfxStatOK) throw OfxFailure{status, {}};
    return r;
}

LayerPlace placeSource(const HostSuites& s, OfxImageClipHandle source, double time, OfxPointD scale) {
    const double aspect = clipAspect(s, source);
    return placeLayer(toPixels(clipExtent(s, source, time), scale, aspect), scale, aspect);
}

// ---- images ----

// An image fetched from a clip, released on every path out of the render.
class FetchedImage {
public:
    FetchedImage(const HostSuites& s, OfxImageClipHandle clip, double time) : suites_(s) {
        const OfxStatus status = s.effect->clipGetImage(clip, time, nullptr, &handle_);
        // A host that has no image for the time says so with kOfxStatFailed.
        if (status == kOfxStatFailed)
            handle_ = nullptr;
        else if (status != kOfxStatOK) {
            handle_ = nullptr;
            throw OfxFailure{status, {}};
        }
    }
    ~FetchedImage() {
        if (handle_ != nullptr) suites_.effect->clipReleaseImage(handle_);
    }
    FetchedImage(const FetchedImage&) = delete;
    FetchedImage& operator=(const FetchedImage&) = delete;

    explicit operator bool() const { return handle_ != nullptr; }
    PropertySet props() const { return PropertySet(*suites_.property, handle_); }

private:
    const HostSuites& suites_;
    OfxPropertySetHandle handle_ = nullptr;
};

HostImage describeImage(const FetchedImage& image, const char* clipName) {
    const PropertySet p = image.props();
    if (p.getString(kOfxImageEffectPropComponents) != kOfxImageComponentRGBA)
        failAction(std::string("the ") + clipName + " clip's pixels are not RGBA; only RGBA images are supported");
    HostImage h;
    const std::string depth = p.getString(kOfxImageEffectPropPixelDepth);
    if (depth == kOfxBitDepthByte)
        h.depth = ComponentDepth::Byte;
    else if (depth == kOfxBitDepthShort)
        h.depth = ComponentDepth::Short;
    else if (depth == kOfxBitDepthFloat)
        h.depth = ComponentDepth::Float;
    else
        failAction(std::string("the ") + clipName + " clip's bit depth is not 8-bit, 16-bit or float");
    const std::string premult = p.getString(kOfxImageEffectPropPreMultiplication);
    h.alpha = premult == kOfxImageUnPreMultiplied ? AlphaKind::Straight
              : premult == kOfxImageOpaque        ? AlphaKind::Opaque
                                                  : AlphaKind::Premultiplied;
    h.data = p.getPointer(kOfxImagePropData);
    h.bounds = p.getRectI(kOfxImagePropBounds);
    h.rowBytes = p.getInt(kOfxImagePropRowBytes);
    if (h.data == nullptr) failAction(std::string("the ") + clipName + " clip's image has no pixels");
    // Bounds the host got backwards would make the row arithmetic run wild.
    if (h.bounds.x2 < h.bounds.x1 || h.bounds.y2 < h.bounds.y1)
        failAction(std::string("the ") + clipName + " clip's image has inverted bounds");
    return h;
}

// ---- the host's memory and abort, for the render core ----

struct RenderCall {
    const HostSuites* suites;
    OfxImageEffectHandle effect;
};

HostBlock hostAllocate(std::size_t bytes, void* context) {
    const auto* call = static_cast<const RenderCall*>(context);
    void* data = nullptr;
    if (call->suites->memory->memoryAlloc(call->effect, bytes, &data) != kOfxStatOK || data == nullptr)
        return HostBlock{};
    return HostBlock{data, nullptr};
}

void hostRelease(HostBlock block, void* context) {
    static_cast<const RenderCall*>(context)->suites->memory->memoryFree(block.data);
}

bool hostAborts(void* context) {
    const auto* call = static_cast<const RenderCall*>(context);
    return call->suites->effect->abort(call->effect) != 0;
}

}  // namespace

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
    const LayerPlace layer = placeSource(s, source_, time, scale);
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
        const LayerPlace layer = placeSource(s, source_, time, scale);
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
    const HostImage outputImage = describeImage(output, kOfxImageEffectOutputClipName);
    const HostImage sourceImage = describeImage(source, kOfxImageEffectSimpleSourceClipName);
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
            const HostImage shape = describeImage(shapeImage, kShapeClipName);
            const OfxRectI r = shapeImage.props().getRectI(kOfxImagePropRegionOfDefinition);
            // The shape picture is a layer of its own, top-left at (0, 0).
            shapePixels = readPixels(shape, Rect{0, 0, r.x2 - r.x1, r.y2 - r.y1}, LayerFrame{r.x1, r.y2});
        }
    }

    FloatPixels result(wanted);
    RenderCall call{&s, handle_};
    const HostAllocator allocator =
        s.memory != nullptr ? HostAllocator{hostAllocate, hostRelease, &call} : HostAllocator{};
    const bool finished = renderLayer(layer.size, sourcePixels.view(), shapePixels.view(), result.view(), settings,
                                      AbortCheck{hostAborts, &call}, allocator);
    // An aborted frame is thrown away by the host: nothing half-done is stored.
    if (!finished) return;
    writePixels(result, outputImage, layer.frame);
}

}  // namespace vesk::ports
