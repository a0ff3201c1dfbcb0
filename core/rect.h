// The one rectangle type every layer shares: layer coordinates at the current resolution, right/bottom open
#pragma once

#include <cstdint>

namespace vesk {

// Layer coordinates at the current resolution; right and bottom exclusive.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

}  // namespace vesk
