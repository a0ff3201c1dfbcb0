// The banner as the loaded .aex decodes it with the Windows Imaging Component:
// the same pixels as the native libpng decoding (whose digest the build
// recorded), and COM left on each thread as it was found. Each test runs in a
// process of its own, so the module's first decode happens inside it.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "tests/module/entry_points.h"
#include "tests/windows/import_hook.h"
#include "tests/windows/loaded_module.h"

namespace vesk::testing {
extern const std::size_t nativeBannerSize;
extern const std::uint64_t nativeBannerDigest;
}  // namespace vesk::testing

namespace vesk {
namespace {

using hostsim::Host;

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t digest = 0xcbf29ce484222325ull;
    for (uint8_t byte : bytes) digest = (digest ^ byte) * 0x100000001b3ull;
    return digest;
}

// Draws the "About" control once; the host records the image it was handed.
PF_Err drawControl(Host& host) {
    PF_EventExtra event{};
    event.e_type = PF_Event_DRAW;
    event.effect_win.index = 1;
    event.effect_win.area = PF_EA_CONTROL;
    event.effect_win.current_frame = {0, 0, 240, 60};
    return host.command(PF_Cmd_EVENT, &event);
}

TEST(BannerDecoding, GivesTheSamePixelsAsTheNativeBuild) {
    Host host(testing::moduleEntryPoints());
    ASSERT_EQ(drawControl(host), PF_Err_NONE);
    ASSERT_EQ(host.recorder().images.size(), 1u);
    const std::vector<uint8_t>& pixels = host.recorder().images[0].bytes;
    ASSERT_EQ(pixels.size(), testing::nativeBannerSize);
    EXPECT_EQ(fnv1a(pixels), testing::nativeBannerDigest);
}

TEST(BannerDecoding, LeavesAnUninitialisedThreadUninitialised) {
    Host host(testing::moduleEntryPoints());
    ASSERT_EQ(drawControl(host), PF_Err_NONE);
    // Had the decode left COM initialised, this would answer S_FALSE (or
    // RPC_E_CHANGED_MODE for a leftover single-threaded apartment).
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(hr, S_OK);
    if (SUCCEEDED(hr)) CoUninitialize();
}

TEST(BannerDecoding, WorksOnAMultithreadedApartmentAndKeepsIt) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    {
        Host host(testing::moduleEntryPoints());
        EXPECT_EQ(drawControl(host), PF_Err_NONE);
        EXPECT_EQ(host.recorder().images.size(), 1u);
        EXPECT_EQ(host.ledger().imbalance(), "");
    }
    // Still exactly one initialisation of the multithreaded apartment: this
    // call adds a second, the two uninitialisations end it.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CoUninitialize();
}

// The module's CoCreateInstance, watched: the object it makes is kept alive by
// one reference of ours, and the first calls can be made to fail.
decltype(&CoCreateInstance) realCoCreateInstance;
IUnknown* madeObject = nullptr;
int coCreateCalls = 0, coCreateFailures = 0;
HRESULT WINAPI watchedCoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* out) {
    ++coCreateCalls;
    if (coCreateFailures > 0) {
        --coCreateFailures;
        *out = nullptr;
        return E_FAIL;
    }
    const HRESULT hr = realCoCreateInstance(clsid, outer, context, iid, out);
    if (SUCCEEDED(hr) && *out != nullptr) {
        madeObject = static_cast<IUnknown*>(*out);
        madeObject->AddRef();
    }
    return hr;
}

class WatchedDecoding : public ::testing::Test {
protected:
    void SetUp() override {
        // Our own apartment keeps the imaging component loaded after the
        // module's decode, so the factory can still be asked about.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        hook_.emplace(testing::loadedModule(), "ole32.dll", "CoCreateInstance",
                      reinterpret_cast<void*>(&watchedCoCreateInstance));
        realCoCreateInstance = reinterpret_cast<decltype(realCoCreateInstance)>(hook_->original());
    }
    void TearDown() override {
        hook_.reset();
        CoUninitialize();
    }

private:
    std::optional<testing::ImportHook> hook_;
};

TEST_F(WatchedDecoding, TheImagingFactoryIsReleased) {
    Host host(testing::moduleEntryPoints());
    ASSERT_EQ(drawControl(host), PF_Err_NONE);
    EXPECT_EQ(coCreateCalls, 1);
    ASSERT_NE(madeObject, nullptr);
    // Ours is the last reference: the module, its stream, decoder, frame and
    // converter hold none.
    EXPECT_EQ(madeObject->Release(), 0u);
}

TEST_F(WatchedDecoding, AFailedDecodeIsReportedAndTriedAgainOnTheNextDraw) {
    Host host(testing::moduleEntryPoints());
    coCreateFailures = 1;
    PF_EventExtra event{};
    event.e_type = PF_Event_DRAW;
    event.effect_win.index = 1;
    event.effect_win.area = PF_EA_CONTROL;
    event.effect_win.current_frame = {0, 0, 240, 60};
    EXPECT_EQ(host.command(PF_Cmd_EVENT, &event), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_STREQ(host.outData().return_msg, "vesk_Solvane: Banner PNG could not be decoded");
    EXPECT_NE(host.outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    EXPECT_EQ(event.evt_out_flags, 0);
    EXPECT_TRUE(host.recorder().images.empty());
    EXPECT_EQ(host.ledger().imbalance(), "");

    EXPECT_EQ(drawControl(host), PF_Err_NONE);
    EXPECT_EQ(coCreateCalls, 2);
    ASSERT_EQ(host.recorder().images.size(), 1u);
    EXPECT_EQ(fnv1a(host.recorder().images[0].bytes), testing::nativeBannerDigest);
    // Decoded now: later draws do not decode again.
    EXPECT_EQ(drawControl(host), PF_Err_NONE);
    EXPECT_EQ(coCreateCalls, 2);
    if (madeObject != nullptr) madeObject->Release();
    EXPECT_EQ(host.ledger().imbalance(), "");
}

}  // namespace
}  // namespace vesk
