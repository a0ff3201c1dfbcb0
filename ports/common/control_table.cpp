// The ports' controls, with names, descriptions, ranges and defaults read from the module's parameter table so they cannot disagree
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

ControlInfo make(ControlKind kind, ParamIndex index, std::vector<std::string>& choiceStore) {
    const ParamRow& p = paramRow(index);
    ControlInfo info{p.cliName, p.name, p.description, kind, index};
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
            info.min = kAngleMinDegrees;
            info.max = kAngleMaxDegrees;
            info.dephault = double(p.intDefault) / 65536.0;
            info.sliderMin = -180.0;
            info.sliderMax = 180.0;
            break;
        case ControlKind::Choice:
            choiceStore = split(p.cliChoices);
            info.min = 1;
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
            info.sliderMax = 1;
            break;
    }
    return info;
}

}  // namespace

const std::array<ControlInfo, kControlCount>& controlTable() {
    using K = ControlKind;
    using P = ParamIndex;
    static std::array<std::vector<std::string>, kControlCount> choiceStore;
    auto row = [](Control c, ControlKind kind, ParamIndex index) {
        return make(kind, index, choiceStore[std::size_t(c)]);
    };
    static const std::array<ControlInfo, kControlCount> table = {{
        row(Control::Radius, K::Number, P::Radius),
        row(Control::Gain, K::Number, P::HighlightGain),
        row(Control::Threshold, K::Number, P::LumaThreshold),
        row(Control::Softness, K::Number, P::LumaSoftness),
        row(Control::Quality, K::Choice, P::Quality),
        row(Control::Samples, K::Whole, P::CustomSamples),
        row(Control::Shape, K::Choice, P::Shape),
        row(Control::ShapeChannel, K::Choice, P::ShapeChannel),
        row(Control::Jitter, K::Number, P::SamplingJitter),
        row(Control::Rotation, K::Angle, P::SamplingRotation),
        row(Control::Mix, K::Number, P::EffectMix),
        row(Control::RepeatEdges, K::Switch, P::RepeatEdges),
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
