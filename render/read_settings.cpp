// Reads the controls from the host's array or by checkout and converts them to the filter's units
#include "render/read_settings.h"

#include <cmath>

#include "core/param_index.h"
#include "core/param_checkout.h"

namespace vesk {
namespace {

// One parameter value as the host stores it, whichever way it was obtained.
class ParamReader final : public ControlSource {
public:
    // Both pointers are borrowed, so the reader must not outlive the call that supplied them. A
    // null params makes each read go through a checkout instead.
    ParamReader(const PF_InData* in_data, PF_ParamDef* const* params) : in_data_(in_data), params_(params) {}

    double slider(ParamIndex index) const override {
        // The array is indexed by host index, and the entry is dereferenced without a null check.
        if (params_ != nullptr) return params_[hostIndex(index)]->u.fs_d.value;
        // The checkout is a local object, so the value is copied out before the checkout ends.
        ParamCheckout checkout(in_data_, hostIndex(index));
        return checkout.param().u.fs_d.value;
    }
    // Popups, checkboxes and angles all keep a 32-bit value first in their record.
    int32_t integer(ParamIndex index) const override {
        if (params_ != nullptr) return valueOf(*params_[hostIndex(index)]);
        ParamCheckout checkout(in_data_, hostIndex(index));
        return valueOf(checkout.param());
    }

private:
    static int32_t valueOf(const PF_ParamDef& def) {
        // The type stored in the record picks the union member, so callers need not say which kind
        // of control they read.
        switch (def.param_type) {
            case PF_Param_CHECKBOX:
                return def.u.bd.value;
            case PF_Param_ANGLE:
                return def.u.ad.value;
            default:
                return def.u.pd.value;
        }
    }

    const PF_InData* in_data_;
    PF_ParamDef* const* params_;
};

}  // namespace

double hostRatio(const PF_RationalScale& ratio) {
    // A zero denominator counts as no scaling.
    if (ratio.den == 0) return 1.0;
    // Both parts become doubles before the division: 1/2 gives 0.5 rather than 0, and a negative
    // numerator is not turned unsigned by the denominator's type.
    return double(ratio.num) / double(ratio.den);
}

int32_t sampleCountForQuality(int32_t qualityPopup, double customSamples) {
    static constexpr int32_t table[] = {48, 96, 192, 384};
    // The popup is 1-based, so choice 3 reads table[2], which is 192. Other choices fall through
    // to the custom count.
    if (qualityPopup >= 1 && qualityPopup <= 4) return table[qualityPopup - 1];
    // NaN and huge values must not reach the integer conversion.
    if (!(customSamples >= 1.0)) return 1;
    // Custom counts end up between 1 and 1000, with the fraction dropped: 250.9 becomes 250.
    if (customSamples >= 1000.0) return 1000;
    return int32_t(std::trunc(customSamples));
}

RenderSettings readSettings(const PF_InData* in_data, PF_ParamDef* const* params) {
    return settingsFrom(ParamReader(in_data, params));
}

RenderSettings settingsFrom(const ControlSource& read) {
    RenderSettings s;
    s.radius = float(read.slider(ParamIndex::Radius));
    s.gain = float(read.slider(ParamIndex::HighlightGain));
    s.shape = shapeFromPopup(read.integer(ParamIndex::Shape));
    s.repeatEdges = read.integer(ParamIndex::RepeatEdges) != 0;
    const int32_t quality = read.integer(ParamIndex::Quality);
    // The 0.0 is a placeholder that presets ignore; passing it avoids reading the custom slider.
    s.sampleCount = (quality >= 1 && quality <= 4)
                        ? sampleCountForQuality(quality, 0.0)
                        : sampleCountForQuality(quality, read.slider(ParamIndex::CustomSamples));
    s.cpuOnly = read.integer(ParamIndex::Processing) == kProcessingCpu ? 1 : 0;
    // Percent becomes a fraction, so 50 is stored as 0.5. The next three controls convert the same
    // way.
    s.mix = float(read.slider(ParamIndex::EffectMix) * 0.01);
    s.threshold = float(read.slider(ParamIndex::LumaThreshold) * 0.01);
    s.softness = float(read.slider(ParamIndex::LumaSoftness) * 0.01);
    s.jitter = float(read.slider(ParamIndex::SamplingJitter) * 0.01);
    // The factor is 1/65536, which undoes the 16.16 format: a stored 5898240 becomes 90 degrees.
    s.rotation = float(read.integer(ParamIndex::SamplingRotation)) * 1.52587890625e-05f;
    // The 1-based popup becomes a 0-based channel; for other shapes the field keeps its default.
    if (s.shape == Shape::customLayer) s.shapeChannel = read.integer(ParamIndex::ShapeChannel) - 1;
    return s;
}

RenderContext makeRenderContext(const PF_InData* in_data) {
    RenderContext c;
    c.width = in_data->width;
    c.height = in_data->height;
    c.downsampleX = hostRatio(in_data->downsample_x);
    c.downsampleY = hostRatio(in_data->downsample_y);
    c.pixelAspect = hostRatio(in_data->pixel_aspect_ratio);
    // The lambda captures nothing and gets the input record back through abortContext. A host
    // without an abort callback never cancels.
    c.abort = [](void* context) -> bool {
        auto* in = static_cast<const PF_InData*>(context);
        return in->inter.abort != nullptr && in->inter.abort(in->effect_ref) != 0;
    };
    // The cast only fits the untyped context pointer, since the lambda restores the const. The
    // record must stay alive as long as the context is used.
    c.abortContext = const_cast<PF_InData*>(in_data);
    return c;
}

}  // namespace vesk
