// frei0r's parameter conventions on the effect's controls: 0..1 doubles over each range, booleans, choice names
#include "ports/frei0r/filter_params.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "ports/frei0r/frei0r_api.h"

namespace vesk::ports {
namespace {

// An angle control has no useful span of its own (the host's range is
// +-32768 degrees), so 0..1 is one clockwise turn.
constexpr double kTurn = 360.0;

double spanMin(const ControlInfo& info) { return info.kind == ControlKind::Angle ? 0.0 : info.min; }
double spanMax(const ControlInfo& info) { return info.kind == ControlKind::Angle ? kTurn : info.max; }

double toUnit(const ControlInfo& info, double value) { return (value - spanMin(info)) / (spanMax(info) - spanMin(info)); }
double fromUnit(const ControlInfo& info, double unit) { return spanMin(info) + unit * (spanMax(info) - spanMin(info)); }

std::string lowerCase(const char* text) {
    std::string s(text);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The layer shape needs a second picture, which a filter does not get.
bool offered(const ControlInfo& info, int32_t choice) {
    return !(info.index == ParamIndex::Shape && info.choices[std::size_t(choice) - 1] == "layer");
}

// The control's description and how the host's value maps onto it.
std::string explanationOf(const ControlInfo& info) {
    char range[160];
    switch (info.kind) {
        case ControlKind::Number:
        case ControlKind::Whole:
            std::snprintf(range, sizeof range, " (0..1 maps linearly onto %g..%g; default %g)", info.min, info.max,
                          info.dephault);
            break;
        case ControlKind::Angle:
            std::snprintf(range, sizeof range, " (0..1 is one turn, 0..360 degrees; default %g)", info.dephault);
            break;
        case ControlKind::Choice: {
            std::string names;
            for (std::size_t i = 0; i < info.choices.size(); ++i)
                if (offered(info, int32_t(i) + 1)) names += (names.empty() ? "" : ", ") + std::string(info.choices[i]);
            return std::string(info.description) + " (one of: " + names + "; default " +
                   std::string(info.choices[std::size_t(info.dephault) - 1]) + ")";
        }
        case ControlKind::Switch:
            std::snprintf(range, sizeof range, " (default %s)", info.dephault != 0.0 ? "on" : "off");
            break;
    }
    return std::string(info.description) + range;
}

struct ParamText {
    std::string name;
    std::string explanation;
};

// Made once; frei0r hosts keep the pointers they are given.
const std::array<ParamText, kFilterParamCount>& paramTexts() {
    static const std::array<ParamText, kFilterParamCount> texts = [] {
        std::array<ParamText, kFilterParamCount> t;
        for (int i = 0; i < kFilterParamCount; ++i) {
            const ControlInfo& info = controlInfo(kFilterParams[i]);
            t[std::size_t(i)] = {std::string(info.name), explanationOf(info)};
        }
        return t;
    }();
    return texts;
}

}  // namespace

int filterParamType(int index) {
    switch (controlInfo(kFilterParams[index]).kind) {
        case ControlKind::Choice:
            return F0R_PARAM_STRING;
        case ControlKind::Switch:
            return F0R_PARAM_BOOL;
        default:
            return F0R_PARAM_DOUBLE;
    }
}

const char* filterParamName(int index) { return paramTexts()[std::size_t(index)].name.c_str(); }
const char* filterParamExplanation(int index) { return paramTexts()[std::size_t(index)].explanation.c_str(); }

void setFilterParam(ControlValues& values, int index, const void* param) {
    const Control control = kFilterParams[index];
    const ControlInfo& info = controlInfo(control);
    switch (info.kind) {
        case ControlKind::Choice: {
            const char* text = *static_cast<const f0r_param_string*>(param);
            if (text == nullptr) return;
            // An unknown name, or one this filter does not offer, leaves the
            // control as it was.
            const int32_t choice = choiceByName(info, lowerCase(text));
            if (choice != 0 && offered(info, choice)) values.set(control, choice);
            break;
        }
        case ControlKind::Switch:
            // frei0r's convention: 0.5 and above is on; not-a-number is off.
            values.set(control, *static_cast<const f0r_param_bool*>(param) >= 0.5 ? 1.0 : 0.0);
            break;
        default: {
            // Held to 0..1 before the mapping, so a huge value cannot overflow
            // into infinity; not-a-number or infinite counts as 0, as the
            // effect's own sanitising has it.
            const double given = *static_cast<const f0r_param_double*>(param);
            values.set(control, fromUnit(info, std::isfinite(given) ? std::clamp(given, 0.0, 1.0) : 0.0));
            break;
        }
    }
}

void getFilterParam(const ControlValues& values, int index, void* param) {
    const Control control = kFilterParams[index];
    const ControlInfo& info = controlInfo(control);
    const double v = values.get(control);
    switch (info.kind) {
        case ControlKind::Choice:
            // The names are string literals, alive as long as the filter is loaded.
            *static_cast<f0r_param_string*>(param) = const_cast<char*>(info.choices[std::size_t(v) - 1].data());
            break;
        case ControlKind::Switch:
            *static_cast<f0r_param_bool*>(param) = v;
            break;
        default:
            *static_cast<f0r_param_double*>(param) = toUnit(info, v);
            break;
    }
}

}  // namespace vesk::ports
