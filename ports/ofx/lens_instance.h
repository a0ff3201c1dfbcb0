// One instance of the Lens effect in an OpenFX host: its clips and controls, its geometry answers and its render
#pragma once

#include <string>

#include "ports/ofx/effect_entry.h"
#include "ports/ofx/host_suites.h"
#include "ports/ofx/lens_control_params.h"
#include "ports/ofx/property_set.h"

namespace vesk::ports {

// The Lens effect's input clips beside the standard source (General context
// only): the picture whose depth sets each pixel's blur, and the picture
// whose luminance or alpha is the Custom Layer aperture.
inline constexpr const char kLensDepthClipName[] = "Depth";
inline constexpr const char kLensShapeClipName[] = "Shape";

// Handles looked up at creation and never changed afterwards, so any number
// of the instance's actions may read them at once.
class LensInstance final : public EffectInstance {
public:
    LensInstance(const HostSuites& suites, OfxImageEffectHandle handle);

    void showControls(const HostSuites& suites) const override;
    void clipPreferences(const HostSuites& suites, const PropertySet& out) const override;
    void regionOfDefinition(const HostSuites& suites, const PropertySet& in, const PropertySet& out) const override;
    void regionsOfInterest(const HostSuites& suites, const PropertySet& in, const PropertySet& out) const override;
    bool isIdentity(const HostSuites& suites, const PropertySet& in, const PropertySet& out) const override;
    void instanceChanged(const HostSuites& suites, const PropertySet& in) const override;
    void render(const HostSuites& suites, const PropertySet& in) const override;

private:
    OfxImageEffectHandle handle_;
    OfxImageClipHandle source_ = nullptr;
    OfxImageClipHandle depth_ = nullptr;  // null in the Filter context
    OfxImageClipHandle shape_ = nullptr;  // null in the Filter context
    OfxImageClipHandle output_ = nullptr;
    LensControlHandles controls_;
};

}  // namespace vesk::ports
