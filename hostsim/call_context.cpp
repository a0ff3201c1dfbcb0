// A call that renders a frame of its own: the frame's layer parameters point at the frame's worlds
#include "hostsim/call_context.h"

namespace vesk::hostsim {

void CallContext::attach(const FrameState* state) {
    if (state == nullptr) return;
    frame = *state;
    fillLayerParam(frame->params[slotOf(ParamIndex::Input)], frame->input);
    fillLayerParam(frame->params[slotOf(ParamIndex::ShapeLayer)], frame->shape);
    for (std::size_t i = 0; i < frameParamPtrs.size(); ++i) frameParamPtrs[i] = &frame->params[i];
    // A frame's record starts with the output at the layer's origin.
    outputOrigin = PF_Point{0, 0};
}

}  // namespace vesk::hostsim
