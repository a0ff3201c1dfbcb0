// The effect's controls written out once as data: names, ranges, defaults, disk IDs and choice lists
#include "params/param_table.h"

#include <algorithm>
#include <cstring>

namespace vesk {
namespace {

constexpr int32_t kNone = 0;

ParamSpec slider(std::string_view name, int32_t diskId, int32_t flags, float validMin, float validMax, float sliderMin,
                 float sliderMax, float dephault, int16_t precision, bool percent) {
    return {name,      PF_Param_FLOAT_SLIDER,
            diskId,    kNone,
            0,         0,
            flags,     validMin,
            validMax,  sliderMin,
            sliderMax, dephault,
            precision, percent,
            {},        0};
}

ParamSpec popup(std::string_view name, int32_t diskId, int32_t uiFlags, int32_t flags, std::string_view choices,
                int32_t dephault) {
    return {name, PF_Param_POPUP, diskId, uiFlags, 0, 0, flags, 0, 0, 0, 0, 0, 0, false, choices, dephault};
}

int16_t choiceCount(std::string_view choices) { return int16_t(std::count(choices.begin(), choices.end(), '|') + 1); }

}  // namespace

const std::array<ParamSpec, 15>& paramTable() {
    static const std::array<ParamSpec, 15> table = {{
        {"About", PF_Param_NO_DATA, 11, PF_PUI_CONTROL, 240, 60, kNone, 0, 0, 0, 0, 0, 0, false, {}, 0},
        popup("Quality", 5, kNone, PF_ParamFlag_SUPERVISE, "Draft (48)|Balanced (96)|High (192)|Ultra (384)|Custom", 2),
        slider("Custom Samples", 6, PF_ParamFlag_COLLAPSE_TWIRLY | PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN, 1, 1000, 1,
               500, 300, 0, false),
        popup("Processing", 21, kNone, PF_ParamFlag_CANNOT_TIME_VARY, "Auto|CPU", 1),
        {"Repeat Edge Pixels",
         PF_Param_CHECKBOX,
         19,
         kNone,
         0,
         0,
         PF_ParamFlag_CANNOT_TIME_VARY,
         0,
         0,
         0,
         0,
         0,
         0,
         false,
         {},
         1},
        slider("Radius", 1, kNone, 0, 500, 0, 100, 15, 1, false),
        slider("Highlight Gain", 3, kNone, 0, 10000, 0, 100, 0, 2, false),
        slider("Luma Threshold", 15, kNone, 0, 1000, 0, 100, 0, 1, true),
        slider("Luma Softness", 16, kNone, 0, 100, 0, 100, 10, 1, true),
        popup("Shape", 2, kNone, PF_ParamFlag_SUPERVISE, "Circle|Ring|Donut|Spiral|3 Star|5 Star|8 Star|Custom Layer",
              1),
        {"Shape Layer",
         PF_Param_LAYER,
         12,
         PF_PUI_DISABLED,
         0,
         0,
         kNone,
         0,
         0,
         0,
         0,
         0,
         0,
         false,
         {},
         PF_LayerDefault_NONE},
        popup("Shape Channel", 13, PF_PUI_DISABLED, kNone, "Luminance|Alpha", 1),
        slider("Sampling Jitter", 17, kNone, 0, 100, 0, 100, 10, 1, true),
        {"Sampling Rotation", PF_Param_ANGLE, 18, kNone, 0, 0, kNone, 0, 0, 0, 0, 0, 0, false, {}, 0},
        slider("Effect Mix", 7, kNone, 0, 100, 0, 100, 100, 1, true),
    }};
    return table;
}

PF_ParamDef makeParamDef(const ParamSpec& entry) {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.uu.id = entry.diskId;
    def.ui_flags = entry.uiFlags;
    def.ui_width = entry.uiWidth;
    def.ui_height = entry.uiHeight;
    def.param_type = entry.type;
    // Bounded copy; the last byte is always the terminator.
    std::strncpy(def.name, entry.name.data(), sizeof def.name);
    def.name[sizeof def.name - 1] = '\0';
    def.flags = entry.flags;
    switch (entry.type) {
        case PF_Param_FLOAT_SLIDER:
            def.u.fs_d.value = entry.dephault;
            def.u.fs_d.valid_min = entry.validMin;
            def.u.fs_d.valid_max = entry.validMax;
            def.u.fs_d.slider_min = entry.sliderMin;
            def.u.fs_d.slider_max = entry.sliderMax;
            def.u.fs_d.dephault = entry.dephault;
            def.u.fs_d.precision = entry.precision;
            def.u.fs_d.display_flags = entry.percent ? PF_ValueDisplayFlag_PERCENT : PF_ValueDisplayFlag_NONE;
            def.u.fs_d.curve_tolerance = 0.05f;
            break;
        case PF_Param_POPUP:
            def.u.pd.value = entry.intDefault;
            def.u.pd.num_choices = choiceCount(entry.choices);
            def.u.pd.dephault = int16_t(entry.intDefault);
            def.u.pd.u.namesptr = entry.choices.data();
            break;
        case PF_Param_CHECKBOX:
            def.u.bd.value = entry.intDefault;
            def.u.bd.dephault = PF_Boolean(entry.intDefault);
            def.u.bd.u.nameptr = "";
            break;
        case PF_Param_LAYER:
            def.u.ld.dephault = entry.intDefault;
            break;
        case PF_Param_ANGLE:
            def.u.ad.value = entry.intDefault;
            def.u.ad.dephault = entry.intDefault;
            break;
        default:
            break;
    }
    return def;
}

}  // namespace vesk
