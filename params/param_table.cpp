// The effect's controls written out once as data: names, ranges, defaults, disk IDs and choice lists
#include "params/param_table.h"

#include <algorithm>
#include <cstring>

namespace vesk {
namespace {

// One more than the number of bars: the Shape list has seven bars and so eight choices. An empty
// list still counts as one.
int16_t choiceCount(std::string_view choices) { return int16_t(std::count(choices.begin(), choices.end(), '|') + 1); }

constexpr std::array<ParamRow, kParamCount> makeTable() {
    std::array<ParamRow, kParamCount> t{};
    auto row = [&t](ParamIndex index) -> ParamRow& { return t[std::size_t(index)]; };
    // The input layer is the host's; nothing is registered for it.
    row(ParamIndex::Input) = {.name = {}, .type = PF_Param_LAYER};
    row(ParamIndex::About) = {.name = "About",
                              .type = PF_Param_NO_DATA,
                              .diskId = 11,
                              .uiFlags = PF_PUI_CONTROL,
                              .uiWidth = 240,
                              .uiHeight = 60,
                              .description = "Shows the effect's banner; a click on it opens the About dialog."};
    row(ParamIndex::Quality) = {.name = "Quality",
                                .type = PF_Param_POPUP,
                                .diskId = 5,
                                .flags = PF_ParamFlag_SUPERVISE,
                                .choices = "Draft (48)|Balanced (96)|High (192)|Ultra (384)|Custom",
                                .intDefault = 2,
                                .cliName = "quality",
                                .cliChoices = "draft|balanced|high|ultra|custom",
                                .description =
                                    "How many samples of the layer each pixel takes: more give smoother, more solid "
                                    "discs and take longer to render."};
    row(ParamIndex::CustomSamples) = {
        .name = "Custom Samples",
        .type = PF_Param_FLOAT_SLIDER,
        .diskId = 6,
        .flags = PF_ParamFlag_COLLAPSE_TWIRLY | PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN,
        .validMin = 1,
        .validMax = 1000,
        .sliderMin = 1,
        .sliderMax = 500,
        .dephault = 300,
        .cliName = "samples",
        .description = "The number of samples each pixel takes when the quality is Custom."};
    row(ParamIndex::Processing) = {.name = "Processing",
                                   .type = PF_Param_POPUP,
                                   .diskId = 21,
                                   .flags = PF_ParamFlag_CANNOT_TIME_VARY,
                                   .choices = "Auto|CPU",
                                   .intDefault = 1,
                                   .cliName = "processing",
                                   .cliChoices = "auto|cpu",
                                   .description =
                                       "Where a frame renders: on the graphics card when it can take the frame (Auto), "
                                       "or always on the processor (CPU)."};
    row(ParamIndex::RepeatEdges) = {.name = "Repeat Edge Pixels",
                                    .type = PF_Param_CHECKBOX,
                                    .diskId = 19,
                                    .flags = PF_ParamFlag_CANNOT_TIME_VARY,
                                    .intDefault = 1,
                                    .cliName = "repeat-edges",
                                    .description =
                                        "On: the layer's edge pixels go on outwards and the layer keeps its size; off: "
                                        "beyond the edges is transparent and the layer grows by the blur's reach."};
    row(ParamIndex::Radius) = {
        .name = "Radius",
        .type = PF_Param_FLOAT_SLIDER,
        .diskId = 1,
        .validMax = 500,
        .sliderMax = 100,
        .dephault = 15,
        .precision = 1,
        .cliName = "radius",
        .description = "How far out of focus: the radius, in pixels, of the disc that a point of light becomes."};
    row(ParamIndex::HighlightGain) = {
        .name = "Highlight Gain",
        .type = PF_Param_FLOAT_SLIDER,
        .diskId = 3,
        .validMax = 10000,
        .sliderMax = 100,
        .precision = 2,
        .cliName = "gain",
        .description =
            "How much more bright samples count than dark ones; 0 counts every sample the same, a plain soft blur."};
    row(ParamIndex::LumaThreshold) = {.name = "Luma Threshold",
                                      .type = PF_Param_FLOAT_SLIDER,
                                      .diskId = 15,
                                      .validMax = 1000,
                                      .sliderMax = 100,
                                      .precision = 1,
                                      .percent = true,
                                      .cliName = "threshold",
                                      .description =
                                          "Brightness below which samples drop out: only the highlights bloom, and "
                                          "where no sample is left the result turns transparent; 0 turns it off."};
    row(ParamIndex::LumaSoftness) = {
        .name = "Luma Softness",
        .type = PF_Param_FLOAT_SLIDER,
        .diskId = 16,
        .validMax = 100,
        .sliderMax = 100,
        .dephault = 10,
        .precision = 1,
        .percent = true,
        .cliName = "softness",
        .description = "How wide a band above the threshold samples fade in over, instead of switching on at once."};
    row(ParamIndex::Shape) = {.name = "Shape",
                              .type = PF_Param_POPUP,
                              .diskId = 2,
                              .flags = PF_ParamFlag_SUPERVISE,
                              .choices = "Circle|Ring|Donut|Spiral|3 Star|5 Star|8 Star|Custom Layer",
                              .intDefault = 1,
                              .cliName = "shape",
                              .cliChoices = "circle|ring|donut|spiral|star3|star5|star8|layer",
                              .description = "The shape of the aperture, which every point of light takes."};
    row(ParamIndex::ShapeLayer) = {
        .name = "Shape Layer",
        .type = PF_Param_LAYER,
        .diskId = 12,
        .uiFlags = PF_PUI_DISABLED,
        .intDefault = PF_LayerDefault_NONE,
        .cliName = "shape-layer",
        .description = "The layer whose picture is the aperture when the shape is Custom Layer."};
    row(ParamIndex::ShapeChannel) = {.name = "Shape Channel",
                                     .type = PF_Param_POPUP,
                                     .diskId = 13,
                                     .uiFlags = PF_PUI_DISABLED,
                                     .choices = "Luminance|Alpha",
                                     .intDefault = 1,
                                     .cliName = "shape-channel",
                                     .cliChoices = "luminance|alpha",
                                     .description =
                                         "Which part of the shape layer is the aperture: its luminance (white open, "
                                         "black closed) or its alpha (opaque open)."};
    row(ParamIndex::SamplingJitter) = {.name = "Sampling Jitter",
                                       .type = PF_Param_FLOAT_SLIDER,
                                       .diskId = 17,
                                       .validMax = 100,
                                       .sliderMax = 100,
                                       .dephault = 10,
                                       .precision = 1,
                                       .percent = true,
                                       .cliName = "jitter",
                                       .description =
                                           "How far each sample moves off its even place, breaking regular dots and "
                                           "ridges into irregular spacing; the moves are fixed, so nothing flickers."};
    row(ParamIndex::SamplingRotation) = {.name = "Sampling Rotation",
                                         .type = PF_Param_ANGLE,
                                         .diskId = 18,
                                         .cliName = "rotation",
                                         .description = "Turns the aperture clockwise, in degrees."};
    row(ParamIndex::EffectMix) = {
        .name = "Effect Mix",
        .type = PF_Param_FLOAT_SLIDER,
        .diskId = 7,
        .validMax = 100,
        .sliderMax = 100,
        .dephault = 100,
        .precision = 1,
        .percent = true,
        .cliName = "mix",
        .description =
            "How much of the effect shows over the untouched layer: 0% is the layer as it was, 100% the full effect."};
    return t;
}

constexpr std::array<ParamRow, kParamCount> kTable = makeTable();

// Counts entries as choiceList splits them, so "auto|cpu" gives 2 and an empty list gives 1.
constexpr std::size_t countOf(std::string_view choices) {
    std::size_t n = 1;
    for (char c : choices) n += c == '|' ? 1 : 0;
    return n;
}

// Every control has a row with a description, and a tool's names for a popup's choices match the
// popup's own one for one.
constexpr bool rowsComplete() {
    for (std::size_t i = 1; i < kParamCount; ++i) {
        const ParamRow& r = kTable[i];
        if (r.name.empty() || r.diskId == 0 || r.description.empty()) return false;
        if (r.type == PF_Param_POPUP && countOf(r.choices) != countOf(r.cliChoices)) return false;
    }
    return true;
}
static_assert(rowsComplete());

}  // namespace

const std::array<ParamRow, kParamCount>& paramTable() { return kTable; }

// A position outside the table throws std::out_of_range instead of reading past the end.
const ParamRow& paramRow(ParamIndex index) { return kTable.at(std::size_t(index)); }

// The entries are views into the caller's text, not copies, so that text must outlive the result.
std::vector<std::string_view> choiceList(std::string_view choices) {
    std::vector<std::string_view> out;
    while (true) {
        // For "Auto|CPU" the bar is found at 4, "Auto" is stored and five characters are dropped.
        // The next search finds none, so substr takes the whole rest, "CPU", and the loop ends.
        const std::size_t bar = choices.find('|');
        out.push_back(choices.substr(0, bar));
        if (bar == std::string_view::npos) return out;
        // Drops the bar along with the entry. After a trailing bar an empty view remains, which
        // becomes a last, empty entry.
        choices.remove_prefix(bar + 1);
    }
}

PF_ParamDef makeParamDef(const ParamRow& entry) {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.uu.id = entry.diskId;
    def.ui_flags = entry.uiFlags;
    def.ui_width = entry.uiWidth;
    def.ui_height = entry.uiHeight;
    def.param_type = entry.type;
    // The view's own characters, as many as fit before the terminator (the
    // zeroed record holds it); a view need not end at a terminator.
    std::memcpy(def.name, entry.name.data(), std::min(entry.name.size(), sizeof def.name - 1));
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
