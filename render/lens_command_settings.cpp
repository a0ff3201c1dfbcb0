// Reads the Lens controls from the host's array or by checkout and converts them to the Lens engine's units
#include "render/lens_command_settings.h"

#include <cmath>
#include <type_traits>

#include "core/param_checkout.h"

namespace vesk {
namespace {

constexpr float kFixedOne = 1.52587890625e-05f;  // 1 / 65536

// A popup's 0-based choice; a value no host sends counts as the nearest choice.
int32_t choiceOf(int32_t popup, int32_t count) { return popup < 1 ? 0 : popup > count ? count - 1 : popup - 1; }

// One Lens parameter as the host stores it, whichever way it was obtained.
class LensParamReader final : public LensControlSource {
public:
    LensParamReader(const PF_InData* in_data, PF_ParamDef* const* params) : in_data_(in_data), params_(params) {}

    double slider(LensParamIndex index) const override {
        return withParam(index, [](const PF_ParamDef& def) { return def.u.fs_d.value; });
    }
    int32_t integer(LensParamIndex index) const override {
        return withParam(index, [](const PF_ParamDef& def) -> int32_t {
            switch (def.param_type) {
                case PF_Param_CHECKBOX:
                    return def.u.bd.value;
                case PF_Param_ANGLE:
                    return def.u.ad.value;
                default:
                    return def.u.pd.value;
            }
        });
    }
    PF_Fixed pointX(LensParamIndex index) const override {
        return withParam(index, [](const PF_ParamDef& def) { return def.u.td.x_value; });
    }
    PF_Fixed pointY(LensParamIndex index) const override {
        return withParam(index, [](const PF_ParamDef& def) { return def.u.td.y_value; });
    }

private:
    template <typename Read>
    std::invoke_result_t<Read, const PF_ParamDef&> withParam(LensParamIndex index, Read read) const {
        if (params_ != nullptr) return read(*params_[hostIndex(index)]);
        ParamCheckout checkout(in_data_, hostIndex(index));
        return read(checkout.param());
    }

    const PF_InData* in_data_;
    PF_ParamDef* const* params_;
};

}  // namespace

LensSettings lensSettingsFrom(const LensControlSource& read, bool depthLayer) {
    using I = LensParamIndex;
    LensSettings s;
    RenderSettings& b = s.base;
    b.radius = float(read.slider(I::Radius));
    const int32_t shape = read.integer(I::Shape);
    s.aperture.shape = LensShape(shape - 1);
    if (shape == kLensShapePolygon) {
        // A whole number of blades, however the slider was dragged.
        const double blades = read.slider(I::Blades);
        s.aperture.blades = std::isfinite(blades) ? int32_t(std::lround(std::fmin(std::fmax(blades, 0.0), 1000.0)))
                                                  : LensApertureSettings{}.blades;
        s.aperture.curvature = float(read.slider(I::Curvature));
    }
    s.aperture.aspect = float(read.slider(I::AspectRatio));
    b.rotation = float(read.integer(I::Rotation)) * kFixedOne;
    b.shape = shape == kLensShapeCustomLayer ? Shape::customLayer : Shape::circle;
    if (shape == kLensShapeCustomLayer) b.shapeChannel = read.integer(I::ShapeChannel) - 1;
    b.gain = float(read.slider(I::HighlightGain));
    s.weighting = read.integer(I::HighlightWeighting) == kLensWeightingPerChannel ? LensWeighting::channel
                                                                                  : LensWeighting::luminance;
    b.threshold = float(read.slider(I::LumaThreshold) * 0.01);
    b.softness = float(read.slider(I::LumaSoftness) * 0.01);

    LensDepthSettings& d = s.depth;
    d.enabled = depthLayer;
    if (depthLayer) {
        d.channel = DepthChannel(choiceOf(read.integer(I::DepthChannel), 3));
        const int32_t mode = choiceOf(read.integer(I::DepthMode), 3) + 1;
        d.mode = DepthMode(mode - 1);
        if (mode != kDepthModeCamera) d.invert = read.integer(I::InvertDepth) != 0;
        if (mode != kDepthModeDirect) {
            d.focusAtPoint = read.integer(I::UseFocusPoint) != 0;
            if (d.focusAtPoint) {
                d.focusX = float(read.pointX(I::FocusPoint)) * kFixedOne;
                d.focusY = float(read.pointY(I::FocusPoint)) * kFixedOne;
            }
        }
        if (mode == kDepthModeArtist) {
            if (!d.focusAtPoint) d.focus = float(read.slider(I::Focus));
            d.inFocusRange = float(read.slider(I::InFocusRange));
            d.nearBlur = float(read.slider(I::NearBlur));
            d.farBlur = float(read.slider(I::FarBlur));
        } else if (mode == kDepthModeCamera) {
            d.encoding = DepthEncoding(choiceOf(read.integer(I::DepthEncoding), 2));
            d.focalLength = float(read.slider(I::FocalLength));
            d.fStop = float(read.slider(I::FStop));
            if (!d.focusAtPoint) d.focusDistance = float(read.slider(I::FocusDistance));
            d.sensorWidth = float(read.slider(I::SensorWidth));
        }
    }
    s.view = LensView(choiceOf(read.integer(I::View), 4));
    b.repeatEdges = read.integer(I::RepeatEdges) != 0;
    b.mix = float(read.slider(I::EffectMix) * 0.01);
    return s;
}

LensSettings readLensSettings(const PF_InData* in_data, PF_ParamDef* const* params, bool depthLayer) {
    return lensSettingsFrom(LensParamReader(in_data, params), depthLayer);
}

}  // namespace vesk
