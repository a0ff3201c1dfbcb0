// Defines and reads the Lens effect's OpenFX parameters from the ports' Lens control table, and applies the module's panel rules to them
#include "ports/ofx/lens_control_params.h"

#include <algorithm>
#include <vector>

#include "params/lens_param_table.h"
#include "params/lens_param_ui_state.h"
#include "ports/ofx/ofx_failure.h"
#include "ports/ofx/property_set.h"

namespace vesk::ports {
namespace {

constexpr const char kPageName[] = "Controls";

struct GroupRow {
    const char* name;
    LensParamIndex start;  // the module's group start and end rows
    LensParamIndex end;
    LensGroup parent;  // Count: on the page itself
};

constexpr std::array<GroupRow, kLensGroupCount> kGroups = {{
    {"aperture_group", LensParamIndex::ApertureGroup, LensParamIndex::ApertureGroupEnd, LensGroup::Count},
    {"depth_group", LensParamIndex::DepthGroup, LensParamIndex::DepthGroupEnd, LensGroup::Count},
    {"camera_group", LensParamIndex::CameraGroup, LensParamIndex::CameraGroupEnd, LensGroup::Depth},
}};

// The innermost group a row lies in, as the module's start and end rows
// enclose it; Count when none does.
LensGroup groupOf(LensParamIndex index) {
    LensGroup found = LensGroup::Count;
    for (std::size_t g = 0; g < kLensGroupCount; ++g)
        if (index > kGroups[g].start && index < kGroups[g].end) found = LensGroup(g);  // inner groups come later
    return found;
}

PropertySet define(const HostSuites& s, OfxParamSetHandle params, const char* type, const std::string& name) {
    OfxPropertySetHandle props = nullptr;
    checkHostCall(s.param->paramDefine(params, type, name.c_str(), &props), "define the parameter", name);
    return PropertySet(*s.property, props);
}

void label(const PropertySet& p, const std::string& text) {
    p.setString(kOfxPropLabel, text);
    p.setString(kOfxPropShortLabel, text);
    p.setString(kOfxPropLongLabel, text);
}

const char* typeOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::Whole: return kOfxParamTypeInteger;
        case ControlKind::Choice: return kOfxParamTypeChoice;
        case ControlKind::Switch: return kOfxParamTypeBoolean;
        case ControlKind::Number:
        case ControlKind::Angle: break;
    }
    return kOfxParamTypeDouble;
}

void describeOne(const HostSuites& s, OfxParamSetHandle params, LensControl control) {
    const LensControlInfo& info = lensControlInfo(control);
    const std::string name = ofxLensParamName(control);
    const PropertySet p = define(s, params, typeOf(info.kind), name);
    label(p, std::string(info.label));
    p.setString(kOfxParamPropHint, std::string(info.description));
    if (const LensGroup g = groupOf(info.index); g != LensGroup::Count)
        p.setString(kOfxParamPropParent, kGroups[std::size_t(g)].name);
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
            // The module's panel labels, in popup order.
            const std::vector<std::string_view> labels = choiceList(lensParamRow(info.index).choices);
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

double readOne(const HostSuites& s, OfxParamHandle param, LensControl control, double time) {
    OfxStatus status = kOfxStatOK;
    double value = 0.0;
    switch (lensControlInfo(control).kind) {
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
    if (status != kOfxStatOK) checkHostCall(status, "read the parameter", ofxLensParamName(control));
    return value;
}

}  // namespace

std::string ofxLensParamName(LensControl control) {
    std::string name(lensControlInfo(control).name);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

const char* ofxLensGroupName(LensGroup group) { return kGroups.at(std::size_t(group)).name; }

void describeLensControls(const HostSuites& suites, OfxParamSetHandle params) {
    const PropertySet page = define(suites, params, kOfxParamTypePage, kPageName);
    page.setString(kOfxPropLabel, kPageName);
    int onPage = 0;
    // The table is in the module's panel order; each group is defined just
    // before its first control, as the module's panel shows it.
    std::array<bool, kLensGroupCount> defined{};
    auto defineGroup = [&](LensGroup g) {
        const GroupRow& row = kGroups[std::size_t(g)];
        const PropertySet group = define(suites, params, kOfxParamTypeGroup, row.name);
        label(group, std::string(lensParamRow(row.start).name));
        group.setString(kOfxParamPropHint, std::string(lensParamRow(row.start).description));
        if (row.parent != LensGroup::Count)
            group.setString(kOfxParamPropParent, kGroups[std::size_t(row.parent)].name);
        else
            page.setString(kOfxParamPropPageChild, row.name, onPage++);
        defined[std::size_t(g)] = true;
    };
    for (std::size_t i = 0; i < kLensControlCount; ++i) {
        const LensControl control = LensControl(i);
        const LensGroup g = groupOf(lensControlInfo(control).index);
        if (g != LensGroup::Count && !defined[std::size_t(g)]) {
            const LensGroup parent = kGroups[std::size_t(g)].parent;
            if (parent != LensGroup::Count && !defined[std::size_t(parent)]) defineGroup(parent);
            defineGroup(g);
        }
        describeOne(suites, params, control);
        if (g == LensGroup::Count) page.setString(kOfxParamPropPageChild, ofxLensParamName(control), onPage++);
    }
}

LensControlHandles findLensControls(const HostSuites& suites, OfxParamSetHandle params) {
    LensControlHandles h;
    for (std::size_t i = 0; i < kLensControlCount; ++i) {
        const std::string name = ofxLensParamName(LensControl(i));
        checkHostCall(suites.param->paramGetHandle(params, name.c_str(), &h.param[i], &h.props[i]),
                      "find the parameter", name);
    }
    for (std::size_t g = 0; g < kLensGroupCount; ++g) {
        OfxParamHandle ignored = nullptr;
        checkHostCall(suites.param->paramGetHandle(params, kGroups[g].name, &ignored, &h.groups[g]),
                      "find the parameter", kGroups[g].name);
    }
    return h;
}

LensControlValues readLensControls(const HostSuites& suites, const LensControlHandles& controls, double time) {
    LensControlValues values;
    for (std::size_t i = 0; i < kLensControlCount; ++i)
        values.set(LensControl(i), readOne(suites, controls.param[i], LensControl(i), time));
    return values;
}

void showLensControlsFor(const HostSuites& suites, const LensControlHandles& controls,
                         const LensControlValues& values) {
    const LensUiState state = lensUiState(int32_t(values.get(LensControl::Shape)),
                                          int32_t(values.get(LensControl::DepthMode)),
                                          values.get(LensControl::UseFocusPoint) != 0.0);
    // A module row may be two controls here (the Focus Point's two
    // coordinates) or none (the Shape Layer, which is a clip).
    auto each = [&](LensParamIndex index, const char* property, int value) {
        for (std::size_t i = 0; i < kLensControlCount; ++i)
            if (lensControlTable()[i].index == index)
                PropertySet(*suites.property, controls.props[i]).setInt(property, value);
        for (std::size_t g = 0; g < kLensGroupCount; ++g)
            if (kGroups[g].start == index) PropertySet(*suites.property, controls.groups[g]).setInt(property, value);
    };
    for (const LensUiRule& rule : state.greyed) each(rule.index, kOfxParamPropEnabled, rule.applies ? 1 : 0);
    for (const LensUiRule& rule : state.hidden) each(rule.index, kOfxParamPropSecret, rule.applies ? 0 : 1);
}

bool ruleControl(const std::string& paramName) {
    return paramName == ofxLensParamName(LensControl::Shape) || paramName == ofxLensParamName(LensControl::DepthMode) ||
           paramName == ofxLensParamName(LensControl::UseFocusPoint);
}

}  // namespace vesk::ports
