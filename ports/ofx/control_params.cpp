// Defines and reads the OpenFX parameters from the ports' control table, so they cannot drift from the effect
#include "ports/ofx/control_params.h"

#include <algorithm>
#include <vector>

#include "params/param_table.h"
#include "ports/ofx/ofx_failure.h"
#include "ports/ofx/property_set.h"

namespace vesk::ports {
namespace {

constexpr const char kPageName[] = "Controls";

PropertySet define(const HostSuites& s, OfxParamSetHandle params, const char* type, const std::string& name) {
    OfxPropertySetHandle props = nullptr;
    checkHostCall(s.param->paramDefine(params, type, name.c_str(), &props), "define the parameter", name);
    return PropertySet(*s.property, props);
}

void describeOne(const HostSuites& s, OfxParamSetHandle params, Control control) {
    const ControlInfo& info = controlInfo(control);
    const std::string name = ofxParamName(control);
    const char* type = kOfxParamTypeDouble;
    switch (info.kind) {
        case ControlKind::Number:
        case ControlKind::Angle:
            type = kOfxParamTypeDouble;
            break;
        case ControlKind::Whole:
            type = kOfxParamTypeInteger;
            break;
        case ControlKind::Choice:
            type = kOfxParamTypeChoice;
            break;
        case ControlKind::Switch:
            type = kOfxParamTypeBoolean;
            break;
    }
    const PropertySet p = define(s, params, type, name);
    const std::string label(info.label);
    p.setString(kOfxPropLabel, label);
    p.setString(kOfxPropShortLabel, label);
    p.setString(kOfxPropLongLabel, label);
    p.setString(kOfxParamPropHint, std::string(info.description));
    switch (info.kind) {
        case ControlKind::Number:
        case ControlKind::Angle:
            p.setDouble(kOfxParamPropMin, info.min);
            p.setDouble(kOfxParamPropMax, info.max);
            p.setDouble(kOfxParamPropDisplayMin, info.sliderMin);
            p.setDouble(kOfxParamPropDisplayMax, info.sliderMax);
            p.setDouble(kOfxParamPropDefault, info.dephault);
            p.setString(kOfxParamPropDoubleType,
                        info.kind == ControlKind::Angle ? kOfxParamDoubleTypeAngle : kOfxParamDoubleTypePlain);
            break;
        case ControlKind::Whole:
            p.setInt(kOfxParamPropMin, int(info.min));
            p.setInt(kOfxParamPropMax, int(info.max));
            p.setInt(kOfxParamPropDisplayMin, int(info.sliderMin));
            p.setInt(kOfxParamPropDisplayMax, int(info.sliderMax));
            p.setInt(kOfxParamPropDefault, int(info.dephault));
            break;
        case ControlKind::Choice: {
            // The host panel's labels ("Draft (48)", ...), in popup order.
            const std::vector<std::string_view> labels = choiceList(paramRow(info.index).choices);
            for (std::size_t i = 0; i < labels.size(); ++i)
                p.setString(kOfxParamPropChoiceOption, std::string(labels[i]), int(i));
            // Popups count from 0 here, from 1 in the table.
            p.setInt(kOfxParamPropDefault, int(info.dephault) - 1);
            break;
        }
        case ControlKind::Switch:
            p.setInt(kOfxParamPropDefault, info.dephault != 0.0 ? 1 : 0);
            break;
    }
}

double readOne(const HostSuites& s, OfxParamHandle param, Control control, double time) {
    OfxStatus status = kOfxStatOK;
    double value = 0.0;
    switch (controlInfo(control).kind) {
        case ControlKind::Number:
        case ControlKind::Angle:
            status = s.param->paramGetValueAtTime(param, time, &value);
            break;
        case ControlKind::Whole:
        case ControlKind::Switch: {
            int v = 0;
            status = s.param->paramGetValueAtTime(param, time, &v);
            value = v;
            break;
        }
        case ControlKind::Choice: {
            int v = 0;
            status = s.param->paramGetValueAtTime(param, time, &v);
            value = v + 1.0;
            break;
        }
    }
    // The name is built only when the call failed: values are read for
    // every control in every action.
    if (status != kOfxStatOK) checkHostCall(status, "read the parameter", ofxParamName(control));
    return value;
}

}  // namespace

std::string ofxParamName(Control control) {
    std::string name(controlInfo(control).name);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

void describeControls(const HostSuites& suites, OfxParamSetHandle params) {
    const PropertySet page = define(suites, params, kOfxParamTypePage, kPageName);
    page.setString(kOfxPropLabel, kPageName);
    std::array<Control, kControlCount> order{};
    for (std::size_t i = 0; i < kControlCount; ++i) order[i] = Control(i);
    std::sort(order.begin(), order.end(),
              [](Control a, Control b) { return controlInfo(a).index < controlInfo(b).index; });
    for (std::size_t i = 0; i < order.size(); ++i) {
        describeOne(suites, params, order[i]);
        page.setString(kOfxParamPropPageChild, ofxParamName(order[i]), int(i));
    }
}

ControlHandles findControls(const HostSuites& suites, OfxParamSetHandle params) {
    ControlHandles h;
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const std::string name = ofxParamName(Control(i));
        checkHostCall(suites.param->paramGetHandle(params, name.c_str(), &h.param[i], &h.props[i]),
                      "find the parameter", name);
    }
    return h;
}

ControlValues readControls(const HostSuites& suites, const ControlHandles& controls, double time) {
    ControlValues values;
    for (std::size_t i = 0; i < kControlCount; ++i)
        values.set(Control(i), readOne(suites, controls.param[i], Control(i), time));
    return values;
}

void showControlsFor(const HostSuites& suites, const ControlHandles& controls, const ControlValues& values) {
    const bool custom = int32_t(values.get(Control::Quality)) == choiceByName(controlInfo(Control::Quality), "custom");
    const bool layer = int32_t(values.get(Control::Shape)) == choiceByName(controlInfo(Control::Shape), "layer");
    PropertySet(*suites.property, controls.props[std::size_t(Control::Samples)])
        .setInt(kOfxParamPropSecret, custom ? 0 : 1);
    PropertySet(*suites.property, controls.props[std::size_t(Control::ShapeChannel)])
        .setInt(kOfxParamPropEnabled, layer ? 1 : 0);
}

}  // namespace vesk::ports
