// The OpenFX plug-in in our strict host: its description, its pixels against `solvane render`, its regions, its failures
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

#include "module_facts.h"
#include "ofxMessage.h"
#include "render_checks.h"

namespace vesk::ofxtest {
namespace {

using ports::Control;
using ports::controlInfo;

bool general(const std::string& context) { return context == kOfxImageEffectContextGeneral; }

// An action the plug-in handled, or one it left to the host's default.
::testing::AssertionResult succeeded(OfxStatus s) {
    if (s == kOfxStatOK || s == kOfxStatReplyDefault) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status " << s << ": " << lastError();
}

TEST_F(OfxHostTest, DescribesTheControlsOfTheParameterTableInBothContexts) {
    for (const char* context : {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}) {
        SCOPED_TRACE(context);
        auto instance = newInstance(context);
        ASSERT_TRUE(instance);
        for (std::size_t i = 0; i < ports::kControlCount; ++i) {
            const Control c = Control(i);
            const ports::ControlInfo& info = controlInfo(c);
            SCOPED_TRACE(paramName(c));
            const PropertySet* p = instance->paramProperties(paramName(c));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->string(kOfxPropLabel), std::string(info.label));
            const std::optional<std::string> type = p->string(kOfxParamPropType);
            switch (info.kind) {
                case ports::ControlKind::Number:
                case ports::ControlKind::Angle:
                    EXPECT_EQ(type, kOfxParamTypeDouble);
                    EXPECT_EQ(p->number(kOfxParamPropDefault), info.dephault);
                    EXPECT_EQ(p->number(kOfxParamPropMin), info.min);
                    EXPECT_EQ(p->number(kOfxParamPropMax), info.max);
                    EXPECT_EQ(p->number(kOfxParamPropDisplayMin), info.sliderMin);
                    EXPECT_EQ(p->number(kOfxParamPropDisplayMax), info.sliderMax);
                    EXPECT_EQ(p->string(kOfxParamPropDoubleType), info.kind == ports::ControlKind::Angle
                                                                      ? kOfxParamDoubleTypeAngle
                                                                      : kOfxParamDoubleTypePlain);
                    break;
                case ports::ControlKind::Whole:
                    EXPECT_EQ(type, kOfxParamTypeInteger);
                    EXPECT_EQ(p->integer(kOfxParamPropDefault), int(info.dephault));
                    EXPECT_EQ(p->integer(kOfxParamPropMin), int(info.min));
                    EXPECT_EQ(p->integer(kOfxParamPropMax), int(info.max));
                    break;
                case ports::ControlKind::Choice:
                    EXPECT_EQ(type, kOfxParamTypeChoice);
                    EXPECT_EQ(p->integer(kOfxParamPropDefault), int(info.dephault) - 1);
                    EXPECT_EQ(p->dimension(kOfxParamPropChoiceOption), int(info.choices.size()));
                    break;
                case ports::ControlKind::Switch:
                    EXPECT_EQ(type, kOfxParamTypeBoolean);
                    EXPECT_EQ(p->integer(kOfxParamPropDefault), int(info.dephault));
                    break;
            }
        }
        EXPECT_NE(instance->clipProperties(kSource), nullptr);
        const PropertySet* shape = instance->clipProperties(kShape);
        EXPECT_EQ(shape != nullptr, general(context));
        if (shape != nullptr) {
            EXPECT_EQ(shape->integer(kOfxImageClipPropOptional), 1);
        }
    }
    const PropertySet* d = Host::shared().descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->string(kOfxImageEffectPluginRenderThreadSafety), kOfxImageEffectRenderFullySafe);
    EXPECT_EQ(d->integer(kOfxImageEffectPropSupportsTiles), 1);
    EXPECT_EQ(d->integer(kOfxImageEffectPropSupportsMultiResolution), 1);
}

// Saved projects hold the plug-in's identifier, its contexts, and each
// parameter by name and type, a choice by its position among the labels: a
// change to any of these loses users' settings, so the table is written out
// here as the first release described it and must never change.
TEST_F(OfxHostTest, TheNamesSavedProjectsHoldNeverChange) {
    struct Saved {
        const char* name;
        const char* type;
        std::vector<std::string> options;
    };
    const std::vector<Saved> saved = {
        {"quality", kOfxParamTypeChoice, {"Draft (48)", "Balanced (96)", "High (192)", "Ultra (384)", "Custom"}},
        {"samples", kOfxParamTypeInteger, {}},
        {"repeat_edges", kOfxParamTypeBoolean, {}},
        {"radius", kOfxParamTypeDouble, {}},
        {"gain", kOfxParamTypeDouble, {}},
        {"threshold", kOfxParamTypeDouble, {}},
        {"softness", kOfxParamTypeDouble, {}},
        {"shape", kOfxParamTypeChoice,
         {"Circle", "Ring", "Donut", "Spiral", "3 Star", "5 Star", "8 Star", "Custom Layer"}},
        {"shape_channel", kOfxParamTypeChoice, {"Luminance", "Alpha"}},
        {"jitter", kOfxParamTypeDouble, {}},
        {"rotation", kOfxParamTypeDouble, {}},
        {"mix", kOfxParamTypeDouble, {}},
    };
    // Clips are saved with their connections, by name.
    const std::map<std::string, std::vector<std::string>> clips = {
        {kOfxImageEffectContextFilter, {"Output", "Source"}},
        {kOfxImageEffectContextGeneral, {"Output", "Shape", "Source"}},
    };
    const Host& host = Host::shared();
    ASSERT_NE(host.plugin(), nullptr);
    EXPECT_STREQ(host.plugin()->pluginIdentifier, "tarnwick.vesk_Solvane");
    ASSERT_NE(host.descriptor(), nullptr);
    EXPECT_EQ(host.descriptor()->strings(kOfxImageEffectPropSupportedContexts),
              (std::vector<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
    for (const char* context : {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}) {
        SCOPED_TRACE(context);
        std::vector<std::string> clipNames = host.contextClips(context);
        std::sort(clipNames.begin(), clipNames.end());
        EXPECT_EQ(clipNames, clips.at(context));
        std::vector<std::string> valued;
        for (const std::string& name : host.contextParams(context)) {
            const PropertySet* p = host.contextParamProperties(context, name);
            const std::string type = p->string(kOfxParamPropType).value_or("");
            if (type != kOfxParamTypePage && type != kOfxParamTypeGroup) valued.push_back(name);
        }
        ASSERT_EQ(valued.size(), saved.size());
        for (const Saved& s : saved) {
            SCOPED_TRACE(s.name);
            const PropertySet* p = host.contextParamProperties(context, s.name);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->string(kOfxParamPropType), s.type);
            if (std::strcmp(s.type, kOfxParamTypeChoice) == 0) {
                EXPECT_EQ(p->strings(kOfxParamPropChoiceOption), s.options);
            }
        }
    }
}

TEST_F(OfxHostTest, TheDescriptorCarriesTheModulesVersion) {
    const Host& host = Host::shared();
    ASSERT_NE(host.plugin(), nullptr);
    EXPECT_EQ(host.plugin()->pluginVersionMajor, unsigned(VESK_VERSION_MAJOR));
    EXPECT_EQ(host.plugin()->pluginVersionMinor, unsigned(VESK_VERSION_MINOR));
    ASSERT_NE(host.descriptor(), nullptr);
    EXPECT_EQ(host.descriptor()->integers(kOfxPropVersion),
              (std::vector<int>{VESK_VERSION_MAJOR, VESK_VERSION_MINOR, VESK_VERSION_PATCH}));
    EXPECT_EQ(host.descriptor()->string(kOfxPropVersionLabel), VESK_VERSION_TEXT);
}

// A suite the host does not know is looked for under a name of the standard,
// never under a misspelt one the plug-in would silently do without.
TEST_F(OfxHostTest, TheSuitesItLooksForAreTheStandardsOwn) {
    static const char* const kOtherSuites[] = {"OfxDialogSuite",        "OfxDrawSuite",
                                               "OfxImageEffectOpenGLRenderSuite", "OfxOpenCLProgramSuite",
                                               "OfxInteractSuite",      "OfxParametricParameterSuite",
                                               "OfxProgressSuite",      "OfxTimeLineSuite"};
    // A load of its own, whatever test of the process loaded the plug-in first.
    ledger().clearRecords();
    ASSERT_TRUE(Host::shared().createOnOneHandle(kOfxImageEffectContextFilter)) << lastError();
    for (const std::string& ask : ledger().unknownSuites()) {
        const std::string name = ask.substr(0, ask.find(' '));
        EXPECT_TRUE(std::any_of(std::begin(kOtherSuites), std::end(kOtherSuites),
                                [&](const char* s) { return name == s; }))
            << ask;
    }
}

TEST_F(OfxHostTest, CustomSamplesShowsOnlyForCustomQualityAndShapeChannelOnlyForTheLayerShape) {
    auto instance = newInstance(kOfxImageEffectContextGeneral);
    ASSERT_TRUE(instance);
    const PropertySet* samples = instance->paramProperties(paramName(Control::Samples));
    const PropertySet* channel = instance->paramProperties(paramName(Control::ShapeChannel));
    ASSERT_TRUE(samples != nullptr && channel != nullptr);
    EXPECT_EQ(samples->integer(kOfxParamPropSecret), 1);
    EXPECT_EQ(channel->integer(kOfxParamPropEnabled), 0);
    apply(*instance, {{Control::Quality, choice(Control::Quality, "custom")},
                      {Control::Shape, choice(Control::Shape, "layer")}});
    for (Control c : {Control::Quality, Control::Shape}) EXPECT_TRUE(succeeded(instance->changed(paramName(c))));
    EXPECT_EQ(samples->integer(kOfxParamPropSecret), 0);
    EXPECT_EQ(channel->integer(kOfxParamPropEnabled), 1);
    apply(*instance, {{Control::Quality, choice(Control::Quality, "draft")}});
    EXPECT_TRUE(succeeded(instance->changed(paramName(Control::Quality))));
    EXPECT_EQ(samples->integer(kOfxParamPropSecret), 1);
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
        ASSERT_EQ(renderAll(*instance, OfxPointD{1, 1}, got), kOfxStatOK) << lastError();
        const Picture want = referenceRender(source, c.settings, c.shapeClip ? &f : nullptr);
        EXPECT_TRUE(samePixels(got, want, 0.0));
    }
}

// A value read at a time between two keys is the host's interpolation: the
// plug-in asks for each control at the frame's own time.
TEST_F(OfxHostTest, ControlsAreReadAtTheFramesTime) {
    const Picture source = sourcePicture();
    auto keyed = newInstance(kOfxImageEffectContextFilter);
    auto fixed = newInstance(kOfxImageEffectContextFilter);
    ASSERT_TRUE(keyed && fixed);
    ASSERT_TRUE(keyed->setDoubleKey(paramName(Control::Radius), 0.0, 2.0));
    ASSERT_TRUE(keyed->setDoubleKey(paramName(Control::Radius), 10.0, 6.0));
    apply(*fixed, {{Control::Radius, 4.4}});
    keyed->setTime(6.0);
    for (Instance* i : {keyed.get(), fixed.get()}) i->serve(kSource, source, Serving{}, OfxPointD{1, 1});
    Picture a, b;
    ASSERT_EQ(renderAll(*keyed, OfxPointD{1, 1}, a), kOfxStatOK) << lastError();
    ASSERT_EQ(renderAll(*fixed, OfxPointD{1, 1}, b), kOfxStatOK) << lastError();
    EXPECT_TRUE(samePixels(a, b, 0.0));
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
    const std::vector<Setting> settings{{Control::Shape, choice(Control::Shape, "star5")},
                                        {Control::Radius, 5},
                                        {Control::Rotation, 30}};
    Picture opaque = sourcePicture();
    for (std::size_t i = 3; i < opaque.rgba.size(); i += 4) opaque.rgba[i] = 1.0f;
    struct Way {
        const char* depth;
        bool negativeStride;
        const char* premult;
    };
    const Way ways[] = {{kOfxBitDepthByte, false, kOfxImagePreMultiplied},
                        {kOfxBitDepthByte, true, kOfxImageUnPreMultiplied},
                        {kOfxBitDepthShort, true, kOfxImagePreMultiplied},
                        {kOfxBitDepthShort, false, kOfxImageUnPreMultiplied},
                        {kOfxBitDepthByte, true, kOfxImageOpaque},
                        {kOfxBitDepthFloat, true, kOfxImagePreMultiplied},
                        {kOfxBitDepthFloat, false, kOfxImageOpaque}};
    for (const Way& way : ways) {
        SCOPED_TRACE(std::string(way.depth) + (way.negativeStride ? ", negative stride, " : ", ") + way.premult);
        const Picture& source = std::strcmp(way.premult, kOfxImageOpaque) == 0 ? opaque : sourcePicture();
        Serving serving;
        serving.depth = way.depth;
        serving.negativeStride = way.negativeStride;
        serving.premult = way.premult;
        auto instance = newInstance(kOfxImageEffectContextFilter);
        ASSERT_TRUE(instance);
        apply(*instance, settings);
        instance->serve(kSource, source, serving, OfxPointD{1, 1});
        Picture got;
        ASSERT_EQ(renderAll(*instance, OfxPointD{1, 1}, got), kOfxStatOK) << lastError();
        const PropertySet* output = instance->clipProperties(kOfxImageEffectOutputClipName);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->string(kOfxImageEffectPropPixelDepth), way.depth);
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
        ASSERT_EQ(renderAll(*instance, OfxPointD{1, 1}, full), kOfxStatOK) << lastError();
        OfxRectI rod{};
        ASSERT_EQ(instance->regionOfDefinitionPixels(OfxPointD{1, 1}, rod), kOfxStatOK);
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
        ASSERT_EQ(renderAll(*instance, c.scale, got), kOfxStatOK) << lastError();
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
        OfxRectD rod;        // canonical
        OfxRectD window;     // canonical region asked for
        OfxRectD sourceRoi;  // canonical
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
        // The General context, whose Shape clip the Custom Layer needs; the
        // other shapes ignore it.
        auto instance = newInstance(kOfxImageEffectContextGeneral);
        ASSERT_TRUE(instance);
        apply(*instance, c.settings);
        Serving serving;
        serving.pixelAspect = c.aspect;
        const Picture source = sourcePicture();
        instance->serve(kSource, c.scale.x < 1.0 ? halved(source) : source, serving, c.scale);
        instance->serve(kShape, letterF(), serving, c.scale);
        OfxRectD rod{};
        ASSERT_EQ(instance->regionOfDefinition(c.scale, rod), kOfxStatOK) << lastError();
        EXPECT_DOUBLE_EQ(rod.x1, c.rod.x1);
        EXPECT_DOUBLE_EQ(rod.y1, c.rod.y1);
        EXPECT_DOUBLE_EQ(rod.x2, c.rod.x2);
        EXPECT_DOUBLE_EQ(rod.y2, c.rod.y2);
        std::map<std::string, OfxRectD> rois;
        ASSERT_EQ(instance->regionsOfInterest(c.window, c.scale, rois), kOfxStatOK);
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
    std::map<std::string, OfxRectD> rois;
    ASSERT_EQ(instance->regionsOfInterest(window, OfxPointD{1, 1}, rois), kOfxStatOK);
    ASSERT_EQ(rois.count(kShape), 1u);
    EXPECT_LE(rois.at(kShape).x2 - rois.at(kShape).x1, 0.0);
    apply(*instance, {{Control::Shape, choice(Control::Shape, "layer")}});
    ASSERT_EQ(instance->regionsOfInterest(window, OfxPointD{1, 1}, rois), kOfxStatOK);
    ASSERT_EQ(rois.count(kShape), 1u);
    EXPECT_EQ(rois.at(kShape).x1, 0.0);
    EXPECT_EQ(rois.at(kShape).y1, 0.0);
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
        OfxTime time = -1.0;
        std::string clip;
        const OfxStatus s = instance->isIdentity(OfxRectI{0, 0, 36, 28}, OfxPointD{1, 1}, clip, time);
        EXPECT_EQ(s == kOfxStatOK, c.identity) << s;
        if (c.identity) {
            EXPECT_EQ(clip, kSource);
            EXPECT_EQ(time, 0.0);
        }
    }
}

TEST_F(OfxHostTest, BadValuesAreHeldToTheirRangesAndMissingOrWrongClipsAreErrors) {
    const Picture source = sourcePicture();
    {
        SCOPED_TRACE("values beyond every range render as the nearest values that are in it");
        // The General context: a Shape beyond the last is held to the last,
        // the Custom Layer, which takes the Shape clip.
        auto wild = newInstance(kOfxImageEffectContextGeneral);
        auto tame = newInstance(kOfxImageEffectContextGeneral);
        ASSERT_TRUE(wild && tame);
        const double custom = choice(Control::Quality, "custom");
        apply(*wild, {{Control::Radius, 4}, {Control::Gain, -5}, {Control::Threshold, 1e6}, {Control::Jitter, std::nan("")},
                      {Control::Shape, 99}, {Control::Quality, custom}, {Control::Samples, -4}, {Control::Mix, 500}});
        apply(*tame, {{Control::Radius, 4}, {Control::Gain, controlInfo(Control::Gain).min},
                      {Control::Threshold, controlInfo(Control::Threshold).max}, {Control::Jitter, 0},
                      {Control::Shape, controlInfo(Control::Shape).max}, {Control::Quality, custom},
                      {Control::Samples, controlInfo(Control::Samples).min}, {Control::Mix, controlInfo(Control::Mix).max}});
        for (Instance* i : {wild.get(), tame.get()}) {
            i->serve(kSource, source, Serving{}, OfxPointD{1, 1});
            i->serve(kShape, letterF(), Serving{}, OfxPointD{1, 1});
        }
        Picture a, b;
        ASSERT_EQ(renderAll(*wild, OfxPointD{1, 1}, a), kOfxStatOK) << lastError();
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
    alpha.ignoresPreferences = true;
    const Case cases[] = {{"no source", Serving{}, false, "Source clip is not connected"},
                          {"an alpha-only source from a host that ignores the clip preferences", alpha, true,
                           "not RGBA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ledger().clearRecords();
        auto instance = newInstance(kOfxImageEffectContextFilter);
        ASSERT_TRUE(instance);
        instance->serve(kSource, c.connected ? source : Picture{}, c.serving, OfxPointD{1, 1});
        Picture out;
        EXPECT_EQ(instance->render(OfxRectI{0, 0, 36, 28}, OfxPointD{1, 1}, out), kOfxStatFailed);
        EXPECT_NE(lastError().find(c.message), std::string::npos) << lastError();
    }
}

// A multimedia framework asks nothing before it renders, so an unconnected
// Source must fail the region of definition as it fails the render: never a
// silent empty frame.
TEST_F(OfxHostTest, AnUnconnectedSourceFailsTheRegionOfDefinitionAndTheRender) {
    for (const char* context : {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}) {
        SCOPED_TRACE(context);
        auto instance = newInstance(context);
        ASSERT_TRUE(instance);
        ledger().clearRecords();
        OfxRectD rod{};
        EXPECT_EQ(instance->regionOfDefinition(OfxPointD{1, 1}, rod), kOfxStatFailed);
        EXPECT_NE(lastError().find("Source clip is not connected"), std::string::npos) << lastError();
        ledger().clearRecords();
        Picture out;
        EXPECT_EQ(instance->render(OfxRectI{0, 0, 8, 8}, OfxPointD{1, 1}, out, RenderSteps::Bare), kOfxStatFailed);
        EXPECT_NE(lastError().find("Source clip is not connected"), std::string::npos) << lastError();
    }
}

// The Filter context has no Shape clip: the Custom Layer there is an error
// the user is told about, never a silent circle.
TEST_F(OfxHostTest, TheCustomLayerWithoutAShapeClipIsAnErrorThatNamesTheClip) {
    auto instance = newInstance(kOfxImageEffectContextFilter);
    ASSERT_TRUE(instance);
    apply(*instance, {{Control::Shape, choice(Control::Shape, "layer")}, {Control::Radius, 4}});
    instance->serve(kSource, sourcePicture(), Serving{}, OfxPointD{1, 1});
    for (RenderSteps steps : {RenderSteps::Full, RenderSteps::Bare}) {
        ledger().clearRecords();
        Picture out;
        EXPECT_EQ(instance->render(OfxRectI{0, 0, 36, 28}, OfxPointD{1, 1}, out, steps), kOfxStatFailed);
        EXPECT_NE(lastError().find("Shape clip"), std::string::npos) << lastError();
    }
}

TEST_F(OfxHostTest, RefusedMemoryAndAnAbortMidFrameLeaveNothingBehindAndTheInstanceUsable) {
    const Picture source = sourcePicture();
    auto instance = newInstance(kOfxImageEffectContextFilter);
    ASSERT_TRUE(instance);
    apply(*instance, {{Control::Radius, 6}, {Control::Shape, choice(Control::Shape, "star5")}});
    instance->serve(kSource, source, Serving{}, OfxPointD{1, 1});
    Picture reference;
    ASSERT_EQ(renderAll(*instance, OfxPointD{1, 1}, reference), kOfxStatOK) << lastError();

    const uint64_t before = ledger().nextBlock();
    ledger().refuseMemory = true;
    Picture out;
    EXPECT_EQ(renderAll(*instance, OfxPointD{1, 1}, out), kOfxStatErrMemory);
    ledger().refuseMemory = false;
    EXPECT_TRUE(ledger().liveBlocksSince(before).empty());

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
    EXPECT_TRUE(succeeded(instance->purgeCaches()));
}

TEST_F(OfxHostTest, InstancesOnSeveralThreadsRenderWhatEachRendersAlone) {
    const Picture source = sourcePicture();
    const std::vector<std::vector<Setting>> settings{
        {{Control::Radius, 4}},
        {{Control::Shape, choice(Control::Shape, "star3")}, {Control::Radius, 5}, {Control::Rotation, 45}},
        {{Control::Shape, choice(Control::Shape, "ring")}, {Control::Radius, 3}, {Control::RepeatEdges, 1}}};
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<Picture> alone(settings.size()), together(settings.size());
    for (std::size_t i = 0; i < settings.size(); ++i) {
        instances.push_back(newInstance(kOfxImageEffectContextFilter));
        ASSERT_TRUE(instances.back());
        apply(*instances.back(), settings[i]);
        instances.back()->serve(kSource, source, Serving{}, OfxPointD{1, 1});
        ASSERT_EQ(renderAll(*instances.back(), OfxPointD{1, 1}, alone[i]), kOfxStatOK) << lastError();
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
