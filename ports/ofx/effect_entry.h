// One dispatcher for every effect of the bundle: an effect is its descriptions and an instance that answers the actions
#pragma once

#include <memory>

#include "ofxCore.h"
#include "ports/ofx/host_suites.h"
#include "ports/ofx/property_set.h"

namespace vesk::ports {

// An instance's answers. The host may call any of them on several threads at
// once, so none may change the instance.
class EffectInstance {
public:
    virtual ~EffectInstance() = default;
    // The panel's rules for the values the instance starts with.
    virtual void showControls(const HostSuites& suites) const = 0;
    virtual void clipPreferences(const HostSuites& suites, const PropertySet& out) const = 0;
    virtual void regionOfDefinition(const HostSuites& suites, const PropertySet& in, const PropertySet& out) const = 0;
    virtual void regionsOfInterest(const HostSuites& suites, const PropertySet& in, const PropertySet& out) const = 0;
    virtual bool isIdentity(const HostSuites& suites, const PropertySet& in, const PropertySet& out) const = 0;
    virtual void instanceChanged(const HostSuites& suites, const PropertySet& in) const = 0;
    virtual void render(const HostSuites& suites, const PropertySet& in) const = 0;
};

// What differs from one effect of the bundle to the next.
struct EffectKind {
    // Begins every message the user reads about it.
    const char* displayName;
    void (*describe)(const HostSuites& suites, OfxImageEffectHandle descriptor);
    void (*describeInContext)(const HostSuites& suites, OfxImageEffectHandle descriptor, const PropertySet& in);
    std::unique_ptr<EffectInstance> (*create)(const HostSuites& suites, OfxImageEffectHandle handle);
};

// The OfxPlugin::mainEntry of `kind`: runs the action, and turns every
// failure into a status of the standard's, after telling the user why.
OfxStatus runAction(const EffectKind& kind, const char* action, const void* handle, OfxPropertySetHandle inArgs,
                    OfxPropertySetHandle outArgs);

// A plain function for the plug-in record, one per kind.
template <const EffectKind& Kind>
OfxStatus mainEntryOf(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                      OfxPropertySetHandle outArgs) {
    return runAction(Kind, action, handle, inArgs, outArgs);
}

}  // namespace vesk::ports
