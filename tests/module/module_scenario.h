// The starting point of a render scenario: a simulated host with the module registered and its controls added
#pragma once

#include <gtest/gtest.h>

#include "hostsim/host.h"
#include "tests/module/entry_points.h"
#include "tests/module/param_positions.h"

namespace vesk::testing {

// A host that has run global set-up and parameter set-up, so the controls
// hold their defaults and frames can be rendered; global set-down at the end.
class ModuleScenario : public ::testing::Test {
protected:
    ModuleScenario() : host(moduleEntryPoints()) {
        EXPECT_EQ(host.globalSetup(), PF_Err_NONE);
        EXPECT_EQ(host.paramsSetup(), PF_Err_NONE);
    }
    ~ModuleScenario() override { host.globalSetdown(); }

    // Every sample weighs the same and sits where the pattern puts it, and the
    // layer keeps its size: a bright point spreads exactly over the aperture.
    void spreadPointsPlainly(int32_t qualityPopup) {
        host.setSlider(kGain, 0);
        host.setSlider(kThreshold, 0);
        host.setSlider(kJitter, 0);
        host.setPopup(kQuality, qualityPopup);
        host.setCheckbox(kRepeatEdges, true);
    }

    hostsim::Host host;
};

}  // namespace vesk::testing
