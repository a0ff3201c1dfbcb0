// Spaces the depth layers a pixel apart near focus and in proportion beyond, within a cap, and shares each pixel between two of them
#include "cpu/lens/depth_layers.h"

#include <algorithm>
#include <cmath>

namespace vesk {
namespace {

// Magnitudes 0 < m1 < ... <= extent, each step the larger of `step` and
// share * the radius reached.
std::vector<float> side(float extent, float step, double share) {
    std::vector<float> m;
    if (!(extent > 0.0f)) return m;
    for (;;) {
        m.clear();
        double at = 0.0;
        while (at < extent) {
            at = std::min(double(extent), at + std::max(double(step), share * at));
            m.push_back(float(at));
            if (int32_t(m.size()) > kMaxDepthLayersPerSide) break;
        }
        if (int32_t(m.size()) <= kMaxDepthLayersPerSide) return m;
        share *= 1.25;
        step *= 1.25f;
    }
}

}  // namespace

std::vector<float> depthLayerRadii(float nearest, float farthest, float step) {
    step = std::max(step, 1e-3f);
    const std::vector<float> front = side(std::max(0.0f, -nearest), step, kDepthLayerShare);
    const std::vector<float> back = side(std::max(0.0f, farthest), step, kDepthLayerShare);
    std::vector<float> radii;
    for (auto it = front.rbegin(); it != front.rend(); ++it) radii.push_back(-*it);
    radii.push_back(0.0f);
    radii.insert(radii.end(), back.begin(), back.end());
    return radii;
}

DepthShare depthShareOf(const std::vector<float>& radii, float r) {
    if (radii.size() < 2 || !(r > radii.front())) return {0, 0.0f};
    if (!(r < radii.back())) return {int32_t(radii.size()) - 2, 1.0f};
    const auto above = std::upper_bound(radii.begin(), radii.end(), r);
    const int32_t first = int32_t(above - radii.begin()) - 1;
    const float a = radii[size_t(first)];
    const float b = radii[size_t(first) + 1];
    return {first, (r - a) / (b - a)};
}

}  // namespace vesk
