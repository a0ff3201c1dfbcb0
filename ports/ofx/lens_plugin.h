// The Lens effect's OpenFX plug-in record, the bundle's second
#pragma once

#include "ofxCore.h"

namespace vesk::ports {

// The record OfxGetPlugin hands out for the Lens effect; it lives as long as
// the binary.
OfxPlugin* lensPlugin();

}  // namespace vesk::ports
