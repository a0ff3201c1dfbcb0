// The controls' positions stated again on the test side, so a reordering in the module cannot go unseen
#pragma once

// Where each control sits in the host's parameter array, written out on the
// test side: stored projects rely on these positions, so the scenarios state
// them rather than borrow the module's own table.
namespace vesk::testing {

enum ParamPosition : int {
    kAbout = 1,
    kQuality = 2,
    kCustomSamples = 3,
    kProcessing = 4,
    kRepeatEdges = 5,
    kRadius = 6,
    kGain = 7,
    kThreshold = 8,
    kSoftness = 9,
    kShape = 10,
    kShapeLayer = 11,
    kShapeChannel = 12,
    kJitter = 13,
    kRotation = 14,
    kMix = 15,
};

}  // namespace vesk::testing
