// The OpenFX plug-in in a host built on HostSupport: its description, its pixels against `solvane render`, its regions, its failures
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <thread>

#include "ports/common/control_table.h"
#include "ports/common/control_values.h"
#include "ports/common/float_pixels.h"
#include "ports/common/layer_render.h"
#include "test_host.h"
#ifdef SOLVANE_PATH
#include "tests/cli/cli_support.h"
#endif

namespace vesk::ofxtest {
namespace {

using ports::Control;
using ports::controlInfo;

constexpr const char* kSource = kOfxImageEffectSimpleSourceClipName;
constexpr const char* kShape = "Shape";

// The OpenFX name of a control: the option's name with '_' for '-'.
std::string paramName(Control c) {
    std::string n(controlInfo(c).name);
    for (char& ch : n)
        if (ch == '-') ch = '_';
    return n;
}

PluginShelf& shelf() {
    static PluginShelf s(VESK_OFX_BUNDLE_FOLDER);
    return s;
}

std::unique_ptr<TestInstance> newInstance(const std::string& context) {
    auto instance = shelf().create(VESK_OFX_PLUGIN_ID, context);
    if (!instance) ADD_FAILURE() << "no instance of " << VESK_OFX_PLUGIN_ID << " in context " << context;
    return instance;
}

// A source with bright specks on a dim gradient and an alpha that varies, so
// that the gain, the threshold and the edges all show.
Picture sourcePicture(int32_t w = 36, int32_t h = 28) {
    Picture p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            float* px = p.at(x, y);
            const float a = (x + y) % 7 == 0 ? 0.5f : 1.0f;
            const bool speck = (x * 7 + y * 3) % 23 == 0;
            px[0] = a * (speck ? 4.0f : 0.1f + 0.02f * float(x % 9));
            px[1] = a * (speck ? 3.0f : 0.15f + 0.01f * float(y % 11));
            px[2] = a * (speck ? 0.5f : 0.2f);
            px[3] = a;
        }
    return p;
}

// A letter F, white on black, opaque: an aperture that shows any mirroring.
Picture letterF() {
    static const char* rows[] = {"#######", "#......", "#......", "#####..", "#......", "#......", "#......"};
    Picture p(7, 7);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            const float v = rows[y][x] == '#' ? 1.0f : 0.0f;
            float* px = p.at(x, y);
            px[0] = px[1] = px[2] = v;
            px[3] = 1.0f;
        }
    return p;
}

#ifdef SOLVANE_PATH
clitest::Exr toExr(const Picture& p) {
    clitest::Exr e;
    e.width = p.width;
    e.height = p.height;
    e.rgba = p.rgba;
    return e;
}

Picture fromExr(const clitest::Exr& e) {
    Picture p(e.width, e.height, e.dataX - e.displayX, e.dataY - e.displayY);
    p.rgba = e.rgba;
    return p;
}

#endif

// One control set to a value in the units `solvane render` takes.
struct Setting {
    Control control;
    double value;
};

void apply(TestInstance& instance, const std::vector<Setting>& settings) {
    for (const Setting& s : settings) {
        const std::string name = paramName(s.control);
        bool ok = false;
        switch (controlInfo(s.control).kind) {
            case ports::ControlKind::Number:
            case ports::ControlKind::Angle: ok = instance.setDouble(name, s.value); break;
            case ports::ControlKind::Whole: ok = instance.setInt(name, int(s.value)); break;
            case ports::ControlKind::Choice: ok = instance.setChoice(name, int(s.value) - 1); break;
            case ports::ControlKind::Switch: ok = instance.setBool(name, s.value != 0.0); break;
        }
        ASSERT_TRUE(ok) << "no parameter " << name;
    }
}

#ifdef SOLVANE_PATH
std::vector<std::string> cliArguments(const std::vector<Setting>& settings) {
    std::vector<std::string> args;
    for (const Setting& s : settings) {
        const ports::ControlInfo& info = controlInfo(s.control);
        const std::string name(info.name);
        std::ostringstream v;
        v.precision(17);
        switch (info.kind) {
            case ports::ControlKind::Switch: args.push_back((s.value != 0.0 ? "--" : "--no-") + name); continue;
            case ports::ControlKind::Choice: v << info.choices[std::size_t(s.value) - 1]; break;
            default: v << s.value; break;
        }
        args.push_back("--" + name);
        args.push_back(v.str());
    }
    return args;
}

#endif

double choice(Control c, std::string_view name) { return ports::choiceByName(controlInfo(c), name); }

// The render core's own answer for a layer at a resolution and pixel aspect.
Picture coreRender(const Picture& source, const std::vector<Setting>& settings, ports::LayerSize layer,
                   const Picture* shape = nullptr) {
    ports::ControlValues values;
    for (const Setting& s : settings) values.set(s.control, s.value);
    RenderSettings rs = values.renderSettings();
    // The plug-in renders on the processor path; so must its reference, also
    // where a Direct3D 11 device is there (Windows, Wine with a display).
    rs.cpuOnly = 1;
    const Rect result = ports::resultRect(layer, rs);
    ports::FloatPixels in(Rect{0, 0, source.width, source.height});
    std::memcpy(in.data(), source.rgba.data(), source.rgba.size() * sizeof(float));
    ports::alphaFirst(in.data(), in.pixelCount());
    ports::FloatPixels shapePixels;
    if (shape != nullptr) {
        shapePixels = ports::FloatPixels(Rect{0, 0, shape->width, shape->height});
        std::memcpy(shapePixels.data(), shape->rgba.data(), shape->rgba.size() * sizeof(float));
        ports::alphaFirst(shapePixels.data(), shapePixels.pixelCount());
    }
    ports::FloatPixels out(result);
    ports::renderLayer(layer, in.view(), shapePixels.view(), out.view(), rs);
    ports::alphaLast(out.data(), out.pixelCount());
    Picture p(result.width(), result.height(), result.left, result.top);
    std::memcpy(p.rgba.data(), out.data(), p.rgba.size() * sizeof(float));
    return p;
}

// `solvane render` of `source` (and `shape`, for the Custom Layer) as float.
Picture referenceRender(const Picture& source, const std::vector<Setting>& settings, const Picture* shape) {
#ifndef SOLVANE_PATH
    // No solvane in the Windows build: the render core compiled for Windows
    // stands in, which the native run ties to solvane byte for byte.
    return coreRender(source, settings, ports::LayerSize{source.width, source.height}, shape);
#else
    clitest::TempDir dir;
    clitest::writeExr(dir.file("in.exr"), toExr(source), false);
    std::vector<std::string> args{"render", dir.file("in.exr"), dir.file("out.exr"), "--quiet"};
    if (shape != nullptr) {
        clitest::writeExr(dir.file("shape.exr"), toExr(*shape), false);
        args.insert(args.end(), {"--shape-layer", dir.file("shape.exr")});
    }
    for (const std::string& a : cliArguments(settings)) args.push_back(a);
    const clitest::RunResult r = clitest::runSolvane(args);
    EXPECT_EQ(r.status, 0) << r.err;
    if (r.status != 0) return {};
    return fromExr(clitest::readExr(dir.file("out.exr")));
#endif
}

// Renders the whole region of definition.
OfxStatus renderAll(TestInstance& instance, OfxPointD scale, Picture& out) {
    OfxRectI rod{};
    const OfxStatus s = instance.regionOfDefinition(scale, rod);
    if (s != kOfxStatOK && s != kOfxStatReplyDefault) return s;
    return instance.render(rod, scale, out);
}

// How far two pictures of the same place are apart: the largest difference in
// levels of `levels` (0: bit-exact, counting differing floats).
::testing::AssertionResult samePixels(const Picture& got, const Picture& want, double levels) {
    if (got.width != want.width || got.height != want.height || got.left != want.left || got.top != want.top)
        return ::testing::AssertionFailure() << "picture " << got.width << "x" << got.height << " at (" << got.left
                                             << ", " << got.top << "), expected " << want.width << "x" << want.height
                                             << " at (" << want.left << ", " << want.top << ")";
    for (std::size_t i = 0; i < got.rgba.size(); ++i) {
        const float g = got.rgba[i], w = want.rgba[i];
        const bool same = levels == 0.0 ? std::memcmp(&g, &w, sizeof g) == 0 : std::abs(g - w) * levels <= 1.0 + 1e-3;
        if (!same) {
            const std::size_t p = i / 4;
            return ::testing::AssertionFailure() << "pixel (" << int(p % std::size_t(got.width)) + got.left << ", "
                                                 << int(p / std::size_t(got.width)) + got.top << ") channel " << i % 4
                                                 << ": " << g << ", expected " << w;
        }
    }
    return ::testing::AssertionSuccess();
}

// The host's ledger is empty after every test: every fetched image came back,
// every memory-suite block was freed.
class OfxHostTest : public ::testing::Test {
protected:
    void SetUp() override { ledger().reset(); }
    void TearDown() override {
        EXPECT_EQ(ledger().liveImages.load(), 0) << "images the plug-in fetched and never released";
        EXPECT_EQ(ledger().liveBlocks.load(), 0) << "memory-suite blocks never freed";
    }
};

TEST_F(OfxHostTest, DescribesTheControlsOfTheParameterTableInBothContexts) {
    for (const char* context : {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}) {
        SCOPED_TRACE(context);
        auto instance = newInstance(context);
        ASSERT_TRUE(instance);
        for (std::size_t i = 0; i < ports::kControlCount; ++i) {
            const Control c = Control(i);
            const ports::ControlInfo& info = controlInfo(c);
            OFX::Host::Param::Instance* p = instance->getParam(paramName(c));
            ASSERT_NE(p, nullptr) << paramName(c);
            const auto& props = p->getProperties();
            EXPECT_EQ(props.getStringProperty(kOfxPropLabel), std::string(info.label));
            switch (info.kind) {
                case ports::ControlKind::Number:
                case ports::ControlKind::Angle:
                    EXPECT_EQ(p->getType(), kOfxParamTypeDouble);
                    EXPECT_EQ(props.getDoubleProperty(kOfxParamPropDefault), info.dephault);
                    EXPECT_EQ(props.getDoubleProperty(kOfxParamPropMin), info.min);
                    EXPECT_EQ(props.getDoubleProperty(kOfxParamPropMax), info.max);
                    EXPECT_EQ(props.getDoubleProperty(kOfxParamPropDisplayMin), info.sliderMin);
                    EXPECT_EQ(props.getDoubleProperty(kOfxParamPropDisplayMax), info.sliderMax);
                    EXPECT_EQ(props.getStringProperty(kOfxParamPropDoubleType),
                              info.kind == ports::ControlKind::Angle ? kOfxParamDoubleTypeAngle
                                                                     : kOfxParamDoubleTypePlain);
                    break;
                case ports::ControlKind::Whole:
                    EXPECT_EQ(p->getType(), kOfxParamTypeInteger);
                    EXPECT_EQ(props.getIntProperty(kOfxParamPropDefault), int(info.dephault));
                    EXPECT_EQ(props.getIntProperty(kOfxParamPropMin), int(info.min));
                    EXPECT_EQ(props.getIntProperty(kOfxParamPropMax), int(info.max));
                    break;
                case ports::ControlKind::Choice:
                    EXPECT_EQ(p->getType(), kOfxParamTypeChoice);
                    EXPECT_EQ(props.getIntProperty(kOfxParamPropDefault), int(info.dephault) - 1);
                    EXPECT_EQ(props.getDimension(kOfxParamPropChoiceOption), int(info.choices.size()));
                    break;
                case ports::ControlKind::Switch:
                    EXPECT_EQ(p->getType(), kOfxParamTypeBoolean);
                    EXPECT_EQ(props.getIntProperty(kOfxParamPropDefault), int(info.dephault));
                    break;
            }
        }
        EXPECT_NE(instance->getClip(kSource), nullptr);
        const bool general = std::strcmp(context, kOfxImageEffectContextGeneral) == 0;
        OFX::Host::ImageEffect::ClipInstance* shape = instance->getClip(kShape);
        EXPECT_EQ(shape != nullptr, general);
        if (shape != nullptr) {
            EXPECT_TRUE(shape->isOptional());
        }
    }
    OFX::Host::ImageEffect::ImageEffectPlugin* plugin = shelf().plugin(VESK_OFX_PLUGIN_ID);
    ASSERT_NE(plugin, nullptr);
    const auto& props = plugin->getDescriptor().getProps();
    EXPECT_EQ(props.getStringProperty(kOfxImageEffectPluginRenderThreadSafety), kOfxImageEffectRenderFullySafe);
    EXPECT_EQ(props.getIntProperty(kOfxImageEffectPropSupportsTiles), 1);
    EXPECT_EQ(props.getIntProperty(kOfxImageEffectPropSupportsMultiResolution), 1);
}

TEST_F(OfxHostTest, CustomSamplesShowsOnlyForCustomQualityAndShapeChannelOnlyForTheLayerShape) {
    auto instance = newInstance(kOfxImageEffectContextGeneral);
    ASSERT_TRUE(instance);
    auto secret = [&] { return instance->getParam(paramName(Control::Samples))->getSecret(); };
    auto channelEnabled = [&] { return instance->getParam(paramName(Control::ShapeChannel))->getEnabled(); };
    EXPECT_TRUE(secret());
    EXPECT_FALSE(channelEnabled());
    apply(*instance, {{Control::Quality, choice(Control::Quality, "custom")},
                      {Control::Shape, choice(Control::Shape, "layer")}});
    for (Control c : {Control::Quality, Control::Shape})
        instance->paramInstanceChangedAction(paramName(c), kOfxChangeUserEdited, 0.0, OfxPointD{1, 1});
    EXPECT_FALSE(secret());
    EXPECT_TRUE(channelEnabled());
}

// Settings that each exercise a different part of the render: every shape,
// rotations of asymmetric apertures, the threshold, the mix, the edges.
struct PixelCase {
    const char* name;
    std::vector<Setting> settings;
    bool shapeClip = false;
};

std::vector<PixelCase> pixelCases() {
    auto shape = [](std::string_view n) { return Setting{Control::Shape, choice(Control::Shape, n)}; };
    return {
        {"default circle", {}},
        {"ring, edges repeated", {shape("ring"), {Control::Radius, 5}, {Control::RepeatEdges, 1}}},
        {"donut, edges not repeated", {shape("donut"), {Control::Radius, 4}, {Control::RepeatEdges, 0}}},
        {"spiral", {shape("spiral"), {Control::Radius, 6}, {Control::RepeatEdges, 0}}},
        {"3-pointed star turned 20 degrees", {shape("star3"), {Control::Radius, 6}, {Control::Rotation, 20}}},
        {"5-pointed star turned -35 degrees, gain and threshold",
         {shape("star5"), {Control::Radius, 7}, {Control::Rotation, -35}, {Control::Gain, 3}, {Control::Threshold, 40},
          {Control::Softness, 10}}},
        {"8-pointed star, custom samples and jitter",
         {shape("star8"), {Control::Radius, 5}, {Control::Quality, choice(Control::Quality, "custom")},
          {Control::Samples, 37}, {Control::Jitter, 30}}},
        {"half mix", {{Control::Radius, 5}, {Control::Mix, 40}, {Control::RepeatEdges, 0}}},
        {"custom layer F through the Shape clip", {shape("layer"), {Control::Radius, 6}, {Control::Rotation, 15}}, true},
    };
}

TEST_F(OfxHostTest, FloatPixelsAreTheSameBytesAsTheReferenceRender) {
    const Picture source = sourcePicture();
    const Picture f = letterF();
    for (const PixelCase& c : pixelCases()) {
        SCOPED_TRACE(c.name);
        auto instance = newInstance(c.shapeClip ? kOfxImageEffectContextGeneral : kOfxImageEffectContextFilter);
        ASSERT_TRUE(instance);
        apply(*instance, c.settings);
        instance->serve(kSource, source, Serving{}, OfxPointD{1, 1});
        if (c.shapeClip) instance->serve(kShape, f, Serving{}, OfxPointD{1, 1});
        Picture got;
        ASSERT_EQ(renderAll(*instance, OfxPointD{1, 1}, got), kOfxStatOK) << ledger().lastError();
        const Picture want = referenceRender(source, c.settings, c.shapeClip ? &f : nullptr);
        EXPECT_TRUE(samePixels(got, want, 0.0));
    }
}

// How a host stores a picture at a depth, read back as the premultiplied
// floats the plug-in works on.
Picture storedAs(const Picture& source, const Serving& serving) {
    const float levels = serving.depth == kOfxBitDepthByte ? 255.0f : 65535.0f;
    if (serving.depth == kOfxBitDepthFloat) return source;
    auto level = [&](float v) { return float(std::lround(std::clamp(v, 0.0f, 1.0f) * levels)) / levels; };
    const bool straight = serving.premult == kOfxImageUnPreMultiplied;
    Picture out = source;
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
        const float* s = &source.rgba[i];
        const float a = level(s[3]);
        const float k = straight ? (s[3] > 0.0f ? 1.0f / s[3] : 0.0f) : 1.0f;
        for (int c = 0; c < 3; ++c) out.rgba[i + c] = straight ? level(s[c] * k) * a : level(s[c]);
        out.rgba[i + 3] = a;
    }
    return out;
}

TEST_F(OfxHostTest, EightAndSixteenBitsAreWithinOneLevelInEveryWayOfStoringRows) {
    const Picture source = sourcePicture();
    const std::vector<Setting> settings{{Control::Shape, choice(Control::Shape, "star5")},
                                        {Control::Radius, 5},
                                        {Control::Rotation, 30}};
    struct Way {
        const char* depth;
        bool negativeStride;
        const char* premult;
    };
    const Way ways[] = {{kOfxBitDepthByte, false, kOfxImagePreMultiplied},
                        {kOfxBitDepthByte, true, kOfxImageUnPreMultiplied},
                        {kOfxBitDepthShort, true, kOfxImagePreMultiplied},
                        {kOfxBitDepthShort, false, kOfxImageUnPreMultiplied},
                        {kOfxBitDepthFloat, true, kOfxImagePreMultiplied}};
    for (const Way& way : ways) {
        SCOPED_TRACE(std::string(way.depth) + (way.negativeStride ? ", negative stride, " : ", ") + way.premult);
        Serving serving;
        serving.depth = way.depth;
        serving.negativeStride = way.negativeStride;
        serving.premult = way.premult;
        auto instance = newInstance(kOfxImageEffectContextFilter);
        ASSERT_TRUE(instance);
        apply(*instance, settings);
        instance->serve(kSource, source, serving, OfxPointD{1, 1});
        Picture got;
        ASSERT_EQ(renderAll(*instance, OfxPointD{1, 1}, got), kOfxStatOK) << ledger().lastError();
        // `solvane render` of the values the plug-in read, held to what the
        // depth can store.
        Picture want = referenceRender(storedAs(source, serving), settings, nullptr);
        const bool integer = serving.depth != kOfxBitDepthFloat;
        if (integer)
            for (float& v : want.rgba) v = std::clamp(v, 0.0f, 1.0f);
        const double levels = serving.depth == kOfxBitDepthByte ? 255.0 : serving.depth == kOfxBitDepthShort ? 65535.0 : 0.0;
        EXPECT_TRUE(samePixels(got, want, levels));
    }
}

TEST_F(OfxHostTest, TilesStitchedTogetherAreTheFullRender) {
    const Picture source = sourcePicture();
    for (bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "edges repeated" : "edges not repeated");
        auto instance = newInstance(kOfxImageEffectContextFilter);
        ASSERT_TRUE(instance);
        apply(*instance, {{Control::Shape, choice(Control::Shape, "spiral")}, {Control::Radius, 6},
                          {Control::RepeatEdges, double(repeat)}});
        instance->serve(kSource, source, Serving{}, OfxPointD{1, 1});
        Picture full;
        ASSERT_EQ(renderAll(*instance, OfxPointD{1, 1}, full), kOfxStatOK);
        OfxRectI rod{};
        ASSERT_EQ(instance->regionOfDefinition(OfxPointD{1, 1}, rod), kOfxStatOK);
        // Uneven tiles, none on a row or column of the layer's own edges.
        const int xs[] = {rod.x1, rod.x1 + 5, rod.x1 + 23, rod.x2};
        const int ys[] = {rod.y1, rod.y1 + 11, rod.y2};
        Picture stitched = full;
        std::fill(stitched.rgba.begin(), stitched.rgba.end(), -1.0f);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j) {
                Picture tile;
                ASSERT_EQ(instance->render(OfxRectI{xs[i], ys[j], xs[i + 1], ys[j + 1]}, OfxPointD{1, 1}, tile),
                          kOfxStatOK);
                for (int32_t y = 0; y < tile.height; ++y)
                    for (int32_t x = 0; x < tile.width; ++x)
                        std::memcpy(stitched.at(tile.left - full.left + x, tile.top - full.top + y), tile.at(x, y),
                                    4 * sizeof(float));
            }
        EXPECT_TRUE(samePixels(stitched, full, 0.0));
    }
}

// The source at half resolution, the way a host scales its proxy: each pixel
// the mean of a 2 x 2 block.
Picture halved(const Picture& p) {
    Picture h(p.width / 2, p.height / 2);
    for (int32_t y = 0; y < h.height; ++y)
        for (int32_t x = 0; x < h.width; ++x)
            for (int c = 0; c < 4; ++c)
                h.at(x, y)[c] = (p.at(2 * x, 2 * y)[c] + p.at(2 * x + 1, 2 * y)[c] + p.at(2 * x, 2 * y + 1)[c] +
                                 p.at(2 * x + 1, 2 * y + 1)[c]) /
                                4.0f;
    return h;
}

TEST_F(OfxHostTest, HalfScaleAndNonSquarePixelsAreTheReducedAndStretchedRenders) {
    const Picture source = sourcePicture();
    const std::vector<Setting> settings{{Control::Shape, choice(Control::Shape, "star3")}, {Control::Radius, 8},
                                        {Control::Rotation, 10}, {Control::RepeatEdges, 0}};
    struct Case {
        const char* name;
        OfxPointD scale;
        double aspect;
    };
    for (const Case& c : {Case{"half scale", {0.5, 0.5}, 1.0}, Case{"pixel aspect 2", {1, 1}, 2.0},
                          Case{"half scale, pixel aspect 0.9", {0.5, 0.5}, 0.9}}) {
        SCOPED_TRACE(c.name);
        const Picture served = c.scale.x < 1.0 ? halved(source) : source;
        auto instance = newInstance(kOfxImageEffectContextFilter);
        ASSERT_TRUE(instance);
        apply(*instance, settings);
        Serving serving;
        serving.pixelAspect = c.aspect;
        instance->serve(kSource, served, serving, c.scale);
        Picture got;
        ASSERT_EQ(renderAll(*instance, c.scale, got), kOfxStatOK) << ledger().lastError();
        const Picture want =
            coreRender(served, settings, ports::LayerSize{served.width, served.height, c.scale.x, c.scale.y, c.aspect});
        EXPECT_TRUE(samePixels(got, want, 0.0));
    }
}

// Regions worked out by hand for a 36 x 28 layer, radius 10: the kernel
// reaches ceil(10) + 1 = 11 pixels (ceil(10 * sqrt 2) + 1 = 16 for the
// Custom Layer); half scale halves the radius (6 pixels), a pixel aspect of
// 2 halves it across (6 pixels, 12 canonical units).
TEST_F(OfxHostTest, RegionsOfDefinitionAndInterestAreTheOnesWorkedOutByHand) {
    struct Case {
        const char* name;
        std::vector<Setting> settings;
        OfxPointD scale;
        double aspect;
        OfxRectD rod;           // canonical
        OfxRectD window;        // canonical region asked for
        OfxRectD sourceRoi;     // canonical
    };
    const double layer = choice(Control::Shape, "layer");
    const Case cases[] = {
        {"edges not repeated", {{Control::Radius, 10}, {Control::RepeatEdges, 0}}, {1, 1}, 1.0,
         {-11, -11, 47, 39}, {0, 0, 10, 10}, {0, 0, 21, 21}},
        {"edges repeated", {{Control::Radius, 10}, {Control::RepeatEdges, 1}}, {1, 1}, 1.0,
         {0, 0, 36, 28}, {20, 20, 30, 28}, {9, 9, 36, 28}},
        {"custom layer", {{Control::Radius, 10}, {Control::RepeatEdges, 0}, {Control::Shape, layer}}, {1, 1}, 1.0,
         {-16, -16, 52, 44}, {-16, -16, 0, 0}, {0, 0, 16, 16}},
        {"half scale", {{Control::Radius, 10}, {Control::RepeatEdges, 0}}, {0.5, 0.5}, 1.0,
         {-12, -12, 48, 40}, {0, 0, 10, 10}, {0, 0, 22, 22}},
        {"pixel aspect 2", {{Control::Radius, 10}, {Control::RepeatEdges, 0}}, {1, 1}, 2.0,
         {-12, -11, 84, 39}, {0, 0, 20, 10}, {0, 0, 32, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto instance = newInstance(kOfxImageEffectContextFilter);
        ASSERT_TRUE(instance);
        apply(*instance, c.settings);
        Serving serving;
        serving.pixelAspect = c.aspect;
        const Picture source = sourcePicture();
        instance->serve(kSource, c.scale.x < 1.0 ? halved(source) : source, serving, c.scale);
        OfxRectD rod{};
        ASSERT_EQ(instance->getRegionOfDefinitionAction(0.0, c.scale, rod), kOfxStatOK);
        EXPECT_DOUBLE_EQ(rod.x1, c.rod.x1);
        EXPECT_DOUBLE_EQ(rod.y1, c.rod.y1);
        EXPECT_DOUBLE_EQ(rod.x2, c.rod.x2);
        EXPECT_DOUBLE_EQ(rod.y2, c.rod.y2);
        const auto rois = instance->regionsOfInterest(c.window, c.scale);
        ASSERT_EQ(rois.count(kSource), 1u);
        const OfxRectD& r = rois.at(kSource);
        EXPECT_DOUBLE_EQ(r.x1, c.sourceRoi.x1);
        EXPECT_DOUBLE_EQ(r.y1, c.sourceRoi.y1);
        EXPECT_DOUBLE_EQ(r.x2, c.sourceRoi.x2);
        EXPECT_DOUBLE_EQ(r.y2, c.sourceRoi.y2);
    }
}

TEST_F(OfxHostTest, TheShapeClipIsWantedWholeOnlyForTheLayerShape) {
    auto instance = newInstance(kOfxImageEffectContextGeneral);
    ASSERT_TRUE(instance);
    instance->serve(kSource, sourcePicture(), Serving{}, OfxPointD{1, 1});
    instance->serve(kShape, letterF(), Serving{}, OfxPointD{1, 1});
    const OfxRectD window{0, 0, 4, 4};
    auto rois = instance->regionsOfInterest(window, OfxPointD{1, 1});
    ASSERT_EQ(rois.count(kShape), 1u);
    EXPECT_LE(rois.at(kShape).x2 - rois.at(kShape).x1, 0.0);
    apply(*instance, {{Control::Shape, choice(Control::Shape, "layer")}});
    rois = instance->regionsOfInterest(window, OfxPointD{1, 1});
    ASSERT_EQ(rois.count(kShape), 1u);
    EXPECT_EQ(rois.at(kShape).x2, 7.0);
    EXPECT_EQ(rois.at(kShape).y2, 7.0);
}

TEST_F(OfxHostTest, NothingToDoIsThePassThroughIdentity) {
    struct Case {
        const char* name;
        std::vector<Setting> settings;
        bool identity;
    };
    const Case cases[] = {{"no mix", {{Control::Mix, 0}}, true},
                          {"radius below the minimum", {{Control::Radius, 0.0005}}, true},
                          {"a real blur", {{Control::Radius, 3}}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto instance = newInstance(kOfxImageEffectContextFilter);
        ASSERT_TRUE(instance);
        apply(*instance, c.settings);
        instance->serve(kSource, sourcePicture(), Serving{}, OfxPointD{1, 1});
        OfxTime time = 0.0;
        std::string clip;
        const OfxStatus s =
            instance->isIdentityAction(time, kOfxImageFieldNone, OfxRectI{0, 0, 36, 28}, OfxPointD{1, 1}, clip);
        EXPECT_EQ(s == kOfxStatOK, c.identity);
        if (c.identity) {
            EXPECT_EQ(clip, kSource);
        }
    }
}

TEST_F(OfxHostTest, BadValuesAreHeldToTheirRangesAndMissingOrWrongClipsAreErrors) {
    const Picture source = sourcePicture();
    {
        SCOPED_TRACE("values beyond every range render as the nearest values that are in it");
        auto wild = newInstance(kOfxImageEffectContextFilter);
        auto tame = newInstance(kOfxImageEffectContextFilter);
        ASSERT_TRUE(wild && tame);
        const double custom = choice(Control::Quality, "custom");
        apply(*wild, {{Control::Radius, 4}, {Control::Gain, -5}, {Control::Threshold, 1e6}, {Control::Jitter, std::nan("")},
                      {Control::Shape, 99}, {Control::Quality, custom}, {Control::Samples, -4}, {Control::Mix, 500}});
        apply(*tame, {{Control::Radius, 4}, {Control::Gain, controlInfo(Control::Gain).min},
                      {Control::Threshold, controlInfo(Control::Threshold).max}, {Control::Jitter, 0},
                      {Control::Shape, controlInfo(Control::Shape).max}, {Control::Quality, custom},
                      {Control::Samples, controlInfo(Control::Samples).min}, {Control::Mix, controlInfo(Control::Mix).max}});
        for (TestInstance* i : {wild.get(), tame.get()}) i->serve(kSource, source, Serving{}, OfxPointD{1, 1});
        Picture a, b;
        ASSERT_EQ(renderAll(*wild, OfxPointD{1, 1}, a), kOfxStatOK) << ledger().lastError();
        ASSERT_EQ(renderAll(*tame, OfxPointD{1, 1}, b), kOfxStatOK);
        EXPECT_TRUE(samePixels(a, b, 0.0));
    }
    struct Case {
        const char* name;
        Serving serving;
        bool connected;
        const char* message;
    };
    Serving alpha;
    alpha.components = kOfxImageComponentAlpha;
    const Case cases[] = {{"no source", Serving{}, false, "Source clip is not connected"},
                          {"alpha only", alpha, true, "not RGBA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ledger().reset();
        auto instance = newInstance(kOfxImageEffectContextFilter);
        ASSERT_TRUE(instance);
        instance->serve(kSource, c.connected ? source : Picture{}, c.serving, OfxPointD{1, 1});
        Picture out;
        EXPECT_EQ(instance->render(OfxRectI{0, 0, 36, 28}, OfxPointD{1, 1}, out), kOfxStatFailed);
        EXPECT_NE(ledger().lastError().find(c.message), std::string::npos) << ledger().lastError();
    }
}

TEST_F(OfxHostTest, RefusedMemoryAndAnAbortMidFrameLeaveNothingBehindAndTheInstanceUsable) {
    const Picture source = sourcePicture();
    auto instance = newInstance(kOfxImageEffectContextFilter);
    ASSERT_TRUE(instance);
    apply(*instance, {{Control::Radius, 6}, {Control::Shape, choice(Control::Shape, "star5")}});
    instance->serve(kSource, source, Serving{}, OfxPointD{1, 1});
    Picture reference;
    ASSERT_EQ(renderAll(*instance, OfxPointD{1, 1}, reference), kOfxStatOK);

    ledger().refuseMemory = true;
    Picture out;
    EXPECT_EQ(renderAll(*instance, OfxPointD{1, 1}, out), kOfxStatErrMemory);
    ledger().refuseMemory = false;
    EXPECT_EQ(ledger().liveBlocks.load(), 0);

    // Stopped after its first question, the frame writes nothing.
    instance->abortAfter(1);
    out = Picture{};
    const OfxStatus aborted = renderAll(*instance, OfxPointD{1, 1}, out);
    EXPECT_TRUE(aborted == kOfxStatOK || aborted == kOfxStatFailed) << aborted;
    EXPECT_EQ(instance->abortPolls(), 0) << "the render never asked whether to stop";
    if (aborted == kOfxStatOK) {
        EXPECT_FALSE(samePixels(out, reference, 0.0)) << "an aborted frame was finished";
    }
    instance->abortAfter(-1);

    Picture again;
    ASSERT_EQ(renderAll(*instance, OfxPointD{1, 1}, again), kOfxStatOK);
    EXPECT_TRUE(samePixels(again, reference, 0.0));
}

TEST_F(OfxHostTest, InstancesOnSeveralThreadsRenderWhatEachRendersAlone) {
    const Picture source = sourcePicture();
    const std::vector<std::vector<Setting>> settings{
        {{Control::Radius, 4}},
        {{Control::Shape, choice(Control::Shape, "star3")}, {Control::Radius, 5}, {Control::Rotation, 45}},
        {{Control::Shape, choice(Control::Shape, "ring")}, {Control::Radius, 3}, {Control::RepeatEdges, 1}}};
    std::vector<std::unique_ptr<TestInstance>> instances;
    std::vector<Picture> alone(settings.size()), together(settings.size());
    for (std::size_t i = 0; i < settings.size(); ++i) {
        instances.push_back(newInstance(kOfxImageEffectContextFilter));
        ASSERT_TRUE(instances.back());
        apply(*instances.back(), settings[i]);
        instances.back()->serve(kSource, source, Serving{}, OfxPointD{1, 1});
        ASSERT_EQ(renderAll(*instances.back(), OfxPointD{1, 1}, alone[i]), kOfxStatOK);
    }
    std::vector<OfxStatus> status(settings.size(), kOfxStatFailed);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < settings.size(); ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 3; ++round) status[i] = renderAll(*instances[i], OfxPointD{1, 1}, together[i]);
        });
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < settings.size(); ++i) {
        EXPECT_EQ(status[i], kOfxStatOK);
        EXPECT_TRUE(samePixels(together[i], alone[i], 0.0)) << "instance " << i;
    }
}

}  // namespace
}  // namespace vesk::ofxtest
