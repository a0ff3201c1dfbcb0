// How the plug-in's actions fail: a status for the host, and what to tell the user
#pragma once

#include <string>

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

}  // namespace vesk::ports
