// Turns user-unit control values into render settings the way the effect reads them from its host
#include "ports/common/control_values.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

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

namespace {

// The values as a host holding them would hand them to the effect. These
// controls have no Processing popup: the render driver's Auto.
class StoredValues final : public ControlSource {
public:
    explicit StoredValues(const ControlValues& values) : values_(values) {}

    double slider(ParamIndex index) const override { return values_.get(controlAt(index)); }
    int32_t integer(ParamIndex index) const override {
        if (index == ParamIndex::Processing) return 1;
        const double v = values_.get(controlAt(index));
        // The host stores an angle as 16.16 fixed point, so the effect never
        // sees finer steps; rounding the same way gives the host's pattern.
        if (index == ParamIndex::SamplingRotation)
            return int32_t(std::clamp(std::round(v * 65536.0), -2147483648.0, 2147483647.0));
        return int32_t(v);
    }

private:
    static Control controlAt(ParamIndex index) {
        for (std::size_t i = 0; i < kControlCount; ++i)
            if (controlTable()[i].index == index) return Control(i);
        throw std::logic_error("no control at that position");
    }

    const ControlValues& values_;
};

}  // namespace

RenderSettings ControlValues::renderSettings() const { return settingsFrom(StoredValues(*this)); }

}  // namespace vesk::ports
