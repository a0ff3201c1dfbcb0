// Renders the tool's own scene through the Lens engine at float depth and tones the result for an 8-bit picture
#include "cli/lens_scene.h"

#include "cli/display_tone.h"
#include "cli/lens_render.h"
#include "cli/world_convert.h"

namespace vesk::cli {
namespace {

constexpr int32_t kFloatDepth = 2;

}  // namespace

Image renderLensScene(const Image& scene, const Image& shapeLayer, const LensValues& values) {
    const std::unique_ptr<hostsim::World> layer = makeWorld(scene, kFloatDepth);
    const std::unique_ptr<hostsim::World> shape = makeWorld(shapeLayer, kFloatDepth);
    const PicturePlace place{0, 0, scene.width, scene.height, 0, 0};
    const LensRendered rendered = renderLensLayer(*layer, place, LensRequest{lensSettingsOf(values), shape.get(), {}});
    Image picture = forDisplay(renderedPicture(rendered.frame));
    picture.layerWidth = scene.width;
    picture.layerHeight = scene.height;
    return picture;
}

}  // namespace vesk::cli
