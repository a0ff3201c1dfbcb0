// Reads the depth picture (stretched, its channel, non-finite values kept) and maps each depth to a signed blur radius
#include "cpu/lens/depth_radius.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/luma.h"

namespace vesk {
namespace {

float channelOf(const float argb[4], DepthChannel channel) {
    switch (channel) {
        case DepthChannel::alpha:
            return argb[0];
        case DepthChannel::red:
            return argb[1];
        case DepthChannel::luminance:
            break;
    }
    return kLumaR * argb[1] + kLumaG * argb[2] + kLumaB * argb[3];
}

}  // namespace

DepthSource depthSourceOf(const RenderInputs& inputs, DepthChannel channel, int32_t layerWidth, int32_t layerHeight) {
    DepthSource d;
    d.view = inputs.depth;
    d.channel = channel;
    const int32_t fullW = inputs.depthWidth > 0 ? inputs.depthWidth : inputs.depth.width;
    const int32_t fullH = inputs.depthHeight > 0 ? inputs.depthHeight : inputs.depth.height;
    if (layerWidth > 0 && fullW > 0 && fullW != layerWidth) d.scaleX = double(fullW) / double(layerWidth);
    if (layerHeight > 0 && fullH > 0 && fullH != layerHeight) d.scaleY = double(fullH) / double(layerHeight);
    return d;
}

float readDepth(const DepthSource& depth, int32_t x, int32_t y) {
    const PixelView& v = depth.view;
    if (v.pixels == nullptr || v.width < 1 || v.height < 1) return std::numeric_limits<float>::quiet_NaN();
    int64_t px = int64_t(std::floor((double(x) + 0.5) * depth.scaleX)) - v.originX;
    int64_t py = int64_t(std::floor((double(y) + 0.5) * depth.scaleY)) - v.originY;
    px = std::clamp<int64_t>(px, 0, v.width - 1);
    py = std::clamp<int64_t>(py, 0, v.height - 1);
    float argb[4];
    if (v.depth == kDepthFloat) {
        // As stored: a NaN or infinite depth has a meaning of its own.
        std::memcpy(argb, static_cast<const unsigned char*>(v.pixels) + py * v.rowBytes + px * 16, sizeof argb);
    } else {
        const Rgba p = readPixel(v, int32_t(px + v.originX), int32_t(py + v.originY));
        argb[0] = p.a;
        argb[1] = p.r;
        argb[2] = p.g;
        argb[3] = p.b;
    }
    return channelOf(argb, depth.channel);
}

float depthAtPoint(const DepthSource& depth, int32_t x, int32_t y) {
    float values[25];
    int count = 0;
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx) {
            const float d = readDepth(depth, x + dx, y + dy);
            if (std::isfinite(d)) values[count++] = d;
        }
    if (count == 0) return std::numeric_limits<float>::quiet_NaN();
    std::nth_element(values, values + count / 2, values + count);
    return values[count / 2];
}

DepthToRadius::DepthToRadius(const LensDepthSettings& settings, float radius, int32_t frameWidth, float focus)
    : s_(settings), radius_(std::max(radius, 0.0f)) {
    if (std::isfinite(focus)) {
        if (s_.mode == DepthMode::camera)
            s_.focusDistance = s_.encoding == DepthEncoding::inverse ? (focus > 0.0f ? 1.0f / focus : 1e30f) : focus;
        else
            s_.focus = s_.invert ? 1.0f - focus : focus;
    }
    pixelsPerMm_ = s_.sensorWidth > 0.0f ? double(frameWidth) / double(s_.sensorWidth) : 0.0;
}

float DepthToRadius::operator()(float depth) const {
    const double R = radius_;
    double r = 0.0;
    switch (s_.mode) {
        case DepthMode::artist: {
            if (!std::isfinite(depth)) return radius_;
            const double n = s_.invert ? 1.0 - double(depth) : double(depth);
            const double h = 0.5 * std::max(0.0, double(s_.inFocusRange));
            if (n > s_.focus + h)
                r = -(n - s_.focus - h) * s_.nearBlur * R;
            else if (n < s_.focus - h)
                r = (s_.focus - h - n) * s_.farBlur * R;
            break;
        }
        case DepthMode::camera: {
            double D = double(depth);
            if (s_.encoding == DepthEncoding::inverse) D = D > 0.0 ? 1.0 / D : std::numeric_limits<double>::infinity();
            if (std::isnan(D)) D = std::numeric_limits<double>::infinity();
            const double F = double(s_.focalLength) / 1000.0;
            const double S = std::max(double(s_.focusDistance), F * (1.0 + 1e-9));
            const double N = std::max(double(s_.fStop), 1e-3);
            if (!(D > 0.0)) return -radius_;  // at or behind the lens: the nearest there is
            const double spread = std::isinf(D) ? 1.0 : std::fabs(D - S) / D;
            const double cocMm = 1000.0 * F * F / (N * (S - F)) * spread;
            r = 0.5 * cocMm * pixelsPerMm_;
            if (D < S) r = -r;
            break;
        }
        case DepthMode::direct:
            if (!std::isfinite(depth)) return radius_;
            r = (s_.invert ? -double(depth) : double(depth)) * R;
            break;
    }
    return float(std::clamp(r, -R, R));
}

}  // namespace vesk
