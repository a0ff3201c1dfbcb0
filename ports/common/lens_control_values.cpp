// Turns user-unit Lens control values into the Lens engine's settings through the module's own conversion
#include "ports/common/lens_control_values.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "render/lens_command_settings.h"

namespace vesk::ports {

LensControlValues::LensControlValues() {
    for (std::size_t i = 0; i < kLensControlCount; ++i) values_[i] = lensControlTable()[i].dephault;
}

void LensControlValues::set(LensControl control, double value) {
    const LensControlInfo& info = lensControlInfo(control);
    double v = std::isfinite(value) ? value : 0.0;
    v = std::clamp(v, info.min, info.max);
    if (info.kind != ControlKind::Number && info.kind != ControlKind::Angle) v = std::round(v);
    values_[std::size_t(control)] = v;
}

namespace {

// The host stores angles and points as 16.16 fixed point, so the effect never
// sees finer steps; rounding the same way gives the host's numbers.
PF_Fixed fixedOf(double v) { return PF_Fixed(std::clamp(std::round(v * 65536.0), -2147483648.0, 2147483647.0)); }

// The values as a host holding them would hand them to the Lens effect.
class StoredLensValues final : public LensControlSource {
public:
    StoredLensValues(const LensControlValues& values, int32_t width, int32_t height)
        : values_(values), width_(width), height_(height) {}

    double slider(LensParamIndex index) const override { return values_.get(controlAt(index)); }
    int32_t integer(LensParamIndex index) const override {
        const LensControl control = controlAt(index);
        const double v = values_.get(control);
        return lensControlInfo(control).kind == ControlKind::Angle ? fixedOf(v) : int32_t(v);
    }
    // A point control holds layer pixels; the percent of the layer it was
    // given in becomes them as the host turns its default into them.
    PF_Fixed pointX(LensParamIndex) const override {
        return fixedOf(values_.get(LensControl::FocusPointX) * 0.01 * width_);
    }
    PF_Fixed pointY(LensParamIndex) const override {
        return fixedOf(values_.get(LensControl::FocusPointY) * 0.01 * height_);
    }

private:
    static LensControl controlAt(LensParamIndex index) {
        for (std::size_t i = 0; i < kLensControlCount; ++i)
            if (lensControlTable()[i].index == index && lensControlTable()[i].axis == PointAxis::none)
                return LensControl(i);
        throw std::logic_error("no Lens control at that position");
    }

    const LensControlValues& values_;
    int32_t width_;
    int32_t height_;
};

}  // namespace

LensSettings LensControlValues::lensSettings(int32_t width, int32_t height, bool depthPicture) const {
    return lensSettingsFrom(StoredLensValues(*this, width, height), depthPicture);
}

}  // namespace vesk::ports
