// The layered depth of field: radii from the depth picture, shares of two layers per pixel, each layer filled, blurred and laid over the farther ones
#include "cpu/lens/depth_of_field.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/frame_memory.h"
#include "cpu/lens/depth_layers.h"
#include "cpu/lens/depth_radius.h"
#include "cpu/lens/lens_gather.h"
#include "cpu/passes.h"
#include "exec/executor.h"
#include "kernel/aperture_mask.h"

namespace vesk {
namespace {

// Below this many pixels of radius a layer is left sharp.
constexpr float kSharpRadius = 0.5f;
// A fill's coverage below this is taken as none: nothing of the layer lies
// within reach to fill from.
constexpr float kFillCoverage = 1e-6f;

// A float picture over a rectangle of layer coordinates, in the float pixel
// layout (alpha, red, green, blue), from the frame's memory.
struct FloatImage {
    Rect rect{};
    FrameMemory memory;
    float* data = nullptr;

    void allocate(const Rect& r, const RenderContext& context) {
        rect = r;
        const size_t count = size_t(r.width()) * size_t(r.height()) * 4;
        memory.allocate(count * sizeof(float), context);
        data = static_cast<float*>(memory.data());
        std::fill(data, data + count, 0.0f);
    }
    float* at(int32_t x, int32_t y) const {
        return data + (size_t(y - rect.top) * size_t(rect.width()) + size_t(x - rect.left)) * 4;
    }
    PixelView view() const {
        return {data, rect.width(), rect.height(), int64_t(rect.width()) * 16, rect.left, rect.top, kDepthFloat};
    }
    // The part of the picture over `r` (within its rectangle).
    PixelView viewOf(const Rect& r) const {
        return {at(r.left, r.top), r.width(), r.height(), int64_t(rect.width()) * 16, r.left, r.top, kDepthFloat};
    }
};

struct PixelShare {
    int16_t first;  // the nearer of the pixel's two layers
    float share;    // the farther one's share
};

Rect grownBy(const Rect& r, const ApertureMask& m) { return r.grown(m.centreX, m.centreY); }

// Gathers `in` (over its rectangle, the frame's edge rule at its edges) at
// `radius` into `out` over `outRect`.
bool gatherImage(const FloatImage& in, const FloatImage& out, const Rect& outRect, const ApertureMask& mask,
                 const SanitizedSettings& s, LensWeighting weighting, const DepthOfFieldRequest& request) {
    if (outRect.empty()) return true;
    LensGatherFrame frame;
    frame.source = {in.view(), in.rect, s.repeatEdges};
    frame.output = out.viewOf(outRect);
    frame.mixSource = in.view();
    frame.mask = &mask;
    frame.settings = s;
    frame.layout = lensFieldLayout(s, weighting);
    frame.level = request.level;
    const LensPlan plan = planLensGather(mask, outRect.width(), outRect.height(), frame.layout.fieldCount);
    return lensGather(frame, plan.method, request.context, nullptr);
}

ApertureMask maskAt(float radius, const SanitizedSettings& s, const LensApertureSettings& aperture,
                    const DepthOfFieldRequest& request) {
    SanitizedSettings at = s;
    at.radius = radius;
    return buildApertureMask(apertureRequest(at, aperture, request.context), *request.inputs);
}

// A layer's colour carried into the pixels it lacks, from its nearest
// pixels first: each level of a pyramid halves the picture, every coarse
// pixel taking the average colour of its covered children, and going back
// down each pixel keeps its own colour and takes the rest of its coverage
// from its coarse parent (the "pull-push" fill). It costs the same at any
// radius, and a pixel takes its colour from the layer around it, not from
// far away.
struct PyramidFill {
    struct Level {
        int32_t w = 0, h = 0;
        std::vector<float> px;  // alpha, red, green, blue (premultiplied)
        float* at(int32_t x, int32_t y) { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
    };
    Rect rect{};
    std::vector<Level> levels;

    // The filled layer's straight colour at (x, y) of the rectangle; false
    // when nothing of the layer reached it.
    bool colourAt(int32_t x, int32_t y, float out[4]) {
        const float* p = levels[0].at(x - rect.left, y - rect.top);
        if (!(p[0] > kFillCoverage)) return false;
        for (int ch = 0; ch < 4; ++ch) out[ch] = p[ch] / p[0];
        return true;
    }
};

void pullPush(const FloatImage& layer, const Rect& rect, PyramidFill& fill) {
    fill.rect = rect;
    // Up to a single pixel: a coarse grid's block edges would otherwise
    // leave a pixel next to the layer but across an edge unfilled.
    int32_t levelCount = 1;
    while ((rect.width() >> (levelCount - 1)) > 1 || (rect.height() >> (levelCount - 1)) > 1) ++levelCount;
    fill.levels.resize(size_t(levelCount));
    PyramidFill::Level& base = fill.levels[0];
    base.w = rect.width();
    base.h = rect.height();
    base.px.resize(size_t(base.w) * size_t(base.h) * 4);
    for (int32_t y = 0; y < base.h; ++y)
        std::copy_n(layer.at(rect.left, rect.top + y), size_t(base.w) * 4, base.at(0, y));
    for (int32_t l = 1; l < levelCount; ++l) {
        PyramidFill::Level& fine = fill.levels[size_t(l - 1)];
        PyramidFill::Level& coarse = fill.levels[size_t(l)];
        coarse.w = (fine.w + 1) / 2;
        coarse.h = (fine.h + 1) / 2;
        coarse.px.assign(size_t(coarse.w) * size_t(coarse.h) * 4, 0.0f);
        for (int32_t y = 0; y < coarse.h; ++y)
            for (int32_t x = 0; x < coarse.w; ++x) {
                float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                for (int32_t dy = 0; dy < 2; ++dy)
                    for (int32_t dx = 0; dx < 2; ++dx) {
                        const int32_t fx = 2 * x + dx, fy = 2 * y + dy;
                        if (fx >= fine.w || fy >= fine.h) continue;
                        const float* c = fine.at(fx, fy);
                        for (int ch = 0; ch < 4; ++ch) sum[ch] += c[ch];
                    }
                float* o = coarse.at(x, y);
                if (!(sum[0] > kFillCoverage)) continue;
                // Any covered child covers the parent wholly, in its colour.
                const float a = std::min(sum[0], 1.0f);
                for (int ch = 1; ch < 4; ++ch) o[ch] = sum[ch] / sum[0] * a;
                o[0] = a;
            }
    }
    for (int32_t l = levelCount - 2; l >= 0; --l) {
        PyramidFill::Level& fine = fill.levels[size_t(l)];
        PyramidFill::Level& coarse = fill.levels[size_t(l + 1)];
        for (int32_t y = 0; y < fine.h; ++y)
            for (int32_t x = 0; x < fine.w; ++x) {
                float* f = fine.at(x, y);
                const float* c = coarse.at(x / 2, y / 2);
                const float rest = std::max(0.0f, 1.0f - f[0]);
                for (int ch = 0; ch < 4; ++ch) f[ch] += rest * c[ch];
            }
    }
}

// Runs fn(y, x0, x1) over the rows of `r`, each cut into pieces of a few
// hundred columns, on the pool: a layer is often a short, wide band, whose
// rows alone are too few to share between the workers.
constexpr int32_t kPieceColumns = 256;

template <typename Fn>
bool forRowPieces(const Rect& r, const RenderContext& context, const Fn& fn) {
    if (r.empty()) return true;
    const int32_t pieces = (r.width() + kPieceColumns - 1) / kPieceColumns;
    return sharedExecutor()->tasks(
        r.height() * pieces,
        [&](int task) {
            const int32_t x0 = r.left + (task % pieces) * kPieceColumns;
            fn(r.top + task / pieces, x0, std::min(r.right, x0 + kPieceColumns));
        },
        context);
}

// Zeroes `r` of the picture on the pool.
void clearRect(FloatImage& image, const Rect& r, const RenderContext& context) {
    const Rect c = intersect(r, image.rect);
    if (c.empty()) return;
    forRowPieces(c, context,
                 [&](int32_t y, int32_t x0, int32_t x1) { std::fill_n(image.at(x0, y), size_t(x1 - x0) * 4, 0.0f); });
}

// The views for finding focus, written straight to the destination.
void writeView(const DepthOfFieldRequest& request, const DepthSource& depth, const DepthToRadius& toRadius) {
    const PixelView& d = request.destination;
    const float R = std::max(toRadius.radius(), 1e-6f);
    // Float depth of any range is shown between its frame's extremes.
    float low = 0.0f, high = 1.0f;
    if (request.view == LensView::depth && depth.view.depth == kDepthFloat) {
        low = std::numeric_limits<float>::infinity();
        high = -low;
        for (int32_t j = 0; j < d.height; ++j)
            for (int32_t i = 0; i < d.width; ++i) {
                const float z = readDepth(depth, i + d.originX, j + d.originY);
                if (std::isfinite(z)) {
                    low = std::min(low, z);
                    high = std::max(high, z);
                }
            }
        if (!(high > low)) {
            low = 0.0f;
            high = 1.0f;
        }
    }
    for (int32_t j = 0; j < d.height; ++j)
        for (int32_t i = 0; i < d.width; ++i) {
            const int32_t x = i + d.originX;
            const int32_t y = j + d.originY;
            const float z = readDepth(depth, x, y);
            Rgba v;
            switch (request.view) {
                case LensView::depth: {
                    const float g = std::isfinite(z) ? std::clamp((z - low) / (high - low), 0.0f, 1.0f) : 0.0f;
                    v = {g, g, g, 1.0f};
                    break;
                }
                case LensView::inFocus: {
                    v = readPixel(request.inputs->source, x, y);
                    if (std::fabs(toRadius(z)) < kSharpRadius) {
                        // The sharp band tinted green, half and half.
                        v.r = 0.5f * v.r;
                        v.g = 0.5f * v.g + 0.5f * v.a;
                        v.b = 0.5f * v.b;
                    }
                    break;
                }
                case LensView::blurRadius:
                case LensView::final: {
                    // Blue in front of the focus, red behind, brighter with
                    // the radius; black where sharp.
                    const float r = toRadius(z) / R;
                    v = r < 0.0f ? Rgba{0.25f * -r, 0.5f * -r, -r, 1.0f} : Rgba{r, 0.5f * r, 0.25f * r, 1.0f};
                    break;
                }
            }
            writePixel(d, i, j, v);
        }
}

}  // namespace

bool renderDepthOfField(const DepthOfFieldRequest& request, DepthOfFieldReport* report) {
    const PixelView& dest = request.destination;
    const SanitizedSettings& s = request.settings;
    const RenderContext& context = request.context;
    const Rect destRect{dest.originX, dest.originY, Rect::saturate(int64_t(dest.originX) + dest.width),
                        Rect::saturate(int64_t(dest.originY) + dest.height)};

    const DepthSource depth =
        depthSourceOf(*request.inputs, request.depth.channel, request.bounds.width(), request.bounds.height());
    float focus = std::numeric_limits<float>::quiet_NaN();
    if (request.depth.focusAtPoint)
        focus = depthAtPoint(depth, int32_t(std::floor(request.depth.focusX * context.downsampleX)),
                             int32_t(std::floor(request.depth.focusY * context.downsampleY)));
    const DepthToRadius toRadius(request.depth, s.radius, request.bounds.width(), focus);
    if (report != nullptr) {
        *report = DepthOfFieldReport{};
        report->depthStretched = depth.stretched();
    }
    if (request.view != LensView::final) {
        writeView(request, depth, toRadius);
        return !context.aborted();
    }

    // A layer's blur reads its filled pixels up to the largest radius away,
    // and a fill reads the layer up to as far again.
    const ApertureMask largest = maskAt(s.radius, s, request.aperture, request);
    const Rect region = intersect(grownBy(grownBy(destRect, largest), largest), request.bounds);
    if (region.empty()) {
        for (int32_t j = 0; j < dest.height; ++j) clearRow(dest, j);
        return true;
    }

    // Every pixel's signed radius, and the layers.
    const int32_t rw = region.width();
    const int32_t rh = region.height();
    std::vector<float> radius(size_t(rw) * size_t(rh));
    float nearest = 0.0f, farthest = 0.0f;
    {
        std::vector<float> rowNear(size_t(rh), 0.0f), rowFar(size_t(rh), 0.0f);
        if (!sharedExecutor()->rows(
                rh,
                [&](int j) {
                    float lo = 0.0f, hi = 0.0f;
                    for (int32_t i = 0; i < rw; ++i) {
                        const float r = toRadius(readDepth(depth, region.left + i, region.top + j));
                        radius[size_t(j) * size_t(rw) + size_t(i)] = r;
                        lo = std::min(lo, r);
                        hi = std::max(hi, r);
                    }
                    rowNear[size_t(j)] = lo;
                    rowFar[size_t(j)] = hi;
                },
                context))
            return false;
        nearest = *std::min_element(rowNear.begin(), rowNear.end());
        farthest = *std::max_element(rowFar.begin(), rowFar.end());
    }
    const float step = 1.0f / float(std::max({context.downsampleX, context.downsampleY, 1e-6}));
    const std::vector<float> radii = depthLayerRadii(nearest, farthest, step);
    const int32_t layers = int32_t(radii.size());
    std::vector<PixelShare> shares(radius.size());
    // Each layer's pixels' bounds, per row first, then over the rows.
    const Rect none{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    const auto include = [](Rect& b, int32_t x, int32_t y) {
        b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1), std::max(b.bottom, y + 1)};
    };
    const auto merge = [](Rect& b, const Rect& r) {
        b = {std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
             std::max(b.bottom, r.bottom)};
    };
    std::vector<Rect> rowSupport(size_t(rh) * size_t(layers), none);
    if (!sharedExecutor()->rows(
            rh,
            [&](int j) {
                Rect* bounds = &rowSupport[size_t(j) * size_t(layers)];
                for (int32_t i = 0; i < rw; ++i) {
                    const DepthShare d = depthShareOf(radii, radius[size_t(j) * size_t(rw) + size_t(i)]);
                    shares[size_t(j) * size_t(rw) + size_t(i)] = {int16_t(d.first), d.share};
                    if (d.share < 1.0f) include(bounds[d.first], region.left + i, region.top + j);
                    if (d.share > 0.0f && d.first + 1 < layers)
                        include(bounds[d.first + 1], region.left + i, region.top + j);
                }
            },
            context))
        return false;
    std::vector<Rect> support(size_t(layers), none);
    for (int32_t j = 0; j < rh; ++j)
        for (int32_t k = 0; k < layers; ++k) merge(support[size_t(k)], rowSupport[size_t(j) * size_t(layers) + size_t(k)]);
    auto shareOf = [&](int32_t k, size_t p) {
        const PixelShare& q = shares[p];
        if (k == q.first) return 1.0f - q.share;
        if (k == q.first + 1) return q.share;
        return 0.0f;
    };
    // The share of nearer layers at a pixel: what hides layer k there.
    auto hiddenOf = [&](int32_t k, size_t p) {
        const PixelShare& q = shares[p];
        if (q.first + 1 < k) return 1.0f;
        if (q.first + 1 == k) return 1.0f - q.share;
        return 0.0f;
    };
    if (report != nullptr) {
        report->nearestRadius = nearest;
        report->farthestRadius = farthest;
        for (const Rect& b : support) report->layerCount += b.empty() ? 0 : 1;
    }

    SanitizedSettings blurSettings = s;
    blurSettings.mix = 1.0f;

    FloatImage acc;  // the farther layers, composited so far
    acc.allocate(destRect, context);
    FloatImage layer, blurred;
    layer.allocate(region, context);
    PyramidFill pyramid;
    blurred.allocate(destRect, context);
    Rect written{};  // what the previous layer left in `layer`

    for (int32_t k = layers - 1; k >= 0; --k) {
        if (support[size_t(k)].empty()) continue;
        if (context.aborted()) return false;
        const float rho = std::fabs(radii[size_t(k)]);
        float nearerBlur = 0.0f;
        for (int32_t n = 0; n < k; ++n)
            if (!support[size_t(n)].empty()) nearerBlur = std::max(nearerBlur, std::fabs(radii[size_t(n)]));
        // What this layer shows through is what nearer layers uncover, up
        // to their blur from its pixels, and its own blur reads as far again.
        const float fillRadius = std::min(rho + nearerBlur, 2.0f * s.radius);

        // The layer's own pixels, premultiplied by their share.
        const Rect own = support[size_t(k)];
        clearRect(layer, written, context);
        if (!forRowPieces(own, context, [&](int32_t y, int32_t x0, int32_t x1) {
                thread_local std::vector<Rgba> pixels;
                pixels.resize(size_t(x1 - x0));
                readPixels(request.inputs->source, x0, y, x1 - x0, pixels.data());
                for (int32_t x = x0; x < x1; ++x) {
                    const size_t p = size_t(y - region.top) * size_t(rw) + size_t(x - region.left);
                    const float w = shareOf(k, p);
                    if (w <= 0.0f) continue;
                    const Rgba& c = pixels[size_t(x - x0)];
                    float* o = layer.at(x, y);
                    o[0] = c.a * w;
                    o[1] = c.r * w;
                    o[2] = c.g * w;
                    o[3] = c.b * w;
                }
            }))
            return false;
        Rect extent = own;
        // The hidden part filled from the layer's visible pixels around it.
        const int32_t reachX = int32_t(std::ceil(fillRadius * context.downsampleX));
        const int32_t reachY = int32_t(std::ceil(fillRadius * context.downsampleY));
        if (std::max(reachX, reachY) >= 1) {
            const Rect fillRect = intersect(own.grown(reachX, reachY), region);
            pullPush(layer, fillRect, pyramid);
            const int32_t pieces = (fillRect.width() + kPieceColumns - 1) / kPieceColumns;
            std::vector<Rect> filled(size_t(fillRect.height()) * size_t(pieces), none);
            if (!forRowPieces(fillRect, context, [&](int32_t y, int32_t x0, int32_t x1) {
                    Rect& bounds = filled[size_t(y - fillRect.top) * size_t(pieces) + size_t((x0 - fillRect.left) / kPieceColumns)];
                    for (int32_t x = x0; x < x1; ++x) {
                        const size_t p = size_t(y - region.top) * size_t(rw) + size_t(x - region.left);
                        const float hidden = hiddenOf(k, p);
                        float f[4];
                        if (hidden <= 0.0f || !pyramid.colourAt(x, y, f)) continue;
                        float* o = layer.at(x, y);
                        o[0] += hidden;
                        o[1] += f[1] * hidden;
                        o[2] += f[2] * hidden;
                        o[3] += f[3] * hidden;
                        // Only what was filled grows what the blur must cover.
                        include(bounds, x, y);
                    }
                }))
                return false;
            for (const Rect& b : filled) merge(extent, b);
        }
        written = extent;

        // Blurred at its radius and laid under what is nearer.
        Rect outRect;
        const FloatImage* result = &layer;
        if (rho * float(std::max(context.downsampleX, context.downsampleY)) >= kSharpRadius) {
            const ApertureMask mask = maskAt(rho, blurSettings, request.aperture, request);
            outRect = intersect(grownBy(extent, mask), destRect);
            if (!gatherImage(layer, blurred, outRect, mask, blurSettings, request.weighting, request)) return false;
            result = &blurred;
        } else {
            outRect = intersect(extent, destRect);
        }
        if (!forRowPieces(outRect, context, [&](int32_t y, int32_t x0, int32_t x1) {
                for (int32_t x = x0; x < x1; ++x) {
                    const float* c = result->at(x, y);
                    float* a = acc.at(x, y);
                    const float behind = 1.0f - c[0];
                    for (int ch = 0; ch < 4; ++ch) a[ch] = c[ch] + behind * a[ch];
                }
            }))
            return false;
    }

    // Effect Mix with the layer, and out.
    return sharedExecutor()->rows(
        dest.height,
        [&](int j) {
            for (int32_t i = 0; i < dest.width; ++i) {
                const int32_t x = i + dest.originX;
                const int32_t y = j + dest.originY;
                const float* a = acc.at(x, y);
                Rgba v{a[1], a[2], a[3], a[0]};
                if (s.mix < 1.0f) {
                    const Rgba src = readPixel(request.inputs->source, x, y);
                    v.r = (v.r - src.r) * s.mix + src.r;
                    v.g = (v.g - src.g) * s.mix + src.g;
                    v.b = (v.b - src.b) * s.mix + src.b;
                    v.a = (v.a - src.a) * s.mix + src.a;
                }
                writePixel(dest, i, j, v);
            }
        },
        context);
}

}  // namespace vesk
