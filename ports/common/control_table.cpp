// The ports' controls, with names, ranges and defaults read from the module's parameter table so they cannot disagree
#include "ports/common/control_table.h"

#include <vector>

#include "params/param_table.h"

namespace vesk::ports {
namespace {

// The choices' names, split once from the table's text and kept for the
// process's life, so that each is a C string too.
std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view name : choiceList(text)) out.emplace_back(name);
    return out;
}

// Builds one control's row from the parameter table's entry for `index`. The range fields start at
// 0 and the choices empty, and the switch fills in what the kind needs; only a Choice writes to
// `choiceStore`.
ControlInfo make(std::string_view description, ControlKind kind, ParamIndex index,
                 std::vector<std::string>& choiceStore) {
    const ParamRow& p = paramRow(index);
    ControlInfo info{p.cliName, p.name, description, kind, index};
    switch (kind) {
        case ControlKind::Number:
        case ControlKind::Whole:
            info.min = p.validMin;
            info.max = p.validMax;
            info.dephault = p.dephault;
            info.sliderMin = p.sliderMin;
            info.sliderMax = p.sliderMax;
            break;
        case ControlKind::Angle:
            // The range comes from the shared angle constants, not from the row's validMin and
            // validMax.
            info.min = kAngleMinDegrees;
            info.max = kAngleMaxDegrees;
            // The table keeps an angle's default as 16.16 fixed point, so 2949120 becomes 45
            // degrees.
            info.dephault = double(p.intDefault) / 65536.0;
            info.sliderMin = -180.0;
            info.sliderMax = 180.0;
            break;
        case ControlKind::Choice:
            // The store has to be filled before its size and span are taken. `info.choices` only
            // points into it, so changing the vector later would leave the span dangling.
            choiceStore = split(p.cliChoices);
            info.min = 1;
            // Choices count from 1, so three names give the range 1..3 and the default is already
            // such a number.
            info.max = double(choiceStore.size());
            info.dephault = p.intDefault;
            info.sliderMin = info.min;
            info.sliderMax = info.max;
            info.choices = choiceStore;
            break;
        case ControlKind::Switch:
            info.min = 0;
            info.max = 1;
            info.dephault = p.intDefault != 0 ? 1 : 0;
            // sliderMin keeps its initial 0, which makes the slider range 0..1 as well.
            info.sliderMax = 1;
            break;
    }
    return info;
}

}  // namespace

const std::array<ControlInfo, kControlCount>& controlTable() {
    using K = ControlKind;
    using P = ParamIndex;
    // Declared before the table because the rows' spans point into these vectors: they exist
    // before the first row is made and outlive the table.
    static std::array<std::vector<std::string>, kControlCount> choiceStore;
    // Each control fills the slot of its own number, so no two rows share a vector.
    auto row = [](Control c, std::string_view description, ControlKind kind, ParamIndex index) {
        return make(description, kind, index, choiceStore[std::size_t(c)]);
    };
    // Rows must stand in the order of the Control enum, since controlInfo finds them by position;
    // two swapped rows would compile and give each control the other's range. The table is built
    // on the first call, and later calls return the same object.
    static const std::array<ControlInfo, kControlCount> table = {{
        row(Control::Radius, "Size of the aperture in pixels: how far each pixel's light spreads", K::Number,
            P::Radius),
        row(Control::Gain, "How strongly bright samples outweigh dark ones; 0 averages evenly", K::Number,
            P::HighlightGain),
        row(Control::Threshold, "Brightness (percent) below which samples get no extra weight from the gain",
            K::Number, P::LumaThreshold),
        row(Control::Softness, "Width (percent) of the fade from ignored to favoured brightness", K::Number,
            P::LumaSoftness),
        row(Control::Quality,
            "Samples per pixel: draft 48, balanced 96, high 192, ultra 384, or custom (the samples value)",
            K::Choice, P::Quality),
        row(Control::Samples, "Samples per pixel when quality is custom", K::Whole, P::CustomSamples),
        row(Control::Shape,
            "Aperture shape: circle, ring, donut, spiral, star3, star5, star8, or layer (a shape picture)",
            K::Choice, P::Shape),
        row(Control::ShapeChannel, "Which channel of the shape picture is the aperture (shape layer)", K::Choice,
            P::ShapeChannel),
        row(Control::Jitter, "Random offset of the samples (percent), trading rings for grain", K::Number,
            P::SamplingJitter),
        row(Control::Rotation, "Rotation of the aperture in degrees, clockwise", K::Angle, P::SamplingRotation),
        row(Control::Mix, "How much of the bokeh shows over the untouched picture (percent)", K::Number,
            P::EffectMix),
        row(Control::RepeatEdges,
            "On: edge pixels repeat outward and the picture keeps its size; off: outside is transparent and the "
            "result grows by the aperture's reach",
            K::Switch, P::RepeatEdges),
    }};
    return table;
}

// `at` throws std::out_of_range for a value outside the table, such as Control::Count.
const ControlInfo& controlInfo(Control control) { return controlTable().at(std::size_t(control)); }

// The position found is shifted by one to match the popup value, so the first name gives 1. A
// control without choices has an empty span and gives 0 for every name.
int32_t choiceByName(const ControlInfo& info, std::string_view name) {
    for (std::size_t i = 0; i < info.choices.size(); ++i)
        if (info.choices[i] == name) return int32_t(i) + 1;
    return 0;
}

}  // namespace vesk::ports
