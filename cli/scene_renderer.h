// The effect over a picture the tool made itself, rendered for display: what the demo sheet and the guide show
#pragma once

#include <cstdint>
#include <memory>

#include "cli/effect_host.h"
#include "cli/image_io.h"
#include "cli/options.h"
#include "hostsim/world.h"

namespace vesk::cli {

// The effect loaded with one scene as its layer and one picture as its shape
// layer, rendering at 32-bit float through the smart protocol. Only one may
// exist at a time (it holds an EffectHost).
class SceneRenderer {
public:
    SceneRenderer(const Image& scene, const Image& shapeLayer);

    // The scene through the effect with `values` (every other control at its
    // default), toned for display by forDisplay. Its place says where the
    // layer lies in it: a result grown by Repeat Edge Pixels off starts left
    // of and above the layer.
    Image render(const EffectValues& values);

private:
    EffectHost effect_;
    std::unique_ptr<hostsim::World> scene_;
    std::unique_ptr<hostsim::World> shape_;
    int32_t width_, height_;
};

}  // namespace vesk::cli
