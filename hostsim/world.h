// A pixel buffer as the host owns it, at every depth and layout the effect must cope with
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "AE_Effect.h"
#include "hostsim/depth.h"

namespace vesk::hostsim {

// Premultiplied float colour, the test-side view of a pixel.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};

// A pixel world owned by the simulated host: 8 or 16 bits per channel or
// 32-bit float, with any row padding and origin.
class World {
public:
    // What a new world's pixels hold: transparent black, or bytes left as
    // they come for a world whose every pixel the caller writes at once (the
    // host's own buffers are not cleared either). Padding and guards are set
    // either way.
    enum class Pixels { zero, unset };

    World() = default;
    World(int32_t width, int32_t height, int32_t depth, int32_t rowPaddingBytes = 0, int32_t originX = 0,
          int32_t originY = 0, int32_t guardBytes = 0, Pixels pixels = Pixels::zero);
    World(int32_t width, int32_t height, Depth depth, int32_t rowPaddingBytes = 0, int32_t originX = 0,
          int32_t originY = 0, int32_t guardBytes = 0, Pixels pixels = Pixels::zero)
        : World(width, height, worldDepthCode(depth), rowPaddingBytes, originX, originY, guardBytes, pixels) {}

    PF_EffectWorld& world() { return world_; }
    const PF_EffectWorld& world() const { return world_; }
    PF_EffectWorld* get() { return &world_; }

    int32_t width() const { return world_.width; }
    int32_t height() const { return world_.height; }
    int32_t depth() const { return depth_; }
    int32_t bytesPerPixel() const { return depth_ == 2 ? 16 : depth_ == 1 ? 8 : 4; }

    // Raw channel values in memory order A, R, G, B.
    void setRaw(int32_t x, int32_t y, double a, double r, double g, double b);
    // Quantises from premultiplied floats the way the host would (rounded).
    void set(int32_t x, int32_t y, Color c);
    void fill(Color c);
    Color get(int32_t x, int32_t y) const;
    // A run of pixels at once, exactly as set() and get() would do them one by
    // one; `rgba` holds premultiplied floats in R, G, B, A order.
    void setRow(int32_t y, int32_t x0, int32_t count, const float* rgba);
    void getRow(int32_t y, int32_t x0, int32_t count, float* rgba) const;
    // Channel value as stored (A, R, G, B order), for exact comparisons.
    double raw(int32_t x, int32_t y, int channel) const;
    uint8_t* row(int32_t y) { return memory_.get() + guard_ + int64_t(y) * world_.rowbytes; }
    const uint8_t* row(int32_t y) const { return memory_.get() + guard_ + int64_t(y) * world_.rowbytes; }
    // True when the padding bytes after each row were never written.
    bool paddingIntact() const;
    // True when the guard bytes before the first row and after the last were
    // never written (always true for a world built without guards).
    bool guardsIntact() const;

private:
    PF_EffectWorld world_{};
    int32_t depth_ = 0;
    int32_t guard_ = 0;
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    // From calloc, which leaves memory fresh from the system as it comes
    // (zero already) instead of writing every byte of a frame-sized block.
    std::unique_ptr<uint8_t[], Free> memory_;
    std::size_t size_ = 0;
};

constexpr uint8_t kPaddingByte = 0xCD;
constexpr uint8_t kGuardByte = 0xA7;

}  // namespace vesk::hostsim
