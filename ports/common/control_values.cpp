// Turns user-unit control values into render settings the way the effect reads them from its host
#include "ports/common/control_values.h"

#include <algorithm>
#include <cmath>

#include "core/param_index.h"
#include "render/read_settings.h"

namespace vesk::ports {

ControlValues::ControlValues() {
    for (std::size_t i = 0; i < kControlCount; ++i) values_[i] = controlTable()[i].dephault;
}

void ControlValues::set(Control control, double value) {
    const ControlInfo& info = controlInfo(control);
    double v = std::isfinite(value) ? value : 0.0;
    v = std::clamp(v, info.min, info.max);
    if (info.kind != ControlKind::Number && info.kind != ControlKind::Angle) v = std::round(v);
    values_[std::size_t(control)] = v;
}

RenderSettings ControlValues::renderSettings() const {
    RenderSettings s;
    s.radius = float(get(Control::Radius));
    s.gain = float(get(Control::Gain));
    s.shape = shapeFromPopup(int32_t(get(Control::Shape)));
    s.repeatEdges = get(Control::RepeatEdges) != 0.0;
    s.sampleCount = sampleCountForQuality(int32_t(get(Control::Quality)), get(Control::Samples));
    s.mix = float(get(Control::Mix) * 0.01);
    s.threshold = float(get(Control::Threshold) * 0.01);
    s.softness = float(get(Control::Softness) * 0.01);
    s.jitter = float(get(Control::Jitter) * 0.01);
    // The host stores an angle as 16.16 fixed point, so the effect never sees
    // finer steps; rounding the same way gives the same pattern as the host.
    const double fixed = std::clamp(std::round(get(Control::Rotation) * 65536.0), -2147483648.0, 2147483647.0);
    s.rotation = float(int32_t(fixed)) * 1.52587890625e-05f;
    if (s.shape == Shape::customLayer) s.shapeChannel = int32_t(get(Control::ShapeChannel)) - 1;
    return s;
}

}  // namespace vesk::ports
