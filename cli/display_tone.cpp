// Rolls float values above 1 off towards white, so overbright bokeh keeps its edge in an 8-bit picture
#include "cli/display_tone.h"

#include <cmath>

namespace vesk::cli {
namespace {

// A hard clip would flatten every overbright disc into the same white blob;
// a knee keeps the dark and middle tones untouched and compresses the rest.
float displayValue(float v) {
    constexpr float kKnee = 0.7f;
    if (!(v > 0.0f)) return 0.0f;
    if (v <= kKnee) return v;
    return kKnee + (1.0f - kKnee) * (1.0f - std::exp(-(v - kKnee) / (1.0f - kKnee)));
}

}  // namespace

Image forDisplay(const Image& picture) {
    Image out(picture.width, picture.height);
    static_cast<PicturePlace&>(out) = picture;
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
        // Premultiplied colour is the picture over black.
        for (std::size_t c = 0; c < 3; ++c) out.rgba[i + c] = displayValue(picture.rgba[i + c]);
        out.rgba[i + 3] = 1.0f;
    }
    return out;
}

}  // namespace vesk::cli
