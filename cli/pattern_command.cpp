// The pattern command: prints or draws the sample offsets the module builds for given controls
#include "cli/pattern_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/canvas.h"
#include "cli/effect_host.h"
#include "cli/image_io.h"
#include "cli/options.h"
#include "cli/world_convert.h"
#include "kernel/sample_pattern.h"
#include "core/param_index.h"
#include "render/read_settings.h"

namespace vesk::cli {
namespace {

std::vector<AcceptedOption> patternAcceptedOptions() {
    std::vector<AcceptedOption> entries = controlAcceptedOptions(ControlSet::Pattern);
    entries.push_back({"format", true});
    entries.push_back({"output", true});
    return entries;
}

// %.9g prints every float so that reading it back gives the same float.
std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    return buf;
}

std::string asJson(const SamplePattern& pattern, const SanitizedSettings& s) {
    const std::string shape(shapeNames().at(std::size_t(s.shape)));
    std::string out = "{\n";
    out += "  \"shape\": \"" + shape + "\",\n";
    out += "  \"label\": \"" + shapeLabel(popupFromShape(s.shape)) + "\",\n";
    out += "  \"sampleCount\": " + std::to_string(s.sampleCount) + ",\n";
    out += "  \"jitter\": " + number(s.jitter) + ",\n";
    out += "  \"rotation\": " + number(s.rotation) + ",\n";
    out += "  \"offsets\": [";
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        out += "    [" + number(pattern[i].x) + ", " + number(pattern[i].y) + "]";
    }
    out += "\n  ]\n}\n";
    return out;
}

std::string asCsv(const SamplePattern& pattern) {
    std::string out = "index,x,y\n";
    for (std::size_t i = 0; i < pattern.size(); ++i)
        out += std::to_string(i) + "," + number(pattern[i].x) + "," + number(pattern[i].y) + "\n";
    return out;
}

// The aperture as the kernel sees it: the unit circle (the radius), and one
// dot per sample, coloured from the first (blue) to the last (orange) so
// the order of the pattern shows.
Image asPicture(const SamplePattern& pattern, const SanitizedSettings& s) {
    constexpr int32_t kSize = 512;
    Canvas canvas(kSize, kSize, Rgb{0.04f, 0.045f, 0.06f});
    float reach = 1.0f;
    for (const SampleOffset& o : pattern) reach = std::max({reach, std::abs(o.x), std::abs(o.y)});
    const double centre = kSize * 0.5;
    const double scale = (kSize * 0.5 - 24) / reach;
    canvas.fillRect(0, int32_t(centre), kSize, 1, Rgb{0.25f, 0.27f, 0.32f});
    canvas.fillRect(int32_t(centre), 0, 1, kSize, Rgb{0.25f, 0.27f, 0.32f});
    canvas.circle(centre, centre, scale, 1.5, Rgb{0.45f, 0.5f, 0.6f});
    const double dot = std::clamp(60.0 / std::sqrt(double(pattern.size())), 1.6, 6.0);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const float t = pattern.size() > 1 ? float(i) / float(pattern.size() - 1) : 0.0f;
        const Rgb c{0.35f + 0.65f * t, 0.65f + 0.1f * t, 1.0f - 0.75f * t};
        canvas.disc(centre + pattern[i].x * scale, centre + pattern[i].y * scale, dot, c);
    }
    const std::string title = shapeLabel(popupFromShape(s.shape)) + "  " + std::to_string(s.sampleCount) + " SAMPLES";
    canvas.text(10, 10, title, 2, Rgb{0.85f, 0.88f, 0.95f});
    return canvas.image();
}

void emit(const std::string& text, const std::optional<std::string>& output) {
    if (!output) {
        std::fputs(text.c_str(), stdout);
        return;
    }
    std::FILE* f = std::fopen(output->c_str(), "wb");
    if (f == nullptr) throw ImageError("cannot write '" + *output + "'");
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok) throw ImageError("cannot write '" + *output + "'");
}

}  // namespace

std::string patternHelp() {
    return "usage: solvane pattern [options]\n"
           "\n"
           "Prints the sample pattern the effect builds for these settings: offsets (x right,\n"
           "y down) in units of the radius, with full float precision (%.9g), or draws it.\n"
           "A shape layer is handed to the effect at its file's own depth (8-bit PNG: 8 bits,\n"
           "16-bit PNG: 16 bits, EXR: float), as `solvane render` does by default.\n"
           "\n"
           "Controls:\n" +
           controlOptionHelp(ControlSet::Pattern) +
           "\n"
           "Output:\n"
           "  --format json|csv|png     default json\n"
           "  --output FILE             write to FILE (default: standard output; pattern.png\n"
           "                            for --format png)\n";
}

int patternCommand(const std::vector<std::string>& words) {
    const ParsedArgs args = parseArguments(words, patternAcceptedOptions());
    if (args.help) {
        std::fputs(patternHelp().c_str(), stdout);
        return 0;
    }
    if (!args.positionals.empty()) throw UsageError("takes no file arguments, got '" + args.positionals[0] + "'");
    const EffectValues values = readEffectValues(args, ControlSet::Pattern);
    std::size_t format = 0;
    if (auto f = args.get("format")) format = parseChoice("format", *f, {"json", "csv", "png"});
    std::optional<std::string> output = args.get("output");
    if (format == 2 && !output) output = "pattern.png";
    if (format == 2 && formatForName(*output) != ImageFormat::Png)
        throw UsageError("--output must end in .png for --format png, got '" + *output + "'");

    std::optional<Image> shape;
    if (values.shapeLayerPath) shape = readImage(*values.shapeLayerPath);

    EffectHost effect;
    effect.apply(values);
    hostsim::Host& host = effect.host();
    std::unique_ptr<hostsim::World> shapeWorld;
    if (shape) {
        shapeWorld = makeWorld(*shape, shape->naturalDepth);
        host.setShapeLayer(shapeWorld.get());
    }
    // The settings exactly as a render reads them from the host's parameters.
    const auto call = host.directCall();
    const SanitizedSettings settings = sanitizeSettings(readSettings(&call->in, host.params()));
    RenderInputs inputs;
    if (shapeWorld) {
        const PF_EffectWorld& w = shapeWorld->world();
        inputs.shapeLayer = PixelView{w.data, w.width, w.height, w.rowbytes, 0, 0, shapeWorld->depth()};
        inputs.shapeWidth = w.width;
        inputs.shapeHeight = w.height;
    }
    const SamplePattern pattern = buildSamplePattern(inputs, settings);
    if (format == 0)
        emit(asJson(pattern, settings), output);
    else if (format == 1)
        emit(asCsv(pattern), output);
    else
        writeImage(*output, asPicture(pattern, settings), 8);
    return 0;
}

}  // namespace vesk::cli
