// Pixel worlds of any depth, padding and origin, with guard bytes that catch writes out of bounds
#include "hostsim/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace vesk::hostsim {

World::World(int32_t width, int32_t height, int32_t depth, int32_t rowPaddingBytes, int32_t originX, int32_t originY,
             int32_t guardBytes)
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
    memory_.assign(body + 2 * std::size_t(guard_), 0);
    std::memset(memory_.data(), kGuardByte, std::size_t(guard_));
    std::memset(memory_.data() + guard_ + body, kGuardByte, std::size_t(guard_));
    for (int32_t y = 0; y < height; ++y)
        std::memset(row(y) + width * bytesPerPixel(), kPaddingByte, std::size_t(rowPaddingBytes));
    world_.data = height > 0 && width > 0 ? reinterpret_cast<PF_PixelPtr>(memory_.data() + guard_) : nullptr;
}

void World::setRaw(int32_t x, int32_t y, double a, double r, double g, double b) {
    uint8_t* p = row(y) + x * bytesPerPixel();
    const double v[4] = {a, r, g, b};
    for (int c = 0; c < 4; ++c) {
        if (depth_ == 0)
            p[c] = uint8_t(v[c]);
        else if (depth_ == 1) {
            const uint16_t s = uint16_t(v[c]);
            std::memcpy(p + 2 * c, &s, 2);
        } else {
            const float f = float(v[c]);
            std::memcpy(p + 4 * c, &f, 4);
        }
    }
}

void World::set(int32_t x, int32_t y, Color c) {
    const double scale = depth_ == 0 ? 255.0 : depth_ == 1 ? 32768.0 : 1.0;
    auto q = [&](float v) {
        if (depth_ == 2) return double(v);
        // A NaN (a float picture can hold one) has no integer value; it stores as 0.
        if (std::isnan(v)) return 0.0;
        return std::round(std::clamp(double(v), 0.0, depth_ == 0 ? 1.0 : 65535.0 / 32768.0) * scale);
    };
    setRaw(x, y, q(c.a), q(c.r), q(c.g), q(c.b));
}

void World::fill(Color c) {
    for (int32_t y = 0; y < height(); ++y)
        for (int32_t x = 0; x < width(); ++x) set(x, y, c);
}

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
    const double scale = depth_ == 0 ? 1.0 / 255.0 : depth_ == 1 ? 1.0 / 32768.0 : 1.0;
    return Color{float(raw(x, y, 1) * scale), float(raw(x, y, 2) * scale), float(raw(x, y, 3) * scale),
                 float(raw(x, y, 0) * scale)};
}

bool World::paddingIntact() const {
    const int32_t used = width() * bytesPerPixel();
    for (int32_t y = 0; y < height(); ++y)
        for (int32_t i = used; i < world_.rowbytes; ++i)
            if (row(y)[i] != kPaddingByte) return false;
    return true;
}

bool World::guardsIntact() const {
    const std::size_t end = memory_.size() - std::size_t(guard_);
    for (std::size_t i = 0; i < std::size_t(guard_); ++i)
        if (memory_[i] != kGuardByte || memory_[end + i] != kGuardByte) return false;
    return true;
}

}  // namespace vesk::hostsim
