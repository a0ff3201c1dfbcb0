// The one rectangle type every layer shares: layer coordinates at the current resolution, right/bottom open
#pragma once

#include <algorithm>
#include <cstdint>

namespace vesk {

// Layer coordinates at the current resolution; right and bottom exclusive.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    // Saturated: a rectangle grown to the ends of the range is wider than an
    // int32 can say (the effect fuzzer found a frame set-up that wrapped).
    int32_t width() const { return saturate(int64_t{right} - left); }
    int32_t height() const { return saturate(int64_t{bottom} - top); }
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const Rect&) const = default;

    // Grown by dx columns and dy rows on each side (shrunk where negative),
    // each edge saturated to the int32 range rather than wrapped.
    Rect grown(int64_t dx, int64_t dy) const {
        return {saturate(int64_t{left} - dx), saturate(int64_t{top} - dy), saturate(int64_t{right} + dx),
                saturate(int64_t{bottom} + dy)};
    }

    static int32_t saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
};

// The part two rectangles share; empty (and possibly inside out) when they
// share nothing.
inline Rect intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

}  // namespace vesk
