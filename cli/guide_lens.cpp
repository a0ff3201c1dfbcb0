// The Lens chapter's strips: panels described in the Lens controls' stored values and rendered through the Lens frame driver
#include "cli/guide_lens.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "cli/demo_scene.h"
#include "cli/display_tone.h"
#include "cli/frame_render.h"
#include "cli/guide_scenes.h"
#include "cli/options.h"
#include "cli/scene_renderer.h"
#include "cli/world_convert.h"
#include "params/lens_param_table.h"
#include "render/lens_command_settings.h"
#include "render/lens_frame.h"

namespace vesk::cli {
namespace {

using I = LensParamIndex;

// The size of the rest of the guide's panels, so that the chapters compare.
constexpr int32_t kPanelWidth = 256;
constexpr int32_t kPanelHeight = 160;
// Room for a disc of radius 200 around one light, with a margin.
constexpr int32_t kSingleLightPanel = 440;
constexpr int32_t kFloatDepth = 2;
constexpr double kGain = 20.0;

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The Lens controls of one panel as a host stores them: what the panel sets,
// every other control at its default from the parameter table. Sliders in
// the user's units, popups 1-based, checkboxes 0 or 1, the angle in degrees.
class PanelControls final : public LensControlSource {
public:
    PanelControls() = default;
    PanelControls& set(LensParamIndex index, double value) {
        values_[index] = value;
        return *this;
    }
    void setLayerSize(int32_t width, int32_t height) {
        width_ = width;
        height_ = height;
    }

    double slider(LensParamIndex index) const override { return valueOr(index, lensParamRow(index).dephault); }
    int32_t integer(LensParamIndex index) const override {
        const ParamRow& row = lensParamRow(index);
        const double value = valueOr(index, row.intDefault);
        return row.type == PF_Param_ANGLE ? PF_Fixed(std::lround(value * 65536.0)) : int32_t(std::lround(value));
    }
    // The Focus Point at its default, the layer's middle.
    PF_Fixed pointX(LensParamIndex) const override { return middle(width_); }
    PF_Fixed pointY(LensParamIndex) const override { return middle(height_); }

private:
    double valueOr(LensParamIndex index, double dephault) const {
        const auto it = values_.find(index);
        return it == values_.end() ? dephault : it->second;
    }
    static PF_Fixed middle(int32_t size) {
        return PF_Fixed(std::lround(size * kFocusPointDefaultPercent / 100.0 * 65536.0));
    }

    std::map<LensParamIndex, double> values_;
    int32_t width_ = 0, height_ = 0;
};

PixelView viewOf(const hostsim::World& world) {
    PixelView view;
    view.pixels = world.world().data;
    view.width = world.width();
    view.height = world.height();
    view.rowBytes = int64_t(world.world().rowbytes);
    view.depth = world.depth();
    return view;
}

// `scene` with `depth` as its depth layer (none when null) through the Lens
// engine at float, as `solvane lens` renders a file: the layer's own area
// (every strip keeps Repeat Edge Pixels on), toned for display.
Image renderLens(const Image& scene, const Image* depth, PanelControls controls) {
    controls.setLayerSize(scene.width, scene.height);
    const LensSettings settings = lensSettingsFrom(controls, depth != nullptr);
    const std::unique_ptr<hostsim::World> layer = makeWorld(scene, kFloatDepth);
    std::unique_ptr<hostsim::World> depthLayer;
    RenderInputs inputs;
    inputs.source = viewOf(*layer);
    if (depth != nullptr) {
        depthLayer = makeWorld(*depth, kFloatDepth);
        inputs.depth = viewOf(*depthLayer);
        inputs.depthWidth = depth->width;
        inputs.depthHeight = depth->height;
    }
    RenderContext context;
    context.width = scene.width;
    context.height = scene.height;
    context.inputBounds = {0, 0, scene.width, scene.height};
    RenderedFrame frame;
    frame.pixels = std::make_unique<hostsim::World>(scene.width, scene.height, kFloatDepth);
    // No abort: a guide render is never cancelled.
    renderLensFrame(inputs, viewOf(*frame.pixels), settings, context, nullptr);
    Image picture = forDisplay(renderedPicture(frame));
    picture.layerWidth = scene.width;
    picture.layerHeight = scene.height;
    return picture;
}

LensGuidePanel lensPanel(std::string label, std::string note, std::shared_ptr<const Image> scene,
                         std::shared_ptr<const Image> depth, PanelControls controls) {
    return {std::move(label), std::move(note),
            [scene, depth, controls] { return renderLens(*scene, depth.get(), controls); }};
}

LensGuidePanel shownAsItIs(std::string label, std::string note, std::shared_ptr<const Image> picture) {
    return {std::move(label), std::move(note), [picture] { return forDisplay(*picture); }, false};
}

// The iris and the aspect ratio over eight equal lights, so that each
// light's bokeh is the aperture's own outline.
LensGuideStrip apertureStrip() {
    constexpr double kRadius = 14.0;
    const auto lights = std::make_shared<const Image>(makeApertureLights(kPanelWidth, kPanelHeight));
    PanelControls base;
    base.set(I::Radius, kRadius).set(I::HighlightGain, kGain);
    PanelControls polygon = base;
    polygon.set(I::Shape, kLensShapePolygon);
    LensGuideStrip strip{"lens-aperture.png", "LENS: SHAPE, BLADES, CURVATURE, ASPECT",
                         "RADIUS " + number(kRadius) + "  GAIN " + number(kGain), 5, {}};
    strip.panels.push_back(lensPanel("CIRCLE", "", lights, nullptr, base));
    for (double blades : {5.0, 6.0, 8.0}) {
        PanelControls c = polygon;
        c.set(I::Blades, blades);
        strip.panels.push_back(lensPanel("POLYGON, " + number(blades) + " BLADES", "", lights, nullptr, c));
    }
    for (double curvature : {0.5, 1.0}) {
        PanelControls c = polygon;
        c.set(I::Curvature, curvature);
        strip.panels.push_back(lensPanel("CURVATURE " + number(curvature), "6 BLADES", lights, nullptr, c));
    }
    {
        PanelControls c = polygon;
        c.set(I::Rotation, 30.0);
        strip.panels.push_back(lensPanel("ROTATION 30", "6 BLADES", lights, nullptr, c));
    }
    for (double aspect : {0.5, 2.0}) {
        PanelControls c = base;
        c.set(I::AspectRatio, aspect);
        strip.panels.push_back(lensPanel("ASPECT " + number(aspect), "CIRCLE", lights, nullptr, c));
    }
    {
        PanelControls c = base;
        c.set(I::Shape, 6);  // 5 Star, as the first effect lists it
        strip.panels.push_back(lensPanel("5 STAR", "", lights, nullptr, c));
    }
    return strip;
}

// One small light through both effects: the first effect's samples spread
// thinner as the radius grows, the Lens engine's aperture stays whole. The
// most gain there is, so that the light outweighs the dark ground under
// even the largest disc.
LensGuideStrip bothEffectsStrip() {
    constexpr double kMostGain = 10000.0;
    const std::vector<double> radii = {15.0, 60.0, 200.0};
    const auto light = std::make_shared<const Image>(makeSingleLight(kSingleLightPanel));
    LensGuideStrip strip{"lens-both-effects.png", "ONE LIGHT THROUGH BOTH EFFECTS",
                         "LIGHT " + number(kSingleLightWidth) + " PX ACROSS  GAIN " + number(kMostGain),
                         int32_t(radii.size()),
                         {}};
    for (double radius : radii) {
        EffectValues v;
        v.radius = radius;
        v.gain = kMostGain;
        strip.panels.push_back({"VESK_SOLVANE, RADIUS " + number(radius), "BALANCED", [light, v] {
                                    SceneRenderer renderer(*light, makeHeartInSquare(kPanelHeight));
                                    return renderer.render(v);
                                }});
    }
    for (double radius : radii) {
        PanelControls c;
        c.set(I::Radius, radius).set(I::HighlightGain, kMostGain);
        strip.panels.push_back(lensPanel("LENS, RADIUS " + number(radius), "", light, nullptr, c));
    }
    return strip;
}

// The camera a 3D render of the street would have used.
PanelControls streetCamera(double focusDistance) {
    constexpr double kFStop = 1.4;
    constexpr double kLargest = 12.0;
    PanelControls c;
    c.set(I::Radius, kLargest)
        .set(I::HighlightGain, kGain)
        .set(I::DepthMode, kDepthModeCamera)
        .set(I::FocalLength, kStreetFocalLength)
        .set(I::FStop, kFStop)
        .set(I::SensorWidth, kStreetSensorWidth)
        .set(I::FocusDistance, focusDistance);
    return c;
}

std::string streetNote() {
    return number(kStreetFocalLength) + " MM  F/1.4  " + number(kStreetSensorWidth) + " MM SENSOR  RADIUS 12";
}

LensGuideStrip cameraStrip(const std::shared_ptr<const Image>& street, const std::shared_ptr<const Image>& zPass) {
    LensGuideStrip strip{"lens-camera.png", "LENS DEPTH: CAMERA MODE, A RENDER'S Z PASS", streetNote(), 5, {}};
    strip.panels.push_back(shownAsItIs("SOURCE", "NO EFFECT", street));
    PanelControls depthView = streetCamera(8.0);
    depthView.set(I::View, 2);
    strip.panels.push_back(lensPanel("Z PASS", "DEPTH VIEW", street, zPass, depthView));
    for (double focus : {2.0, 8.0, 40.0})
        strip.panels.push_back(lensPanel("FOCUS DISTANCE " + number(focus), "", street, zPass, streetCamera(focus)));
    return strip;
}

// The night scene with a depth painted by hand to follow its lamps.
PanelControls paintedFocus(double focus) {
    PanelControls c;
    c.set(I::Radius, 20.0).set(I::HighlightGain, kGain).set(I::Focus, focus);
    return c;
}

LensGuideStrip artistStrip(const std::shared_ptr<const Image>& night, const std::shared_ptr<const Image>& painted) {
    LensGuideStrip strip{"lens-artist.png", "LENS DEPTH: ARTIST MODE, A PAINTED DEPTH",
                         "RADIUS 20  GAIN " + number(kGain) + "  FOCUS 0.5", 5, {}};
    strip.panels.push_back(shownAsItIs("DEPTH LAYER", "PAINTED", painted));
    strip.panels.push_back(lensPanel("FOCUS 0.5", "", night, painted, paintedFocus(0.5)));
    PanelControls range = paintedFocus(0.5);
    range.set(I::InFocusRange, 0.4);
    strip.panels.push_back(lensPanel("IN-FOCUS RANGE 0.4", "", night, painted, range));
    PanelControls farOnly = paintedFocus(0.5);
    farOnly.set(I::NearBlur, 0.0);
    strip.panels.push_back(lensPanel("NEAR BLUR 0", "", night, painted, farOnly));
    PanelControls nearOnly = paintedFocus(0.5);
    nearOnly.set(I::FarBlur, 0.0);
    strip.panels.push_back(lensPanel("FAR BLUR 0", "", night, painted, nearOnly));
    return strip;
}

LensGuideStrip focusPullStrip(const std::shared_ptr<const Image>& night, const std::shared_ptr<const Image>& painted) {
    LensGuideStrip strip{"lens-focus-pull.png", "LENS DEPTH: A FOCUS PULL", "FOCUS KEYFRAMED 1 TO 0  RADIUS 20", 5,
                         {}};
    const std::vector<double> focus = {1.0, 0.75, 0.5, 0.25, 0.0};
    for (std::size_t n = 0; n < focus.size(); ++n)
        strip.panels.push_back(lensPanel("FRAME " + std::to_string(n + 1), "FOCUS " + number(focus[n]), night, painted,
                                         paintedFocus(focus[n])));
    return strip;
}

LensGuideStrip viewsStrip(const std::shared_ptr<const Image>& street, const std::shared_ptr<const Image>& zPass) {
    LensGuideStrip strip{"lens-views.png", "LENS: VIEW", streetNote() + "  FOCUS DISTANCE 8", 5, {}};
    const char* labels[] = {"FINAL", "DEPTH", "IN-FOCUS ZONE", "BLUR RADIUS"};
    for (int32_t view = 1; view <= 4; ++view) {
        PanelControls c = streetCamera(8.0);
        c.set(I::View, view);
        strip.panels.push_back(lensPanel(labels[view - 1], "", street, zPass, c));
    }
    // A ramp of depths from near (white, left) to far (black, right) in the
    // Blur Radius view: the view's colour for every radius, from the engine.
    // Blurs of 2.5 Radius per unit of depth reach the largest at both ends.
    const auto ramp = std::make_shared<const Image>(makePaintedDepth(kPanelWidth, kPanelHeight));
    PanelControls legend;
    legend.set(I::Radius, 20.0).set(I::InFocusRange, 0.2).set(I::NearBlur, 2.5).set(I::FarBlur, 2.5).set(I::View, 4);
    strip.panels.push_back(lensPanel("LEGEND", "NEAR TO FAR", ramp, ramp, legend));
    return strip;
}

}  // namespace

std::vector<LensGuideStrip> lensGuideStrips() {
    const auto night = std::make_shared<const Image>(makeNightScene(kPanelWidth, kPanelHeight));
    const auto painted = std::make_shared<const Image>(makePaintedDepth(kPanelWidth, kPanelHeight));
    DepthScene scene = makeLensStreet(kPanelWidth, kPanelHeight);
    const auto street = std::make_shared<const Image>(std::move(scene.picture));
    const auto zPass = std::make_shared<const Image>(std::move(scene.depth));
    return {apertureStrip(),           bothEffectsStrip(),           cameraStrip(street, zPass),
            artistStrip(night, painted), focusPullStrip(night, painted), viewsStrip(street, zPass)};
}

}  // namespace vesk::cli
