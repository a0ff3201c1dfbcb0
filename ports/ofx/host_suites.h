// The host's bootstrap record and the suites the plug-in calls, shared by every thread the host runs actions on
#pragma once

#include "ofxCore.h"
#include "ofxImageEffect.h"
#include "ofxMemory.h"
#include "ofxMessage.h"
#include "ofxParam.h"
#include "ofxProperty.h"

namespace vesk::ports {

// One consistent view of what the host offers. The three required suites are
// never null in a view handed to an action; memory and message may be.
struct HostSuites {
    const OfxPropertySuiteV1* property = nullptr;
    const OfxImageEffectSuiteV1* effect = nullptr;
    const OfxParameterSuiteV1* param = nullptr;
    const OfxMemorySuiteV1* memory = nullptr;  // null: the process heap
    const OfxMessageSuiteV1* message = nullptr;
};

// OfxPlugin::setHost: remembers the host. May be called again, from any thread.
void rememberHost(OfxHost* host);

// The load action: fetches the suites. Hosts have been seen to send it once
// per frame, on each frame's own thread, while other frames render, and never
// to unload in between, so it is safe to repeat at any time. Throws
// OfxFailure(kOfxStatErrMissingHostFeature) when a required suite is missing.
// Nothing is torn down at unload: the suites stay valid while the binary is
// loaded, and a late action on another thread may still be using them.
void loadSuites();

// The suites for an action; OfxFailure(kOfxStatErrMissingHostFeature) when
// the host never loaded the plug-in.
HostSuites hostSuites();

}  // namespace vesk::ports
