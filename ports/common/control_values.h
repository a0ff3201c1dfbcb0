// The controls' values in the units a user types, and their conversion to the render core's settings
#pragma once

#include <array>

#include "core/render_settings.h"
#include "ports/common/control_table.h"

namespace vesk::ports {

// One value per control in the units of `solvane render`'s options: pixels,
// percent, degrees, 1-based choices, 0 or 1 for switches.
class ControlValues {
public:
    // Every control at its default.
    ControlValues();

    double get(Control control) const { return values_[std::size_t(control)]; }
    // Holds the value to what the host would store: a value that is not a
    // number becomes 0 (as the render core's sanitising treats it), then it is
    // held to the control's range; whole numbers, choices and switches round.
    void set(Control control, double value);

    // The settings the effect reads from a host holding these values.
    RenderSettings renderSettings() const;

private:
    std::array<double, kControlCount> values_{};
};

}  // namespace vesk::ports
