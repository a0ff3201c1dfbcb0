// The guide command: the demo scene and the guide's own scenes across every control's range, one labelled strip per control, for docs/guide
#include "cli/guide_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <variant>

#include "cli/contact_sheet.h"
#include "cli/demo_scene.h"
#include "cli/display_tone.h"
#include "cli/guide_lens.h"
#include "cli/guide_scenes.h"
#include "cli/image_io.h"
#include "cli/options.h"
#include "cli/scene_renderer.h"
#include "cli/threads_option.h"
#include "core/param_index.h"
#include "core/render_settings.h"

namespace vesk::cli {
namespace {

// Small panels keep the pictures light enough for a repository and quick
// enough to remake in a test.
constexpr int32_t kPanelWidth = 256;
constexpr int32_t kPanelHeight = 160;
// As high as a panel, so that shapePanel can show the whole square: it fills all 160 rows and
// leaves (256 - 160) / 2 = 48 columns of checkerboard on either side.
constexpr int32_t kShapeSize = kPanelHeight;
constexpr int32_t kColumns = 5;
constexpr int32_t kCheckerSquare = 8;

// What every strip starts from: a radius that shows the aperture, highlights
// that dominate, the default quality. Each strip moves one control from here.
constexpr double kRadius = 10.0;
constexpr double kGain = 20.0;
// These are values of the Quality popup, which count from 1. qualityStrip walks from kDraft to
// kCustomQuality, so both ends must follow the popup's order.
constexpr int32_t kBalanced = 2;
constexpr int32_t kDraft = 1;
constexpr int32_t kCustomQuality = 5;

// A part of an earlier panel of the same strip, enlarged pixel for pixel,
// so that what a panel shows at the scale of single pixels can be seen.
struct ZoomOf {
    std::size_t panel = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t factor = 1;
};

// The picture a strip's renders start from.
enum class GuideScene { night, gradedLights, lightLadder, smallLightsHd, smallLights4k };

// One panel: the scene through the effect with some values, a picture shown
// as it is, or an enlarged part of another panel.
struct GuidePanel {
    std::string label;
    std::string note;
    std::variant<EffectValues, Image, ZoomOf> content;
    bool sizeInLabel = false;                        // the picture's size follows the label
    std::optional<GuideScene> scene = std::nullopt;  // the strip's unless given
    int32_t shrink = 1;                              // shown this many times smaller, by the mean of each square
};

struct GuideStrip {
    std::string file;
    std::string title;
    std::string note;
    int32_t columns = kColumns;
    std::vector<GuidePanel> panels;
    GuideScene scene = GuideScene::night;
};

// %g drops trailing zeros, so 10.0 reads "10" and 0.5 reads "0.5" in a label.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string qualityLabel(int32_t popup) { return choiceLabel(ParamIndex::Quality, popup); }

// Controls not set here keep the defaults of EffectValues. The strips work on copies, so a change
// here reaches every strip that does not override the value.
EffectValues baseValues() {
    EffectValues v;
    v.radius = kRadius;
    v.gain = kGain;
    v.quality = kBalanced;
    return v;
}

// The fixed values a strip's title line names.
std::string baseNote(bool radius, bool gain, bool quality) {
    std::string note;
    // Two spaces separate the parts, with none before the first: baseNote(false, true, true) gives
    // "GAIN 20", two spaces and the quality's label.
    auto add = [&](const std::string& part) { note += (note.empty() ? "" : "  ") + part; };
    if (radius) add("RADIUS " + number(kRadius));
    if (gain) add("GAIN " + number(kGain));
    if (quality) add(qualityLabel(kBalanced));
    return note;
}

// A ladder of lights from 12% to 400%, so that every threshold shown takes
// some away: the night scene's lights are nearly all either dim or far
// above white, and thresholds between them looked alike. A low gain, so that
// the dim lights show at threshold 0 and the threshold is what takes them
// away; a hard cut, so that softness plays no part.
GuideStrip thresholdStrip(const EffectValues& base) {
    constexpr double kGainShown = 2.0;
    // Smaller than the lights, so that a dim light's disc is mostly its own
    // pixels and shows as clearly as a bright one.
    constexpr double kRadiusShown = 6.0;
    GuideStrip strip{
        "luma-threshold.png",
        "LUMA THRESHOLD",
        "SOFTNESS 0%  RADIUS " + number(kRadiusShown) + "  GAIN " + number(kGainShown) + "  " + qualityLabel(kBalanced),
        kColumns,
        {},
        GuideScene::lightLadder};
    for (double threshold : {0, 50, 90, 150, 250}) {
        EffectValues v = base;
        v.gain = kGainShown;
        v.radius = kRadiusShown;
        v.softness = 0.0;
        v.threshold = threshold;
        strip.panels.push_back({number(threshold) + "%", "", v});
    }
    return strip;
}

// The night scene's lights are mostly far brighter than any threshold, so
// softness would change little there: graded lights, several just above the
// threshold, show the band.
GuideStrip softnessStrip(const EffectValues& base, const Image& lights) {
    constexpr double kThresholdShown = 50.0;
    constexpr double kRadiusShown = 6.0;
    GuideStrip strip{
        "luma-softness.png",
        "LUMA SOFTNESS",
        "THRESHOLD " + number(kThresholdShown) + "%  RADIUS " + number(kRadiusShown) + "  GAIN " + number(kGain),
        kColumns,
        {},
        GuideScene::gradedLights};
    strip.panels.push_back({"SOURCE", "40% TO 100%", forDisplay(lights)});
    for (double softness : {0, 10, 25, 50}) {
        EffectValues v = base;
        v.radius = kRadiusShown;
        v.threshold = kThresholdShown;
        v.softness = softness;
        strip.panels.push_back({"SOFTNESS " + number(softness) + "%", "", v});
    }
    return strip;
}

GuideStrip qualityStrip(const EffectValues& base) {
    constexpr double kRadiusShown = 20.0;
    constexpr double kCustomSamples = 24.0;
    GuideStrip strip{
        "quality.png", "QUALITY", "RADIUS " + number(kRadiusShown) + "  GAIN " + number(kGain), kColumns, {}};
    // Five popup values, 1 to 5, fill one row of kColumns panels.
    for (int32_t popup = kDraft; popup <= kCustomQuality; ++popup) {
        EffectValues v = base;
        v.radius = kRadiusShown;
        v.quality = popup;
        std::string note;
        // The sample count is set and noted for the custom quality alone; the other panels carry
        // an empty note.
        if (popup == kCustomQuality) {
            v.samples = kCustomSamples;
            note = number(kCustomSamples) + " SAMPLES";
        }
        strip.panels.push_back({qualityLabel(popup), note, v});
    }
    return strip;
}

GuideStrip shapeStrip(const EffectValues& base, const Image& scene) {
    GuideStrip strip{"shape.png", "SHAPE", baseNote(true, true, true), 4, {}};
    // This panel bypasses the renderer, so the scene has to go through forDisplay here before it
    // can be shown.
    strip.panels.push_back({"SOURCE", "NO EFFECT", forDisplay(scene)});
    // The walk ends at the first popup value that maps to the custom layer, which has its own
    // strip. A shape placed after it in the popup would get no panel, and without such a value the
    // loop would have no end.
    for (int32_t popup = 1; shapeFromPopup(popup) != Shape::customLayer; ++popup) {
        EffectValues v = base;
        v.shape = popup;
        strip.panels.push_back({shapeLabel(popup), "", v});
    }
    return strip;
}

// The shape layer over a checkerboard, so that its transparent parts show,
// centred in a panel.
Image shapePanel(const Image& shape) {
    Image panel(kPanelWidth, kPanelHeight);
    const int32_t left = (kPanelWidth - shape.width) / 2;
    const int32_t top = (kPanelHeight - shape.height) / 2;
    for (int32_t y = 0; y < kPanelHeight; ++y)
        for (int32_t x = 0; x < kPanelWidth; ++x) {
            // Squares of 8 pixels alternate by the parity of column plus row: pixel (8, 0) gives 1
            // + 0, odd and dark, while (8, 8) gives 1 + 1, even and light.
            const bool light = ((x / kCheckerSquare) + (y / kCheckerSquare)) % 2 == 0;
            const float checker = light ? 0.24f : 0.16f;
            const bool inside = x >= left && y >= top && x < left + shape.width && y < top + shape.height;
            // Image::at does no range check, so the pointer is taken only inside the shape; null
            // stands for bare checkerboard.
            const float* s = inside ? shape.at(x - left, y - top) : nullptr;
            float* p = panel.at(x, y);
            // The shape's colour is premultiplied, so only the checker is weighted by what the
            // alpha lets through. A colour of 0.3 at alpha 0.5 over the light square gives 0.3 +
            // 0.5 * 0.24 = 0.42.
            for (int c = 0; c < 3; ++c) p[c] = s ? s[c] + (1.0f - s[3]) * checker : checker;
            p[3] = 1.0f;
        }
    return panel;
}

// A layer shape spreads its samples over the shape's area row by row, so an
// even, filled shape shows their rows as diagonal stripes unless there are
// many samples; the guide says so and shows the shape with enough.
GuideStrip customLayerStrip(const EffectValues& base, const Image& shape) {
    constexpr double kRadiusShown = 14.0;
    constexpr double kSamplesShown = 1000.0;
    GuideStrip strip{"custom-layer.png",
                     "CUSTOM LAYER",
                     "RADIUS " + number(kRadiusShown) + "  GAIN " + number(kGain) + "  CUSTOM, " +
                         number(kSamplesShown) + " SAMPLES",
                     kColumns,
                     {}};
    strip.panels.push_back({"SHAPE LAYER", "", shapePanel(shape)});
    for (int32_t channel : {1, 2}) {
        EffectValues v = base;
        v.radius = kRadiusShown;
        v.quality = kCustomQuality;
        v.samples = kSamplesShown;
        v.shape = popupFromShape(Shape::customLayer);
        v.shapeChannel = channel;
        strip.panels.push_back({choiceLabel(ParamIndex::ShapeChannel, channel) + " CHANNEL", "", v});
    }
    // The stripes the text warns about, at the High preset.
    constexpr int32_t kHigh = 3;
    EffectValues few = base;
    few.radius = kRadiusShown;
    few.quality = kHigh;
    few.shape = popupFromShape(Shape::customLayer);
    few.shapeChannel = 2;
    strip.panels.push_back({"ALPHA", qualityLabel(kHigh), few});
    return strip;
}

// Highlight Gain at the pixel scale of footage: lights a few pixels across
// under a disc many times wider need far more gain than the small scene's
// lights. The second row is the same shot in 4K at twice the radius, shown
// at half size, so that it can be compared with the first pixel for pixel.
GuideStrip footageGainStrip(const Image& hdLights) {
    constexpr double kRadiusHd = 20.0;
    constexpr int32_t kHigh = 3;
    GuideStrip strip{"highlight-gain-hd.png",
                     "HIGHLIGHT GAIN ON FULL HD AND 4K",
                     "LIGHTS " + number(kSmallLightWidths[0]) + " AND " + number(kSmallLightWidths[1]) +
                         " PX ACROSS IN HD  " + qualityLabel(kHigh),
                     kColumns,
                     {},
                     GuideScene::smallLightsHd};
    for (int32_t scale : {1, 2}) {
        const GuideScene scene = scale == 1 ? GuideScene::smallLightsHd : GuideScene::smallLights4k;
        const std::string size = scale == 1 ? "HD" : "4K";
        const std::string radius = "RADIUS " + number(kRadiusHd * scale);
        if (scale == 1)
            strip.panels.push_back({size + " SOURCE", "NO EFFECT", forDisplay(hdLights)});
        else
            strip.panels.push_back(
                {size + " SOURCE", "HALF SIZE", forDisplay(makeSmallLights(scale)), false, std::nullopt, scale});
        for (double gain : {50.0, 500.0, 2000.0, 10000.0}) {
            EffectValues v;
            v.radius = kRadiusHd * scale;
            v.gain = gain;
            v.quality = kHigh;
            strip.panels.push_back({size + " GAIN " + number(gain), radius, v, false, scene, scale});
        }
    }
    return strip;
}

// Few samples over a wide ring, so that each sample's dot shows and the even
// spacing at 0 breaks up as the jitter grows; under the strip, the top of
// one ring four times larger, where the spacing can be seen.
GuideStrip jitterStrip(const EffectValues& base) {
    constexpr int32_t kZoom = 4;
    // The white ring left of the middle: alone, over the dark sky.
    constexpr int32_t kZoomLeft = 25, kZoomTop = 46;
    EffectValues sparse = base;
    sparse.shape = popupFromShape(Shape::ring);
    sparse.quality = kCustomQuality;
    sparse.samples = 32.0;
    sparse.radius = 20.0;
    GuideStrip strip{"sampling-jitter.png",
                     "SAMPLING JITTER",
                     "RING  RADIUS 20  GAIN " + number(kGain) + "  CUSTOM, 32 SAMPLES",
                     kColumns,
                     {}};
    const std::vector<double> jitters = {0, 10, 30, 60, 100};
    for (double jitter : jitters) {
        EffectValues v = sparse;
        v.jitter = jitter;
        strip.panels.push_back({"JITTER " + number(jitter) + "%", "", v});
    }
    for (std::size_t n = 0; n < jitters.size(); ++n)
        strip.panels.push_back({"JITTER " + number(jitters[n]) + "%", std::to_string(kZoom) + "X",
                                ZoomOf{n, kZoomLeft, kZoomTop, kPanelWidth / kZoom, kPanelHeight / kZoom, kZoom}});
    return strip;
}

GuideStrip repeatEdgesStrip(const EffectValues& base) {
    constexpr double kRadiusShown = 20.0;
    GuideStrip strip{"repeat-edge-pixels.png",
                     "REPEAT EDGE PIXELS",
                     "RADIUS " + number(kRadiusShown) + "  GAIN " + number(kGain),
                     kColumns,
                     {}};
    for (bool on : {true, false}) {
        EffectValues v = base;
        v.radius = kRadiusShown;
        v.repeatEdges = on;
        // The final true asks guideCommand to add the rendered size to the label, since that size
        // is not known until the panel is rendered.
        strip.panels.push_back({on ? "ON" : "OFF", "", v, true});
    }
    return strip;
}

// A strip that moves one control over a few values from a starting point,
// each panel labelled PREFIX value SUFFIX.
struct Sweep {
    std::string file, title, note;
    EffectValues from;
    std::vector<double> steps;
    // A plain function pointer, so the lambdas in the table below cannot capture anything; what
    // they need must come in through the value or through `from`.
    void (*set)(EffectValues&, double);
    std::string prefix, suffix;
};

std::vector<Sweep> sweeps(const EffectValues& base) {
    // Rotation shows on a shape with corners; the 5 Star repeats every 72 degrees.
    EffectValues star = base;
    star.shape = popupFromShape(Shape::star5);
    star.radius = 14.0;
    const std::string gain = "GAIN " + number(kGain);
    return {
        {"radius.png",
         "RADIUS",
         baseNote(false, true, true),
         base,
         {0, 4, 10, 20, 40},
         [](EffectValues& v, double r) { v.radius = r; },
         "RADIUS ",
         ""},
        {"highlight-gain.png",
         "HIGHLIGHT GAIN",
         baseNote(true, false, true),
         base,
         {0, 2, 10, 50, 250},
         [](EffectValues& v, double g) { v.gain = g; },
         "GAIN ",
         ""},
        {"sampling-rotation.png",
         "SAMPLING ROTATION",
         "5 STAR  RADIUS 14  " + gain,
         star,
         {0, 18, 36, 54, 72},
         [](EffectValues& v, double a) { v.rotation = a; },
         "",
         " DEGREES"},
        {"effect-mix.png",
         "EFFECT MIX",
         baseNote(true, true, true),
         base,
         {0, 25, 50, 75, 100},
         [](EffectValues& v, double m) { v.mix = m; },
         "MIX ",
         "%"},
    };
}

GuideStrip sweepStrip(const Sweep& sweep) {
    GuideStrip strip{sweep.file, sweep.title, sweep.note, kColumns, {}};
    for (double step : sweep.steps) {
        // A fresh copy for each step, so that one panel's setting does not carry over into the
        // next.
        EffectValues v = sweep.from;
        sweep.set(v, step);
        strip.panels.push_back({sweep.prefix + number(step) + sweep.suffix, "", v});
    }
    return strip;
}

// Every strip the guide shows, one per control or pair of controls.
std::vector<GuideStrip> guideStrips(const Image& scene, const Image& lights, const Image& shape,
                                    const Image& hdLights) {
    const EffectValues base = baseValues();
    const std::vector<Sweep> sweep = sweeps(base);
    return {sweepStrip(sweep[0]),    sweepStrip(sweep[1]),          footageGainStrip(hdLights),
            thresholdStrip(base),    softnessStrip(base, lights),   qualityStrip(base),
            shapeStrip(base, scene), customLayerStrip(base, shape), jitterStrip(base),
            sweepStrip(sweep[2]),    sweepStrip(sweep[3]),          repeatEdgesStrip(base)};
}

// Each `factor` x `factor` square of the picture as its mean.
Image shrunk(const Image& picture, int32_t factor) {
    if (factor == 1) return picture;
    Image out(picture.width / factor, picture.height / factor);
    const float share = 1.0f / float(factor * factor);
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x)
            for (int c = 0; c < 4; ++c) {
                float sum = 0.0f;
                for (int32_t j = 0; j < factor; ++j)
                    for (int32_t i = 0; i < factor; ++i) sum += picture.at(x * factor + i, y * factor + j)[c];
                out.at(x, y)[c] = sum * share;
            }
    return out;
}

// A part of a panel, each pixel drawn as a `factor` x `factor` square.
Image enlarged(const Image& picture, const ZoomOf& zoom) {
    Image out(zoom.width * zoom.factor, zoom.height * zoom.factor);
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x) {
            const float* s = picture.at(zoom.left + x / zoom.factor, zoom.top + y / zoom.factor);
            std::copy(s, s + 4, out.at(x, y));
        }
    return out;
}

// Counts the panels that need a render, to serve as the total of the progress line. Pictures shown
// as they are do not count, so the custom layer strip adds 2 for its 3 panels. The test must agree
// with the one that advances `done` in guideCommand.
std::size_t renderCount(const std::vector<GuideStrip>& strips) {
    std::size_t n = 0;
    for (const GuideStrip& strip : strips)
        for (const GuidePanel& panel : strip.panels) n += std::holds_alternative<EffectValues>(panel.content) ? 1 : 0;
    return n;
}

}  // namespace

std::string guideHelp() {
    return "usage: solvane guide OUTDIR\n"
           "\n"
           "Writes the pictures of the user guide into OUTDIR (made if missing): the demo's\n"
           "night scene (and, for a few controls, rows of lights made for them) through the\n"
           "effect across each control's range, one labelled strip (PNG) per control, and\n"
           "the Lens chapter's strips (lens-*.png) through the Lens engine: its apertures,\n"
           "both effects on one light, its depth modes, a focus pull and its views.\n"
           "scripts/make-guide.sh writes them into docs/guide/img.\n"
           "\n"
           "  --quiet                   print nothing\n" +
           threadsOptionHelp();
}

int guideCommand(const std::vector<std::string>& words) {
    const ParsedArgs args = parseArguments(words, {{"quiet", false}, threadsAcceptedOption()});
    if (args.help) {
        std::fputs(guideHelp().c_str(), stdout);
        return 0;
    }
    if (args.positionals.size() != 1) throw UsageError("expects one output folder (solvane guide OUTDIR)");
    const std::filesystem::path folder = args.positionals[0];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder))
        throw ImageError("cannot make the folder '" + folder.string() + "'" +
                         (error ? ": " + error.message() : std::string()));
    const bool quiet = args.has("quiet");
    useThreads(threadsFromArguments(args));
    const auto start = std::chrono::steady_clock::now();

    const Image scene = makeNightScene(kPanelWidth, kPanelHeight);
    const Image lights = makeGradedLights(kPanelWidth, kPanelHeight);
    const Image shape = makeHeartInSquare(kShapeSize);
    const Image hdLights = makeSmallLights(1);
    const std::vector<GuideStrip> strips = guideStrips(scene, lights, shape, hdLights);
    const auto sceneImage = [&](GuideScene which) {
        switch (which) {
            case GuideScene::gradedLights:
                return lights;
            case GuideScene::lightLadder:
                return makeLightLadder(kPanelWidth, kPanelHeight);
            case GuideScene::smallLightsHd:
                return hdLights;
            case GuideScene::smallLights4k:
                return makeSmallLights(2);
            case GuideScene::night:
                break;
        }
        return scene;
    };
    // One renderer at a time, made again when a panel starts from another scene.
    std::unique_ptr<SceneRenderer> renderer;
    GuideScene loaded = GuideScene::night;
    const bool progress = !quiet && isatty(STDERR_FILENO) != 0;
    const std::vector<LensGuideStrip> lensStrips = lensGuideStrips();
    std::size_t total = renderCount(strips);
    for (const LensGuideStrip& strip : lensStrips)
        for (const LensGuidePanel& panel : strip.panels) total += panel.rendered ? 1 : 0;
    std::size_t done = 0;
    for (const GuideStrip& strip : strips) {
        std::vector<SheetPanel> panels;
        for (const GuidePanel& panel : strip.panels) {
            SheetPanel shown{Image(), panel.label, panel.note};
            if (const auto* values = std::get_if<EffectValues>(&panel.content)) {
                const GuideScene wanted = panel.scene.value_or(strip.scene);
                if (!renderer || wanted != loaded) {
                    renderer.reset();
                    renderer = std::make_unique<SceneRenderer>(sceneImage(wanted), shape);
                    loaded = wanted;
                }
                shown.picture = renderer->render(*values);
                if (progress) std::fprintf(stderr, "\rsolvane: rendered %zu of %zu panels", ++done, total);
            } else if (const auto* zoom = std::get_if<ZoomOf>(&panel.content)) {
                shown.picture = enlarged(panels.at(zoom->panel).picture, *zoom);
            } else {
                shown.picture = std::get<Image>(panel.content);
            }
            if (panel.shrink > 1) {
                // A panel shrunk after toning keeps its layer's place halved with it.
                const PicturePlace place = shown.picture;
                shown.picture = shrunk(shown.picture, panel.shrink);
                static_cast<PicturePlace&>(shown.picture) = {place.left / panel.shrink,
                                                             place.top / panel.shrink,
                                                             place.layerWidth / panel.shrink,
                                                             place.layerHeight / panel.shrink,
                                                             0,
                                                             0};
            }
            if (panel.sizeInLabel)
                shown.label +=
                    ", " + std::to_string(shown.picture.width) + " X " + std::to_string(shown.picture.height);
            panels.push_back(std::move(shown));
        }
        ContactSheet sheet(strip.title, strip.note, panels, strip.columns);
        writeImage((folder / strip.file).string(), sheet.canvas().image(), 8);
    }
    // The Lens chapter's first-effect panels make renderers of their own.
    renderer.reset();
    for (const LensGuideStrip& strip : lensStrips) {
        std::vector<SheetPanel> panels;
        for (const LensGuidePanel& panel : strip.panels) {
            panels.push_back({panel.make(), panel.label, panel.note});
            if (progress && panel.rendered)
                std::fprintf(stderr, "\rsolvane: rendered %zu of %zu panels", ++done, total);
        }
        ContactSheet sheet(strip.title, strip.note, panels, strip.columns);
        writeImage((folder / strip.file).string(), sheet.canvas().image(), 8);
    }
    if (progress) std::fputc('\n', stderr);
    if (!quiet) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("solvane guide: wrote %zu pictures into %s in %.1f s:\n", strips.size() + lensStrips.size(),
                    folder.string().c_str(), seconds);
        for (const GuideStrip& strip : strips) std::printf("  %s\n", strip.file.c_str());
        for (const LensGuideStrip& strip : lensStrips) std::printf("  %s\n", strip.file.c_str());
    }
    return 0;
}

}  // namespace vesk::cli
