// An opaque picture the tool draws diagrams and contact sheets on
#pragma once

#include <cstdint>
#include <string_view>

#include "cli/image_io.h"

namespace vesk::cli {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

// An opaque picture to draw diagrams and contact sheets on.
class Canvas {
public:
    Canvas(int32_t width, int32_t height, Rgb background);

    int32_t width() const { return image_.width; }
    int32_t height() const { return image_.height; }
    const Image& image() const { return image_; }

    // Mixes `colour` into one pixel with the given coverage; outside is ignored.
    void blend(int32_t x, int32_t y, Rgb colour, float coverage);
    void fillRect(int32_t x, int32_t y, int32_t w, int32_t h, Rgb colour, float opacity = 1.0f);
    // Anti-aliased filled disc and circle outline, centre in pixel units.
    void disc(double cx, double cy, double radius, Rgb colour, float opacity = 1.0f);
    void circle(double cx, double cy, double radius, double thickness, Rgb colour, float opacity = 1.0f);
    // Text in the built-in 5 x 7 font, each font pixel `scale` pixels wide.
    void text(int32_t x, int32_t y, std::string_view s, int32_t scale, Rgb colour);
    static int32_t textWidth(std::string_view s, int32_t scale);
    // Copies an opaque picture (colour taken as it is) with its top-left at (x, y).
    void paste(const Image& picture, int32_t x, int32_t y);

private:
    Image image_;
};

}  // namespace vesk::cli
