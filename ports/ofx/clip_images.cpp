// Reads a clip's state through the host's suites and holds its images only as long as a render needs them
#include "ports/ofx/clip_images.h"

#include <string>

#include "ports/ofx/ofx_failure.h"

namespace vesk::ports {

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

LayerPlace placeClip(const HostSuites& s, OfxImageClipHandle clip, double time, OfxPointD scale) {
    const double aspect = clipAspect(s, clip);
    return placeLayer(toPixels(clipExtent(s, clip, time), scale, aspect), scale, aspect);
}

FetchedImage::FetchedImage(const HostSuites& s, OfxImageClipHandle clip, double time) : suites_(s) {
    const OfxStatus status = s.effect->clipGetImage(clip, time, nullptr, &handle_);
    // A host that has no image for the time says so with kOfxStatFailed.
    if (status == kOfxStatFailed)
        handle_ = nullptr;
    else if (status != kOfxStatOK) {
        handle_ = nullptr;
        throw OfxFailure{status, {}};
    }
}

FetchedImage::~FetchedImage() {
    if (handle_ != nullptr) suites_.effect->clipReleaseImage(handle_);
}

HostImage describeImage(const FetchedImage& image, const char* clipName, std::string_view effect) {
    const PropertySet p = image.props();
    if (p.getString(kOfxImageEffectPropComponents) != kOfxImageComponentRGBA)
        failAction(effect, std::string("the ") + clipName + " clip's pixels are not RGBA; only RGBA images are supported");
    HostImage h;
    const std::string depth = p.getString(kOfxImageEffectPropPixelDepth);
    if (depth == kOfxBitDepthByte)
        h.depth = ComponentDepth::Byte;
    else if (depth == kOfxBitDepthShort)
        h.depth = ComponentDepth::Short;
    else if (depth == kOfxBitDepthFloat)
        h.depth = ComponentDepth::Float;
    else
        failAction(effect, std::string("the ") + clipName + " clip's bit depth is not 8-bit, 16-bit or float");
    const std::string premult = p.getString(kOfxImageEffectPropPreMultiplication);
    h.alpha = premult == kOfxImageUnPreMultiplied ? AlphaKind::Straight
              : premult == kOfxImageOpaque        ? AlphaKind::Opaque
                                                  : AlphaKind::Premultiplied;
    h.data = p.getPointer(kOfxImagePropData);
    h.bounds = p.getRectI(kOfxImagePropBounds);
    h.rowBytes = p.getInt(kOfxImagePropRowBytes);
    if (h.data == nullptr) failAction(effect, std::string("the ") + clipName + " clip's image has no pixels");
    // Bounds the host got backwards would make the row arithmetic run wild.
    if (h.bounds.x2 < h.bounds.x1 || h.bounds.y2 < h.bounds.y1)
        failAction(effect, std::string("the ") + clipName + " clip's image has inverted bounds");
    return h;
}

}  // namespace vesk::ports
