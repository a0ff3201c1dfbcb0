// The effect as an OpenFX instance: the host's canonical, bottom-up coordinates turned into the render core's layer
#include "ports/ofx/solvane_effect.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "module_facts.h"
#include "ofxsMemory.h"
#include "ports/common/layer_render.h"
#include "ports/ofx/control_params.h"
#include "ports/ofx/image_pixels.h"

namespace vesk::ports {
namespace {

// The host's message names the effect, then says what is wrong; the action
// then fails with the host's failure status.
[[noreturn]] void fail(OFX::ImageEffect& effect, const std::string& what) {
    effect.sendMessage(OFX::Message::eMessageError, "", std::string(VESK_DISPLAY_NAME ": ") + what);
    throw OFX::Exception::Suite(kOfxStatFailed);
}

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

LayerPlace placeSource(OFX::Clip& source, double time, OfxPointD scale) {
    const double aspect = source.getPixelAspectRatio();
    return placeLayer(toPixels(source.getRegionOfDefinition(time), scale, aspect), scale, aspect);
}

RenderSettings settingsAt(OFX::ImageEffect& effect, double time) {
    RenderSettings s = readControls(effect, time).renderSettings();
    // The same pixels as solvane render on every system: the CPU path, which
    // the Direct3D path matches only within its filtering tolerance.
    s.cpuOnly = 1;
    return s;
}

bool usesShapeClip(const RenderSettings& settings, OFX::Clip* shape) {
    return settings.shape == Shape::customLayer && shape != nullptr && shape->isConnected();
}

// A fetched image, released on every path out of the render.
using ImagePtr = std::unique_ptr<OFX::Image>;

HostImage describe(OFX::ImageEffect& effect, OFX::Image& image, const char* clipName) {
    if (image.getPixelComponents() != OFX::ePixelComponentRGBA)
        fail(effect, std::string("the ") + clipName + " clip's pixels are not RGBA; only RGBA images are supported");
    HostImage h;
    h.data = image.getPixelData();
    h.bounds = image.getBounds();
    h.rowBytes = image.getRowBytes();
    switch (image.getPixelDepth()) {
        case OFX::eBitDepthUByte: h.depth = ComponentDepth::Byte; break;
        case OFX::eBitDepthUShort: h.depth = ComponentDepth::Short; break;
        case OFX::eBitDepthFloat: h.depth = ComponentDepth::Float; break;
        default: fail(effect, std::string("the ") + clipName + " clip's bit depth is not 8-bit, 16-bit or float");
    }
    switch (image.getPreMultiplication()) {
        case OFX::eImageUnPreMultiplied: h.alpha = AlphaKind::Straight; break;
        case OFX::eImageOpaque: h.alpha = AlphaKind::Opaque; break;
        default: h.alpha = AlphaKind::Premultiplied; break;
    }
    if (h.data == nullptr) fail(effect, std::string("the ") + clipName + " clip's image has no pixels");
    return h;
}

// The render's own buffers come from the host's memory suite; a refusal
// reaches the core as a block without memory.
HostBlock hostAllocate(std::size_t bytes, void* effect) {
    try {
        return HostBlock{OFX::Memory::allocate(bytes, static_cast<OFX::ImageEffect*>(effect)), nullptr};
    } catch (const std::exception&) {
        return HostBlock{};
    }
}

void hostRelease(HostBlock block, void*) { OFX::Memory::free(block.data); }

bool hostAborts(void* effect) { return static_cast<OFX::ImageEffect*>(effect)->abort(); }

}  // namespace

SolvaneEffect::SolvaneEffect(OfxImageEffectHandle handle, OFX::ContextEnum context) : OFX::ImageEffect(handle) {
    source_ = fetchClip(kOfxImageEffectSimpleSourceClipName);
    output_ = fetchClip(kOfxImageEffectOutputClipName);
    if (context == OFX::eContextGeneral) shape_ = fetchClip(kShapeClipName);
    showControlsFor(*this, readControls(*this, 0.0));
}

void SolvaneEffect::changedParam(const OFX::InstanceChangedArgs& args, const std::string& paramName) {
    if (paramName == ofxParamName(Control::Quality) || paramName == ofxParamName(Control::Shape))
        showControlsFor(*this, readControls(*this, args.time));
}

bool SolvaneEffect::isIdentity(const OFX::IsIdentityArguments& args, OFX::Clip*& identityClip, double& identityTime) {
    if (!leavesSourceUnchanged(settingsAt(*this, args.time))) return false;
    identityClip = source_;
    identityTime = args.time;
    return true;
}

bool SolvaneEffect::getRegionOfDefinition(const OFX::RegionOfDefinitionArguments& args, OfxRectD& rod) {
    if (!source_->isConnected()) return false;
    const RenderSettings settings = settingsAt(*this, args.time);
    const double aspect = source_->getPixelAspectRatio();
    const OfxRectI pixels = toPixels(source_->getRegionOfDefinition(args.time), args.renderScale, aspect);
    const LayerPlace layer = placeLayer(pixels, args.renderScale, aspect);
    const Rect result = resultRect(layer.size, settings);
    rod = toCanonical(layer.frame.fromLayer(result), args.renderScale, aspect);
    return true;
}

void SolvaneEffect::getRegionsOfInterest(const OFX::RegionsOfInterestArguments& args,
                                         OFX::RegionOfInterestSetter& rois) {
    const RenderSettings settings = settingsAt(*this, args.time);
    if (source_->isConnected()) {
        const double aspect = source_->getPixelAspectRatio();
        const LayerPlace layer = placeSource(*source_, args.time, args.renderScale);
        const Rect wanted = layer.frame.toLayer(toPixels(args.regionOfInterest, args.renderScale, aspect));
        const Rect need = sourceNeed(wanted, layer.size, settings);
        const OfxRectD none{0, 0, 0, 0};
        rois.setRegionOfInterest(*source_,
                                 need.empty() ? none : toCanonical(layer.frame.fromLayer(need), args.renderScale, aspect));
    }
    if (shape_ != nullptr) {
        // The whole shape picture makes the aperture, whatever part is drawn;
        // the other shapes read none of it.
        const OfxRectD none{0, 0, 0, 0};
        rois.setRegionOfInterest(*shape_, usesShapeClip(settings, shape_) ? shape_->getRegionOfDefinition(args.time)
                                                                          : none);
    }
}

void SolvaneEffect::render(const OFX::RenderArguments& args) {
    const RenderSettings settings = settingsAt(*this, args.time);
    if (!source_->isConnected()) fail(*this, "the Source clip is not connected");
    ImagePtr output(output_->fetchImage(args.time));
    if (!output) fail(*this, "the host gave no output image");
    ImagePtr source(source_->fetchImage(args.time));
    if (!source) fail(*this, "the host gave no Source image");
    const HostImage out = describe(*this, *output, kOfxImageEffectOutputClipName);
    const HostImage in = describe(*this, *source, kOfxImageEffectSimpleSourceClipName);
    if (in.depth != out.depth) fail(*this, "the Source and output bit depths differ");

    const double aspect = source->getPixelAspectRatio();
    const OfxRectI layerPixels = source->getRegionOfDefinition();
    const LayerPlace layer = placeLayer(layerPixels, args.renderScale, aspect);
    const Rect wanted = intersect(layer.frame.toLayer(args.renderWindow), layer.frame.toLayer(out.bounds));
    if (wanted.empty()) return;
    FloatPixels sourcePixels = readPixels(in, sourceNeed(wanted, layer.size, settings), layer.frame);

    FloatPixels shapePixels;
    ImagePtr shapeImage;
    if (usesShapeClip(settings, shape_)) {
        shapeImage.reset(shape_->fetchImage(args.time));
        if (shapeImage) {
            const HostImage shape = describe(*this, *shapeImage, kShapeClipName);
            const OfxRectI& r = shapeImage->getRegionOfDefinition();
            // The shape picture is a layer of its own, top-left at (0, 0).
            shapePixels = readPixels(shape, Rect{0, 0, r.x2 - r.x1, r.y2 - r.y1}, LayerFrame{r.x1, r.y2});
        }
    }

    FloatPixels result(wanted);
    const bool finished = renderLayer(layer.size, sourcePixels.view(), shapePixels.view(), result.view(), settings,
                                      AbortCheck{hostAborts, this}, HostAllocator{hostAllocate, hostRelease, this});
    // An aborted frame is thrown away by the host: nothing half-done is stored.
    if (!finished) return;
    writePixels(result, out, layer.frame);
}

}  // namespace vesk::ports
