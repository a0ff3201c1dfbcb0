// An owned rectangle of float premultiplied A, R, G, B pixels in layer coordinates, the render core's float layout
#pragma once

#include <cstdint>
#include <vector>

#include "core/pixel_view.h"
#include "core/rect.h"

namespace vesk::ports {

// Four floats per pixel in the order the render core reads them (A, R, G, B),
// premultiplied. The memory goes with the object.
class FloatPixels {
public:
    FloatPixels() = default;
    explicit FloatPixels(const Rect& rect);

    const Rect& rect() const { return rect_; }
    float* data() { return data_.data(); }
    const float* data() const { return data_.data(); }
    std::size_t pixelCount() const { return data_.size() / 4; }
    // A view for the render core, or one without pixels when the rectangle is empty.
    PixelView view();

private:
    Rect rect_{};
    std::vector<float> data_;
};

// Moves every pixel's fourth float to the front (R, G, B, A to A, R, G, B),
// or back, for hosts that keep alpha last.
void alphaFirst(float* pixels, std::size_t count);
void alphaLast(float* pixels, std::size_t count);

}  // namespace vesk::ports
