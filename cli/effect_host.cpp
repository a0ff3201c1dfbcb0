#include "cli/effect_host.h"

#include <cmath>
#include <cstring>

#include "host/exports.h"
#include "params/param_index.h"

namespace vesk::cli {

hostsim::EntryPoints moduleEntryPoints() { return {&EffectMain, &PluginDataEntryFunction2}; }

EffectHost::EffectHost() : host_(std::make_unique<hostsim::Host>(moduleEntryPoints())) {
    check(host_->globalSetup(), "global set-up");
    check(host_->paramsSetup(), "parameter set-up");
}

EffectHost::~EffectHost() { host_->globalSetdown(); }

void EffectHost::check(PF_Err err, const std::string& what) {
    if (err == PF_Err_NONE) return;
    std::string message = what + " failed with host error " + std::to_string(err);
    const char* text = host_->outData().return_msg;
    const std::size_t length = strnlen(text, sizeof host_->outData().return_msg);
    if (length != 0) message += ": " + std::string(text, length);
    throw EffectError(message, err);
}

void EffectHost::apply(const EffectValues& v) {
    hostsim::Host& h = *host_;
    auto slider = [&](ParamIndex index, const std::optional<double>& value) {
        if (value) h.setSlider(index, *value);
    };
    auto popup = [&](ParamIndex index, const std::optional<int32_t>& value) {
        if (value) h.setPopup(index, *value);
    };
    slider(Radius, v.radius);
    slider(HighlightGain, v.gain);
    slider(LumaThreshold, v.threshold);
    slider(LumaSoftness, v.softness);
    slider(SamplingJitter, v.jitter);
    slider(EffectMix, v.mix);
    slider(CustomSamples, v.samples);
    popup(Quality, v.quality);
    popup(Processing, v.processing);
    popup(Shape, v.shape);
    popup(ShapeChannel, v.shapeChannel);
    if (v.repeatEdges) h.setCheckbox(RepeatEdges, *v.repeatEdges);
    // The host keeps angles in 16.16 fixed point.
    if (v.rotation) h.setAngle(SamplingRotation, PF_Fixed(std::lround(*v.rotation * 65536.0)));
}

}  // namespace vesk::cli
