// Reading and writing host pixels at 8, 16 and float depth through one float RGBA form, with the host's scales
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/pixel_view.h"
#include "core/render_settings.h"

namespace vesk {

namespace {

constexpr float kScale8 = 255.0f;
constexpr float kScale16 = 32768.0f;
constexpr float kInvScale16 = 3.0517578125e-05f;  // 2^-15

int64_t bytesPerPixel(int32_t depth) {
    switch (depth) {
        case kDepth8:
            return 4;
        case kDepth16:
            return 8;
        case kDepthFloat:
            return 16;
        default:
            return 0;
    }
}

// Host buffers carry no alignment promise for the wider channels, so they are
// read and written by byte copy.
template <typename T>
T loadChannel(const unsigned char* p, int k) {
    T value;
    std::memcpy(&value, p + k * sizeof(T), sizeof(T));
    return value;
}

template <typename T>
void storeChannel(unsigned char* p, int k, T value) {
    std::memcpy(p + k * sizeof(T), &value, sizeof(T));
}

// trunc(clamp01(v) * scale + 0.5): round half up onto 0..scale.
template <typename T>
T quantize(float v, float scale) {
    return static_cast<T>(std::trunc(clamp01(v) * scale + 0.5f));
}

// byte / 255 for every byte: the same quotients as the division, without it.
constexpr std::array<float, 256> kByteValues = [] {
    std::array<float, 256> values{};
    for (int b = 0; b < 256; ++b) {
        values[b] = static_cast<float>(b) / kScale8;
    }
    return values;
}();

// The pixels i of the run (x + i, y), i < count, that lie inside the view:
// [begin, end), empty for a view without pixels or a row outside it.
void runInside(const PixelView& view, int32_t x, int32_t y, int32_t count, int64_t& begin, int64_t& end) {
    begin = 0;
    end = 0;
    const int64_t py = int64_t{y} - view.originY;
    if (view.pixels != nullptr && bytesPerPixel(view.depth) != 0 && py >= 0 && py < view.height && count > 0) {
        const int64_t px = int64_t{x} - view.originX;
        begin = std::clamp<int64_t>(-px, 0, count);
        end = std::clamp<int64_t>(int64_t{view.width} - px, begin, count);
    }
}

}  // namespace

Rgba readPixel(const PixelView& view, int32_t x, int32_t y) {
    const int64_t stride = bytesPerPixel(view.depth);
    const int64_t px = int64_t{x} - view.originX;
    const int64_t py = int64_t{y} - view.originY;
    if (view.pixels == nullptr || stride == 0 || px < 0 || py < 0 || px >= view.width || py >= view.height) {
        return {};
    }
    const unsigned char* p = static_cast<const unsigned char*>(view.pixels) + py * view.rowBytes + px * stride;

    Rgba v;
    switch (view.depth) {
        case kDepth8:
            v.a = kByteValues[p[0]];
            v.r = kByteValues[p[1]];
            v.g = kByteValues[p[2]];
            v.b = kByteValues[p[3]];
            break;
        case kDepth16:
            // Colour may exceed 1 (up to 65535 * 2^-15); only coverage is held to 0..1.
            v.a = clamp01(static_cast<float>(loadChannel<uint16_t>(p, 0)) * kInvScale16);
            v.r = static_cast<float>(loadChannel<uint16_t>(p, 1)) * kInvScale16;
            v.g = static_cast<float>(loadChannel<uint16_t>(p, 2)) * kInvScale16;
            v.b = static_cast<float>(loadChannel<uint16_t>(p, 3)) * kInvScale16;
            break;
        default:
            v.a = clamp01(loadChannel<float>(p, 0));
            v.r = sanitize(loadChannel<float>(p, 1));
            v.g = sanitize(loadChannel<float>(p, 2));
            v.b = sanitize(loadChannel<float>(p, 3));
            break;
    }
    // Whatever a fully transparent pixel's colour channels hold is not
    // premultiplied colour; drop it.
    if (v.a == 0.0f) {
        return {};
    }
    return v;
}

void readPixels(const PixelView& view, int32_t x, int32_t y, int32_t count, Rgba* out) {
    const int64_t stride = bytesPerPixel(view.depth);
    const int64_t py = int64_t{y} - view.originY;
    int64_t begin = 0;
    int64_t end = 0;
    runInside(view, x, y, count, begin, end);
    std::fill(out, out + begin, Rgba{});
    std::fill(out + end, out + std::max<int64_t>(count, 0), Rgba{});
    if (begin == end) {
        return;
    }
    const unsigned char* p = static_cast<const unsigned char*>(view.pixels) + py * view.rowBytes +
                             (int64_t{x} + begin - view.originX) * stride;
    // The depth is tested once per run rather than once per pixel; each case
    // converts exactly as readPixel does.
    switch (view.depth) {
        case kDepth8:
            for (int64_t i = begin; i < end; ++i, p += 4) {
                out[i] = p[0] == 0 ? Rgba{}
                                   : Rgba{kByteValues[p[1]], kByteValues[p[2]], kByteValues[p[3]], kByteValues[p[0]]};
            }
            break;
        default:
            for (int64_t i = begin; i < end; ++i) {
                out[i] = readPixel(view, static_cast<int32_t>(int64_t{x} + i), y);
            }
            break;
    }
}

void readPixelChannels(const PixelView& view, int32_t x, int32_t y, int32_t count, float* const channels[4]) {
    if (view.depth != kDepth8 || view.pixels == nullptr) {
        // A few pixels at a time through readPixels, so that no row-sized
        // copy is made.
        constexpr int32_t kChunk = 64;
        Rgba chunk[kChunk];
        for (int32_t c = 0; c < count; c += kChunk) {
            const int32_t n = count - c < kChunk ? count - c : kChunk;
            readPixels(view, x + c, y, n, chunk);
            for (int32_t i = 0; i < n; ++i) {
                channels[0][c + i] = chunk[i].r;
                channels[1][c + i] = chunk[i].g;
                channels[2][c + i] = chunk[i].b;
                channels[3][c + i] = chunk[i].a;
            }
        }
        return;
    }
    // 8-bit layers, the most common, straight into the channels: filling the
    // CPU path's planes is a pass over every pixel of every frame.
    const int64_t py = int64_t{y} - view.originY;
    int64_t begin = 0;
    int64_t end = 0;
    runInside(view, x, y, count, begin, end);
    const int64_t total = std::max<int64_t>(count, 0);
    for (int k = 0; k < 4; ++k) {
        std::fill(channels[k], channels[k] + begin, 0.0f);
        std::fill(channels[k] + end, channels[k] + total, 0.0f);
    }
    const unsigned char* p = static_cast<const unsigned char*>(view.pixels) + py * view.rowBytes +
                             (int64_t{x} + begin - view.originX) * 4;
    float* const r = channels[0];
    float* const g = channels[1];
    float* const b = channels[2];
    float* const a = channels[3];
    int64_t i = begin;
#if defined(__SSE2__)
    // Four pixels at a time. The division by 255 is correctly rounded, as the
    // table's is, so the values are the table's; no multiplication by a
    // reciprocal gives them all.
    const __m128i low = _mm_set1_epi32(0xff);
    const __m128 scale = _mm_set1_ps(kScale8);
    for (; i + 4 <= end; i += 4, p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i alpha = _mm_and_si128(v, low);
        const __m128 covered = _mm_castsi128_ps(_mm_cmpgt_epi32(alpha, _mm_setzero_si128()));
        auto channel = [&](__m128i bytes) { return _mm_div_ps(_mm_cvtepi32_ps(bytes), scale); };
        _mm_storeu_ps(r + i, _mm_and_ps(covered, channel(_mm_and_si128(_mm_srli_epi32(v, 8), low))));
        _mm_storeu_ps(g + i, _mm_and_ps(covered, channel(_mm_and_si128(_mm_srli_epi32(v, 16), low))));
        _mm_storeu_ps(b + i, _mm_and_ps(covered, channel(_mm_srli_epi32(v, 24))));
        _mm_storeu_ps(a + i, channel(alpha));
    }
#endif
    for (; i < end; ++i, p += 4) {
        // As readPixel: a transparent pixel's colour bytes are dropped.
        const bool covered = p[0] != 0;
        r[i] = covered ? kByteValues[p[1]] : 0.0f;
        g[i] = covered ? kByteValues[p[2]] : 0.0f;
        b[i] = covered ? kByteValues[p[3]] : 0.0f;
        a[i] = kByteValues[p[0]];
    }
}

void writePixel(const PixelView& view, int32_t i, int32_t j, Rgba value) {
    const int64_t stride = bytesPerPixel(view.depth);
    if (view.pixels == nullptr || stride == 0) {
        return;
    }
    unsigned char* p = static_cast<unsigned char*>(view.pixels) + int64_t{j} * view.rowBytes + int64_t{i} * stride;
    const float a = clamp01(value.a);
    switch (view.depth) {
        case kDepth8:
            p[0] = quantize<uint8_t>(a, kScale8);
            p[1] = quantize<uint8_t>(value.r, kScale8);
            p[2] = quantize<uint8_t>(value.g, kScale8);
            p[3] = quantize<uint8_t>(value.b, kScale8);
            break;
        case kDepth16:
            storeChannel<uint16_t>(p, 0, quantize<uint16_t>(a, kScale16));
            storeChannel<uint16_t>(p, 1, quantize<uint16_t>(value.r, kScale16));
            storeChannel<uint16_t>(p, 2, quantize<uint16_t>(value.g, kScale16));
            storeChannel<uint16_t>(p, 3, quantize<uint16_t>(value.b, kScale16));
            break;
        default:
            // Float output keeps colour above 1 (over-bright highlights).
            storeChannel<float>(p, 0, a);
            storeChannel<float>(p, 1, sanitize(value.r));
            storeChannel<float>(p, 2, sanitize(value.g));
            storeChannel<float>(p, 3, sanitize(value.b));
            break;
    }
}

}  // namespace vesk
