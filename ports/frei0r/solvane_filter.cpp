// The effect as the frei0r filter vesk_solvane: each control a 0..1 double, a boolean or a name, on RGBA frames
// frei0r.h declares the entry points without C linkage for C++; the build
// hides every symbol but those it declares, the ones hosts look up.
#pragma GCC visibility push(default)
extern "C" {
#include <frei0r.h>
}
#pragma GCC visibility pop

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/module_info.h"
#include "exec/executor.h"
#include "ports/common/control_table.h"
#include "ports/common/control_values.h"
#include "ports/common/float_pixels.h"
#include "ports/common/layer_render.h"

namespace vesk::ports {
namespace {

// The controls a frei0r filter can offer, in parameter order. A filter has one
// input, so there is no shape picture: no Custom Layer shape and no channel.
constexpr Control kParams[] = {Control::Radius,   Control::Gain,   Control::Threshold, Control::Softness,
                               Control::Quality,  Control::Samples, Control::Shape,    Control::Jitter,
                               Control::Rotation, Control::Mix,     Control::RepeatEdges};
constexpr int kParamCount = int(std::size(kParams));

// frei0r doubles run 0..1. An angle control has no useful span of its own
// (the host's range is +-32768 degrees), so 0..1 is one clockwise turn.
constexpr double kTurn = 360.0;

double spanMin(const ControlSpec& spec) { return spec.kind == ControlKind::Angle ? 0.0 : spec.min; }
double spanMax(const ControlSpec& spec) { return spec.kind == ControlKind::Angle ? kTurn : spec.max; }

double toUnit(const ControlSpec& spec, double value) {
    return (value - spanMin(spec)) / (spanMax(spec) - spanMin(spec));
}
double fromUnit(const ControlSpec& spec, double unit) {
    return spanMin(spec) + unit * (spanMax(spec) - spanMin(spec));
}

std::string lowerCase(const char* text) {
    std::string s(text);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The frei0r explanation of a parameter: the control's description and how
// the host's value maps onto it.
std::string explanationOf(const ControlSpec& spec) {
    char range[160];
    switch (spec.kind) {
        case ControlKind::Number:
        case ControlKind::Whole:
            std::snprintf(range, sizeof range, " (0..1 maps linearly onto %g..%g; default %g)", spec.min, spec.max,
                          spec.dephault);
            break;
        case ControlKind::Angle:
            std::snprintf(range, sizeof range, " (0..1 is one turn, 0..360 degrees; default %g)", spec.dephault);
            break;
        case ControlKind::Choice: {
            std::string names;
            for (std::size_t i = 0; i < spec.choices.size(); ++i) {
                if (spec.index == ParamIndex::Shape && spec.choices[i] == "layer") continue;
                names += (names.empty() ? "" : ", ") + std::string(spec.choices[i]);
            }
            return std::string(spec.description) + " (one of: " + names + "; default " +
                   std::string(spec.choices[std::size_t(spec.dephault) - 1]) + ")";
        }
        case ControlKind::Switch:
            std::snprintf(range, sizeof range, " (default %s)", spec.dephault != 0.0 ? "on" : "off");
            break;
    }
    return std::string(spec.description) + range;
}

struct ParamText {
    std::string name;
    std::string explanation;
};

const std::array<ParamText, kParamCount>& paramTexts() {
    static const std::array<ParamText, kParamCount> texts = [] {
        std::array<ParamText, kParamCount> t;
        for (int i = 0; i < kParamCount; ++i) {
            const ControlSpec& spec = controlSpec(kParams[i]);
            t[std::size_t(i)] = {std::string(spec.name), explanationOf(spec)};
        }
        return t;
    }();
    return texts;
}

struct Instance {
    unsigned width = 0;
    unsigned height = 0;
    ControlValues values;
};

// A frei0r frame's straight 8-bit R, G, B, A as premultiplied floats, A first.
void readFrame(const uint32_t* frame, FloatPixels& pixels) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(frame);
    float* out = pixels.data();
    for (std::size_t i = 0; i < pixels.pixelCount(); ++i, bytes += 4, out += 4) {
        const float a = float(bytes[3]) / 255.0f;
        out[0] = a;
        out[1] = float(bytes[0]) / 255.0f * a;
        out[2] = float(bytes[1]) / 255.0f * a;
        out[3] = float(bytes[2]) / 255.0f * a;
    }
}

uint8_t toByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Back to straight 8-bit; a pixel whose coverage rounds to nothing is all zeros.
void writeFrame(FloatPixels& pixels, uint32_t* frame) {
    auto* bytes = reinterpret_cast<uint8_t*>(frame);
    const float* in = pixels.data();
    for (std::size_t i = 0; i < pixels.pixelCount(); ++i, bytes += 4, in += 4) {
        const uint8_t alpha = toByte(in[0]);
        if (alpha == 0 || !(in[0] > 0.0f)) {
            std::fill(bytes, bytes + 4, uint8_t{0});
            continue;
        }
        for (int c = 0; c < 3; ++c) bytes[c] = toByte(in[c + 1] / in[0]);
        bytes[3] = alpha;
    }
}

}  // namespace
}  // namespace vesk::ports

extern "C" {

int f0r_init() { return 1; }

// The host unloads the filter after this: the worker pool must be gone first.
void f0r_deinit() { vesk::releaseSharedExecutor(); }

void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    info->name = "Solvane Bokeh";
    info->author = vesk::ModuleInfo::maker.data();
    info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = VESK_VERSION_MAJOR;
    info->minor_version = VESK_VERSION_MINOR;
    info->num_params = vesk::ports::kParamCount;
    info->explanation =
        "Lens bokeh: every pixel becomes a brightness-weighted average over an aperture-shaped set of samples";
}

void f0r_get_param_info(f0r_param_info_t* info, int index) {
    using namespace vesk::ports;
    if (index < 0 || index >= kParamCount) return;
    const ControlSpec& spec = controlSpec(kParams[index]);
    const ParamText& text = paramTexts()[std::size_t(index)];
    info->name = text.name.c_str();
    info->explanation = text.explanation.c_str();
    info->type = spec.kind == ControlKind::Choice   ? F0R_PARAM_STRING
                 : spec.kind == ControlKind::Switch ? F0R_PARAM_BOOL
                                                    : F0R_PARAM_DOUBLE;
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    auto instance = std::make_unique<vesk::ports::Instance>();
    instance->width = width;
    instance->height = height;
    return instance.release();
}

void f0r_destruct(f0r_instance_t instance) { delete static_cast<vesk::ports::Instance*>(instance); }

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    using namespace vesk::ports;
    if (instance == nullptr || param == nullptr || index < 0 || index >= kParamCount) return;
    ControlValues& values = static_cast<Instance*>(instance)->values;
    const Control control = kParams[index];
    const ControlSpec& spec = controlSpec(control);
    switch (spec.kind) {
        case ControlKind::Choice: {
            const char* text = *static_cast<f0r_param_string*>(param);
            if (text == nullptr) return;
            // An unknown name, or the layer shape this filter has no input
            // for, leaves the control as it was.
            const int32_t choice = choiceByName(spec, lowerCase(text));
            if (choice == 0 || (control == Control::Shape && spec.choices[std::size_t(choice) - 1] == "layer")) return;
            values.set(control, choice);
            break;
        }
        case ControlKind::Switch:
            // frei0r's convention: 0.5 and above is on; not-a-number is off.
            values.set(control, *static_cast<f0r_param_bool*>(param) >= 0.5 ? 1.0 : 0.0);
            break;
        default: {
            // Held to 0..1 before the mapping, so a huge value cannot overflow
            // into infinity; not-a-number or infinite counts as 0, as the
            // effect's own sanitising has it.
            const double given = *static_cast<f0r_param_double*>(param);
            values.set(control, fromUnit(spec, std::isfinite(given) ? std::clamp(given, 0.0, 1.0) : 0.0));
            break;
        }
    }
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    using namespace vesk::ports;
    if (instance == nullptr || param == nullptr || index < 0 || index >= kParamCount) return;
    const ControlValues& values = static_cast<Instance*>(instance)->values;
    const Control control = kParams[index];
    const ControlSpec& spec = controlSpec(control);
    const double v = values.get(control);
    switch (spec.kind) {
        case ControlKind::Choice:
            // The names are string literals, alive as long as the filter is loaded.
            *static_cast<f0r_param_string*>(param) = const_cast<char*>(spec.choices[std::size_t(v) - 1].data());
            break;
        case ControlKind::Switch:
            *static_cast<f0r_param_bool*>(param) = v;
            break;
        default:
            *static_cast<f0r_param_double*>(param) = toUnit(spec, v);
            break;
    }
}

void f0r_update(f0r_instance_t instance, double /*time*/, const uint32_t* inframe, uint32_t* outframe) {
    using namespace vesk::ports;
    if (instance == nullptr || inframe == nullptr || outframe == nullptr) return;
    const auto& self = *static_cast<const Instance*>(instance);
    if (self.width == 0 || self.height == 0) return;
    const LayerSize layer{int32_t(self.width), int32_t(self.height)};
    // The frame keeps its size whatever the edges do: with Repeat Edge Pixels
    // off, the part of the result outside the frame is not shown.
    FloatPixels source(vesk::Rect{0, 0, layer.width, layer.height});
    readFrame(inframe, source);
    FloatPixels destination(vesk::Rect{0, 0, layer.width, layer.height});
    renderLayer(layer, source.view(), vesk::PixelView{}, destination.view(), self.values.renderSettings());
    writeFrame(destination, outframe);
}

void f0r_update2(f0r_instance_t instance, double time, const uint32_t* inframe1, const uint32_t*, const uint32_t*,
                 uint32_t* outframe) {
    f0r_update(instance, time, inframe1, outframe);
}

}  // extern "C"
