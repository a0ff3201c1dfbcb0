// Reads a depth picture as data: PNG samples back from the premultiplied reading, OpenEXR floats untouched
#include "cli/lens_depth_picture.h"

#include <algorithm>
#include <cmath>

#include "cli/world_convert.h"

namespace vesk::cli {
namespace {

constexpr int32_t kFloatDepth = 2;

// readImage premultiplies a PNG's colour by its alpha; a depth is not a
// colour, so each sample's code is found again, as the transfer curves find
// theirs, and given back as code / largest code.
void toStoredSamples(Image& picture) {
    const double top = picture.naturalDepth == 1 ? 65535.0 : 255.0;
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
        float* p = picture.rgba.data() + i;
        const double a = double(p[3]);
        for (int c = 0; c < 3; ++c) {
            const double code = a > 0.0 ? std::clamp(std::nearbyint(double(p[c]) / a * top), 0.0, top) : 0.0;
            p[c] = float(code / top);
        }
    }
}

}  // namespace

DepthPicture readDepthPicture(const std::string& path) {
    Image picture;
    try {
        picture = readImage(path);
    } catch (const ImageError& e) {
        throw ImageError(std::string("depth map: ") + e.what());
    }
    if (picture.naturalDepth != kFloatDepth) toStoredSamples(picture);
    DepthPicture out;
    out.pixels = makeWorld(picture, kFloatDepth);
    out.place = picture;
    return out;
}

}  // namespace vesk::cli
