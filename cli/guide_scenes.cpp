// Draws the guide's single-purpose scenes: a ladder of brightnesses and small lights at the pixel scale of footage
#include "cli/guide_scenes.h"

#include <algorithm>
#include <cmath>

namespace vesk::cli {
namespace {

constexpr float kGround = 0.02f;

struct Tint {
    float r, g, b;
};

Image darkGround(int32_t width, int32_t height) {
    Image image(width, height);
    image.naturalDepth = 2;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            float* p = image.at(x, y);
            p[0] = p[1] = p[2] = kGround;
            p[3] = 1.0f;
        }
    return image;
}

// An opaque disc with an edge one pixel soft, replacing the ground under it
// so that its centre holds exactly the tint times `level`.
void drawLight(Image& image, double cx, double cy, double radius, Tint tint, float level) {
    const int32_t x0 = std::max(0, int32_t(std::floor(cx - radius - 1)));
    const int32_t x1 = std::min(image.width - 1, int32_t(std::ceil(cx + radius + 1)));
    const int32_t y0 = std::max(0, int32_t(std::floor(cy - radius - 1)));
    const int32_t y1 = std::min(image.height - 1, int32_t(std::ceil(cy + radius + 1)));
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const float k = float(std::clamp(radius + 0.5 - d, 0.0, 1.0));
            float* p = image.at(x, y);
            p[0] += (tint.r * level - p[0]) * k;
            p[1] += (tint.g * level - p[1]) * k;
            p[2] += (tint.b * level - p[2]) * k;
        }
}

}  // namespace

Image makeLightLadder(int32_t width, int32_t height) {
    Image image = darkGround(width, height);
    const double radius = width / 40.0;
    for (std::size_t i = 0; i < kLadderLevels.size(); ++i) {
        const double cx = width * (double(i % 8) + 0.5) / 8.0;
        const double cy = height * (i < 8 ? 0.3 : 0.7);
        drawLight(image, cx, cy, radius, {1.0f, 1.0f, 1.0f}, kLadderLevels[i]);
    }
    return image;
}

Image makeSmallLights(int32_t scale) {
    Image image = darkGround(kSmallLightsWidth * scale, kSmallLightsHeight * scale);
    // Sodium-warm white: red at white, as a light that clips in footage.
    constexpr Tint kWarmWhite = {1.0f, 0.9f, 0.7f};
    for (std::size_t row = 0; row < kSmallLightWidths.size(); ++row)
        for (int32_t i = 0; i < 4; ++i)
            drawLight(image, image.width * (i + 0.5) / 4.0, image.height * (row == 0 ? 0.25 : 0.75),
                      kSmallLightWidths[row] * scale / 2.0, kWarmWhite, 1.0f);
    return image;
}

}  // namespace vesk::cli
