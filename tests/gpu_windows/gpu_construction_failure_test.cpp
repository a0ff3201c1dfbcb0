// The Direct3D 11 renderer when Windows says no: every step of building the
// renderer, of sizing its textures for a frame, of waiting for the frame's
// work and of reading it back is made to fail in turn. The renderer must
// raise GPUError with the step's text and the failing call's code, give back
// every COM object it had (the device and the DXGI factory reach a reference
// count of zero), and the GPU gate must render the frame on the CPU and keep
// later frames off the GPU until set-down, unless the GPU only lacked the
// memory for that frame.
//
// The failures are injected in two ways. Functions the module imports from
// Windows (the module's code is linked into this program, so they are this
// program's imports) are redirected through its import table. Methods of the
// Direct3D device are swapped in the device class's method table, which every
// device object shares, and put back afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "gpu/gpu_error.h"
#include "gpu/gpu_gate.h"
#include "host/global_setup.h"
#include "gpu/gpu_renderer.h"
#include "tests/concurrency/host_frame.h"
#include "tests/gpu_windows/adapter_name.h"
#include "tests/gpu_windows/gpu_tolerance.h"
#include "tests/gpu_windows/method_table_swap.h"
#include "tests/windows/import_hook.h"

#include <dxgi1_6.h>

namespace vesk {
namespace {

using testing::HostFrame;
using testing::ImportHook;

// ---------------------------------------------------------------------------
// Imports: the DXGI factory, the device, the timer and handle closing.

struct ImportState {
    void* original = nullptr;
    int calls = 0;
    HRESULT failWith = S_OK;  // S_OK: pass the call on
};

ImportState factoryImport;
ImportState deviceImport;
ImportState timerImport;
ImportState closeImport;

// References the test keeps on what Windows handed the module, so that their
// final count can be read after the module is done with them.
std::vector<IUnknown*> keptFactories;
std::vector<IUnknown*> keptDevices;
std::vector<HANDLE> timersMade;
std::vector<HANDLE> handlesClosed;

HRESULT WINAPI createFactory(REFIID riid, void** out) {
    ++factoryImport.calls;
    if (factoryImport.failWith != S_OK) {
        *out = nullptr;
        return factoryImport.failWith;
    }
    const HRESULT hr = reinterpret_cast<decltype(&CreateDXGIFactory1)>(factoryImport.original)(riid, out);
    if (SUCCEEDED(hr)) {
        static_cast<IUnknown*>(*out)->AddRef();
        keptFactories.push_back(static_cast<IUnknown*>(*out));
    }
    return hr;
}

HRESULT WINAPI createDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE type, HMODULE software, UINT flags,
                            const D3D_FEATURE_LEVEL* levels, UINT levelCount, UINT sdk, ID3D11Device** device,
                            D3D_FEATURE_LEVEL* obtained, ID3D11DeviceContext** context) {
    ++deviceImport.calls;
    if (deviceImport.failWith != S_OK) {
        if (device != nullptr) *device = nullptr;
        if (context != nullptr) *context = nullptr;
        return deviceImport.failWith;
    }
    const HRESULT hr = reinterpret_cast<decltype(&D3D11CreateDevice)>(deviceImport.original)(
        adapter, type, software, flags, levels, levelCount, sdk, device, obtained, context);
    if (SUCCEEDED(hr) && device != nullptr && *device != nullptr) {
        (*device)->AddRef();
        keptDevices.push_back(*device);
    }
    return hr;
}

HANDLE WINAPI createTimer(LPSECURITY_ATTRIBUTES security, LPCWSTR name, DWORD flags, DWORD access) {
    ++timerImport.calls;
    if (timerImport.failWith != S_OK) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const HANDLE timer =
        reinterpret_cast<decltype(&CreateWaitableTimerExW)>(timerImport.original)(security, name, flags, access);
    if (timer != nullptr) timersMade.push_back(timer);
    return timer;
}

// Every thread of the program closes handles through this hook, the worker
// pool's and the C++ runtime's included, so the record is taken under a lock.
// A spin lock: a mutex of the runtime could itself close a handle in here.
std::atomic_flag closeRecordBusy = ATOMIC_FLAG_INIT;

class CloseRecordLock {
public:
    CloseRecordLock() {
        while (closeRecordBusy.test_and_set(std::memory_order_acquire)) SwitchToThread();
    }
    ~CloseRecordLock() { closeRecordBusy.clear(std::memory_order_release); }
    CloseRecordLock(const CloseRecordLock&) = delete;
    CloseRecordLock& operator=(const CloseRecordLock&) = delete;
};

BOOL WINAPI closeHandle(HANDLE handle) {
    {
        CloseRecordLock lock;
        ++closeImport.calls;
        handlesClosed.push_back(handle);
    }
    return reinterpret_cast<decltype(&CloseHandle)>(closeImport.original)(handle);
}

void forgetClosedHandles() {
    CloseRecordLock lock;
    handlesClosed.clear();
}

std::ptrdiff_t timesClosed(HANDLE handle) {
    CloseRecordLock lock;
    return std::count(handlesClosed.begin(), handlesClosed.end(), handle);
}

class Imports {
public:
    Imports()
        : factory_(GetModuleHandleW(nullptr), "dxgi.dll", "CreateDXGIFactory1",
                   reinterpret_cast<void*>(&createFactory)),
          device_(GetModuleHandleW(nullptr), "d3d11.dll", "D3D11CreateDevice", reinterpret_cast<void*>(&createDevice)),
          timer_(GetModuleHandleW(nullptr), "kernel32.dll", "CreateWaitableTimerExW",
                 reinterpret_cast<void*>(&createTimer)),
          close_(GetModuleHandleW(nullptr), "kernel32.dll", "CloseHandle", reinterpret_cast<void*>(&closeHandle)) {
        factoryImport = {factory_.original(), 0, S_OK};
        deviceImport = {device_.original(), 0, S_OK};
        timerImport = {timer_.original(), 0, S_OK};
        closeImport = {close_.original(), 0, S_OK};
        keptFactories.clear();
        keptDevices.clear();
        timersMade.clear();
        forgetClosedHandles();
    }

private:
    ImportHook factory_, device_, timer_, close_;
};

// Drops the test's own references and returns what each object had left:
// zero for every one means the module released all it was given, the
// immediate context and every child object included (each of them holds the
// device, and the device holds its adapter, which holds the factory).
std::vector<ULONG> dropKept() {
    std::vector<ULONG> left;
    for (IUnknown* device : keptDevices) left.push_back(device->Release());
    for (IUnknown* factory : keptFactories) left.push_back(factory->Release());
    keptDevices.clear();
    keptFactories.clear();
    return left;
}

// ---------------------------------------------------------------------------
// Device and immediate context methods, swapped in their method tables.

struct MethodState {
    void* original = nullptr;
    int calls = 0;
    int failOn = 0;  // the call that fails (1 = the first); 0: none
    HRESULT failWith = S_OK;
};

MethodState bufferCalls, textureCalls, resourceViewCalls, accessViewCalls, shaderCalls, samplerCalls, queryCalls;
MethodState getDataCalls, mapCalls;

// One replacement per method signature: counts the calls, fails the chosen
// one as Direct3D does (the code returned, no object or mapping handed out),
// passes the rest on.
template <typename Method>
struct Replacement;

template <typename Class, typename... Args>
struct Replacement<HRESULT (Class::*)(Args...)> {
    template <MethodState& state>
    static HRESULT STDMETHODCALLTYPE call(Class* self, Args... args) {
        if (++state.calls == state.failOn) {
            using Last = std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>;
            if constexpr (std::is_pointer_v<Last>) {
                const Last out = std::get<sizeof...(Args) - 1>(std::tuple<Args...>(args...));
                if (out != nullptr) *out = {};
            }
            return state.failWith;
        }
        using Original = HRESULT(STDMETHODCALLTYPE*)(Class*, Args...);
        return reinterpret_cast<Original>(state.original)(self, args...);
    }
};

// A method of the device (or, where said, of its immediate context).
struct DeviceMethod {
    const char* name;
    int slot;
    MethodState* state;
    void* replacement;
};

template <auto method, MethodState& state>
void* replacementFor() {
    return reinterpret_cast<void*>(&Replacement<decltype(method)>::template call<state>);
}

const DeviceMethod createBuffer{"CreateBuffer", testing::kCreateBuffer, &bufferCalls,
                                replacementFor<&ID3D11Device::CreateBuffer, bufferCalls>()};
const DeviceMethod createTexture2D{"CreateTexture2D", testing::kCreateTexture2D, &textureCalls,
                                   replacementFor<&ID3D11Device::CreateTexture2D, textureCalls>()};
const DeviceMethod createResourceView{"CreateShaderResourceView", testing::kCreateShaderResourceView,
                                      &resourceViewCalls,
                                      replacementFor<&ID3D11Device::CreateShaderResourceView, resourceViewCalls>()};
const DeviceMethod createAccessView{"CreateUnorderedAccessView", testing::kCreateUnorderedAccessView, &accessViewCalls,
                                    replacementFor<&ID3D11Device::CreateUnorderedAccessView, accessViewCalls>()};
const DeviceMethod createShader{"CreateComputeShader", testing::kCreateComputeShader, &shaderCalls,
                                replacementFor<&ID3D11Device::CreateComputeShader, shaderCalls>()};
const DeviceMethod createSampler{"CreateSamplerState", testing::kCreateSamplerState, &samplerCalls,
                                 replacementFor<&ID3D11Device::CreateSamplerState, samplerCalls>()};
const DeviceMethod createQuery{"CreateQuery", testing::kCreateQuery, &queryCalls,
                               replacementFor<&ID3D11Device::CreateQuery, queryCalls>()};
// The immediate context's.
const DeviceMethod contextGetData{"GetData", testing::kContextGetData, &getDataCalls,
                                  replacementFor<&ID3D11DeviceContext::GetData, getDataCalls>()};
const DeviceMethod contextMap{"Map", testing::kContextMap, &mapCalls,
                              replacementFor<&ID3D11DeviceContext::Map, mapCalls>()};

// Puts the replacement in the method table of `object`'s class (a device or
// an immediate context) for its lifetime; the call numbered `failOn` fails
// with `failWith`.
class SwappedMethod {
public:
    SwappedMethod(IUnknown* object, const DeviceMethod& method, int failOn, HRESULT failWith)
        : entry_(object, method.slot, method.replacement) {
        *method.state = {entry_.original(), 0, failOn, failWith};
    }

private:
    testing::SwappedEntry entry_;
};

// ---------------------------------------------------------------------------

std::vector<float> cpuFrame(const RenderSettings& settings, int32_t w, int32_t h) {
    HostFrame f(w, h);
    f.settings = settings;
    f.settings.cpuOnly = 1;
    EXPECT_TRUE(f.render());
    return f.output;
}

constexpr HRESULT kOutOfMemory = HRESULT(0x8007000Eu);    // E_OUTOFMEMORY
constexpr HRESULT kInvalidArg = HRESULT(0x80070057u);     // E_INVALIDARG
constexpr HRESULT kDeviceRemoved = HRESULT(0x887A0005u);  // DXGI_ERROR_DEVICE_REMOVED
constexpr HRESULT kUnsupported = HRESULT(0x887A0004u);    // DXGI_ERROR_UNSUPPORTED
constexpr HRESULT kNotImpl = HRESULT(0x80004001u);        // E_NOTIMPL
constexpr HRESULT kDriverError = HRESULT(0x887A0020u);    // DXGI_ERROR_DRIVER_INTERNAL_ERROR
constexpr HRESULT kAccessDenied = HRESULT(0x80070005u);   // E_ACCESSDENIED
constexpr HRESULT kDeviceHung = HRESULT(0x887A0006u);     // DXGI_ERROR_DEVICE_HUNG

// The GPUError a call raised, if any.
struct Raised {
    bool thrown = false;
    std::string message;
    int32_t hresult = 0;
};

Raised construct() {
    Raised r;
    try {
        GpuRenderer renderer;
    } catch (const GPUError& e) {
        r = {true, e.what(), e.hresult};
    }
    return r;
}

class GpuSetupFailure : public ::testing::Test {
protected:
    void SetUp() override {
        globalSetdown();
        // A device of the test's own, for the address of the shared method
        // table (made before the imports are redirected).
        const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
        const HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1,
                                             D3D11_SDK_VERSION, &probe, nullptr, &probeContext);
        ASSERT_TRUE(SUCCEEDED(hr)) << "no Direct3D 11 device: is the X display missing? hr=" << std::hex << hr;
        imports.emplace();
    }
    void TearDown() override {
        imports.reset();
        if (probeContext != nullptr) probeContext->Release();
        if (probe != nullptr) probe->Release();
        globalSetdown();
    }

    // Renders through the gate, expecting the CPU's frame, bit for bit. A
    // frame that meets a failure while rendering had filled the source buffer
    // for the GPU (a SIMD level copies it into its planes); a renderer that
    // cannot be built costs no buffer, and later frames never offer one.
    void expectCpuFrame(const char* when, bool bufferFilled) {
        SCOPED_TRACE(when);
        HostFrame f(64, 48);
        const std::vector<float> expected = cpuFrame(f.settings, 64, 48);
        ASSERT_TRUE(f.render());
        EXPECT_EQ(f.output, expected);
        EXPECT_FALSE(f.report.usedGpu);
        EXPECT_EQ(f.report.backend, "CPU");
        const int blocks = bufferFilled ? testing::fallbackAllocations() : 1;
        EXPECT_EQ(f.allocations.load(), blocks);
        EXPECT_EQ(f.releases.load(), blocks);
        EXPECT_TRUE(sharedGpuGate().disabled.load());
        EXPECT_EQ(sharedGpuGate().renderer, nullptr);
    }

    ID3D11Device* probe = nullptr;
    ID3D11DeviceContext* probeContext = nullptr;
    std::optional<Imports> imports;
};

// The reference technique itself: a renderer built and destroyed normally
// gives everything back and closes its timer.
TEST_F(GpuSetupFailure, ABuiltAndDestroyedRendererReleasesEverything) {
    const std::string adapter = testing::firstHardwareAdapterName();
    factoryImport.calls = 0;
    dropKept();
    {
        GpuRenderer renderer;
        EXPECT_EQ(renderer.backendName(), adapter);
        ASSERT_EQ(timersMade.size(), 1u);
        forgetClosedHandles();
    }
    EXPECT_EQ(factoryImport.calls, 1);
    EXPECT_EQ(deviceImport.calls, 1);
    ASSERT_EQ(keptDevices.size(), 1u);
    EXPECT_EQ(timesClosed(timersMade[0]), 1);
    for (ULONG left : dropKept()) EXPECT_EQ(left, 0u);
}

TEST_F(GpuSetupFailure, NoDxgiFactory) {
    factoryImport.failWith = kUnsupported;
    const Raised r = construct();
    EXPECT_TRUE(r.thrown);
    EXPECT_EQ(r.message, "DXGI unavailable");
    EXPECT_EQ(r.hresult, int32_t(kUnsupported));
    EXPECT_EQ(deviceImport.calls, 0);
    EXPECT_EQ(timerImport.calls, 0);

    expectCpuFrame("the frame", false);
    EXPECT_EQ(factoryImport.calls, 2);  // once directly, once by the gate
    expectCpuFrame("a later frame", false);
    EXPECT_EQ(factoryImport.calls, 2);
}

// Every hardware adapter refuses a device: the code is E_FAIL whatever the
// adapters answered, and each adapter was asked once.
TEST_F(GpuSetupFailure, NoAdapterGivesADevice) {
    deviceImport.failWith = kInvalidArg;
    int hardwareAdapters = 0;
    {
        // Counted in the order and manner the renderer enumerates them.
        Microsoft::WRL::ComPtr<IDXGIFactory1> factory;
        ASSERT_TRUE(
            SUCCEEDED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(factory.GetAddressOf()))));
        Microsoft::WRL::ComPtr<IDXGIFactory6> factory6;
        const bool preferred = SUCCEEDED(factory.As(&factory6));
        for (UINT i = 0;; ++i) {
            Microsoft::WRL::ComPtr<IDXGIAdapter1> adapter;
            const HRESULT found = preferred ? factory6->EnumAdapterByGpuPreference(
                                                  i, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, __uuidof(IDXGIAdapter1),
                                                  reinterpret_cast<void**>(adapter.GetAddressOf()))
                                            : factory->EnumAdapters1(i, adapter.GetAddressOf());
            if (FAILED(found)) break;
            DXGI_ADAPTER_DESC1 desc{};
            adapter->GetDesc1(&desc);
            if ((desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) == 0) ++hardwareAdapters;
        }
        dropKept();
    }
    ASSERT_GT(hardwareAdapters, 0);
    factoryImport.calls = 0;

    const Raised r = construct();
    EXPECT_TRUE(r.thrown);
    EXPECT_EQ(r.message, "No compatible Direct3D 11 GPU");
    EXPECT_EQ(r.hresult, kGpuErrorFail);
    EXPECT_EQ(deviceImport.calls, hardwareAdapters);
    EXPECT_EQ(timerImport.calls, 0);
    for (ULONG left : dropKept()) EXPECT_EQ(left, 0u) << "the DXGI factory was not released";

    expectCpuFrame("the frame", false);
    EXPECT_EQ(deviceImport.calls, 2 * hardwareAdapters);
    expectCpuFrame("a later frame", false);
    EXPECT_EQ(deviceImport.calls, 2 * hardwareAdapters);
    for (ULONG left : dropKept()) EXPECT_EQ(left, 0u);
}

struct StepFailure {
    const char* step;
    const DeviceMethod* method;
    int failOn;
    HRESULT failWith;
    const char* message;
};

const StepFailure kConstructionSteps[] = {
    {"compute shader", &createShader, 1, kInvalidArg, "Shader creation failed"},
    {"border sampler", &createSampler, 1, kOutOfMemory, "Sampler creation failed"},
    {"clamp sampler", &createSampler, 2, kNotImpl, "Sampler creation failed"},
    {"settings buffer", &createBuffer, 1, kOutOfMemory, "Constant allocation failed"},
    {"pattern buffer", &createBuffer, 2, kDeviceRemoved, "Pattern allocation failed"},
    {"event query", &createQuery, 1, kDriverError, "Completion query creation failed"},
};

// Each step after the device fails in turn: the step's error and code, the
// device and the factory released to nothing, no timer made; through the
// gate the frame is the CPU's and the next frame does not try the GPU.
TEST_F(GpuSetupFailure, EachConstructionStepFailsCleanly) {
    for (const StepFailure& c : kConstructionSteps) {
        SCOPED_TRACE(c.step);
        globalSetdown();
        factoryImport.calls = deviceImport.calls = timerImport.calls = 0;
        SwappedMethod swapped(probe, *c.method, c.failOn, c.failWith);

        const Raised r = construct();
        EXPECT_TRUE(r.thrown);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.hresult, int32_t(c.failWith));
        EXPECT_EQ(c.method->state->calls, c.failOn) << c.method->name;
        EXPECT_EQ(deviceImport.calls, 1);
        EXPECT_EQ(timerImport.calls, 0);
        ASSERT_EQ(keptDevices.size(), 1u);
        for (ULONG left : dropKept()) EXPECT_EQ(left, 0u) << "a COM object outlived the failed construction";

        c.method->state->calls = 0;
        expectCpuFrame("the frame", false);
        EXPECT_EQ(c.method->state->calls, c.failOn);
        EXPECT_EQ(deviceImport.calls, 2);
        for (ULONG left : dropKept()) EXPECT_EQ(left, 0u) << "the gate kept a COM object";
        expectCpuFrame("a later frame", false);
        EXPECT_EQ(deviceImport.calls, 2);
        EXPECT_EQ(factoryImport.calls, 2);
    }
}

// No high-resolution timer is no error: the renderer is built and renders
// (backing off with Sleep instead).
TEST_F(GpuSetupFailure, NoWaitTimerIsAccepted) {
    timerImport.failWith = kInvalidArg;
    const int32_t w = 512, h = 112;
    HostFrame f(w, h);
    f.settings.sampleCount = 1000;  // enough work to wait for the GPU between dispatches
    f.settings.gain = 0.0f;
    f.settings.threshold = 0.0f;
    ASSERT_TRUE(f.render());
    EXPECT_EQ(timerImport.calls, 1);
    EXPECT_TRUE(f.report.usedGpu);
    EXPECT_EQ(f.report.backend, testing::firstHardwareAdapterName());
    EXPECT_FALSE(sharedGpuGate().disabled.load());
    const testing::Comparison cmp =
        testing::compareFloatFrames(f.output, cpuFrame(f.settings, w, h), w, testing::wineTolerance(false, 0.0));
    EXPECT_TRUE(cmp.within) << cmp.describe();

    globalSetdown();
    for (ULONG left : dropKept()) EXPECT_EQ(left, 0u);
}

// Failures other than a shortage of memory (those are below, on their own).
const StepFailure kTargetSteps[] = {
    {"input texture", &createTexture2D, 1, kDriverError, "GPU input allocation failed"},
    {"input view", &createResourceView, 1, kInvalidArg, "GPU input view failed"},
    {"output texture", &createTexture2D, 2, kDeviceRemoved, "GPU output allocation failed"},
    {"output view", &createAccessView, 1, kAccessDenied, "GPU output view failed"},
    {"readback texture", &createTexture2D, 3, kDeviceHung, "GPU readback allocation failed"},
};

// Resizing the textures fails at each step: the step's error and code; the
// sizes in place before the failed call, asked again, build every texture
// anew (the failed call released them, and nothing half-built is reused);
// the renderer still releases everything.
TEST_F(GpuSetupFailure, EachTargetStepFailsWithItsErrorAndKeepsNothingHalfBuilt) {
    for (const StepFailure& c : kTargetSteps) {
        SCOPED_TRACE(c.step);
        {
            GpuRenderer renderer;
            renderer.ensureTargets(16, 12, 8, 6);
            {
                SwappedMethod swapped(probe, *c.method, c.failOn, c.failWith);
                Raised r;
                try {
                    renderer.ensureTargets(40, 30, 32, 24);
                } catch (const GPUError& e) {
                    r = {true, e.what(), e.hresult};
                }
                EXPECT_TRUE(r.thrown);
                EXPECT_EQ(r.message, c.message);
                EXPECT_EQ(r.hresult, int32_t(c.failWith));
                EXPECT_EQ(c.method->state->calls, c.failOn) << c.method->name;
            }
            // The sizes that were in place before the failure, whose
            // textures the failed call had already released.
            SwappedMethod counted(probe, createTexture2D, 0, S_OK);
            renderer.ensureTargets(16, 12, 8, 6);
            EXPECT_EQ(textureCalls.calls, 3);
            renderer.ensureTargets(16, 12, 8, 6);
            EXPECT_EQ(textureCalls.calls, 3);  // now reused
        }
        ASSERT_EQ(keptDevices.size(), 1u);
        for (ULONG left : dropKept()) EXPECT_EQ(left, 0u);
    }
}

// The same failures during a frame: the frame is the CPU's, the renderer
// is given up with everything it held, and later frames stay on the CPU
// until global set-down, after which the GPU serves again.
TEST_F(GpuSetupFailure, ATargetFailureDuringAFrameSendsItAndLaterFramesToTheCpu) {
    for (const StepFailure& c : kTargetSteps) {
        SCOPED_TRACE(c.step);
        globalSetdown();
        deviceImport.calls = 0;
        {
            SwappedMethod swapped(probe, *c.method, c.failOn, c.failWith);
            expectCpuFrame("the frame", true);
            EXPECT_EQ(c.method->state->calls, c.failOn) << c.method->name;
            EXPECT_EQ(deviceImport.calls, 1);
            ASSERT_EQ(keptDevices.size(), 1u);
            for (ULONG left : dropKept()) EXPECT_EQ(left, 0u) << "the failed renderer kept a COM object";
            expectCpuFrame("a later frame", false);
            EXPECT_EQ(c.method->state->calls, c.failOn);
            EXPECT_EQ(deviceImport.calls, 1);
        }
    }
    globalSetdown();
    HostFrame again(64, 48);
    ASSERT_TRUE(again.render());
    EXPECT_TRUE(again.report.usedGpu);
    EXPECT_FALSE(sharedGpuGate().disabled.load());
    globalSetdown();
    for (ULONG left : dropKept()) EXPECT_EQ(left, 0u);
}

// A frame whose textures do not fit in the GPU memory free now: the frame is
// the CPU's, bit for bit, and costs nothing else; the renderer is kept (no
// second device) and renders the next frame, building its textures anew.
TEST_F(GpuSetupFailure, AFrameTheGpuHasNoMemoryForIsTheCpusAndTheNextFrameUsesTheGpu) {
    for (const int failOn : {1, 2, 3}) {  // input, output, readback texture
        SCOPED_TRACE(failOn);
        globalSetdown();
        deviceImport.calls = 0;
        HostFrame f(64, 48);
        const std::vector<float> expected = cpuFrame(f.settings, 64, 48);
        {
            SwappedMethod swapped(probe, createTexture2D, failOn, kOutOfMemory);
            ASSERT_TRUE(f.render());
            EXPECT_EQ(textureCalls.calls, failOn);
        }
        EXPECT_EQ(f.output, expected);
        EXPECT_FALSE(f.report.usedGpu);
        EXPECT_EQ(f.report.backend, "CPU");
        EXPECT_EQ(f.allocations.load(), testing::fallbackAllocations());
        EXPECT_EQ(f.releases.load(), testing::fallbackAllocations());
        EXPECT_EQ(f.mostHeld.load(), 1);
        EXPECT_FALSE(sharedGpuGate().disabled.load());
        EXPECT_NE(sharedGpuGate().renderer, nullptr);

        SwappedMethod counted(probe, createTexture2D, 0, S_OK);
        HostFrame next(64, 48);
        ASSERT_TRUE(next.render());
        EXPECT_TRUE(next.report.usedGpu);
        EXPECT_EQ(next.report.backend, testing::firstHardwareAdapterName());
        EXPECT_FALSE(next.untouched());
        EXPECT_EQ(textureCalls.calls, 3);
        EXPECT_EQ(deviceImport.calls, 1);
    }
    globalSetdown();
    for (ULONG left : dropKept()) EXPECT_EQ(left, 0u);
}

// Gives the gate the Direct3D renderer and keeps what GPUError it raised.
class Witness final : public GpuBackend {
public:
    explicit Witness(Raised* raised) : raised_(raised) {}
    bool renderGpu(const SourceBuffer& buffer, const RenderInputs& inputs, const PixelView& output,
                   const SanitizedSettings& s, const RenderContext& context, const SamplePattern& pattern,
                   RenderReport* report) override {
        try {
            return real_.renderGpu(buffer, inputs, output, s, context, pattern, report);
        } catch (const GPUError& e) {
            *raised_ = {true, e.what(), e.hresult};
            throw;
        }
    }
    const std::string& backendName() const override { return real_.backendName(); }

private:
    GpuRenderer real_;
    Raised* raised_;
};

struct LateFailure {
    const char* what;
    const DeviceMethod* method;
    HRESULT failWith;
    const char* message;
    bool keepsGpu;
};

const LateFailure kLateFailures[] = {
    {"completion poll, device removed", &contextGetData, kDeviceRemoved, "GPU completion failed", false},
    {"completion poll, device hung", &contextGetData, kDeviceHung, "GPU completion failed", false},
    {"readback map, device removed", &contextMap, kDeviceRemoved, "GPU readback failed", false},
    {"readback map, invalid argument", &contextMap, kInvalidArg, "GPU readback failed", false},
    {"readback map, out of memory", &contextMap, kOutOfMemory, "GPU readback failed", true},
};

// The GPU has done the frame's work when polling for its completion, or
// mapping its result, fails: the error names the step and carries the call's
// code; the frame is the CPU's, bit for bit, with its buffers given back;
// the GPU is given up with every COM object, unless it only ran short of
// memory.
TEST_F(GpuSetupFailure, AFailedCompletionPollOrReadbackSendsTheFrameToTheCpu) {
    for (const LateFailure& c : kLateFailures) {
        SCOPED_TRACE(c.what);
        globalSetdown();
        Raised raised;
        setGpuRendererFactoryForTesting(
            [&raised] { return std::unique_ptr<GpuBackend>(std::make_unique<Witness>(&raised)); });
        struct FactoryReset {
            ~FactoryReset() { setGpuRendererFactoryForTesting({}); }
        } factoryReset;
        HostFrame f(64, 48);
        const std::vector<float> expected = cpuFrame(f.settings, 64, 48);
        {
            SwappedMethod swapped(probeContext, *c.method, 1, c.failWith);
            ASSERT_TRUE(f.render());
            EXPECT_EQ(c.method->state->calls, 1) << c.method->name;
        }
        EXPECT_TRUE(raised.thrown);
        EXPECT_EQ(raised.message, c.message);
        EXPECT_EQ(raised.hresult, int32_t(c.failWith));
        EXPECT_EQ(f.output, expected);
        EXPECT_FALSE(f.report.usedGpu);
        EXPECT_EQ(f.report.backend, "CPU");
        EXPECT_EQ(f.allocations.load(), testing::fallbackAllocations());
        EXPECT_EQ(f.releases.load(), testing::fallbackAllocations());
        EXPECT_EQ(f.mostHeld.load(), 1);
        EXPECT_EQ(sharedGpuGate().disabled.load(), !c.keepsGpu);
        EXPECT_EQ(sharedGpuGate().renderer != nullptr, c.keepsGpu);
        if (!c.keepsGpu) {
            ASSERT_EQ(keptDevices.size(), 1u);
            for (ULONG left : dropKept()) EXPECT_EQ(left, 0u) << "the failed renderer kept a COM object";
        }
        HostFrame next(64, 48);
        ASSERT_TRUE(next.render());
        EXPECT_EQ(next.report.usedGpu, c.keepsGpu);
    }
    globalSetdown();
    for (ULONG left : dropKept()) EXPECT_EQ(left, 0u);
}

}  // namespace
}  // namespace vesk
