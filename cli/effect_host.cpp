// Brings the module up in the simulated host the way a real host does, and turns its failures into exceptions
#include "cli/effect_host.h"

#include <cmath>
#include <cstring>

#include "host/exports.h"
#include "core/param_index.h"

namespace vesk::cli {

// Builds a simulated host around the module's two entry points and runs global, then parameter
// set-up, passing each result through check, which turns a nonzero code into an EffectError. Both
// apply overloads share writeValues and differ only in the parameter array their callback hands
// out: the host's own, or one frame's copy.
hostsim::EntryPoints moduleEntryPoints() { return {&EffectMain, &PluginDataEntryFunction2}; }

EffectHost::EffectHost() : host_(std::make_unique<hostsim::Host>(moduleEntryPoints())) {
    check(host_->globalSetup(), "global set-up");
    check(host_->paramsSetup(), "parameter set-up");
}

// The body runs before members are destroyed, so host_ is still alive for the set-down call.
EffectHost::~EffectHost() { host_->globalSetdown(); }

void EffectHost::check(PF_Err err, const std::string& what) {
    if (err == PF_Err_NONE) return;
    const char* text = host_->outData().return_msg;
    // The length is capped at the field's size, so a message that fills it without a terminating
    // zero is not read past its end.
    check(err, what, std::string(text, strnlen(text, sizeof host_->outData().return_msg)));
}

void EffectHost::check(PF_Err err, const std::string& what, const std::string& message) {
    if (err == PF_Err_NONE) return;
    // Code 4 with no message reads "global set-up failed with host error 4"; a message would
    // follow after a colon.
    std::string full = what + " failed with host error " + std::to_string(err);
    if (!message.empty()) full += ": " + message;
    throw EffectError(full, err);
}

namespace {

// Writes the given controls into a parameter array, as the host keeps them.
template <typename ParamOf>
void writeValues(const EffectValues& v, ParamOf param) {
    // An empty optional leaves the parameter's present value alone.
    auto slider = [&](ParamIndex index, const std::optional<double>& value) {
        if (value) param(index).u.fs_d.value = *value;
    };
    auto popup = [&](ParamIndex index, const std::optional<int32_t>& value) {
        if (value) param(index).u.pd.value = *value;
    };
    slider(ParamIndex::Radius, v.radius);
    slider(ParamIndex::HighlightGain, v.gain);
    slider(ParamIndex::LumaThreshold, v.threshold);
    slider(ParamIndex::LumaSoftness, v.softness);
    slider(ParamIndex::SamplingJitter, v.jitter);
    slider(ParamIndex::EffectMix, v.mix);
    slider(ParamIndex::CustomSamples, v.samples);
    popup(ParamIndex::Quality, v.quality);
    popup(ParamIndex::Processing, v.processing);
    popup(ParamIndex::Shape, v.shape);
    popup(ParamIndex::ShapeChannel, v.shapeChannel);
    if (v.repeatEdges) param(ParamIndex::RepeatEdges).u.bd.value = *v.repeatEdges ? 1 : 0;
    // The host keeps angles in 16.16 fixed point.
    if (v.rotation) param(ParamIndex::SamplingRotation).u.ad.value = PF_Fixed(std::lround(*v.rotation * 65536.0));
}

}  // namespace

void EffectHost::apply(const EffectValues& v) {
    // The host's array is addressed through hostIndex, while a frame's params take the enum value
    // directly.
    writeValues(v, [&](ParamIndex index) -> PF_ParamDef& { return host_->param(hostIndex(index)); });
}

void EffectHost::apply(const EffectValues& v, hostsim::FrameState& frame) {
    writeValues(v, [&](ParamIndex index) -> PF_ParamDef& { return frame.params.at(std::size_t(index)); });
}

}  // namespace vesk::cli
