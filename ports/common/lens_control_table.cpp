// The ports' Lens controls, read from the module's Lens parameter table so that no port can word or bound one differently
#include "ports/common/lens_control_table.h"

#include <vector>

#include "params/lens_param_table.h"

namespace vesk::ports {
namespace {

// Texts made here (the choices' names, the Focus Point's two halves) live
// for the process's life, so that each is a C string too.
struct RowStore {
    std::vector<std::string> choices;
    std::string name, label, description;
};

LensControlInfo make(ControlKind kind, LensParamIndex index, PointAxis axis, RowStore& store) {
    const ParamRow& p = lensParamRow(index);
    LensControlInfo info{p.cliName, p.name, p.description, kind, index, axis};
    switch (kind) {
        case ControlKind::Number:
        case ControlKind::Whole:
            if (axis != PointAxis::none) {
                // The point's default is the layer's middle, which the
                // module keeps in percent of the layer; a host without a
                // point control takes each coordinate in the same terms.
                const bool across = axis == PointAxis::across;
                store.name = std::string(p.cliName) + (across ? "-x" : "-y");
                store.label = std::string(p.name) + (across ? " X" : " Y");
                store.description = std::string(p.description) + (across ? " Across, in percent of the layer's width."
                                                                         : " Down, in percent of the layer's height.");
                info.name = store.name;
                info.label = store.label;
                info.description = store.description;
                info.max = 100.0;
                info.dephault = kFocusPointDefaultPercent;
                info.sliderMax = 100.0;
                break;
            }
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
            for (std::string_view choice : choiceList(p.cliChoices)) store.choices.emplace_back(choice);
            info.min = 1;
            info.max = double(store.choices.size());
            info.dephault = p.intDefault;
            info.sliderMin = info.min;
            info.sliderMax = info.max;
            info.choices = store.choices;
            break;
        case ControlKind::Switch:
            info.max = 1;
            info.dephault = p.intDefault != 0 ? 1 : 0;
            info.sliderMax = 1;
            break;
    }
    return info;
}

}  // namespace

const std::array<LensControlInfo, kLensControlCount>& lensControlTable() {
    using K = ControlKind;
    using P = LensParamIndex;
    using C = LensControl;
    static std::array<RowStore, kLensControlCount> store;
    auto row = [](C c, K kind, P index, PointAxis axis = PointAxis::none) {
        return make(kind, index, axis, store[std::size_t(c)]);
    };
    static const std::array<LensControlInfo, kLensControlCount> table = {{
        row(C::Radius, K::Number, P::Radius),
        row(C::Shape, K::Choice, P::Shape),
        row(C::Blades, K::Whole, P::Blades),
        row(C::Curvature, K::Number, P::Curvature),
        row(C::Aspect, K::Number, P::AspectRatio),
        row(C::Rotation, K::Angle, P::Rotation),
        row(C::ShapeChannel, K::Choice, P::ShapeChannel),
        row(C::Gain, K::Number, P::HighlightGain),
        row(C::Weighting, K::Choice, P::HighlightWeighting),
        row(C::Threshold, K::Number, P::LumaThreshold),
        row(C::Softness, K::Number, P::LumaSoftness),
        row(C::DepthChannel, K::Choice, P::DepthChannel),
        row(C::DepthMode, K::Choice, P::DepthMode),
        row(C::InvertDepth, K::Switch, P::InvertDepth),
        row(C::Focus, K::Number, P::Focus),
        row(C::UseFocusPoint, K::Switch, P::UseFocusPoint),
        row(C::FocusPointX, K::Number, P::FocusPoint, PointAxis::across),
        row(C::FocusPointY, K::Number, P::FocusPoint, PointAxis::down),
        row(C::InFocusRange, K::Number, P::InFocusRange),
        row(C::NearBlur, K::Number, P::NearBlur),
        row(C::FarBlur, K::Number, P::FarBlur),
        row(C::DepthEncoding, K::Choice, P::DepthEncoding),
        row(C::FocalLength, K::Number, P::FocalLength),
        row(C::FStop, K::Number, P::FStop),
        row(C::FocusDistance, K::Number, P::FocusDistance),
        row(C::SensorWidth, K::Number, P::SensorWidth),
        row(C::View, K::Choice, P::View),
        row(C::RepeatEdges, K::Switch, P::RepeatEdges),
        row(C::Mix, K::Number, P::EffectMix),
    }};
    return table;
}

const LensControlInfo& lensControlInfo(LensControl control) { return lensControlTable().at(std::size_t(control)); }

}  // namespace vesk::ports
