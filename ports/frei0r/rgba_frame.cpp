// Premultiplies a frei0r frame into floats and straightens the result back into bytes
#include "ports/frei0r/rgba_frame.h"

#include <algorithm>
#include <cmath>

namespace vesk::ports {
namespace {

// Not-a-number counts as nothing, like the effect's sanitising.
uint8_t toByte(float v) {
    // Written as a negation because every comparison with not-a-number is false, so it leaves here
    // along with zero and negatives, before lround sees it.
    if (!(v > 0.0f)) return 0;
    return uint8_t(std::lround(std::min(v, 1.0f) * 255.0f));
}

}  // namespace

void readRgbaFrame(const uint32_t* frame, FloatPixels& pixels) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(frame);
    float* out = pixels.data();
    for (std::size_t i = 0; i < pixels.pixelCount(); ++i, bytes += 4, out += 4) {
        // Alpha is read first since it scales the three colours: a red of 255 at alpha 51 is
        // stored as 0.2.
        const float a = float(bytes[3]) / 255.0f;
        out[0] = a;
        out[1] = float(bytes[0]) / 255.0f * a;
        out[2] = float(bytes[1]) / 255.0f * a;
        out[3] = float(bytes[2]) / 255.0f * a;
    }
}

void writeRgbaFrame(const FloatPixels& pixels, uint32_t* frame) {
    auto* bytes = reinterpret_cast<uint8_t*>(frame);
    const float* in = pixels.data();
    for (std::size_t i = 0; i < pixels.pixelCount(); ++i, bytes += 4, in += 4) {
        const uint8_t alpha = toByte(in[0]);
        // Checked before the division below, which would otherwise divide by a zero coverage.
        if (alpha == 0) {
            std::fill(bytes, bytes + 4, uint8_t{0});
            continue;
        }
        // Divides by the unrounded coverage: colour 0.1 at coverage 0.2 gives 0.5, stored as 128.
        for (int c = 0; c < 3; ++c) bytes[c] = toByte(in[c + 1] / in[0]);
        bytes[3] = alpha;
    }
}

}  // namespace vesk::ports
