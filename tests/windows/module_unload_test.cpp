// A host that unloads the module without a global set-down, after frames left its pool running
#include <gtest/gtest.h>
#include <windows.h>

#include "hostsim/host.h"
#include "tests/module/entry_points.h"
#include "tests/module/param_positions.h"
#include "tests/windows/loaded_module.h"

namespace vesk::testing {
namespace {

// Renders one frame through the loaded module (which starts its worker pool,
// and its Direct3D renderer when the frame may use the GPU), then unloads
// the module as a host may: without a global set-down, from another thread,
// and waits a bounded time for the unload to return.
void renderThenUnload(int32_t processing) {
    {
        hostsim::Host host(moduleEntryPoints());
        ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
        hostsim::World input(64, 48, 0);
        for (int32_t y = 0; y < 48; y += 7)
            for (int32_t x = 0; x < 64; x += 5) input.setRaw(x, y, 255, 250, 240, 200);
        host.setInput(&input);
        host.setPopup(kProcessing, processing);
        host.setSlider(kRadius, 6);
        const hostsim::FrameRun run = host.renderSmart(hostsim::Depth::Bits8);
        ASSERT_EQ(run.err, PF_Err_NONE);
    }
    HANDLE unloader = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { return FreeLibrary(loadedModule()) ? 0 : 1; }, nullptr, 0, nullptr);
    ASSERT_NE(unloader, nullptr);
    EXPECT_EQ(WaitForSingleObject(unloader, 20000), WAIT_OBJECT_0) << "the unload did not return";
    DWORD code = 2;
    GetExitCodeThread(unloader, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(unloader);
}

TEST(ModuleUnload, WithoutSetdownAfterACpuFrameReturns) { renderThenUnload(2); }

// Under the test display the frame goes to the GPU when a Direct3D 11 device
// exists, so the renderer is alive at the unload too.
TEST(ModuleUnload, WithoutSetdownAfterAFrameThatMayUseTheGpuReturns) { renderThenUnload(1); }

}  // namespace
}  // namespace vesk::testing
