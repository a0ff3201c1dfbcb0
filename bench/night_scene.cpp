// Writes the whole-frame benchmark's picture: an 8-bit PNG night scene,
// 1920x1080 unless a size is given, a dark blue-to-brown gradient with small
// bright lights (discs of radius 1 to 4 pixels, soft-edged, warm and cool;
// 320 of them at 1920x1080, as many per pixel at other sizes). The lights come
// from a fixed integer hash, so every run writes the same file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "cli/image_io.h"

namespace {

constexpr int32_t kLightsAt1080p = 320;

uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// [0, 1) from the k-th draw of light n.
float draw(uint32_t n, uint32_t k) { return float(mix(n * 16U + k + 1U) >> 8) / 16777216.0f; }

}  // namespace

int main(int argc, char** argv) {
    int32_t width = 1920;
    int32_t height = 1080;
    if (argc == 4) {
        width = int32_t(std::atoi(argv[2]));
        height = int32_t(std::atoi(argv[3]));
    }
    if ((argc != 2 && argc != 4) || width < 2 || height < 2 || width > 16384 || height > 16384) {
        std::fprintf(stderr, "usage: vesk_night_scene OUT.png [WIDTH HEIGHT]   (2 to 16384 each)\n");
        return 2;
    }
    const auto lights = uint32_t(int64_t{kLightsAt1080p} * width * height / (1920 * 1080));
    vesk::cli::Image image(width, height);
    for (int32_t y = 0; y < height; ++y) {
        const float t = float(y) / float(height - 1);
        for (int32_t x = 0; x < width; ++x) {
            float* p = image.at(x, y);
            const float s = float(x) / float(width - 1);
            p[0] = 0.02f + 0.06f * t + 0.01f * s;
            p[1] = 0.02f + 0.03f * t;
            p[2] = 0.10f - 0.06f * t;
            p[3] = 1.0f;
        }
    }
    for (uint32_t n = 0; n < lights; ++n) {
        const float cx = draw(n, 0) * float(width);
        const float cy = draw(n, 1) * float(height);
        const float radius = 1.0f + 3.0f * draw(n, 2);
        const bool warm = draw(n, 3) < 0.6f;
        const float brightness = 0.7f + 0.3f * draw(n, 4);
        const float colour[3] = {warm ? 1.0f : 0.6f, warm ? 0.75f : 0.8f, warm ? 0.35f : 1.0f};
        const int32_t reach = int32_t(std::ceil(radius)) + 1;
        for (int32_t y = int32_t(cy) - reach; y <= int32_t(cy) + reach; ++y) {
            for (int32_t x = int32_t(cx) - reach; x <= int32_t(cx) + reach; ++x) {
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
                const float cover = std::fmin(std::fmax(radius + 0.5f - d, 0.0f), 1.0f);
                float* p = image.at(x, y);
                for (int c = 0; c < 3; ++c) p[c] = std::fmin(p[c] + cover * brightness * colour[c], 1.0f);
            }
        }
    }
    try {
        vesk::cli::writeImage(argv[1], image, 8);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vesk_night_scene: %s\n", e.what());
        return 1;
    }
    return 0;
}
