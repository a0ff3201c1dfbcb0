// The demo command: one synthetic scene rendered through every aperture shape, laid out as a labelled sheet
#include "cli/demo_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "cli/canvas.h"
#include "cli/contact_sheet.h"
#include "cli/demo_scene.h"
#include "cli/display_tone.h"
#include "cli/image_io.h"
#include "cli/lens_options.h"
#include "cli/lens_scene.h"
#include "cli/options.h"
#include "cli/scene_renderer.h"
#include "cli/threads_option.h"
#include "core/param_index.h"
#include "core/render_settings.h"
#include "render/read_settings.h"

namespace vesk::cli {
namespace {

// Renders one night scene once per aperture shape and writes the results, after the untouched
// source, as a single labelled PNG. Arguments are checked before any rendering starts. One
// renderer and one set of effect values serve the whole run, with only the shape changing between
// renders. Panels are collected in popup order, and the sheet, its captions and the printed list
// all rely on that order. The heart inset goes on the last panel, so the custom layer has to
// remain the last shape.
constexpr int32_t kPanelWidth = 320;
constexpr int32_t kPanelHeight = 200;
constexpr int32_t kColumns = 3;
constexpr int32_t kInsetSize = 32;
constexpr int32_t kInsetMargin = 6;

// The demo's settings: a visible radius, highlights that dominate, the
// High quality.
constexpr double kRadius = 12.0;
constexpr double kGain = 20.0;
constexpr int32_t kQuality = 3;  // "High (192)"
const Rgb kFrame{0.52f, 0.55f, 0.62f};
// The Lens engine's iris in the demo: six slightly curved blades.
constexpr double kBlades = 6.0;
constexpr double kCurvature = 0.3;
// A radius at which the effect's samples show as dots and the Lens engine's
// discs stay solid: the last row puts the two side by side.
constexpr double kLargeRadius = 60.0;

// The shape layer shrunk by averaging whole blocks, for the inset.
Image downscaleShape(const Image& shape, int32_t size) {
    Image out(size, size);
    // A 96-pixel shape and size 32 give k = 3, so each output pixel averages 9 source pixels. The
    // shape must be square and at least `size` wide, or k becomes 0 and the average divides by
    // zero; a width that is not a multiple loses its right and bottom remainder.
    const int32_t k = shape.width / size;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            float sum[4] = {};
            for (int32_t j = 0; j < k; ++j)
                for (int32_t i = 0; i < k; ++i)
                    for (int c = 0; c < 4; ++c) sum[c] += shape.at(x * k + i, y * k + j)[c];
            for (int c = 0; c < 4; ++c) out.at(x, y)[c] = sum[c] / float(k * k);
        }
    return out;
}

// The custom layer's picture in the corner of its panel, tinted by its alpha.
void drawInset(ContactSheet& sheet, std::size_t panel, const Image& heart) {
    Canvas& canvas = sheet.canvas();
    // Measured from the cell's right edge, not the picture's, so the inset sits in the top right
    // corner of the cell.
    const int32_t px = sheet.cellX(panel) + sheet.cellWidth() - heart.width - kInsetMargin;
    const int32_t py = sheet.cellY(panel) + kInsetMargin;
    // One pixel larger on every side than the inset; the paste below covers the middle and leaves
    // a thin frame.
    canvas.fillRect(px - 1, py - 1, heart.width + 2, heart.height + 2, kFrame);
    Image inset(heart.width, heart.height);
    for (std::size_t i = 0; i < inset.rgba.size(); i += 4) {
        // Only the alpha is read, the shape's own colour is ignored. Alpha 0 gives a near-black
        // pixel and alpha 1 gives (0.92, 0.37, 0.48).
        const float a = heart.rgba[i + 3];
        inset.rgba[i] = 0.02f + 0.9f * a;
        inset.rgba[i + 1] = 0.02f + 0.35f * a;
        inset.rgba[i + 2] = 0.03f + 0.45f * a;
        inset.rgba[i + 3] = 1.0f;
    }
    canvas.paste(inset, px, py);
}

void drawSheet(const std::vector<SheetPanel>& panels, const std::vector<std::size_t>& heartPanels, const Image& heart,
               const std::string& path) {
    char settings[96];
    std::snprintf(settings, sizeof settings, "RADIUS %g  GAIN %g  %s  32-BIT FLOAT", kRadius, kGain,
                  choiceLabel(ParamIndex::Quality, kQuality).c_str());
    ContactSheet sheet("VESK_SOLVANE  BOKEH APERTURES", settings, panels, kColumns);
    for (const std::size_t panel : heartPanels) drawInset(sheet, panel, heart);
    writeImage(path, sheet.canvas().image(), 8);
}

// The Lens engine's values for one of its shapes in the demo.
LensValues lensValues(LensShape shape, double radius) {
    LensValues v;
    v.shared.radius = radius;
    v.shared.gain = kGain;
    v.shape = shape;
    if (shape == LensShape::polygon) {
        v.blades = kBlades;
        v.curvature = kCurvature;
    }
    return v;
}

// The options that give a Lens panel, for the legend.
std::string lensOptions(LensShape shape, double radius) {
    char text[96];
    std::snprintf(text, sizeof text, "%s--shape %s",
                  radius != kRadius ? ("--radius " + numberText(radius) + " ").c_str() : "",
                  std::string(lensShapeNames()[std::size_t(shape)]).c_str());
    std::string out = text;
    if (shape == LensShape::polygon)
        out += " --blades " + numberText(kBlades) + " --curvature " + numberText(kCurvature);
    return out;
}

}  // namespace

std::string demoHelp() {
    return "usage: solvane demo [OUT.png]\n"
           "\n"
           "Builds a synthetic night scene (coloured lights of several sizes and brightnesses,\n"
           "some overbright, on a dark gradient), renders it through the effect once per\n"
           "aperture shape (the seven built-in ones and a heart drawn by the tool as the\n"
           "custom layer), then through the Lens engine once per shape (the same ones and\n"
           "the Polygon iris), then at radius 60 through both, and writes one labelled\n"
           "contact sheet. Default OUT: demo.png.\n"
           "\n"
           "  --quiet                   print nothing\n" +
           threadsOptionHelp();
}

int demoCommand(const std::vector<std::string>& words) {
    const ParsedArgs args = parseArguments(words, {{"quiet", false}, threadsAcceptedOption()});
    if (args.help) {
        std::fputs(demoHelp().c_str(), stdout);
        return 0;
    }
    if (args.positionals.size() > 1)
        throw UsageError("takes at most one output file, got '" + args.positionals[1] + "'");
    const std::string out = args.positionals.empty() ? "demo.png" : args.positionals[0];
    if (formatForName(out) != ImageFormat::Png)
        throw UsageError("the contact sheet is a PNG; the name must end in .png, got '" + out + "'");
    const bool quiet = args.has("quiet");
    useThreads(threadsFromArguments(args));
    const auto start = std::chrono::steady_clock::now();

    const Image scene = makeNightScene(kPanelWidth, kPanelHeight);
    const Image heart = makeHeartShape(96);
    SceneRenderer renderer(scene, heart);
    EffectValues values;
    values.radius = kRadius;
    values.gain = kGain;
    values.quality = kQuality;

    std::vector<SheetPanel> panels;
    panels.push_back({forDisplay(scene), "1  SOURCE", "NO EFFECT"});
    const bool progress = !quiet && isatty(STDERR_FILENO) != 0;
    const std::size_t shapes = shapeNames().size();
    for (std::size_t s = 0; s < shapes; ++s) {
        const int32_t popup = int32_t(s) + 1;
        values.shape = popup;
        const bool layer = shapeFromPopup(popup) == Shape::customLayer;
        panels.push_back({renderer.render(values), std::to_string(s + 2) + "  " + shapeLabel(popup),
                          layer ? "HEART" : "--SHAPE " + std::string(shapeNames()[s])});
        if (progress) std::fprintf(stderr, "\rsolvane: rendered %zu of %zu shapes", s + 1, shapes);
    }
    std::vector<std::size_t> heartPanels = {panels.size() - 1};
    // The Lens engine: every shape, the iris last; the scene is float and
    // already linear light, so it goes in as stored, as an OpenEXR would.
    const std::size_t lensShapes = lensShapeNames().size();
    for (std::size_t s = 0; s < lensShapes; ++s) {
        const LensShape shape = LensShape(int32_t(s));
        if (shape == LensShape::customLayer) heartPanels.push_back(panels.size());
        panels.push_back({renderLensScene(scene, heart, lensValues(shape, kRadius)),
                          std::to_string(panels.size() + 1) + "  " + lensShapeLabel(shape), "LENS"});
        if (progress)
            std::fprintf(stderr, "\rsolvane: rendered %zu of %zu shapes", shapes + s + 1, shapes + lensShapes);
    }
    if (progress) std::fputc('\n', stderr);
    // Side by side at a large radius: the effect's samples against every pixel of the aperture.
    const std::size_t largeFirst = panels.size() + 1;
    values.radius = kLargeRadius;
    values.shape = popupFromShape(Shape::circle);
    const std::string large = std::to_string(int(kLargeRadius));
    panels.push_back({renderer.render(values), std::to_string(largeFirst) + "  Circle R" + large,
                      std::to_string(sampleCountForQuality(kQuality, 0.0)) + " SAMPLES"});
    panels.push_back({renderLensScene(scene, heart, lensValues(LensShape::circle, kLargeRadius)),
                      std::to_string(largeFirst + 1) + "  Circle R" + large, "LENS"});
    panels.push_back({renderLensScene(scene, heart, lensValues(LensShape::polygon, kLargeRadius)),
                      std::to_string(largeFirst + 2) + "  Polygon R" + large, "LENS"});
    drawSheet(panels, heartPanels, downscaleShape(heart, kInsetSize), out);

    if (!quiet) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("solvane demo: wrote %s in %.1f s. Panels, left to right and top to bottom:\n", out.c_str(),
                    seconds);
        std::printf("  1  Source: the synthetic night scene, no effect\n");
        for (std::size_t s = 0; s < shapes; ++s) {
            std::string label = shapeLabel(int32_t(s) + 1);
            if (shapeFromPopup(int32_t(s) + 1) == Shape::customLayer) label += ", a heart drawn by the tool";
            std::printf("  %zu  %-40s --shape %s\n", s + 2, label.c_str(), std::string(shapeNames()[s]).c_str());
        }
        for (std::size_t s = 0; s < lensShapes; ++s) {
            const LensShape shape = LensShape(int32_t(s));
            std::string label = lensShapeLabel(shape) + ", Lens engine";
            if (shape == LensShape::customLayer) label += ", the heart";
            std::printf("  %zu %-40s lens %s\n", shapes + s + 2, label.c_str(), lensOptions(shape, kRadius).c_str());
        }
        std::printf("  %zu %-40s --radius %g --shape circle\n", largeFirst,
                    ("Circle at radius " + large + ", the effect").c_str(), kLargeRadius);
        std::printf("  %zu %-40s lens %s\n", largeFirst + 1, ("Circle at radius " + large + ", Lens engine").c_str(),
                    lensOptions(LensShape::circle, kLargeRadius).c_str());
        std::printf("  %zu %-40s lens %s\n", largeFirst + 2, ("Polygon at radius " + large + ", Lens engine").c_str(),
                    lensOptions(LensShape::polygon, kLargeRadius).c_str());
        std::printf(
            "All at radius %g (the last row %g), highlight gain %g, quality %s, 32-bit float, Repeat Edge\n"
            "Pixels on; the Lens engine weighs by luminance, its default. Values above 1 are rolled\n"
            "off towards white for display.\n",
            kRadius, kLargeRadius, kGain, choiceLabel(ParamIndex::Quality, kQuality).c_str());
    }
    return 0;
}

}  // namespace vesk::cli
