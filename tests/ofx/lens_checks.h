// What the Lens plug-in's tests share: its controls by name, depth pictures, and the Lens engine's own render as the reference
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ports/common/lens_control_table.h"
#include "ports/common/layer_render.h"
#include "render_checks.h"

namespace vesk::ofxtest {

inline constexpr const char* kDepth = "Depth";

// The OpenFX name of a Lens control: its tool name with '_' for '-'.
std::string lensParamName(ports::LensControl c);
// The 1-based choice called `name` (as the tools spell it).
double lensChoice(ports::LensControl c, std::string_view name);

// One Lens control set to a value in its table's units (choices 1-based).
struct LensSetting {
    ports::LensControl control;
    double value;
};

// Sets each control on the instance (a test failure when one is missing).
void applyLens(Instance& instance, const std::vector<LensSetting>& settings);

// A painted depth for Artist mode: opaque, its luminance rising from near
// (white, left) to far (black, right) in steps, so that layers show.
Picture paintedDepth(int32_t w = 36, int32_t h = 28);
// A render's Z pass for Camera mode: opaque, the distance in scene units
// (1 to 9) in every colour channel, rising down the picture.
Picture zPass(int32_t w = 36, int32_t h = 28);

// renderLensFrame called directly on the pictures, with the settings the
// ports' one conversion makes of these values for the layer: what the
// plug-in must give. `depth` of another size than the source is stretched.
Picture lensEngineRender(const Picture& source, const std::vector<LensSetting>& settings, ports::LayerSize layer,
                         const Picture* shape = nullptr, const Picture* depth = nullptr);

// The picture as a host stores it premultiplied at 8 or 16 bits, read back
// as floats.
Picture storedAtDepth(const Picture& p, const std::string& depth);

}  // namespace vesk::ofxtest
