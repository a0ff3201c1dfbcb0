// Turns the GPU's mapped result into output pixels, mixed with the source exactly as the CPU path does
#include "gpu/readback_row.h"

#include <cstring>

namespace vesk {

void readbackRow(const ReadbackContext& c, int32_t y) {
    const unsigned char* row = c.data + std::size_t(y) * c.rowPitch;
    const float m = c.settings.mix;
    for (int32_t x = 0; x < c.output.width; ++x) {
        Rgba g;
        std::memcpy(&g, row + std::size_t(x) * sizeof(Rgba), sizeof(Rgba));
        if (m < 1.0f) {
            const Rgba s = readPixel(c.source, x + c.output.originX, y + c.output.originY);
            g.r = (g.r - s.r) * m + s.r;
            g.g = (g.g - s.g) * m + s.g;
            g.b = (g.b - s.b) * m + s.b;
            g.a = (g.a - s.a) * m + s.a;
        }
        writePixel(c.output, x, y, g);
    }
}

}  // namespace vesk
