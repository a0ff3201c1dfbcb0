// The ports' controls, with ranges and defaults read from the module's parameter table so they cannot disagree
#include "ports/common/control_table.h"

#include <stdexcept>

#include "params/param_table.h"

namespace vesk::ports {
namespace {

constexpr std::array<std::string_view, 5> kQualityNames = {"draft", "balanced", "high", "ultra", "custom"};
constexpr std::array<std::string_view, 8> kShapeNames = {"circle", "ring",  "donut", "spiral",
                                                         "star3",  "star5", "star8", "layer"};
constexpr std::array<std::string_view, 2> kChannelNames = {"luminance", "alpha"};

// The host keeps angles as 16.16 fixed point in a signed 32-bit word, which
// bounds the angle a user can type.
constexpr double kAngleMin = -32768.0;
constexpr double kAngleMax = 32767.0;

const ParamSpec& paramOf(ParamIndex index) { return paramTable().at(std::size_t(index) - 1); }

std::size_t choiceCount(std::string_view choices) {
    std::size_t n = 1;
    for (char c : choices) n += c == '|' ? 1 : 0;
    return n;
}

ControlSpec make(std::string_view name, std::string_view label, std::string_view description, ControlKind kind,
                 ParamIndex index, std::span<const std::string_view> choices = {}) {
    const ParamSpec& p = paramOf(index);
    ControlSpec spec{name, label, description, kind, index};
    switch (kind) {
        case ControlKind::Number:
        case ControlKind::Whole:
            spec.min = p.validMin;
            spec.max = p.validMax;
            spec.dephault = p.dephault;
            spec.sliderMin = p.sliderMin;
            spec.sliderMax = p.sliderMax;
            break;
        case ControlKind::Angle:
            spec.min = kAngleMin;
            spec.max = kAngleMax;
            spec.dephault = double(p.intDefault) / 65536.0;
            spec.sliderMin = -180.0;
            spec.sliderMax = 180.0;
            break;
        case ControlKind::Choice:
            // A port's names must line up with the effect's popup entries.
            if (choiceCount(p.choices) != choices.size())
                throw std::logic_error("the names of " + std::string(name) + " no longer match the effect's popup");
            spec.min = 1;
            spec.max = double(choices.size());
            spec.dephault = p.intDefault;
            spec.sliderMin = spec.min;
            spec.sliderMax = spec.max;
            spec.choices = choices;
            break;
        case ControlKind::Switch:
            spec.min = 0;
            spec.max = 1;
            spec.dephault = p.intDefault != 0 ? 1 : 0;
            spec.sliderMax = 1;
            break;
    }
    return spec;
}

}  // namespace

const std::array<ControlSpec, kControlCount>& controlTable() {
    using K = ControlKind;
    using P = ParamIndex;
    static const std::array<ControlSpec, kControlCount> table = {{
        make("radius", "Radius", "Size of the aperture in pixels: how far each pixel's light spreads", K::Number,
             P::Radius),
        make("gain", "Highlight Gain", "How strongly bright samples outweigh dark ones; 0 averages evenly",
             K::Number, P::HighlightGain),
        make("threshold", "Luma Threshold",
             "Brightness (percent) below which samples get no extra weight from the gain", K::Number,
             P::LumaThreshold),
        make("softness", "Luma Softness", "Width (percent) of the fade from ignored to favoured brightness",
             K::Number, P::LumaSoftness),
        make("quality", "Quality",
             "Samples per pixel: draft 48, balanced 96, high 192, ultra 384, or custom (the samples value)",
             K::Choice, P::Quality, kQualityNames),
        make("samples", "Custom Samples", "Samples per pixel when quality is custom", K::Whole, P::CustomSamples),
        make("shape", "Shape",
             "Aperture shape: circle, ring, donut, spiral, star3, star5, star8, or layer (a shape picture)",
             K::Choice, P::Shape, kShapeNames),
        make("shape-channel", "Shape Channel", "Which channel of the shape picture is the aperture (shape layer)",
             K::Choice, P::ShapeChannel, kChannelNames),
        make("jitter", "Sampling Jitter", "Random offset of the samples (percent), trading rings for grain",
             K::Number, P::SamplingJitter),
        make("rotation", "Sampling Rotation", "Rotation of the aperture in degrees, clockwise", K::Angle,
             P::SamplingRotation),
        make("mix", "Effect Mix", "How much of the bokeh shows over the untouched picture (percent)", K::Number,
             P::EffectMix),
        make("repeat-edges", "Repeat Edge Pixels",
             "On: edge pixels repeat outward and the picture keeps its size; off: outside is transparent and the "
             "result grows by the aperture's reach",
             K::Switch, P::RepeatEdges),
    }};
    return table;
}

const ControlSpec& controlSpec(Control control) { return controlTable().at(std::size_t(control)); }

int32_t choiceByName(const ControlSpec& spec, std::string_view name) {
    for (std::size_t i = 0; i < spec.choices.size(); ++i)
        if (spec.choices[i] == name) return int32_t(i) + 1;
    return 0;
}

}  // namespace vesk::ports
