// One command's identity, handed to the effect as its effect reference, with what that command checked out
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "AE_Effect.h"
#include "hostsim/depth.h"
#include "hostsim/frame_state.h"
#include "hostsim/param_array.h"
#include "hostsim/world.h"

namespace vesk::hostsim {

class Host;

// One checkout_layer request of a pre-render.
struct LayerRequest {
    PF_ParamIndex index = 0;
    A_long checkoutId = 0;
    PF_RenderRequest request{};
    A_long time = 0, timeStep = 0;
    A_u_long timeScale = 0;
};

// What one command call owns: the suite functions have no context argument,
// but every callback gets the effect reference, so per-command state lives
// here rather than in the host.
struct CallContext {
    Host* host = nullptr;
    // Smart rendering: what pre-render asked for, and what is checked out.
    std::map<A_long, LayerRequest> requests;
    std::vector<LayerRequest> log;
    std::map<A_long, std::unique_ptr<World>> pixels;
    std::vector<A_long> pixelCheckouts, pixelCheckins;
    std::unique_ptr<World> output;
    Depth outputDepth = Depth::Bits8;
    PF_LRect outputRect{};
    bool outputCheckedOut = false;
    // Which definition holds which checkout, latest last: a command holds a
    // few at a time, so a short list beats a tree.
    std::vector<std::pair<const PF_ParamDef*, PF_ParamIndex>> paramCheckouts;
    // A frame rendered with its own state; its layer parameters point at its worlds.
    std::optional<FrameState> frame;
    ParamPointers frameParamPtrs{};
    // Where the output's origin lies, for this call alone; unset: the host's record says.
    std::optional<PF_Point> outputOrigin;

    // Renders `frame` (when given) instead of the host's current layer and
    // values; `host` must be set first, for the effect's layout.
    void attach(const FrameState* frame);
};

// The effect reference the host hands out is opaque to the module; here it is
// the command's call context.
inline CallContext& callOf(PF_ProgPtr ref) { return *reinterpret_cast<CallContext*>(ref); }
inline PF_ProgPtr refOf(CallContext& call) { return reinterpret_cast<PF_ProgPtr>(&call); }

}  // namespace vesk::hostsim
