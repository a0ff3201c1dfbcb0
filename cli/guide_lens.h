// The user guide's Lens chapter pictures: the iris, both effects on one light, the depth modes, a focus pull and the views
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/image_io.h"

namespace vesk::cli {

// One panel of a Lens strip: made when the strip is drawn, so that a strip
// of renders costs nothing until then.
struct LensGuidePanel {
    std::string label;
    std::string note;
    std::function<Image()> make;
    bool rendered = true;  // a render (counted for progress), not a picture shown as it is
};

struct LensGuideStrip {
    std::string file;
    std::string title;
    std::string note;
    int32_t columns = 5;
    std::vector<LensGuidePanel> panels;
};

// Every strip of the Lens chapter. The Lens panels go through the Lens
// engine's frame driver (renderLensFrame) at 32-bit float, with settings
// from the Lens controls' stored values by the one conversion hosts use
// (lensSettingsFrom), every control the panel does not name at its default;
// the first effect's panels go through the simulated host as the rest of
// the guide's do. A panel that renders the first effect makes its own
// SceneRenderer, so none may exist while the strips are drawn.
std::vector<LensGuideStrip> lensGuideStrips();

}  // namespace vesk::cli
