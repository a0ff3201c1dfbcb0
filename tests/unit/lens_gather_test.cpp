// The dense gather against its double-precision reference on a table of frames, and a single light drawing the aperture itself
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cpu/lens/lens_reference.h"
#include "kernel/aperture_mask.h"
#include "render/lens_frame.h"
#include "render/output_extent.h"

namespace vesk {
namespace {

// A layer of any depth whose pixels are set as premultiplied floats; float
// layers may also hold values no writer would store (NaN, infinities).
class Layer {
public:
    Layer(int32_t width, int32_t height, int32_t depth, int32_t originX = 0, int32_t originY = 0)
        : bytes_(size_t(width) * size_t(height) * stride(depth), 0) {
        view_ = {bytes_.data(), width, height, int64_t(size_t(width) * stride(depth)), originX, originY, depth};
    }
    void set(int32_t x, int32_t y, Rgba p) { writePixel(view_, x, y, p); }
    void setRaw(int32_t x, int32_t y, float a, float r, float g, float b) {
        float* p = reinterpret_cast<float*>(bytes_.data() + size_t(y) * size_t(view_.rowBytes)) + size_t(x) * 4;
        p[0] = a;
        p[1] = r;
        p[2] = g;
        p[3] = b;
    }
    const PixelView& view() const { return view_; }
    Rgba at(int32_t i, int32_t j) const { return readPixel(view_, i + view_.originX, j + view_.originY); }

private:
    static size_t stride(int32_t depth) { return depth == kDepthFloat ? 16 : depth == kDepth16 ? 8 : 4; }
    std::vector<unsigned char> bytes_;
    PixelView view_;
};

// A night frame in small: a dark, uneven, partly see-through ground with
// lights of several sizes, one of them far brighter than white on float
// layers (where the brightness weights reach 10^12), and a transparent corner.
void paintNight(Layer& layer, float peak) {
    const PixelView& v = layer.view();
    for (int32_t y = 0; y < v.height; ++y)
        for (int32_t x = 0; x < v.width; ++x) {
            const float a = (x + y) % 7 == 0 ? 0.5f : 1.0f;
            const float base = 0.02f + 0.03f * float((x * 7 + y * 3) % 11) / 10.0f;
            Rgba p{base * a, base * 0.8f * a, base * 1.2f * a, a};
            if (x < v.width / 5 && y < v.height / 5) p = {};
            layer.set(x, y, p);
        }
    const struct {
        int32_t x, y, size;
        float r, g, b;
    } lights[] = {{v.width / 2, v.height / 2, 1, 1.0f, 0.9f, 0.6f},
                  {v.width / 3, (2 * v.height) / 3, 2, 0.7f, 0.8f, 1.0f},
                  {(3 * v.width) / 4, v.height / 4, 3, 1.0f, 0.5f, 0.3f}};
    for (const auto& l : lights)
        for (int32_t dy = 0; dy < l.size; ++dy)
            for (int32_t dx = 0; dx < l.size; ++dx) {
                const int32_t x = std::min(l.x + dx, v.width - 1);
                const int32_t y = std::min(l.y + dy, v.height - 1);
                layer.set(x, y, {l.r * peak, l.g * peak, l.b * peak, 1.0f});
            }
}

struct Frame {
    int32_t width = 24;   // output
    int32_t height = 18;
    int32_t sourceWidth = 24;
    int32_t sourceHeight = 18;
    int32_t depth = kDepthFloat;
    float peak = 1.0f;  // the lights' value; above 1 only in float
    bool transparent = false;
    bool nonFinite = false;
    bool brightEverywhere = false;  // every other pixel a light (float only)
    int32_t outputX = -1;  // the output's place in the layer; -1: the middle
    int32_t outputY = -1;
};

RenderContext contextFor(const Frame& f) {
    RenderContext c;
    c.width = f.sourceWidth;
    c.height = f.sourceHeight;
    return c;
}

// Renders the frame's output in float by the reference, and by each method.
struct Rendered {
    std::vector<float> reference;
    std::vector<float> methods[3];
    float range[4] = {};  // each channel's largest magnitude in the reference, at least 1
};

std::vector<float> channels(const Layer& out) {
    std::vector<float> v;
    for (int32_t j = 0; j < out.view().height; ++j)
        for (int32_t i = 0; i < out.view().width; ++i) {
            const Rgba p = out.at(i, j);
            v.insert(v.end(), {p.r, p.g, p.b, p.a});
        }
    return v;
}

Rendered render(const Frame& f, const LensSettings& settings, const RenderInputs& shapeInputs = {}) {
    Layer source(f.sourceWidth, f.sourceHeight, f.depth);
    if (!f.transparent) paintNight(source, f.peak);
    if (f.brightEverywhere)
        for (int32_t y = 0; y < f.sourceHeight; ++y)
            for (int32_t x = (y % 2); x < f.sourceWidth; x += 2) source.set(x, y, {f.peak, f.peak * 0.7f, 0.2f, 1.0f});
    if (f.nonFinite) {
        const float inf = std::numeric_limits<float>::infinity();
        source.setRaw(1, 1, 1.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f);
        source.setRaw(f.sourceWidth - 2, 2, 1.0f, inf, inf, -inf);
        source.setRaw(3, f.sourceHeight - 2, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f, 1.0f);
    }
    RenderInputs inputs = shapeInputs;
    inputs.source = source.view();
    const RenderContext context = contextFor(f);
    // The output sits over the middle of the layer (it may be larger).
    const int32_t ox = f.outputX >= 0 ? f.outputX : (f.sourceWidth - f.width) / 2;
    const int32_t oy = f.outputY >= 0 ? f.outputY : (f.sourceHeight - f.height) / 2;

    Rendered r;
    {
        const SanitizedSettings s = sanitizeSettings(settings.base);
        const ApertureMask mask =
            buildApertureMask(apertureRequest(s, sanitizeLensAperture(settings.aperture), context), inputs);
        Layer out(f.width, f.height, kDepthFloat, ox, oy);
        const Rect dest{ox, oy, ox + f.width, oy + f.height};
        const Rect region = intersect(dest.grown(mask.centreX, mask.centreY), inputBoundsOf(context));
        lensReferenceFrame({inputs.source, region, s.repeatEdges}, out.view(), mask, s, settings.weighting,
                           inputs.source);
        r.reference = channels(out);
    }
    for (int m = 0; m < 3; ++m) {
        Layer out(f.width, f.height, kDepthFloat, ox, oy);
        LensReport report;
        EXPECT_TRUE(renderLensFrame(inputs, out.view(), settings, context, &report, LensMethod(m)));
        EXPECT_EQ(report.method, LensMethod(m));
        r.methods[m] = channels(out);
    }
    for (int c = 0; c < 4; ++c) {
        r.range[c] = 1.0f;
        for (size_t k = size_t(c); k < r.reference.size(); k += 4)
            r.range[c] = std::max(r.range[c], std::fabs(r.reference[k]));
    }
    return r;
}

// The largest error of each method, in shares of the channel's range.
void expectWithinTolerance(const Rendered& r, const std::string& what) {
    for (int m = 0; m < 3; ++m) {
        ASSERT_EQ(r.methods[m].size(), r.reference.size());
        double worst = 0.0;
        size_t where = 0;
        for (size_t k = 0; k < r.reference.size(); ++k) {
            const double e = std::fabs(double(r.methods[m][k]) - double(r.reference[k])) / r.range[k % 4];
            ASSERT_FALSE(std::isnan(r.methods[m][k])) << what << " " << lensMethodName(LensMethod(m));
            if (e > worst) {
                worst = e;
                where = k;
            }
        }
        EXPECT_LE(worst, 1e-5) << what << ", method " << lensMethodName(LensMethod(m)) << ": value "
                               << r.methods[m][where] << " against " << r.reference[where] << " at pixel "
                               << where / 4 << " channel " << where % 4;
    }
}

LensSettings lensSettings(LensShape shape, float radius, float gain) {
    LensSettings s;
    s.base.radius = radius;
    s.base.gain = gain;
    s.aperture.shape = shape;
    return s;
}

TEST(LensGather, EveryShapeAndIrisMatchesTheReference) {
    const LensShape shapes[] = {LensShape::circle, LensShape::ring,  LensShape::donut, LensShape::spiral,
                                LensShape::star3,  LensShape::star5, LensShape::star8};
    for (LensShape shape : shapes)
        for (int32_t depth : {int32_t(kDepth8), int32_t(kDepthFloat)}) {
            Frame f;
            f.depth = depth;
            f.peak = depth == kDepthFloat ? 8.0f : 1.0f;
            LensSettings s = lensSettings(shape, 7.0f, 20.0f);
            s.base.rotation = 20.0f;
            expectWithinTolerance(render(f, s), "shape " + std::to_string(int(shape)) + " depth " + std::to_string(depth));
        }
    for (int32_t blades : {3, 5, 6, 9, 16})
        for (float curvature : {0.0f, 0.5f, 1.0f}) {
            Frame f;
            LensSettings s = lensSettings(LensShape::polygon, 6.5f, 20.0f);
            s.aperture.blades = blades;
            s.aperture.curvature = curvature;
            s.base.rotation = 10.0f;
            expectWithinTolerance(render(f, s),
                                  "blades " + std::to_string(blades) + " curvature " + std::to_string(curvature));
        }
    for (float aspect : {0.25f, 1.0f, 4.0f}) {
        Frame f;
        LensSettings s = lensSettings(LensShape::polygon, 8.0f, 20.0f);
        s.aperture.blades = 5;
        s.aperture.aspect = aspect;
        expectWithinTolerance(render(f, s), "aspect " + std::to_string(aspect));
    }
}

TEST(LensGather, TheCustomLayerMatchesTheReference) {
    // An off-centre L of two densities.
    Layer shape(12, 12, kDepth8);
    for (int32_t y = 2; y < 11; ++y) shape.set(3, y, {1.0f, 1.0f, 1.0f, 1.0f});
    for (int32_t x = 3; x < 10; ++x) shape.set(x, 10, {0.5f, 0.5f, 0.5f, 1.0f});
    RenderInputs inputs;
    inputs.shapeLayer = shape.view();
    for (int32_t channel : {0, 1}) {
        LensSettings s = lensSettings(LensShape::customLayer, 6.0f, 20.0f);
        s.base.shapeChannel = channel;
        expectWithinTolerance(render(Frame{}, s, inputs), "channel " + std::to_string(channel));
    }
}

TEST(LensGather, RadiiFromHalfAPixelToFiveHundredMatchTheReference) {
    for (float radius : {0.5f, 1.0f, 3.0f, 15.0f, 60.0f, 200.0f, 500.0f}) {
        Frame f;
        if (radius >= 60.0f) {  // the reference is slow: a small window of a larger layer
            f.width = radius >= 200.0f ? 5 : 12;
            f.height = radius >= 200.0f ? 4 : 9;
            f.sourceWidth = 40;
            f.sourceHeight = 30;
        }
        f.peak = 16.0f;  // straight 16: weights of about 10^12 at gain 20
        expectWithinTolerance(render(f, lensSettings(LensShape::circle, radius, 20.0f)),
                              "radius " + std::to_string(radius));
    }
}

TEST(LensGather, EachControlAndSourceMatchesTheReference) {
    struct Case {
        const char* what;
        int32_t depth;
        float gain, threshold, mix;
        bool repeatEdges;
        LensWeighting weighting;
        bool transparent, nonFinite;
        int32_t sourceSize;  // 0: as large as the output; -1: lights everywhere
    };
    const Case cases[] = {
        {"8-bit, gain 0", kDepth8, 0.0f, 0.0f, 1.0f, true, LensWeighting::luminance, false, false, 0},
        {"8-bit, threshold", kDepth8, 20.0f, 0.5f, 1.0f, true, LensWeighting::luminance, false, false, 0},
        {"8-bit, gain 0, threshold", kDepth8, 0.0f, 0.3f, 1.0f, true, LensWeighting::channel, false, false, 0},
        {"16-bit, channel weights", kDepth16, 20.0f, 0.0f, 1.0f, true, LensWeighting::channel, false, false, 0},
        {"16-bit, no edge repeat", kDepth16, 20.0f, 0.0f, 1.0f, false, LensWeighting::luminance, false, false, 0},
        {"float, mix 0.3", kDepthFloat, 20.0f, 0.0f, 0.3f, true, LensWeighting::luminance, false, false, 0},
        {"float, channel, threshold", kDepthFloat, 20.0f, 0.8f, 1.0f, false, LensWeighting::channel, false, false, 0},
        {"float, NaN and infinities", kDepthFloat, 20.0f, 0.0f, 1.0f, true, LensWeighting::channel, false, true, 0},
        {"fully transparent", kDepthFloat, 20.0f, 0.0f, 1.0f, true, LensWeighting::luminance, true, false, 0},
        {"frame smaller than the aperture", kDepthFloat, 20.0f, 0.0f, 1.0f, false, LensWeighting::luminance, false,
         false, 6},
        {"frame smaller, edges repeated", kDepth8, 20.0f, 0.4f, 0.3f, true, LensWeighting::channel, false, false, 6},
        {"float, lights everywhere", kDepthFloat, 20.0f, 0.0f, 1.0f, true, LensWeighting::channel, false, false, -1},
    };
    for (const Case& c : cases) {
        Frame f;
        f.depth = c.depth;
        f.peak = c.depth == kDepthFloat ? 4.0f : 1.0f;
        f.transparent = c.transparent;
        f.nonFinite = c.nonFinite;
        if (c.sourceSize > 0) f.sourceWidth = f.sourceHeight = c.sourceSize;
        // So many pixels far brighter than the rest that their band is
        // transformed rather than laid on one by one.
        if (c.sourceSize < 0) {
            f.brightEverywhere = true;
            f.peak = 16.0f;
        }
        LensSettings s = lensSettings(LensShape::polygon, c.sourceSize > 0 ? 15.0f : 6.0f, c.gain);
        if (c.sourceSize < 0) s.base.radius = 12.0f;
        s.base.threshold = c.threshold;
        s.base.mix = c.mix;
        s.base.repeatEdges = c.repeatEdges;
        s.weighting = c.weighting;
        expectWithinTolerance(render(f, s), c.what);
    }
}

// Where a transform goes wrong if nothing keeps it right: a dark, nearly
// black ground beside a light whose weight is about 10^12 times its own.
// The output window holds pixels that see the light (the layer's light at
// x = 100) and pixels just beyond its reach.
TEST(LensGather, ADarkGroundBesideAVeryBrightLightStaysRight) {
    for (float radius : {20.0f, 60.0f}) {
        Frame f;
        f.width = 40;
        f.height = 10;
        f.sourceWidth = 300;
        f.sourceHeight = 40;
        f.outputX = radius < 30.0f ? 55 : 10;
        f.outputY = 22;
        f.peak = 16.0f;
        for (LensWeighting weighting : {LensWeighting::channel, LensWeighting::luminance}) {
            LensSettings s = lensSettings(LensShape::circle, radius, 20.0f);
            s.weighting = weighting;
            expectWithinTolerance(render(f, s), "radius " + std::to_string(radius));
        }
    }
}

// Pixels the aperture cannot reach from any visible pixel stay exactly
// transparent black, as the reference leaves them: a transform's rounding
// must not leave a faint veil over a layer's empty surround.
TEST(LensGather, AnEmptySurroundStaysExactlyTransparent) {
    const int32_t width = 64;
    const int32_t height = 24;
    Layer source(width, height, kDepthFloat);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 40; x < width; ++x) source.set(x, y, {4.0f, 2.0f, 1.0f, 1.0f});
    RenderInputs inputs;
    inputs.source = source.view();
    RenderContext context;
    context.width = width;
    context.height = height;
    for (LensMethod method : {LensMethod::direct, LensMethod::spans, LensMethod::fft}) {
        Layer out(width, height, kDepthFloat);
        ASSERT_TRUE(renderLensFrame(inputs, out.view(), lensSettings(LensShape::circle, 9.0f, 20.0f), context,
                                    nullptr, method));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < 40 - 10; ++x) {
                const Rgba p = out.at(x, y);
                ASSERT_TRUE(p.r == 0.0f && p.g == 0.0f && p.b == 0.0f && p.a == 0.0f)
                    << lensMethodName(method) << " at " << x << "," << y << ": " << p.r << " " << p.a;
            }
    }
}

// One light on black draws the aperture itself, turned by half a turn: each
// output pixel's red is the mask weight at the light's offset over the
// mask's total, which no set of sample points can give.
TEST(LensGather, ASinglePixelLightDrawsTheMask) {
    const LensShape shapes[] = {LensShape::circle, LensShape::ring,  LensShape::donut,   LensShape::spiral,
                                LensShape::star3,  LensShape::star5, LensShape::star8,   LensShape::polygon,
                                LensShape::customLayer};
    Layer shapeLayer(9, 9, kDepth8);
    for (int32_t y = 1; y < 8; ++y) shapeLayer.set(2, y, {1.0f, 1.0f, 1.0f, 1.0f});
    for (int32_t x = 2; x < 7; ++x) shapeLayer.set(x, 1, {1.0f, 1.0f, 1.0f, 1.0f});
    const int32_t size = 41;
    const int32_t light = size / 2;
    for (LensShape shape : shapes)
        for (LensMethod method : {LensMethod::direct, LensMethod::spans, LensMethod::fft}) {
            Layer source(size, size, kDepthFloat);
            for (int32_t y = 0; y < size; ++y)
                for (int32_t x = 0; x < size; ++x) source.set(x, y, {0.0f, 0.0f, 0.0f, 1.0f});
            source.set(light, light, {1.0f, 1.0f, 1.0f, 1.0f});
            RenderInputs inputs;
            inputs.source = source.view();
            inputs.shapeLayer = shapeLayer.view();
            LensSettings s = lensSettings(shape, 13.0f, 0.0f);
            s.aperture.blades = 7;
            s.aperture.curvature = 0.3f;
            s.aperture.aspect = 1.5f;
            s.base.rotation = 15.0f;
            RenderContext context;
            context.width = context.height = size;
            const ApertureMask mask = buildApertureMask(
                apertureRequest(sanitizeSettings(s.base), sanitizeLensAperture(s.aperture), context), inputs);
            Layer out(size, size, kDepthFloat);
            ASSERT_TRUE(renderLensFrame(inputs, out.view(), s, context, nullptr, method));
            double worst = 0.0;
            for (int32_t y = 0; y < size; ++y)
                for (int32_t x = 0; x < size; ++x) {
                    const double drawn = double(out.at(x, y).r) * mask.totalWeight;
                    worst = std::max(worst, std::fabs(drawn - double(mask.at(light - x, light - y))));
                }
            EXPECT_LE(worst, 2e-6) << "shape " << int(shape) << ", " << lensMethodName(method);
        }
}

}  // namespace
}  // namespace vesk
