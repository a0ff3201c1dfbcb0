// One frame from the effect as a host would ask for it: depth, protocol, crop and band size
#pragma once

#include <cstdint>
#include <functional>

#include "cli/effect_host.h"
#include "cli/image_io.h"

namespace vesk::cli {

// How to ask the host's effect for one frame.
struct FrameRequest {
    int32_t depth = 2;     // 0: 8 bits, 1: 16 bits, 2: 32-bit float
    bool classic = false;  // frame set-up and render instead of pre-render and smart render
    bool crop = false;     // only the layer's own area instead of the whole result
    int32_t bandRows = 0;  // rows per smart-render request; 0 picks a size
    // Called after each band with the number done and the total.
    std::function<void(int32_t done, int32_t total)> progress;
};

// A rendered picture and where its pixel (0, 0) lies in layer coordinates.
struct RenderedFrame {
    Image image;
    int32_t left = 0;
    int32_t top = 0;
};

// Renders one frame: its layer, values and time. The smart path first asks
// for nothing to learn the maximum result rectangle, then requests it in
// horizontal bands, as a host rendering in tiles does. Throws EffectError
// when a command fails or is cancelled (PF_Interrupt_CANCEL). Several frames
// may render at once on different threads.
RenderedFrame renderLayer(EffectHost& effect, const hostsim::FrameState& frame, const FrameRequest& request);

// The rendered picture, placed in the source's layer coordinates and file
// windows, as it is written out.
Image& placedLikeSource(RenderedFrame& rendered, const Image& source);

}  // namespace vesk::cli
