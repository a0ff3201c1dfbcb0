// The Lens effect's exports and layout for the scenarios, stated on the test side like the first effect's positions
#pragma once

#include "hostsim/host.h"

namespace vesk::testing {

// Where each Lens control sits in the host's parameter array, written out on
// the test side: stored projects rely on these positions.
enum LensPosition : int {
    kLensAbout = 1,
    kLensRadius = 2,
    kLensApertureGroup = 3,
    kLensShape = 4,
    kLensBlades = 5,
    kLensCurvature = 6,
    kLensAspect = 7,
    kLensRotation = 8,
    kLensShapeLayer = 9,
    kLensShapeChannel = 10,
    kLensApertureEnd = 11,
    kLensGain = 12,
    kLensWeighting = 13,
    kLensThreshold = 14,
    kLensSoftness = 15,
    kLensDepthGroup = 16,
    kLensDepthLayer = 17,
    kLensDepthChannel = 18,
    kLensDepthMode = 19,
    kLensInvertDepth = 20,
    kLensFocus = 21,
    kLensUseFocusPoint = 22,
    kLensFocusPoint = 23,
    kLensInFocusRange = 24,
    kLensNearBlur = 25,
    kLensFarBlur = 26,
    kLensCameraGroup = 27,
    kLensDepthEncoding = 28,
    kLensFocalLength = 29,
    kLensFStop = 30,
    kLensFocusDistance = 31,
    kLensSensorWidth = 32,
    kLensCameraEnd = 33,
    kLensDepthEnd = 34,
    kLensView = 35,
    kLensRepeatEdges = 36,
    kLensMix = 37,
    kLensParamCount = 38,
};

inline constexpr hostsim::EffectLayout kLensLayout{"LensEffectMain", kLensParamCount, kLensShapeLayer,
                                                   kLensDepthLayer};

// The module under test's Lens effect: linked in natively, loaded from the
// .aex on Windows.
hostsim::EntryPoints lensEntryPoints();

}  // namespace vesk::testing
