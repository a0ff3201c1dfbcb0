// Renders the tool's own scene through the effect at float depth and tones the result for an 8-bit picture
#include "cli/scene_renderer.h"

#include "cli/display_tone.h"
#include "cli/frame_render.h"
#include "cli/world_convert.h"

namespace vesk::cli {
namespace {

constexpr int32_t kFloatDepth = 2;

}  // namespace

SceneRenderer::SceneRenderer(const Image& scene, const Image& shapeLayer)
    : scene_(makeWorld(scene, kFloatDepth)),
      shape_(makeWorld(shapeLayer, kFloatDepth)),
      width_(scene.width),
      height_(scene.height) {}

Image SceneRenderer::render(const EffectValues& values) {
    hostsim::FrameState frame = effect_.host().frameState();
    frame.input = scene_.get();
    frame.shape = shape_.get();
    EffectHost::apply(values, frame);
    FrameRequest request;
    request.depth = kFloatDepth;
    // Bands of the layer's height: the pictures are small, so one or two
    // requests cover a frame.
    request.bandRows = height_;
    const RenderedFrame rendered = renderLayer(effect_, frame, request);
    Image picture = forDisplay(renderedPicture(rendered));
    picture.layerWidth = width_;
    picture.layerHeight = height_;
    return picture;
}

}  // namespace vesk::cli
