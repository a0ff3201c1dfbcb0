// The demo command: one synthetic scene rendered through every aperture shape, laid out as a labelled sheet
#include "cli/demo_command.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "cli/canvas.h"
#include "cli/demo_scene.h"
#include "cli/effect_host.h"
#include "cli/frame_render.h"
#include "cli/image_io.h"
#include "cli/options.h"
#include "cli/threads_option.h"
#include "cli/world_convert.h"
#include "core/param_index.h"
#include "core/render_settings.h"

namespace vesk::cli {
namespace {

constexpr int32_t kPanelWidth = 320;
constexpr int32_t kPanelHeight = 200;
constexpr int32_t kColumns = 3;
constexpr int32_t kGutter = 14;
constexpr int32_t kLabelHeight = 30;
constexpr int32_t kHeaderHeight = 46;
constexpr int32_t kTextScale = 2;

// The demo's settings: a visible radius, highlights that dominate, the
// default Balanced quality.
constexpr double kRadius = 12.0;
constexpr double kGain = 20.0;
constexpr int32_t kQuality = 3;  // "High (192)"
const Rgb kBackground{0.075f, 0.08f, 0.095f};
const Rgb kLabel{0.86f, 0.88f, 0.93f};
const Rgb kDim{0.52f, 0.55f, 0.62f};

// Float results go far above 1; keep everything below the knee as it is and
// roll the rest off smoothly towards white, so bright bokeh keeps its shape.
float displayValue(float v) {
    constexpr float kKnee = 0.7f;
    if (!(v > 0.0f)) return 0.0f;
    if (v <= kKnee) return v;
    return kKnee + (1.0f - kKnee) * (1.0f - std::exp(-(v - kKnee) / (1.0f - kKnee)));
}

Image forDisplay(const Image& rendered) {
    Image out(rendered.width, rendered.height);
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
        // Premultiplied colour is the picture over black.
        for (int c = 0; c < 3; ++c) out.rgba[i + std::size_t(c)] = displayValue(rendered.rgba[i + std::size_t(c)]);
        out.rgba[i + 3] = 1.0f;
    }
    return out;
}

struct Panel {
    std::string label;
    std::string option;
    Image picture;
};

void drawSheet(const std::vector<Panel>& panels, const Image& heart, const std::string& path) {
    const int32_t rows = int32_t((panels.size() + kColumns - 1) / kColumns);
    const int32_t width = kColumns * kPanelWidth + (kColumns + 1) * kGutter;
    const int32_t height = kHeaderHeight + rows * (kPanelHeight + kLabelHeight) + kGutter;
    Canvas sheet(width, height, kBackground);
    sheet.text(kGutter, 14, "VESK_SOLVANE  BOKEH APERTURES", kTextScale, kLabel);
    char settings[96];
    std::snprintf(settings, sizeof settings, "RADIUS %g  GAIN %g  %s  32-BIT FLOAT", kRadius, kGain,
                  choiceLabel(ParamIndex::Quality, kQuality).c_str());
    sheet.text(width - kGutter - Canvas::textWidth(settings, kTextScale), 14, settings, kTextScale, kDim);
    for (std::size_t n = 0; n < panels.size(); ++n) {
        const int32_t col = int32_t(n) % kColumns;
        const int32_t row = int32_t(n) / kColumns;
        const int32_t x = kGutter + col * (kPanelWidth + kGutter);
        const int32_t y = kHeaderHeight + row * (kPanelHeight + kLabelHeight);
        sheet.paste(panels[n].picture, x, y);
        const std::string label = std::to_string(n + 1) + "  " + panels[n].label;
        sheet.text(x, y + kPanelHeight + 8, label, kTextScale, kLabel);
        sheet.text(x + kPanelWidth - Canvas::textWidth(panels[n].option, kTextScale), y + kPanelHeight + 8,
                   panels[n].option, kTextScale, kDim);
    }
    // The custom layer's picture in the corner of its panel.
    const std::size_t last = panels.size() - 1;
    const int32_t px = kGutter + int32_t(last % kColumns) * (kPanelWidth + kGutter) + kPanelWidth - heart.width - 6;
    const int32_t py = kHeaderHeight + int32_t(last / kColumns) * (kPanelHeight + kLabelHeight) + 6;
    sheet.fillRect(px - 1, py - 1, heart.width + 2, heart.height + 2, kDim);
    Image inset(heart.width, heart.height);
    for (std::size_t i = 0; i < inset.rgba.size(); i += 4) {
        const float a = heart.rgba[i + 3];
        inset.rgba[i] = 0.02f + 0.9f * a;
        inset.rgba[i + 1] = 0.02f + 0.35f * a;
        inset.rgba[i + 2] = 0.03f + 0.45f * a;
        inset.rgba[i + 3] = 1.0f;
    }
    sheet.paste(inset, px, py);
    writeImage(path, sheet.image(), 8);
}

Image downscaleShape(const Image& shape, int32_t size) {
    Image out(size, size);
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

}  // namespace

std::string demoHelp() {
    return "usage: solvane demo [OUT.png]\n"
           "\n"
           "Builds a synthetic night scene (coloured lights of several sizes and brightnesses,\n"
           "some overbright, on a dark gradient), renders it through the effect once per\n"
           "aperture shape (the seven built-in ones and a heart drawn by the tool as the\n"
           "custom layer), and writes one labelled contact sheet. Default OUT: demo.png.\n"
           "\n"
           "  --quiet                   print nothing\n" +
           threadsOptionHelp();
}

int demoCommand(const std::vector<std::string>& words) {
    const ParsedArgs args = parseArguments(words, {{"quiet", false}, threadsOptionSpec()});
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
    EffectHost effect;
    hostsim::Host& host = effect.host();
    EffectValues values;
    values.radius = kRadius;
    values.gain = kGain;
    values.quality = kQuality;
    effect.apply(values);
    const auto sceneWorld = makeWorld(scene, 2);
    const auto heartWorld = makeWorld(heart, 2);
    host.setInput(sceneWorld.get());
    host.setShapeLayer(heartWorld.get());

    std::vector<Panel> panels;
    panels.push_back({"SOURCE", "NO EFFECT", forDisplay(scene)});
    const bool progress = !quiet && isatty(STDERR_FILENO) != 0;
    const std::size_t shapes = shapeNames().size();
    for (std::size_t s = 0; s < shapes; ++s) {
        const int32_t popup = int32_t(s) + 1;
        host.setPopup(hostIndex(ParamIndex::Shape), popup);
        FrameRequest request;
        request.depth = 2;
        request.bandRows = kPanelHeight;
        const RenderedFrame frame = renderLayer(effect, host.frameState(), request);
        const bool layer = shapeFromPopup(popup) == Shape::customLayer;
        panels.push_back({shapeLabel(popup), layer ? "HEART" : "--SHAPE " + std::string(shapeNames()[s]),
                          forDisplay(renderedPicture(frame))});
        if (progress) std::fprintf(stderr, "\rsolvane: rendered %zu of %zu shapes", s + 1, shapes);
    }
    if (progress) std::fputc('\n', stderr);
    drawSheet(panels, downscaleShape(heart, 32), out);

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
        std::printf(
            "All at radius %g, highlight gain %g, quality %s, 32-bit float, Repeat Edge Pixels on;\n"
            "values above 1 are rolled off towards white for display.\n",
            kRadius, kGain, choiceLabel(ParamIndex::Quality, kQuality).c_str());
    }
    return 0;
}

}  // namespace vesk::cli
