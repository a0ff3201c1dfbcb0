// One instance of the effect in an OpenFX host: what it looks up once, its geometry answers and its render
#pragma once

#include <string>

#include "ports/ofx/control_params.h"
#include "ports/ofx/effect_entry.h"
#include "ports/ofx/host_suites.h"
#include "ports/ofx/property_set.h"

namespace vesk::ports {

// The clips' names: the standard source and output, and the optional picture
// whose luminance or alpha is the Custom Layer aperture (General context).
inline constexpr const char kShapeClipName[] = "Shape";

// Handles looked up at creation, valid until the instance is destroyed. Never
// changed afterwards, so any number of the instance's actions may read it at
// once (the plug-in is fully safe: a host may render frames of one instance
// on several threads).
class SolvaneInstance final : public EffectInstance {
public:
    SolvaneInstance(const HostSuites& suites, OfxImageEffectHandle handle);

    // The panel's rules for the values the instance starts with.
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
    OfxImageClipHandle shape_ = nullptr;  // null in the Filter context
    OfxImageClipHandle output_ = nullptr;
    ControlHandles controls_;
};

}  // namespace vesk::ports
