// A clip's properties, connection and extent, and the images fetched from it for one render
#pragma once

#include <string_view>

#include "ports/ofx/canonical_geometry.h"
#include "ports/ofx/host_suites.h"
#include "ports/ofx/image_pixels.h"
#include "ports/ofx/property_set.h"

namespace vesk::ports {

PropertySet clipProperties(const HostSuites& s, OfxImageClipHandle clip);
// False for a clip the context does not have (null) as for one left open.
bool connected(const HostSuites& s, OfxImageClipHandle clip);
double clipAspect(const HostSuites& s, OfxImageClipHandle clip);
OfxRectD clipExtent(const HostSuites& s, OfxImageClipHandle clip, double time);
// The clip's whole layer at `scale`, placed where the host has it.
LayerPlace placeClip(const HostSuites& s, OfxImageClipHandle clip, double time, OfxPointD scale);

// An image fetched from a clip, released on every path out of the render.
class FetchedImage {
public:
    FetchedImage(const HostSuites& s, OfxImageClipHandle clip, double time);
    ~FetchedImage();
    FetchedImage(const FetchedImage&) = delete;
    FetchedImage& operator=(const FetchedImage&) = delete;

    // False when the host had no image for the time.
    explicit operator bool() const { return handle_ != nullptr; }
    PropertySet props() const { return PropertySet(*suites_.property, handle_); }

private:
    const HostSuites& suites_;
    OfxPropertySetHandle handle_ = nullptr;
};

// The image's pixels as the conversion reads them; a failure of the effect
// called `effect` when they are not RGBA of a depth it takes.
HostImage describeImage(const FetchedImage& image, const char* clipName, std::string_view effect);

}  // namespace vesk::ports
