// Drawing on an opaque float picture: blended pixels, rectangles, anti-aliased discs and rings, text, pastes
#include "cli/canvas.h"

#include <algorithm>
#include <cmath>

#include "cli/bitmap_font.h"

namespace vesk::cli {

// Draws on a float picture whose alpha starts at 1 and stays 1, because blending changes only the
// three colour channels and pasting writes 1 again. Rectangles, discs and rings pass a coverage
// per pixel to blend(), which clips and mixes; text turns set font bits into small rectangles.
// Pasting copies pixels directly and does its own clipping. Each call changes the picture at once,
// so call order decides what lies on top.
Canvas::Canvas(int32_t width, int32_t height, Rgb background) : image_(width, height) {
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            float* p = image_.at(x, y);
            p[0] = background.r;
            p[1] = background.g;
            p[2] = background.b;
            p[3] = 1.0f;
        }
}

// Coverage is capped at 1 so a channel cannot overshoot the colour: mixing 1.0 into 0.2 at
// coverage 0.25 gives 0.4.
void Canvas::blend(int32_t x, int32_t y, Rgb c, float coverage) {
    if (x < 0 || y < 0 || x >= width() || y >= height() || coverage <= 0.0f) return;
    const float k = std::min(coverage, 1.0f);
    float* p = image_.at(x, y);
    p[0] += (c.r - p[0]) * k;
    p[1] += (c.g - p[1]) * k;
    p[2] += (c.b - p[2]) * k;
}

void Canvas::fillRect(int32_t x, int32_t y, int32_t w, int32_t h, Rgb colour, float opacity) {
    for (int32_t j = std::max(y, 0); j < std::min(y + h, height()); ++j)
        for (int32_t i = std::max(x, 0); i < std::min(x + w, width()); ++i) blend(i, j, colour, opacity);
}

void Canvas::disc(double cx, double cy, double radius, Rgb colour, float opacity) {
    const int32_t x0 = int32_t(std::floor(cx - radius - 1)), x1 = int32_t(std::ceil(cx + radius + 1));
    const int32_t y0 = int32_t(std::floor(cy - radius - 1)), y1 = int32_t(std::ceil(cy + radius + 1));
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            // Distance is measured from the pixel's centre. With radius 4, coverage is 1 at
            // distance 3.5, 0.5 at 4 and 0 at 4.5, which is why the box reaches beyond the radius.
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            blend(x, y, colour, float(std::clamp(radius + 0.5 - d, 0.0, 1.0)) * opacity);
        }
}

void Canvas::circle(double cx, double cy, double radius, double thickness, Rgb colour, float opacity) {
    const double outer = radius + thickness * 0.5;
    const int32_t x0 = int32_t(std::floor(cx - outer - 1)), x1 = int32_t(std::ceil(cx + outer + 1));
    const int32_t y0 = int32_t(std::floor(cy - outer - 1)), y1 = int32_t(std::ceil(cy + outer + 1));
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            // Distance from the ring's centre line, not from its middle point; a thickness of 2 is
            // solid up to 0.5 away and gone at 1.5.
            const double d = std::abs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius);
            blend(x, y, colour, float(std::clamp(thickness * 0.5 + 0.5 - d, 0.0, 1.0)) * opacity);
        }
}

int32_t Canvas::textWidth(std::string_view s, int32_t scale) {
    // The gap after the last character is not counted: three characters at scale 2 take 3 * 6 * 2
    // - 2 = 34 pixels.
    return s.empty() ? 0 : int32_t(s.size()) * (kGlyphWidth + 1) * scale - scale;
}

void Canvas::text(int32_t x, int32_t y, std::string_view s, int32_t scale, Rgb colour) {
    for (std::size_t n = 0; n < s.size(); ++n) {
        const auto rows = glyph(s[n]);
        const int32_t left = x + int32_t(n) * (kGlyphWidth + 1) * scale;
        for (int32_t row = 0; row < kGlyphHeight; ++row)
            for (int32_t col = 0; col < kGlyphWidth; ++col)
                if ((rows[std::size_t(row)] >> (kGlyphWidth - 1 - col)) & 1)
                    fillRect(left + col * scale, y + row * scale, scale, scale, colour);
    }
}

void Canvas::paste(const Image& picture, int32_t x, int32_t y) {
    for (int32_t j = 0; j < picture.height; ++j)
        for (int32_t i = 0; i < picture.width; ++i) {
            // Tested per pixel, so a picture placed partly outside, even at a negative position,
            // keeps its visible part.
            if (x + i < 0 || y + j < 0 || x + i >= width() || y + j >= height()) continue;
            const float* s = picture.at(i, j);
            float* d = image_.at(x + i, y + j);
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 1.0f;
        }
}

}  // namespace vesk::cli
