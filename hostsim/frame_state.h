// One frame's own layer, values and time, so the simulated host can render several frames at once
#pragma once

#include <cstdint>

#include "AE_Effect.h"
#include "hostsim/param_array.h"
#include "hostsim/world.h"

namespace vesk::hostsim {

// What one frame of a render sees when the host renders several frames at
// once: its own layer, its own parameter values (as checked out at its own
// time) and its own time. A render given one reads nothing of the host's
// current layer or values, so frames with different inputs and values can run
// on several threads at once.
struct FrameState {
    World* input = nullptr;
    // Where the input world's pixel (0, 0) lies in layer coordinates; a world
    // larger than the layer, starting left of or above it, is overscan.
    int32_t inputOriginX = 0, inputOriginY = 0;
    // The layer's own size; 0: the input world's size.
    int32_t layerWidth = 0, layerHeight = 0;
    World* shape = nullptr;
    World* depth = nullptr;  // an effect's depth layer, where it has one
    ParamArray params{};
    A_long time = 0;

    int32_t width() const { return layerWidth > 0 || input == nullptr ? layerWidth : input->width(); }
    int32_t height() const { return layerHeight > 0 || input == nullptr ? layerHeight : input->height(); }
};

}  // namespace vesk::hostsim
