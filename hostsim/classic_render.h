// The classic render protocol: frame set-up, which sizes the output, then render into it
#pragma once

#include "hostsim/depth.h"
#include "hostsim/frame_run.h"
#include "hostsim/frame_state.h"

namespace vesk::hostsim {

class Host;

// Drives one frame through frame set-up and render. The classic protocol
// hands over input and output at one depth, so the input must already be at
// the render's depth.
class ClassicRender {
public:
    explicit ClassicRender(Host& host) : host_(host) {}

    FrameRun render(Depth depth, const FrameState* frame);

private:
    Host& host_;
};

}  // namespace vesk::hostsim
