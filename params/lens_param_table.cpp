// The Lens effect's controls written out once as data: names, ranges, defaults, disk IDs and choice lists
#include "params/lens_param_table.h"

namespace vesk {
namespace {

constexpr std::array<ParamRow, kLensParamCount> makeTable() {
    std::array<ParamRow, kLensParamCount> t{};
    auto row = [&t](LensParamIndex index) -> ParamRow& { return t[std::size_t(index)]; };
    using I = LensParamIndex;
    row(I::Input) = {.name = {}, .type = PF_Param_LAYER};
    row(I::About) = {.name = "About",
                     .type = PF_Param_NO_DATA,
                     .diskId = 1,
                     .uiFlags = PF_PUI_CONTROL,
                     .uiWidth = 240,
                     .uiHeight = 60,
                     .description = "Shows the effect's banner; a click on it opens the About dialog."};
    row(I::Radius) = {.name = "Radius",
                      .type = PF_Param_FLOAT_SLIDER,
                      .diskId = 2,
                      .validMax = 500,
                      .sliderMax = 200,
                      .dephault = 30,
                      .precision = 1,
                      .cliName = "radius",
                      .description = "How far out of focus: the radius, in pixels, of the disc that a point of light "
                                     "becomes; with a depth layer, the largest blur."};
    row(I::ApertureGroup) = {.name = "Aperture",
                             .type = PF_Param_GROUP_START,
                             .diskId = 3,
                             .description = "The shape of the lens's opening."};
    row(I::Shape) = {.name = "Shape",
                     .type = PF_Param_POPUP,
                     .diskId = 4,
                     .flags = PF_ParamFlag_SUPERVISE,
                     .choices = "Circle|Ring|Donut|Spiral|3 Star|5 Star|8 Star|Custom Layer|Polygon",
                     .intDefault = 1,
                     .cliName = "shape",
                     .cliChoices = "circle|ring|donut|spiral|star3|star5|star8|layer|polygon",
                     .description = "The shape of the aperture, which every point of light takes; Polygon is an iris "
                                    "of blades."};
    row(I::Blades) = {.name = "Blades",
                      .type = PF_Param_FLOAT_SLIDER,
                      .diskId = 5,
                      .uiFlags = PF_PUI_DISABLED,
                      .validMin = 3,
                      .validMax = 16,
                      .sliderMin = 3,
                      .sliderMax = 16,
                      .dephault = 6,
                      .precision = 0,
                      .cliName = "blades",
                      .description = "How many blades the Polygon iris has, and so how many sides its opening."};
    row(I::Curvature) = {.name = "Curvature",
                         .type = PF_Param_FLOAT_SLIDER,
                         .diskId = 6,
                         .uiFlags = PF_PUI_DISABLED,
                         .validMax = 1,
                         .sliderMax = 1,
                         .precision = 2,
                         .cliName = "curvature",
                         .description = "How far the Polygon iris's blades bow outwards: 0 straight, 1 a round "
                                        "opening."};
    row(I::AspectRatio) = {.name = "Aspect Ratio",
                           .type = PF_Param_FLOAT_SLIDER,
                           .diskId = 7,
                           .validMin = 0.25f,
                           .validMax = 4,
                           .sliderMin = 0.25f,
                           .sliderMax = 4,
                           .dephault = 1,
                           .precision = 2,
                           .cliName = "aspect",
                           .description = "The aperture's width over its height; above 1 it is wider, as through an "
                                          "anamorphic lens."};
    row(I::Rotation) = {.name = "Rotation",
                        .type = PF_Param_ANGLE,
                        .diskId = 8,
                        .cliName = "rotation",
                        .description = "Turns the aperture clockwise, in degrees."};
    row(I::ShapeLayer) = {.name = "Shape Layer",
                          .type = PF_Param_LAYER,
                          .diskId = 9,
                          .uiFlags = PF_PUI_DISABLED,
                          .intDefault = PF_LayerDefault_NONE,
                          .cliName = "shape-layer",
                          .description = "The layer whose picture is the aperture when the shape is Custom Layer."};
    row(I::ShapeChannel) = {.name = "Shape Channel",
                            .type = PF_Param_POPUP,
                            .diskId = 10,
                            .uiFlags = PF_PUI_DISABLED,
                            .choices = "Luminance|Alpha",
                            .intDefault = 1,
                            .cliName = "shape-channel",
                            .cliChoices = "luminance|alpha",
                            .description = "Which part of the shape layer is the aperture: its luminance (white open, "
                                           "black closed) or its alpha (opaque open)."};
    row(I::ApertureGroupEnd) = {.name = "Aperture End",
                                .type = PF_Param_GROUP_END,
                                .diskId = 11,
                                .description = "The end of the Aperture group."};
    row(I::HighlightGain) = {.name = "Highlight Gain",
                             .type = PF_Param_FLOAT_SLIDER,
                             .diskId = 12,
                             .validMax = 10000,
                             .sliderMax = 100,
                             .precision = 2,
                             .cliName = "gain",
                             .description = "How much more bright samples count than dark ones; 0 counts every sample "
                                            "the same, a plain soft blur."};
    row(I::HighlightWeighting) = {.name = "Highlight Weighting",
                                  .type = PF_Param_POPUP,
                                  .diskId = 13,
                                  .choices = "Luminance|Per Channel",
                                  .intDefault = kLensWeightingLuminance,
                                  .cliName = "weighting",
                                  .cliChoices = "luminance|channel",
                                  .description = "What a sample's brightness is read from: its luminance, so a light "
                                                 "keeps its hue, or each channel on its own, so bright lights "
                                                 "saturate."};
    row(I::LumaThreshold) = {.name = "Luma Threshold",
                             .type = PF_Param_FLOAT_SLIDER,
                             .diskId = 14,
                             .validMax = 1000,
                             .sliderMax = 100,
                             .precision = 1,
                             .percent = true,
                             .cliName = "threshold",
                             .description = "Brightness below which samples drop out: only the highlights bloom, and "
                                            "where no sample is left the result turns transparent; 0 turns it off."};
    row(I::LumaSoftness) = {.name = "Luma Softness",
                            .type = PF_Param_FLOAT_SLIDER,
                            .diskId = 15,
                            .validMax = 100,
                            .sliderMax = 100,
                            .dephault = 10,
                            .precision = 1,
                            .percent = true,
                            .cliName = "softness",
                            .description = "How wide a band above the threshold samples fade in over, instead of "
                                           "switching on at once."};
    row(I::DepthGroup) = {.name = "Depth",
                          .type = PF_Param_GROUP_START,
                          .diskId = 16,
                          .flags = PF_ParamFlag_START_COLLAPSED,
                          .description = "Depth of field: how far each pixel is blurred, read from a depth layer."};
    row(I::DepthLayer) = {.name = "Depth Layer",
                          .type = PF_Param_LAYER,
                          .diskId = 17,
                          .intDefault = PF_LayerDefault_NONE,
                          .cliName = "depth-layer",
                          .description = "The layer that says how far away each pixel is; without one the whole "
                                         "layer is blurred by Radius."};
    row(I::DepthChannel) = {.name = "Depth Channel",
                            .type = PF_Param_POPUP,
                            .diskId = 18,
                            .choices = "Luminance|Alpha|Red",
                            .intDefault = 1,
                            .cliName = "depth-channel",
                            .cliChoices = "luminance|alpha|red",
                            .description = "Which part of the depth layer holds the depth: its luminance, its alpha "
                                           "or its red channel."};
    row(I::DepthMode) = {.name = "Depth Mode",
                         .type = PF_Param_POPUP,
                         .diskId = 19,
                         .flags = PF_ParamFlag_SUPERVISE,
                         .choices = "Artist|Camera|Direct",
                         .intDefault = kDepthModeArtist,
                         .cliName = "depth-mode",
                         .cliChoices = "artist|camera|direct",
                         .description = "How a depth becomes a blur: around a focus depth (Artist), through a "
                                        "camera's lens (Camera), or the depth is the blur itself (Direct)."};
    row(I::InvertDepth) = {.name = "Invert Depth",
                           .type = PF_Param_CHECKBOX,
                           .diskId = 20,
                           .cliName = "invert-depth",
                           .description = "Reads the depth the other way round: black is near, white far."};
    row(I::Focus) = {.name = "Focus",
                     .type = PF_Param_FLOAT_SLIDER,
                     .diskId = 21,
                     .validMax = 1,
                     .sliderMax = 1,
                     .dephault = 0.5f,
                     .precision = 3,
                     .cliName = "focus",
                     .description = "The depth that stays sharp, in the depth layer's values (0 to 1)."};
    row(I::UseFocusPoint) = {.name = "Use Focus Point",
                             .type = PF_Param_CHECKBOX,
                             .diskId = 22,
                             .flags = PF_ParamFlag_SUPERVISE,
                             .cliName = "use-focus-point",
                             .description = "Focuses on whatever lies under the Focus Point instead of on a depth or "
                                            "a distance."};
    row(I::FocusPoint) = {.name = "Focus Point",
                          .type = PF_Param_POINT,
                          .diskId = 23,
                          .uiFlags = PF_PUI_DISABLED,
                          .cliName = "focus-point",
                          .description = "The point of the layer whose depth is in focus, when Use Focus Point is on."};
    row(I::InFocusRange) = {.name = "In-Focus Range",
                            .type = PF_Param_FLOAT_SLIDER,
                            .diskId = 24,
                            .validMax = 1,
                            .sliderMax = 1,
                            .precision = 3,
                            .cliName = "in-focus-range",
                            .description = "How wide a band of depths around the focus stays fully sharp."};
    row(I::NearBlur) = {.name = "Near Blur",
                        .type = PF_Param_FLOAT_SLIDER,
                        .diskId = 25,
                        .validMax = 100,
                        .sliderMax = 10,
                        .dephault = 1,
                        .precision = 2,
                        .cliName = "near-blur",
                        .description = "How fast the blur grows in front of the focus, in Radius per unit of depth."};
    row(I::FarBlur) = {.name = "Far Blur",
                       .type = PF_Param_FLOAT_SLIDER,
                       .diskId = 26,
                       .validMax = 100,
                       .sliderMax = 10,
                       .dephault = 1,
                       .precision = 2,
                       .cliName = "far-blur",
                       .description = "How fast the blur grows behind the focus, in Radius per unit of depth."};
    row(I::CameraGroup) = {.name = "Camera",
                           .type = PF_Param_GROUP_START,
                           .diskId = 27,
                           .description = "The camera whose lens the Camera mode follows."};
    row(I::DepthEncoding) = {.name = "Depth Encoding",
                             .type = PF_Param_POPUP,
                             .diskId = 28,
                             .choices = "Distance|Inverse",
                             .intDefault = 1,
                             .cliName = "depth-encoding",
                             .cliChoices = "distance|inverse",
                             .description = "What the depth layer holds in Camera mode: distances, or one over the "
                                            "distance (far is 0)."};
    row(I::FocalLength) = {.name = "Focal Length",
                           .type = PF_Param_FLOAT_SLIDER,
                           .diskId = 29,
                           .validMin = 1,
                           .validMax = 1000,
                           .sliderMin = 10,
                           .sliderMax = 300,
                           .dephault = 50,
                           .precision = 1,
                           .cliName = "focal-length",
                           .description = "The lens's focal length, in millimetres."};
    row(I::FStop) = {.name = "F-Stop",
                     .type = PF_Param_FLOAT_SLIDER,
                     .diskId = 30,
                     .validMin = 0.5f,
                     .validMax = 64,
                     .sliderMin = 1,
                     .sliderMax = 22,
                     .dephault = 2.8f,
                     .precision = 1,
                     .cliName = "f-stop",
                     .description = "The lens's f-number: smaller opens the aperture and blurs more."};
    row(I::FocusDistance) = {.name = "Focus Distance",
                             .type = PF_Param_FLOAT_SLIDER,
                             .diskId = 31,
                             .validMin = 0.01f,
                             .validMax = 1000000,
                             .sliderMin = 0.1f,
                             .sliderMax = 100,
                             .dephault = 10,
                             .precision = 2,
                             .cliName = "focus-distance",
                             .description = "The distance in focus, in the depth layer's units."};
    row(I::SensorWidth) = {.name = "Sensor Width",
                           .type = PF_Param_FLOAT_SLIDER,
                           .diskId = 32,
                           .validMin = 1,
                           .validMax = 100,
                           .sliderMin = 5,
                           .sliderMax = 70,
                           .dephault = 36,
                           .precision = 1,
                           .cliName = "sensor-width",
                           .description = "The width of the camera's sensor, in millimetres, which the layer's "
                                          "width stands for."};
    row(I::CameraGroupEnd) = {.name = "Camera End",
                              .type = PF_Param_GROUP_END,
                              .diskId = 33,
                              .description = "The end of the Camera group."};
    row(I::DepthGroupEnd) = {.name = "Depth End",
                             .type = PF_Param_GROUP_END,
                             .diskId = 34,
                             .description = "The end of the Depth group."};
    row(I::View) = {.name = "View",
                    .type = PF_Param_POPUP,
                    .diskId = 35,
                    .choices = "Final|Depth|In-Focus Zone|Blur Radius",
                    .intDefault = 1,
                    .cliName = "view",
                    .cliChoices = "final|depth|in-focus|blur-radius",
                    .description = "What the effect shows: the result, or the depth, the sharp zone or the blur "
                                   "radius, for finding focus."};
    row(I::RepeatEdges) = {.name = "Repeat Edge Pixels",
                           .type = PF_Param_CHECKBOX,
                           .diskId = 36,
                           .flags = PF_ParamFlag_CANNOT_TIME_VARY,
                           .intDefault = 1,
                           .cliName = "repeat-edges",
                           .description = "On: the layer's edge pixels go on outwards and the layer keeps its size; "
                                          "off: beyond the edges is transparent and the layer grows by the blur's "
                                          "reach."};
    row(I::EffectMix) = {.name = "Effect Mix",
                         .type = PF_Param_FLOAT_SLIDER,
                         .diskId = 37,
                         .validMax = 100,
                         .sliderMax = 100,
                         .dephault = 100,
                         .precision = 1,
                         .percent = true,
                         .cliName = "mix",
                         .description = "How much of the effect shows over the untouched layer: 0% is the layer as "
                                        "it was, 100% the full effect."};
    return t;
}

constexpr std::array<ParamRow, kLensParamCount> kTable = makeTable();

constexpr std::size_t countOf(std::string_view choices) {
    std::size_t n = 1;
    for (char c : choices) n += c == '|' ? 1 : 0;
    return n;
}

// Every control has a row with a description and a disk ID of its own, and
// a tool's names for a popup's choices match the popup's one for one.
constexpr bool rowsComplete() {
    for (std::size_t i = 1; i < kLensParamCount; ++i) {
        const ParamRow& r = kTable[i];
        if (r.name.empty() || r.diskId == 0 || r.description.empty()) return false;
        if (r.type == PF_Param_POPUP && countOf(r.choices) != countOf(r.cliChoices)) return false;
        for (std::size_t j = 1; j < i; ++j)
            if (kTable[j].diskId == r.diskId) return false;
    }
    return true;
}
static_assert(rowsComplete());

}  // namespace

const std::array<ParamRow, kLensParamCount>& lensParamTable() { return kTable; }

const ParamRow& lensParamRow(LensParamIndex index) { return kTable.at(std::size_t(index)); }

PF_ParamDef makeLensParamDef(const ParamRow& entry) {
    PF_ParamDef def = makeParamDef(entry);
    if (entry.type == PF_Param_POINT) {
        const PF_Fixed middle = PF_Fixed(kFocusPointDefaultPercent * 65536.0);
        def.u.td.x_dephault = middle;
        def.u.td.y_dephault = middle;
    }
    return def;
}

}  // namespace vesk
