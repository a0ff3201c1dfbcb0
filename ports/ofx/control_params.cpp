// Defines and reads the OpenFX parameters from the ports' control table, so they cannot drift from the effect
#include "ports/ofx/control_params.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "params/param_table.h"

namespace vesk::ports {
namespace {

constexpr const char* kPageName = "Controls";

// The host panel's labels of a popup's choices ("Draft (48)", ...), in order.
std::vector<std::string_view> panelChoices(const ControlInfo& info) { return choiceList(paramRow(info.index).choices); }

void describeOne(OFX::ImageEffectDescriptor& d, OFX::PageParamDescriptor& page, Control control) {
    const ControlInfo& info = controlInfo(control);
    const std::string name = ofxParamName(control);
    const std::string label(info.label);
    const std::string hint(info.description);
    OFX::ParamDescriptor* param = nullptr;
    switch (info.kind) {
        case ControlKind::Number:
        case ControlKind::Angle: {
            OFX::DoubleParamDescriptor* p = d.defineDoubleParam(name);
            p->setRange(info.min, info.max);
            p->setDisplayRange(info.sliderMin, info.sliderMax);
            p->setDefault(info.dephault);
            if (info.kind == ControlKind::Angle) p->setDoubleType(OFX::eDoubleTypeAngle);
            param = p;
            break;
        }
        case ControlKind::Whole: {
            OFX::IntParamDescriptor* p = d.defineIntParam(name);
            p->setRange(int(info.min), int(info.max));
            p->setDisplayRange(int(info.sliderMin), int(info.sliderMax));
            p->setDefault(int(info.dephault));
            param = p;
            break;
        }
        case ControlKind::Choice: {
            OFX::ChoiceParamDescriptor* p = d.defineChoiceParam(name);
            for (std::string_view choice : panelChoices(info)) p->appendOption(std::string(choice));
            p->setDefault(int(info.dephault) - 1);
            param = p;
            break;
        }
        case ControlKind::Switch: {
            OFX::BooleanParamDescriptor* p = d.defineBooleanParam(name);
            p->setDefault(info.dephault != 0.0);
            param = p;
            break;
        }
    }
    param->setLabels(label, label, label);
    param->setHint(hint);
    page.addChild(*param);
}

double readOne(OFX::ImageEffect& e, Control control, double time) {
    const std::string name = ofxParamName(control);
    switch (controlInfo(control).kind) {
        case ControlKind::Number:
        case ControlKind::Angle: return e.fetchDoubleParam(name)->getValueAtTime(time);
        case ControlKind::Whole: return e.fetchIntParam(name)->getValueAtTime(time);
        // Popups count from 0 here, from 1 in the table.
        case ControlKind::Choice: {
            int v = 0;
            e.fetchChoiceParam(name)->getValueAtTime(time, v);
            return v + 1.0;
        }
        case ControlKind::Switch: return e.fetchBooleanParam(name)->getValueAtTime(time) ? 1.0 : 0.0;
    }
    return 0.0;
}

}  // namespace

std::string ofxParamName(Control control) {
    std::string name(controlInfo(control).name);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

void describeControls(OFX::ImageEffectDescriptor& descriptor) {
    OFX::PageParamDescriptor* page = descriptor.definePageParam(kPageName);
    std::array<Control, kControlCount> order{};
    for (std::size_t i = 0; i < kControlCount; ++i) order[i] = Control(i);
    std::sort(order.begin(), order.end(),
              [](Control a, Control b) { return controlInfo(a).index < controlInfo(b).index; });
    for (Control control : order) describeOne(descriptor, *page, control);
}

ControlValues readControls(OFX::ImageEffect& effect, double time) {
    ControlValues values;
    for (std::size_t i = 0; i < kControlCount; ++i) values.set(Control(i), readOne(effect, Control(i), time));
    return values;
}

void showControlsFor(OFX::ImageEffect& effect, const ControlValues& values) {
    const ControlInfo& quality = controlInfo(Control::Quality);
    const ControlInfo& shape = controlInfo(Control::Shape);
    const bool custom = int32_t(values.get(Control::Quality)) == choiceByName(quality, "custom");
    const bool layer = int32_t(values.get(Control::Shape)) == choiceByName(shape, "layer");
    effect.fetchIntParam(ofxParamName(Control::Samples))->setIsSecret(!custom);
    effect.fetchChoiceParam(ofxParamName(Control::ShapeChannel))->setEnabled(layer);
}

}  // namespace vesk::ports
