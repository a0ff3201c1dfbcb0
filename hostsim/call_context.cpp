// A call that renders a frame of its own: the frame's layer parameters point at the frame's worlds
#include "hostsim/call_context.h"

#include "hostsim/host.h"

namespace vesk::hostsim {

void CallContext::attach(const FrameState* state) {
    if (state == nullptr) return;
    frame = *state;
    fillLayerParam(frame->params[slotOf(ParamIndex::Input)], frame->input);
    const EffectLayout& layout = host->layout();
    fillLayerParam(frame->params.at(std::size_t(layout.shapeLayer)), frame->shape);
    if (layout.depthLayer >= 0) fillLayerParam(frame->params.at(std::size_t(layout.depthLayer)), frame->depth);
    for (std::size_t i = 0; i < frameParamPtrs.size(); ++i) frameParamPtrs[i] = &frame->params[i];
    // A frame's record starts with the output at the layer's origin.
    outputOrigin = PF_Point{0, 0};
}

}  // namespace vesk::hostsim
