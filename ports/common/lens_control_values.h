// The Lens controls' values in the units a user types, and their conversion to the Lens engine's settings
#pragma once

#include <array>
#include <cstdint>

#include "cpu/lens/lens_settings.h"
#include "ports/common/lens_control_table.h"

namespace vesk::ports {

// One value per Lens control in its table units: pixels, percent,
// millimetres, degrees, 1-based choices, 0 or 1 for switches, the Focus
// Point in percent of the layer.
class LensControlValues {
public:
    // Every control at its default.
    LensControlValues();

    double get(LensControl control) const { return values_[std::size_t(control)]; }
    // Holds the value to what the host would store, as ControlValues::set
    // does: not a number becomes 0, then the control's range; whole numbers,
    // choices and switches round.
    void set(LensControl control, double value);

    // The settings the Lens effect reads from a host holding these values,
    // for a layer `width` x `height` (where the Focus Point lands) with or
    // without a depth picture (which switches depth of field on).
    LensSettings lensSettings(int32_t width, int32_t height, bool depthPicture) const;

private:
    std::array<double, kLensControlCount> values_{};
};

}  // namespace vesk::ports
