// What a whole frame through either render protocol gives back, and the output world the host lends it
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "hostsim/call_context.h"
#include "hostsim/depth.h"
#include "hostsim/world.h"

namespace vesk::hostsim {

// Result of a whole frame through one of the two render protocols.
struct FrameRun {
    PF_Err err = PF_Err_NONE;
    PF_Err setupErr = PF_Err_NONE;  // frame set-up or pre-render
    std::unique_ptr<World> output;
    PF_LRect resultRect{};               // smart: result rectangle; classic: output extent in layer coordinates
    PF_LRect maxResultRect{};            // smart only
    std::vector<LayerRequest> requests;  // smart only
    std::vector<A_long> pixelCheckouts;  // smart: ids checked out for pixels, in order
    std::vector<A_long> pixelCheckins;
    bool outputCheckedOut = false;
    bool dropped = false;  // smart: the host dropped the frame after pre-render
    std::string message;  // what the effect left in this frame's return-message field
};

// Asked between pre-render and smart render, with what pre-render gave; false
// drops the frame there, as a host does that needs only the frame's extent.
using SmartRenderGate = std::function<bool(const PF_PreRenderOutput&)>;

// An output world as the host lends it: guard bytes before the first and
// after the last row, so a write outside the buffer shows up even where it
// lands in memory the host owns, and every pixel garbage, so a pixel the
// effect forgets shows up too.
std::unique_ptr<World> lentOutput(int32_t width, int32_t height, Depth depth, int32_t rowPaddingBytes, int32_t originX,
                                  int32_t originY);

// The return-message field's text.
std::string messageOf(const PF_OutData& out);

}  // namespace vesk::hostsim
