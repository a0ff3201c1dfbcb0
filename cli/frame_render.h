// One frame from the effect as a host would ask for it: depth, protocol, crop and band size
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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

// A rendered frame as the host's pixels at the render depth, and where its
// pixel (0, 0) lies in layer coordinates.
struct RenderedFrame {
    std::unique_ptr<hostsim::World> pixels;
    int32_t left = 0;
    int32_t top = 0;
};

// Renders one frame: its layer, values and time. The smart path first asks
// for nothing to learn the maximum result rectangle, then requests it in
// horizontal bands, as a host rendering in tiles does. Throws EffectError
// when a command fails or is cancelled (PF_Interrupt_CANCEL). Several frames
// may render at once on different threads.
RenderedFrame renderLayer(EffectHost& effect, const hostsim::FrameState& frame, const FrameRequest& request);

// The rendered frame as a picture, at its place in layer coordinates.
Image renderedPicture(const RenderedFrame& rendered);

// Writes the rendered frame to `path` as writeImage writes its picture placed
// in the source's layer and file windows: 8-bit PNG at depth 8, else 16-bit
// PNG, or OpenEXR by the name. An 8-bit render to PNG goes straight from the
// host's pixels.
void writeRendered(const std::string& path, const RenderedFrame& rendered, const PicturePlace& source);
// The same for a rendered picture (its own place from renderedPicture),
// written as a PNG at `pngBits` (8 or 16), with a gAMA chunk of `pngGamma`
// when given, or as OpenEXR.
void writePlaced(const std::string& path, Image picture, const PicturePlace& source, int pngBits,
                 std::optional<double> pngGamma = std::nullopt);

}  // namespace vesk::cli
