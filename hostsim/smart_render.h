// The smart render protocol: pre-render with its layer requests, then smart render with pixel and output checkouts
#pragma once

#include <optional>
#include <vector>

#include "AE_Effect.h"
#include "AE_EffectCB.h"
#include "hostsim/call_context.h"
#include "hostsim/depth.h"
#include "hostsim/frame_run.h"
#include "hostsim/frame_state.h"

namespace vesk::hostsim {

class Host;

// Drives one frame through pre-render and smart render, holding the effect to
// what it asked for: only requested layers check out, each once, at the
// render's depth, and pre-render data is deleted by the effect's own function.
class SmartRender {
public:
    explicit SmartRender(Host& host) : host_(host) {}

    // Pre-render alone; `requests` gets every checkout_layer call.
    PF_Err preRender(PF_PreRenderExtra& extra, std::vector<LayerRequest>* requests);
    // The whole frame; without a request, the host asks for everything.
    FrameRun render(Depth depth, std::optional<PF_LRect> request, const FrameState* frame,
                    const SmartRenderGate& gate = {});

private:
    Host& host_;
};

}  // namespace vesk::hostsim
