// Pixel worlds of any depth, padding and origin, with guard bytes that catch writes out of bounds
#include "hostsim/world.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace vesk::hostsim {

World::World(int32_t width, int32_t height, int32_t depth, int32_t rowPaddingBytes, int32_t originX, int32_t originY,
             int32_t guardBytes, Pixels pixels)
    : depth_(depth), guard_(guardBytes) {
    if (width < 0 || height < 0 || depth < 0 || depth > 2 || rowPaddingBytes < 0 || guardBytes < 0)
        throw std::invalid_argument("bad world geometry");
    world_.width = width;
    world_.height = height;
    world_.rowbytes = width * bytesPerPixel() + rowPaddingBytes;
    world_.world_flags = PF_WorldFlag_WRITEABLE | (depth == 1 ? PF_WorldFlag_DEEP : 0);
    world_.pix_aspect_ratio = {1, 1};
    world_.origin_x = originX;
    world_.origin_y = originY;
    world_.extent_hint = {0, 0, width, height};
    const std::size_t body = std::size_t(int64_t(world_.rowbytes) * height) + 16;
    size_ = body + 2 * std::size_t(guard_);
    memory_.reset(static_cast<uint8_t*>(pixels == Pixels::zero ? std::calloc(size_, 1) : std::malloc(size_)));
    if (memory_ == nullptr) throw std::bad_alloc();
    std::memset(memory_.get(), kGuardByte, std::size_t(guard_));
    std::memset(memory_.get() + guard_ + body, kGuardByte, std::size_t(guard_));
    if (pixels == Pixels::unset) {
        // The 16 bytes past the last row, which no pixel covers, stay defined.
        std::memset(memory_.get() + guard_ + body - 16, 0, 16);
    }
    for (int32_t y = 0; y < height; ++y)
        std::memset(row(y) + width * bytesPerPixel(), kPaddingByte, std::size_t(rowPaddingBytes));
    world_.data = height > 0 && width > 0 ? reinterpret_cast<PF_PixelPtr>(memory_.get() + guard_) : nullptr;
}

// Stores the numbers without scaling, clamping or rounding. Integer depths drop any fraction, so
// the caller must pass values that fit the channel type.
void World::setRaw(int32_t x, int32_t y, double a, double r, double g, double b) {
    uint8_t* p = row(y) + x * bytesPerPixel();
    const double v[4] = {a, r, g, b};
    for (int c = 0; c < 4; ++c) {
        if (depth_ == 0)
            p[c] = uint8_t(v[c]);
        else if (depth_ == 1) {
            const uint16_t s = uint16_t(v[c]);
            // Odd padding or guard sizes can put a channel at an unaligned address, hence memcpy
            // and not a cast pointer.
            std::memcpy(p + 2 * c, &s, 2);
        } else {
            const float f = float(v[c]);
            std::memcpy(p + 4 * c, &f, 4);
        }
    }
}

namespace {

// One channel quantised as the host stores it, for an integer depth.
template <int Depth>
double quantise(float v) {
    constexpr double scale = Depth == 0 ? 255.0 : 32768.0;
    // 16-bit storage keeps values above 1 up to 65535, while 8-bit stops at 1.0: an input of 1.5
    // becomes 49152 or 255.
    constexpr double top = Depth == 0 ? 1.0 : 65535.0 / 32768.0;
    // A NaN (a float picture can hold one) has no integer value; it stores as 0.
    if (std::isnan(v)) return 0.0;
    // std::round for a value known to be at least 0, without the library call:
    // the truncation and the difference are exact below 2^52.
    const double x = std::clamp(double(v), 0.0, top) * scale;
    const double whole = double(int64_t(x));
    // Halves round up: 0.5 at 8 bits gives x = 127.5 and whole = 127, so 128 is returned.
    return x - whole >= 0.5 ? whole + 1.0 : whole;
}

}  // namespace

// Goes through setRow() so that single pixels and runs cannot differ in rounding.
void World::set(int32_t x, int32_t y, Color c) {
    const float rgba[4] = {c.r, c.g, c.b, c.a};
    setRow(y, x, 1, rgba);
}

// Nothing checks bounds: x0 + count must stay within the width. A count of zero writes nothing.
void World::setRow(int32_t y, int32_t x0, int32_t count, const float* rgba) {
    uint8_t* p = row(y) + int64_t(x0) * bytesPerPixel();
    // One loop per depth: the depth is the same for every pixel of the run.
    // Memory order A, R, G, B.
    if (depth_ == 0) {
        for (int32_t i = 0; i < count; ++i, rgba += 4, p += 4) {
            p[0] = uint8_t(quantise<0>(rgba[3]));
            p[1] = uint8_t(quantise<0>(rgba[0]));
            p[2] = uint8_t(quantise<0>(rgba[1]));
            p[3] = uint8_t(quantise<0>(rgba[2]));
        }
    } else if (depth_ == 1) {
        for (int32_t i = 0; i < count; ++i, rgba += 4, p += 8) {
            const uint16_t s[4] = {uint16_t(quantise<1>(rgba[3])), uint16_t(quantise<1>(rgba[0])),
                                   uint16_t(quantise<1>(rgba[1])), uint16_t(quantise<1>(rgba[2]))};
            std::memcpy(p, s, 8);
        }
    } else {
        // Float pixels are only reordered, so negative values, values above 1 and NaN are kept.
        for (int32_t i = 0; i < count; ++i, rgba += 4, p += 16) {
            const float v[4] = {rgba[3], rgba[0], rgba[1], rgba[2]};
            std::memcpy(p, v, 16);
        }
    }
}

// Undoes setRow() up to the rounding: 0.5 comes back as 128 / 255, about 0.502, at 8 bits, but
// exactly at 16 bits, where it is stored as 16384.
void World::getRow(int32_t y, int32_t x0, int32_t count, float* rgba) const {
    const uint8_t* p = row(y) + int64_t(x0) * bytesPerPixel();
    if (depth_ == 0) {
        // Every byte's value, worked out once the way a single pixel is.
        static const auto byteValues = [] {
            std::array<float, 256> values{};
            for (int b = 0; b < 256; ++b) values[std::size_t(b)] = float(b * (1.0 / 255.0));
            return values;
        }();
        for (int32_t i = 0; i < count; ++i, rgba += 4, p += 4) {
            rgba[0] = byteValues[p[1]];
            rgba[1] = byteValues[p[2]];
            rgba[2] = byteValues[p[3]];
            rgba[3] = byteValues[p[0]];
        }
    } else if (depth_ == 1) {
        for (int32_t i = 0; i < count; ++i, rgba += 4, p += 8) {
            uint16_t s[4];  // A, R, G, B
            std::memcpy(s, p, 8);
            // Scaling by a power of two loses nothing, as a float holds every 16-bit integer
            // exactly.
            rgba[0] = float(s[1] * (1.0 / 32768.0));
            rgba[1] = float(s[2] * (1.0 / 32768.0));
            rgba[2] = float(s[3] * (1.0 / 32768.0));
            rgba[3] = float(s[0] * (1.0 / 32768.0));
        }
    } else {
        for (int32_t i = 0; i < count; ++i, rgba += 4, p += 16) {
            float v[4];  // A, R, G, B
            std::memcpy(v, p, 16);
            rgba[0] = v[1];
            rgba[1] = v[2];
            rgba[2] = v[3];
            rgba[3] = v[0];
        }
    }
}

// Writes pixels only, so the padding markers survive a fill.
void World::fill(Color c) {
    for (int32_t y = 0; y < height(); ++y)
        for (int32_t x = 0; x < width(); ++x) set(x, y, c);
}

// The channel must be 0 to 3. Each stored type converts to double exactly, so results can be
// compared with ==.
double World::raw(int32_t x, int32_t y, int channel) const {
    const uint8_t* p = row(y) + x * bytesPerPixel();
    if (depth_ == 0) return p[channel];
    if (depth_ == 1) {
        uint16_t s;
        std::memcpy(&s, p + 2 * channel, 2);
        return s;
    }
    float f;
    std::memcpy(&f, p + 4 * channel, 4);
    return f;
}

Color World::get(int32_t x, int32_t y) const {
    float rgba[4];
    getRow(y, x, 1, rgba);
    return Color{rgba[0], rgba[1], rgba[2], rgba[3]};
}

bool World::paddingIntact() const {
    // With 3 pixels at 8 bits and 4 padding bytes, bytes 12 to 15 of each row are checked; without
    // padding the inner loop never runs.
    const int32_t used = width() * bytesPerPixel();
    for (int32_t y = 0; y < height(); ++y)
        for (int32_t i = used; i < world_.rowbytes; ++i)
            if (row(y)[i] != kPaddingByte) return false;
    return true;
}

bool World::guardsIntact() const {
    const std::size_t end = size_ - std::size_t(guard_);
    for (std::size_t i = 0; i < std::size_t(guard_); ++i)
        if (memory_[i] != kGuardByte || memory_[end + i] != kGuardByte) return false;
    return true;
}

}  // namespace vesk::hostsim
