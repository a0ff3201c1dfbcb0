// What the OpenFX tests share: the fixture that fails on the host's ledger, pictures, settings, reference renders
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ports/common/control_table.h"
#include "ports/common/layer_render.h"
#include "test_host.h"

namespace vesk::ofxtest {

inline constexpr const char* kSource = kOfxImageEffectSimpleSourceClipName;
inline constexpr const char* kShape = "Shape";

// Every test starts with the plug-in loaded and described and ends with the
// host's ledger clean: no rule of the standard broken, every image released,
// every memory block the test's actions took given back.
class OfxHostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    uint64_t firstBlock_ = 0;
};

// The OpenFX name of a control: the option's name with '_' for '-'.
std::string paramName(ports::Control c);
double choice(ports::Control c, std::string_view name);

// A new instance (a test failure when there is none).
std::unique_ptr<Instance> newInstance(const std::string& context);

// A source with bright specks on a dim gradient and an alpha that varies, so
// that the gain, the threshold and the edges all show.
Picture sourcePicture(int32_t w = 36, int32_t h = 28);
// A letter F, white on black, opaque: an aperture that shows any mirroring.
Picture letterF();
// The source at half resolution, the way a host scales its proxy: each pixel
// the mean of a 2 x 2 block.
Picture halved(const Picture& p);

// One control set to a value in the units `solvane render` takes.
struct Setting {
    ports::Control control;
    double value;
};

// Sets each control on the instance (a test failure when one is missing).
void apply(Instance& instance, const std::vector<Setting>& settings);

// The render core's own answer for a layer at a resolution and pixel aspect.
Picture coreRender(const Picture& source, const std::vector<Setting>& settings, ports::LayerSize layer,
                   const Picture* shape = nullptr);
// `solvane render` of `source` (and `shape`, for the Custom Layer) as float;
// under Windows the render core compiled for Windows, which the native run
// ties to solvane.
Picture referenceRender(const Picture& source, const std::vector<Setting>& settings, const Picture* shape);

// Renders the whole region of definition.
OfxStatus renderAll(Instance& instance, OfxPointD scale, Picture& out);

// How far two pictures of the same place are apart: the largest difference in
// levels of `levels` (0: bit-exact).
::testing::AssertionResult samePixels(const Picture& got, const Picture& want, double levels);

// The last error message the plug-in sent, for failure output.
std::string lastError();

}  // namespace vesk::ofxtest
