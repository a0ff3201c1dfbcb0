// A heavy GPU frame waits for its queued work between dispatches where the
// tile plan says so, and each wait drains what was queued before the next
// dispatch goes out: without the waits a frame's work would pile up in one
// batch long enough for the system's GPU watchdog to reset the device. The
// immediate context's Dispatch, Flush and GetData are watched through its
// method table while a frame renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "gpu/gpu_gate.h"
#include "gpu/tile_plan.h"
#include "host/global_setup.h"
#include "tests/concurrency/host_frame.h"
#include "tests/gpu_windows/method_table_swap.h"

#include <d3d11.h>

namespace vesk {
namespace {

using testing::HostFrame;
using testing::SwappedEntry;

// What the renderer's context did, in order: D a dispatch, W the start of a
// wait (each wait flushes once), R a queued piece found finished.
std::string events;
void* originalDispatch = nullptr;
void* originalFlush = nullptr;
void* originalGetData = nullptr;

void STDMETHODCALLTYPE watchedDispatch(ID3D11DeviceContext* self, UINT x, UINT y, UINT z) {
    events += 'D';
    reinterpret_cast<decltype(&watchedDispatch)>(originalDispatch)(self, x, y, z);
}

void STDMETHODCALLTYPE watchedFlush(ID3D11DeviceContext* self) {
    events += 'W';
    reinterpret_cast<decltype(&watchedFlush)>(originalFlush)(self);
}

HRESULT STDMETHODCALLTYPE watchedGetData(ID3D11DeviceContext* self, ID3D11Asynchronous* query, void* data, UINT size,
                                         UINT flags) {
    const HRESULT hr = reinterpret_cast<decltype(&watchedGetData)>(originalGetData)(self, query, data, size, flags);
    if (hr == S_OK) events += 'R';
    return hr;
}

// What the plan asks for: before each tile marked for it, a wait that finds
// every piece queued since the last wait finished; the dispatch; and after
// the last tile the copy to the readback texture and a wait for it all.
struct Planned {
    std::string events;
    int waitsBetweenDispatches = 0;
    int64_t mostUnwaitedWork = 0;  // samples issued between two waits
};

Planned plannedEvents(int32_t width, int32_t height, int32_t samples) {
    Planned p;
    int queued = 0;
    int64_t unwaited = 0;
    forEachTile(width, height, samples, [&](const TileDispatch& d) {
        if (d.waitFirst) {
            p.events += 'W' + std::string(std::size_t(queued), 'R');
            ++p.waitsBetweenDispatches;
            queued = 0;
            unwaited = 0;
        }
        p.events += 'D';
        ++queued;
        unwaited += d.work;
        p.mostUnwaitedWork = std::max(p.mostUnwaitedWork, unwaited);
        return true;
    });
    p.events += 'W' + std::string(std::size_t(queued + 1), 'R');
    return p;
}

TEST(GpuTiledWaits, AHeavyFrameWaitsForTheGpuBetweenDispatchesAsPlanned) {
    globalSetdown();
    // 1024 x 112 at 1000 samples: eight tiles of 256 x 56, 14,336,000 samples
    // each; two fit in the in-flight budget, so the frame waits before the
    // third, fifth and seventh.
    const int32_t w = 1024, h = 112, samples = 1000;
    const Planned plan = plannedEvents(w, h, samples);
    ASSERT_EQ(plan.waitsBetweenDispatches, 3);
    ASSERT_LE(plan.mostUnwaitedWork, kInFlightSampleBudget);

    // The gate's renderer is built (and its context's class known) before
    // the watching starts; the table is shared with the test's own context.
    HostFrame warmUp(64, 48);
    ASSERT_TRUE(warmUp.render());
    ASSERT_TRUE(warmUp.report.usedGpu) << "no Direct3D 11 GPU: is the X display missing?";
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    ASSERT_TRUE(SUCCEEDED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1, D3D11_SDK_VERSION,
                                            &device, nullptr, &context)));
    struct Release {
        ID3D11Device* device;
        ID3D11DeviceContext* context;
        ~Release() {
            context->Release();
            device->Release();
        }
    } release{device, context};

    HostFrame f(w, h);
    f.settings.sampleCount = samples;
    {
        SwappedEntry dispatch(context, testing::kContextDispatch, reinterpret_cast<void*>(&watchedDispatch));
        SwappedEntry flush(context, testing::kContextFlush, reinterpret_cast<void*>(&watchedFlush));
        SwappedEntry getData(context, testing::kContextGetData, reinterpret_cast<void*>(&watchedGetData));
        originalDispatch = dispatch.original();
        originalFlush = flush.original();
        originalGetData = getData.original();
        events.clear();
        ASSERT_TRUE(f.render());
    }
    EXPECT_TRUE(f.report.usedGpu);
    EXPECT_EQ(f.report.dispatchCount, 8);
    EXPECT_EQ(events, plan.events);
    globalSetdown();
}

}  // namespace
}  // namespace vesk
