// The banner pixels the module must hand the host, as an independent reference for the scenarios
#pragma once

#include <cstdint>
#include <vector>

namespace vesk::testing {

// The banner's pixels as the module must hand them to the host: 960 x 240
// BGRA, straight alpha, rows of 3,840 bytes. Natively the module's own
// decode; on Windows a decoding of the same PNG made by the test program.
std::vector<uint8_t> referenceBannerPixels();

}  // namespace vesk::testing
