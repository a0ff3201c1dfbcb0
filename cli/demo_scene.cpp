// Synthesises the demo's night scene and heart shape from a fixed hash, so every run draws the same picture
#include "cli/demo_scene.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vesk::cli {
namespace {

// A small fixed hash, so the scene is the same on every run and machine.
uint32_t mix32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

double unit(uint32_t seed) { return double(mix32(seed) >> 8) / double(1u << 24); }

struct Colour {
    float r, g, b;
};

// Sodium, tungsten, neon and LED tints of a city at night.
constexpr std::array<Colour, 8> kPalette = {{
    {1.00f, 0.62f, 0.22f},
    {1.00f, 0.82f, 0.55f},
    {0.95f, 0.25f, 0.20f},
    {0.30f, 0.75f, 1.00f},
    {0.55f, 0.45f, 1.00f},
    {1.00f, 0.35f, 0.75f},
    {0.45f, 1.00f, 0.70f},
    {0.95f, 0.95f, 1.00f},
}};

// Adds an opaque soft-edged disc of light.
void addLight(Image& image, double cx, double cy, double radius, Colour c, float intensity) {
    const int32_t x0 = std::max(0, int32_t(std::floor(cx - radius - 2)));
    const int32_t x1 = std::min(image.width - 1, int32_t(std::ceil(cx + radius + 2)));
    const int32_t y0 = std::max(0, int32_t(std::floor(cy - radius - 2)));
    const int32_t y1 = std::min(image.height - 1, int32_t(std::ceil(cy + radius + 2)));
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const float k = float(std::clamp(radius + 0.5 - d, 0.0, 1.0)) * intensity;
            float* p = image.at(x, y);
            p[0] += c.r * k;
            p[1] += c.g * k;
            p[2] += c.b * k;
        }
}

// (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0 with y up, over the square -1.3..1.3 on
// each side at scale 1.
bool insideHeart(double u, double v, double scale) {
    u /= scale;
    v = v / scale + 0.1;
    const double q = u * u + v * v - 1.0;
    return q * q * q - u * u * v * v * v <= 0.0;
}

// A square reaching 1.1 from the centre on each side.
bool insideSquare(double u, double v) {
    constexpr double kHalfSide = 1.1;
    return std::abs(u) <= kHalfSide && std::abs(v) <= kHalfSide;
}

// The share of pixel (x, y) of a size x size picture inside a region given
// over -1.3..1.3 with y up, from 4 x 4 samples.
template <typename Inside>
float coverage(int32_t x, int32_t y, int32_t size, Inside inside) {
    constexpr int kSub = 4;
    int count = 0;
    for (int j = 0; j < kSub; ++j)
        for (int i = 0; i < kSub; ++i) {
            const double u = ((x + (i + 0.5) / kSub) / size - 0.5) * 2.6;
            const double v = -((y + (j + 0.5) / kSub) / size - 0.5) * 2.6;
            if (inside(u, v)) ++count;
        }
    return float(count) / float(kSub * kSub);
}

}  // namespace

Image makeNightScene(int32_t width, int32_t height) {
    Image image(width, height);
    image.naturalDepth = 2;
    for (int32_t y = 0; y < height; ++y) {
        const float t = float(y) / float(std::max(1, height - 1));
        for (int32_t x = 0; x < width; ++x) {
            float* p = image.at(x, y);
            // Deep blue sky fading into a warm haze near the ground.
            p[0] = 0.015f + 0.07f * t * t;
            p[1] = 0.02f + 0.03f * t;
            p[2] = 0.07f + 0.03f * t - 0.03f * t * t;
            p[3] = 1.0f;
        }
    }
    const double scale = width / 320.0;
    // A row of street lamps receding along a road: large and near on the
    // left, small and far on the right.
    for (int i = 0; i < 9; ++i) {
        const double t = i / 8.0;
        addLight(image, width * (0.06 + 0.8 * t), height * (0.78 - 0.3 * t), scale * (3.6 - 2.0 * t), kPalette[0],
                 2.2f - 0.8f * float(t));
    }
    // Scattered windows, signs and car lights.
    for (uint32_t i = 0; i < 46; ++i) {
        const uint32_t s = 1000 + 7 * i;
        const double x = unit(s) * width;
        const double y = (0.12 + 0.8 * unit(s + 1)) * height;
        const double size = scale * (1.2 + 2.4 * unit(s + 2) * unit(s + 2));
        const Colour c = kPalette[mix32(s + 3) % kPalette.size()];
        // One in four is overbright, as a float render of real lights would be.
        const bool hot = unit(s + 4) < 0.25;
        const float intensity = hot ? float(2.0 + 4.0 * unit(s + 5)) : float(0.35 + 0.6 * unit(s + 5));
        addLight(image, x, y, size, c, intensity);
    }
    return image;
}

Image makeGradedLights(int32_t width, int32_t height) {
    constexpr std::array<float, 8> kBrightness = {0.40f, 0.50f, 0.55f, 0.60f, 0.65f, 0.75f, 0.85f, 1.00f};
    constexpr float kGround = 0.02f;
    Image image(width, height);
    image.naturalDepth = 2;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            float* p = image.at(x, y);
            p[0] = p[1] = p[2] = kGround;
            p[3] = 1.0f;
        }
    // Large enough that a light keeps its brightness through a small blur.
    const double radius = width / 32.0;
    for (std::size_t i = 0; i < kBrightness.size(); ++i) {
        // Added to the ground, so the light's own pixels reach exactly its brightness.
        const double cx = width * (double(i) + 0.5) / double(kBrightness.size());
        addLight(image, cx, height / 2.0, radius, {1.0f, 1.0f, 1.0f}, kBrightness[i] - kGround);
    }
    return image;
}

Image makeHeartShape(int32_t size) {
    Image image(size, size);
    image.naturalDepth = 2;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float a = coverage(x, y, size, [](double u, double v) { return insideHeart(u, v, 1.0); });
            float* p = image.at(x, y);
            p[0] = p[1] = p[2] = p[3] = a;
        }
    return image;
}

Image makeHeartInSquare(int32_t size) {
    Image image(size, size);
    image.naturalDepth = 2;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const float a = coverage(x, y, size, insideSquare);
            // The heart at 0.6 of its size keeps clear of the square's edge.
            const float white = coverage(x, y, size, [](double u, double v) { return insideHeart(u, v, 0.6); });
            float* p = image.at(x, y);
            p[0] = p[1] = p[2] = std::min(white, a);
            p[3] = a;
        }
    return image;
}

}  // namespace vesk::cli
