// How the plug-in's actions fail: a status for the host, and what to tell the user
#pragma once

#include <string>
#include <string_view>

#include "ofxCore.h"

namespace vesk::ports {

// Thrown inside an action; the dispatcher is the only place that turns it into
// the action's result, after showing `message` (when there is one) through
// the host's message suite.
struct OfxFailure {
    OfxStatus status = kOfxStatFailed;
    std::string message;
};

// A described failure of the effect: "vesk_Solvane: <what>", kOfxStatFailed.
[[noreturn]] void failAction(const std::string& what);
// The same for the bundle's effect called `effect`: "<effect>: <what>".
[[noreturn]] void failAction(std::string_view effect, const std::string& what);

// A host call's status as the action's failure, worded "the host could not
// <what> <name> (status N)"; exhausted memory stays the memory failure, which
// the host reports itself.
void checkHostCall(OfxStatus status, std::string_view what, std::string_view name);

// The handle a host call handed back. A call that succeeded without one is a
// bad handle: nothing past it could use the null.
template <class Handle>
Handle handedBack(OfxStatus status, Handle handle) {
    if (status != kOfxStatOK || handle == nullptr)
        throw OfxFailure{status == kOfxStatOK ? kOfxStatErrBadHandle : status, {}};
    return handle;
}

}  // namespace vesk::ports
