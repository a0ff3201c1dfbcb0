// Draws the guide's single-purpose scenes: a ladder of brightnesses, small lights at the pixel scale of footage, and the Lens chapter's lights, street with its Z pass and painted depth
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

Image makeApertureLights(int32_t width, int32_t height) {
    Image image = darkGround(width, height);
    for (int32_t i = 0; i < 8; ++i)
        drawLight(image, width * (i % 4 + 0.5) / 4.0, height * (i < 4 ? 0.25 : 0.75), kApertureLightRadius,
                  {1.0f, 1.0f, 1.0f}, kApertureLightLevel);
    return image;
}

Image makeSingleLight(int32_t size) {
    Image image = darkGround(size, size);
    drawLight(image, size / 2.0, size / 2.0, kSingleLightWidth / 2.0, {1.0f, 1.0f, 1.0f}, 1.0f);
    return image;
}

namespace {

double focalPixels(int32_t width) { return width * kStreetFocalLength / kStreetSensorWidth; }

}  // namespace

LampPlace streetLamp(int32_t width, int32_t height, std::size_t i) {
    const double z = kStreetLampDistances.at(i);
    const double f = focalPixels(width);
    return {width * (0.08 + 0.12 * double(i)), height * kStreetHorizon - f * (kStreetLampHeight - kStreetCameraHeight) / z,
            std::max(1.0, f * kStreetGlobeRadius / z)};
}

double streetGroundDistance(int32_t width, int32_t height, int32_t y) {
    return std::min(kStreetSkyDistance, kStreetCameraHeight * focalPixels(width) / (y + 0.5 - height * kStreetHorizon));
}

DepthScene makeLensStreet(int32_t width, int32_t height) {
    DepthScene scene{Image(width, height), Image(width, height)};
    scene.picture.naturalDepth = 2;
    scene.depth.naturalDepth = 2;
    const double f = focalPixels(width);
    const double horizon = height * kStreetHorizon;
    // Each pixel's ground from 4 x 4 points, so the tiles do not shimmer
    // into a moire near the horizon.
    constexpr int kSub = 4;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            float* p = scene.picture.at(x, y);
            float* d = scene.depth.at(x, y);
            double depth = kStreetSkyDistance;
            if (y + 0.5 > horizon) {
                double light = 0.0;
                for (int j = 0; j < kSub; ++j)
                    for (int i = 0; i < kSub; ++i) {
                        const double z = std::min(kStreetSkyDistance,
                                                  kStreetCameraHeight * f / (y + (j + 0.5) / kSub - horizon));
                        const double side = (x + (i + 0.5) / kSub - width / 2.0) * z / f;
                        const bool dark = (int64_t(std::floor(side * 2.0)) + int64_t(std::floor(z * 2.0))) % 2 == 0;
                        light += dark ? 0.03 : 0.09;
                    }
                light /= kSub * kSub;
                p[0] = float(light);
                p[1] = float(light * 0.85);
                p[2] = float(light * 0.7);
                depth = streetGroundDistance(width, height, y);
            } else {
                const float t = float(y) / float(horizon);
                p[0] = 0.01f + 0.02f * t;
                p[1] = 0.015f + 0.02f * t;
                p[2] = 0.05f + 0.02f * t;
            }
            p[3] = 1.0f;
            d[0] = d[1] = d[2] = float(depth);
            d[3] = 1.0f;
        }
    // Nearest last, so that a near globe covers a far one, in the picture
    // and in the Z pass alike.
    for (std::size_t n = kStreetLampDistances.size(); n-- > 0;) {
        const LampPlace lamp = streetLamp(width, height, n);
        drawLight(scene.picture, lamp.x, lamp.y, lamp.radius, {1.0f, 0.8f, 0.55f}, 3.0f);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (std::hypot(x + 0.5 - lamp.x, y + 0.5 - lamp.y) < lamp.radius + 0.5) {
                    float* d = scene.depth.at(x, y);
                    d[0] = d[1] = d[2] = float(kStreetLampDistances[n]);
                }
    }
    return scene;
}

Image makePaintedDepth(int32_t width, int32_t height) {
    Image image(width, height);
    image.naturalDepth = 2;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            float* p = image.at(x, y);
            p[0] = p[1] = p[2] = 1.0f - (float(x) + 0.5f) / float(width);
            p[3] = 1.0f;
        }
    return image;
}

}  // namespace vesk::cli
