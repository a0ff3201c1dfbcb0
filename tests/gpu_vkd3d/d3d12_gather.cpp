// vkd3d's Direct3D 12 behind the GPU gate. The shader sees exactly what the
// Direct3D 11 renderer gives it: Settings at b0 and Pattern at b1 (root
// constant buffers here), the source texture at t0 and the output at u0 (a
// descriptor table), the linear sampler at s0 (a static sampler: one root
// signature for the transparent border, one for the clamped edge).
#define INITGUID  // the interface IDs are defined in this file
#define NOMINMAX  // vkd3d's Windows emulation would define min and max as macros
// Methods that return a structure take a hidden result pointer, as
// Direct3D 12's C++ methods do on Windows and as vkd3d implements them.
#define WIDL_EXPLICIT_AGGREGATE_RETURNS
#include "tests/gpu_vkd3d/d3d12_gather.h"

#include <vkd3d_utils.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "exec/executor.h"
#include "gpu/gpu_error.h"
#include "gpu/readback_row.h"
#include "gpu/shader_bytecode.h"
#include "gpu/shader_constants.h"
#include "gpu/tile_plan.h"

namespace vesk::testing {
namespace {

// Owns one COM reference; released when it goes.
template <typename T>
class Com {
public:
    Com() = default;
    ~Com() { reset(); }
    // A copy would hold the same pointer without a reference of its own, and the object would be
    // released twice.
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    // Lends the pointer without adding a reference, so it must not be used after this owner is
    // reset or destroyed.
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    // For creation calls that take an interface ID and a void**. The old reference is released
    // first, because the call overwrites the pointer and would otherwise leak it.
    void** out() {
        reset();
        return reinterpret_cast<void**>(&p_);
    }
    // The typed counterpart of out(), for calls such as D3D12SerializeRootSignature that take a
    // pointer to the interface pointer itself.
    T** address() {
        reset();
        return &p_;
    }
    // Clearing the pointer makes a second call do nothing. Device's destructor relies on this: it
    // resets its members by hand and their own destructors then run too.
    void reset() {
        if (p_ != nullptr) p_->Release();
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};

// Turns a failed HRESULT into GPUError and keeps the code in it. Success codes other than S_OK
// pass.
void check(HRESULT hr, const char* message) {
    if (FAILED(hr)) throw GPUError(int32_t(hr), message);
}

constexpr uint64_t kPitchAlignment = D3D12_TEXTURE_DATA_PITCH_ALIGNMENT;                 // 256
constexpr uint64_t kConstantAlignment = D3D12_CONSTANT_BUFFER_DATA_PLACEMENT_ALIGNMENT;  // 256

// Rounds up to the next multiple, so 1600 with an alignment of 256 gives 7 * 256 = 1792, while 0
// and exact multiples stay as they are. The alignment must not be 0.
uint64_t alignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// A single-mip texture of four 32-bit floats per texel. The unknown layout leaves the texel
// arrangement to the driver, so pixels get in and out only through copies from and to buffers.
// Both sizes must be positive, since they are converted to unsigned.
D3D12_RESOURCE_DESC floatTexture(int32_t width, int32_t height, D3D12_RESOURCE_FLAGS flags) {
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = uint64_t(width);
    desc.Height = UINT(height);
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
    desc.SampleDesc.Count = 1;
    desc.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
    desc.Flags = flags;
    return desc;
}

// Direct3D 12 accepts a buffer only with these values: height, depth and mip count of 1, no format
// and row-major layout.
D3D12_RESOURCE_DESC plainBuffer(uint64_t bytes) {
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    desc.Width = bytes;
    desc.Height = 1;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.Format = DXGI_FORMAT_UNKNOWN;
    desc.SampleDesc.Count = 1;
    desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    return desc;
}

// Describes how a texture's rows lie inside a buffer. The offset is fixed at 0, so the pixels must
// start at the beginning of the buffer, and the pitch must be a multiple of 256.
D3D12_PLACED_SUBRESOURCE_FOOTPRINT floatFootprint(int32_t width, int32_t height, uint64_t rowPitch) {
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT f{};
    f.Offset = 0;
    f.Footprint.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
    f.Footprint.Width = UINT(width);
    f.Footprint.Height = UINT(height);
    f.Footprint.Depth = 1;
    f.Footprint.RowPitch = UINT(rowPitch);
    return f;
}

// The before state must be the one the resource is really in at that point of the command list;
// the caller keeps track of it, nothing here checks it.
D3D12_RESOURCE_BARRIER transition(ID3D12Resource* resource, D3D12_RESOURCE_STATES before, D3D12_RESOURCE_STATES after) {
    D3D12_RESOURCE_BARRIER b{};
    b.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    b.Transition.pResource = resource;
    b.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
    b.Transition.StateBefore = before;
    b.Transition.StateAfter = after;
    return b;
}

// A mapped buffer, unmapped when this goes.
class Mapped {
public:
    // Map's range says what the CPU will read: everything for a readback buffer, given as null,
    // and nothing for an upload buffer. If Map fails the constructor throws, and the destructor,
    // with its Unmap, does not run.
    Mapped(ID3D12Resource* resource, bool readBack) : resource_(resource), readBack_(readBack) {
        const D3D12_RANGE nothing{0, 0};
        check(resource_->Map(0, readBack ? nullptr : &nothing, &data_), "vkd3d map failed");
    }
    // Unmap's range is the reverse and says what the CPU wrote: nothing after a readback, and
    // possibly the whole buffer, given as null, after an upload.
    ~Mapped() {
        const D3D12_RANGE nothing{0, 0};
        resource_->Unmap(0, readBack_ ? &nothing : nullptr);
    }
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;
    unsigned char* bytes() const { return static_cast<unsigned char*>(data_); }

private:
    // Borrowed, so the buffer has to outlive the mapping. Declaring the Mapped after the Com that
    // owns the buffer ensures that.
    ID3D12Resource* resource_;
    bool readBack_;
    void* data_ = nullptr;
};

}  // namespace

// What stays alive between frames; textures and buffers are created per frame in renderGpu. One
// allocator, one command list and one pair of descriptors serve all frames, so frames have to run
// one after another.
struct D3d12Gather::Device {
    std::string name = "vkd3d Direct3D 12";
    Com<ID3D12Device> device;
    Com<ID3D12CommandQueue> queue;
    Com<ID3D12CommandAllocator> allocator;
    Com<ID3D12GraphicsCommandList> list;
    Com<ID3D12Fence> fence;
    // The value most recently signalled. It starts at 0 like the fence itself, so the first batch
    // waits for 1.
    uint64_t fenceValue = 0;
    Com<ID3D12RootSignature> rootSignatures[2];  // [0] transparent border, [1] clamp to the edge
    Com<ID3D12PipelineState> pipelines[2];
    Com<ID3D12DescriptorHeap> views;  // t0, u0

    // The environment variable is set before the device is created, because that is when the
    // driver comes into play. The last argument, 0, keeps a value that is already set.
    Device() {
        // Mesa would otherwise keep compiled shaders in the user's home and
        // reuse them in later runs; CTest sets this too.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        check(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_ID3D12Device, device.out()),
              "No Direct3D 12 device from vkd3d");
        D3D12_COMMAND_QUEUE_DESC q{};
        q.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
        check(device->CreateCommandQueue(&q, IID_ID3D12CommandQueue, queue.out()), "vkd3d queue failed");
        check(
            device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_ID3D12CommandAllocator, allocator.out()),
            "vkd3d allocator failed");
        check(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator.get(), nullptr,
                                        IID_ID3D12GraphicsCommandList, list.out()),
              "vkd3d command list failed");
        // A new command list is open for recording, but begin() starts with a Reset, which needs a
        // closed one.
        check(list->Close(), "vkd3d command list failed");
        check(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_ID3D12Fence, fence.out()), "vkd3d fence failed");

        // The sampler is part of the root signature and a pipeline is tied to its root signature,
        // so each edge mode needs its own pair although the shader bytecode is the same.
        for (int edge = 0; edge < 2; ++edge) {
            buildRootSignature(edge == 1, rootSignatures[edge]);
            D3D12_COMPUTE_PIPELINE_STATE_DESC p{};
            p.pRootSignature = rootSignatures[edge].get();
            p.CS.pShaderBytecode = gatherShaderBytecode;
            p.CS.BytecodeLength = gatherShaderBytecodeSize;
            check(device->CreateComputePipelineState(&p, IID_ID3D12PipelineState, pipelines[edge].out()),
                  "Shader creation failed");
        }

        D3D12_DESCRIPTOR_HEAP_DESC h{};
        h.Type = D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
        // Slot 0 holds the source view and slot 1 the output view. renderGpu rewrites both for
        // each frame, and the heap must be shader visible to be bound to a command list.
        h.NumDescriptors = 2;
        h.Flags = D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE;
        check(device->CreateDescriptorHeap(&h, IID_ID3D12DescriptorHeap, views.out()), "vkd3d descriptor heap failed");
    }

    // Releases in the reverse of the order of creation, so that whatever depends on the device
    // goes before the device.
    ~Device() {
        views.reset();
        pipelines[1].reset();
        pipelines[0].reset();
        rootSignatures[1].reset();
        rootSignatures[0].reset();
        fence.reset();
        list.reset();
        allocator.reset();
        queue.reset();
        device.reset();
    }

    // Fixes the parameter numbers that begin() and renderGpu use: 0 is the Settings buffer, 1 the
    // Pattern buffer and 2 the descriptor table. Changing the order here means changing those
    // calls too.
    void buildRootSignature(bool clampEdges, Com<ID3D12RootSignature>& out) {
        D3D12_DESCRIPTOR_RANGE ranges[2]{};
        ranges[0].RangeType = D3D12_DESCRIPTOR_RANGE_TYPE_SRV;
        ranges[0].NumDescriptors = 1;
        ranges[0].BaseShaderRegister = 0;
        ranges[0].OffsetInDescriptorsFromTableStart = 0;
        ranges[1].RangeType = D3D12_DESCRIPTOR_RANGE_TYPE_UAV;
        ranges[1].NumDescriptors = 1;
        ranges[1].BaseShaderRegister = 0;
        // The output view lies one descriptor after the source view, matching where renderGpu
        // writes it in the heap.
        ranges[1].OffsetInDescriptorsFromTableStart = 1;

        D3D12_ROOT_PARAMETER parameters[3]{};
        for (UINT i = 0; i < 2; ++i) {
            parameters[i].ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
            parameters[i].Descriptor.ShaderRegister = i;  // b0 Settings, b1 Pattern
            parameters[i].ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
        }
        parameters[2].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        parameters[2].DescriptorTable.NumDescriptorRanges = 2;
        parameters[2].DescriptorTable.pDescriptorRanges = ranges;
        parameters[2].ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;

        // Border makes samples outside the image return the border colour set below, transparent
        // black. Clamp repeats the nearest edge texel instead.
        const D3D12_TEXTURE_ADDRESS_MODE mode =
            clampEdges ? D3D12_TEXTURE_ADDRESS_MODE_CLAMP : D3D12_TEXTURE_ADDRESS_MODE_BORDER;
        D3D12_STATIC_SAMPLER_DESC sampler{};
        sampler.Filter = D3D12_FILTER_MIN_MAG_MIP_LINEAR;
        sampler.AddressU = sampler.AddressV = sampler.AddressW = mode;
        sampler.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
        sampler.BorderColor = D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK;
        // The largest float, so the sampler sets no upper limit on the mip level.
        sampler.MaxLOD = 3.402823466e+38f;
        sampler.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;

        D3D12_ROOT_SIGNATURE_DESC desc{};
        desc.NumParameters = 3;
        desc.pParameters = parameters;
        desc.NumStaticSamplers = 1;
        desc.pStaticSamplers = &sampler;
        Com<ID3DBlob> blob;
        Com<ID3DBlob> errors;
        check(D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1_0, blob.address(), errors.address()),
              "vkd3d root signature failed");
        check(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_ID3D12RootSignature,
                                          out.out()),
              "vkd3d root signature failed");
    }

    // Creates the resource in a heap of its own and releases whatever out held before. The heap
    // type restricts the state: upload buffers must start as GENERIC_READ and readback buffers as
    // COPY_DEST.
    void createResource(D3D12_HEAP_TYPE heap, const D3D12_RESOURCE_DESC& desc, D3D12_RESOURCE_STATES state,
                        Com<ID3D12Resource>& out, const char* message) {
        D3D12_HEAP_PROPERTIES properties{};
        properties.Type = heap;
        check(device->CreateCommittedResource(&properties, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr,
                                              IID_ID3D12Resource, out.out()),
              message);
    }

    // Starts recording a batch with the frame's pipeline and bindings.
    void begin(int edge, uint64_t patternAddress) {
        // An allocator may be reset only when the GPU has finished the commands recorded from it,
        // so each submitted batch must have gone through submitAndWait() before this.
        check(allocator->Reset(), "vkd3d allocator reset failed");
        check(list->Reset(allocator.get(), pipelines[edge].get()), "vkd3d command list reset failed");
        ID3D12DescriptorHeap* heaps[] = {views.get()};
        // Resetting the list drops all bindings, so they are set again for each batch. The heap
        // goes before the table that points into it, and the root signature before its arguments.
        // Parameter 0 is left out because each tile sets its own Settings address.
        list->SetDescriptorHeaps(1, heaps);
        list->SetComputeRootSignature(rootSignatures[edge].get());
        list->SetComputeRootConstantBufferView(1, patternAddress);
        list->SetComputeRootDescriptorTable(2, views->GetGPUDescriptorHandleForHeapStart());
    }

    // Submits the batch and waits until the GPU has passed it.
    void submitAndWait() {
        check(list->Close(), "vkd3d command list failed");
        ID3D12CommandList* lists[] = {list.get()};
        queue->ExecuteCommandLists(1, lists);
        ++fenceValue;
        // The signal is queued behind the batch, so the fence reaches this value only after the
        // batch has completed.
        check(queue->Signal(fence.get(), fenceValue), "GPU completion failed");
        // Polled like the Direct3D 11 renderer's completion query, with the
        // same time limit.
        const auto start = std::chrono::steady_clock::now();
        // The first eight rounds only yield, so a short batch is noticed at once; later rounds
        // sleep 250 microseconds to spare the CPU. The test is for a value below the target, so a
        // fence that has already passed it ends the wait.
        for (int attempt = 0; fence->GetCompletedValue() < fenceValue; ++attempt) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5))
                throw GPUError(kGpuErrorDeviceHung, "GPU work exceeded the bounded wait");
            if (attempt < 8)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
    }
};

D3d12Gather::D3d12Gather() : device_(std::make_unique<Device>()) {}
// Defined here rather than in the class because the unique_ptr needs the complete Device type to
// delete it.
D3d12Gather::~D3d12Gather() = default;

const std::string& D3d12Gather::backendName() const { return device_->name; }

// Uploads the frame, records one dispatch per tile, copies the result into a readable buffer and
// hands its rows to readbackRow. Returns false when the render was aborted and throws GPUError
// when a Direct3D call fails or a wait takes too long.
bool D3d12Gather::renderGpu(const SourceBuffer& buffer, const RenderInputs& inputs, const PixelView& output,
                            const SanitizedSettings& s, const RenderContext& context, const SamplePattern& pattern,
                            RenderReport* report) {
    Device& d = *device_;
    const int32_t iw = buffer.width();
    const int32_t ih = buffer.height();
    const int32_t ow = output.width;
    const int32_t oh = output.height;
    // Selects the same entry in both rootSignatures and pipelines.
    const int edge = s.repeatEdges ? 1 : 0;

    ShaderSettings settings = frameShaderSettings(buffer, output, s, context);
    const std::vector<float> offsets = packShaderPattern(pattern, s.sampleCount);
    // The tiles are collected before anything is allocated, because their number determines the
    // size of the upload buffer.
    std::vector<TileDispatch> tiles;
    forEachTile(ow, oh, s.sampleCount, [&](const TileDispatch& t) {
        tiles.push_back(t);
        return true;
    });

    // Textures of the frame's sizes.
    Com<ID3D12Resource> inputTexture, outputTexture;
    // Each texture is created in the state of its first use, the input as a copy target and the
    // output for shader writes, so neither needs a barrier before that.
    d.createResource(D3D12_HEAP_TYPE_DEFAULT, floatTexture(iw, ih, D3D12_RESOURCE_FLAG_NONE),
                     D3D12_RESOURCE_STATE_COPY_DEST, inputTexture, "GPU input allocation failed");
    d.createResource(D3D12_HEAP_TYPE_DEFAULT, floatTexture(ow, oh, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS),
                     D3D12_RESOURCE_STATE_UNORDERED_ACCESS, outputTexture, "GPU output allocation failed");
    const D3D12_CPU_DESCRIPTOR_HANDLE first = d.views->GetCPUDescriptorHandleForHeapStart();
    D3D12_CPU_DESCRIPTOR_HANDLE second = first;
    // The distance between descriptors depends on the device, so it has to be asked for.
    second.ptr += d.device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    // Without a description the views take format and dimensions from the textures. The slots must
    // not be rewritten while a batch using them is still running.
    d.device->CreateShaderResourceView(inputTexture.get(), nullptr, first);
    d.device->CreateUnorderedAccessView(outputTexture.get(), nullptr, nullptr, second);

    // One upload buffer: the source rows at the copy pitch, the pattern, and
    // one Settings slot per tile (each tile's record stays intact until its
    // dispatch has run, as an upload before each dispatch guarantees in D3D11).
    const uint64_t inputPitch = alignUp(uint64_t(iw) * sizeof(Rgba), kPitchAlignment);
    // A source 100 pixels wide and 10 high, at 16 bytes per pixel, has 1600-byte rows padded to
    // 1792, which puts the pattern at 17920. Root constant buffer addresses must be multiples of
    // 256, hence the rounding here and for the Settings slots.
    const uint64_t patternOffset = alignUp(inputPitch * uint64_t(ih), kConstantAlignment);
    const uint64_t settingsOffset = patternOffset + alignUp(kShaderPatternBytes, kConstantAlignment);
    const uint64_t settingsStride = alignUp(kShaderSettingsBytes, kConstantAlignment);
    // At least one slot is reserved, so the layout stays valid even with an empty tile list.
    const uint64_t uploadBytes = settingsOffset + settingsStride * std::max<uint64_t>(tiles.size(), 1);
    Com<ID3D12Resource> upload;
    d.createResource(D3D12_HEAP_TYPE_UPLOAD, plainBuffer(uploadBytes), D3D12_RESOURCE_STATE_GENERIC_READ, upload,
                     "vkd3d upload allocation failed");
    const uint64_t outputPitch = alignUp(uint64_t(ow) * sizeof(Rgba), kPitchAlignment);
    Com<ID3D12Resource> readback;
    d.createResource(D3D12_HEAP_TYPE_READBACK, plainBuffer(outputPitch * uint64_t(oh)), D3D12_RESOURCE_STATE_COPY_DEST,
                     readback, "GPU readback allocation failed");
    {
        // The block ends the mapping as soon as the data is written. The buffer itself must live
        // until the last batch has finished, because every dispatch reads its constants from it.
        Mapped mapped(upload.get(), false);
        // Source rows are packed tightly while rows in the buffer start inputPitch bytes apart, so
        // they are copied one by one.
        for (int32_t r = 0; r < ih; ++r)
            std::memcpy(mapped.bytes() + uint64_t(r) * inputPitch, buffer.pixels + std::size_t(r) * std::size_t(iw),
                        std::size_t(iw) * sizeof(Rgba));
        // The full table is copied whatever the sample count, so offsets must hold at least
        // kShaderPatternBytes.
        std::memcpy(mapped.bytes() + patternOffset, offsets.data(), kShaderPatternBytes);
        for (std::size_t t = 0; t < tiles.size(); ++t) {
            // The one settings record is reused: the frame's values stay, the tile's are replaced,
            // and the result is copied into that tile's slot.
            placeTile(settings, tiles[t]);
            std::memcpy(mapped.bytes() + settingsOffset + t * settingsStride, &settings, sizeof settings);
        }
    }
    const uint64_t base = upload->GetGPUVirtualAddress();

    d.begin(edge, base + patternOffset);
    D3D12_TEXTURE_COPY_LOCATION from{};
    from.pResource = upload.get();
    from.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    from.PlacedFootprint = floatFootprint(iw, ih, inputPitch);
    D3D12_TEXTURE_COPY_LOCATION to{};
    to.pResource = inputTexture.get();
    to.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    to.SubresourceIndex = 0;
    d.list->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
    // The barrier makes the shader wait for the copy. The texture then stays in the new state
    // across submissions, so this is recorded once and not repeated when a later batch begins.
    const D3D12_RESOURCE_BARRIER readable =
        transition(inputTexture.get(), D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
    d.list->ResourceBarrier(1, &readable);

    for (std::size_t t = 0; t < tiles.size(); ++t) {
        const TileDispatch& tile = tiles[t];
        // The list is closed so that the next frame's begin() can reset it. Commands recorded
        // since the last submission are dropped without being run.
        if (context.aborted()) {
            d.list->Close();
            return false;
        }
        // Splits the work into separate submissions, so that no single one grows too long. All
        // earlier tiles finish first, and begin() restores the bindings the reset removed.
        if (tile.waitFirst) {
            d.submitAndWait();
            d.begin(edge, base + patternOffset);
        }
        // With a stride of 256, tile 2 would read its settings 512 bytes after the first slot.
        d.list->SetComputeRootConstantBufferView(0, base + settingsOffset + t * settingsStride);
        d.list->Dispatch(tile.groupsX, tile.groupsY, 1);
        // Counted when recorded, and added to whatever the report already holds, so an aborted
        // frame can leave counts behind.
        if (report != nullptr) {
            report->dispatchCount += 1;
            report->maxDispatchWork = std::max(report->maxDispatchWork, tile.work);
        }
    }

    // Makes the copy wait for the shader's writes and puts the texture into the state a copy
    // source needs.
    const D3D12_RESOURCE_BARRIER copyable =
        transition(outputTexture.get(), D3D12_RESOURCE_STATE_UNORDERED_ACCESS, D3D12_RESOURCE_STATE_COPY_SOURCE);
    d.list->ResourceBarrier(1, &copyable);
    D3D12_TEXTURE_COPY_LOCATION result{};
    result.pResource = outputTexture.get();
    result.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    result.SubresourceIndex = 0;
    D3D12_TEXTURE_COPY_LOCATION rows{};
    rows.pResource = readback.get();
    rows.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    rows.PlacedFootprint = floatFootprint(ow, oh, outputPitch);
    d.list->CopyTextureRegion(&rows, 0, 0, 0, &result, nullptr);
    // The readback buffer may be mapped only after this wait, since until then the copy may not
    // have happened.
    d.submitAndWait();
    if (context.aborted()) return false;

    // Declared after the readback buffer, so on return it is unmapped before the buffer is
    // released, and it stays mapped while the rows are processed.
    Mapped mapped(readback.get(), true);
    ReadbackContext back;
    back.data = mapped.bytes();
    // Must be the pitch the copy was recorded with, or every row after the first would be read
    // from the wrong place.
    back.rowPitch = std::size_t(outputPitch);
    back.output = output;
    back.settings = s;
    back.source = inputs.source;
    return sharedExecutor()->rows(
        oh, [&](int y) { readbackRow(back, y); }, context);
}

// The first call builds the device. If that throws, the static stays uninitialized and the next
// call tries again.
D3d12Gather& sharedD3d12Gather() {
    // Kept until the process ends: destroying the Vulkan instance unloads the
    // driver, and LeakSanitizer would then count the driver's own static
    // allocations, no longer reachable through its unmapped data, as leaks.
    static D3d12Gather* const gather = new D3d12Gather;
    return *gather;
}

namespace {

// Holds no state of its own: every instance passes its frames to the one shared device, so
// creating and destroying backends is cheap and does not touch the driver's lifetime.
class Forwarding final : public GpuBackend {
public:
    bool renderGpu(const SourceBuffer& buffer, const RenderInputs& inputs, const PixelView& output,
                   const SanitizedSettings& s, const RenderContext& context, const SamplePattern& pattern,
                   RenderReport* report) override {
        try {
            return sharedD3d12Gather().renderGpu(buffer, inputs, output, s, context, pattern, report);
        } catch (const GPUError& e) {
            // Saves the message and rethrows the same exception, so the caller still sees the
            // original error code. Exceptions of other types pass through without being recorded.
            lastFailure() = e.what();
            throw;
        }
    }
    const std::string& backendName() const override { return sharedD3d12Gather().backendName(); }
};

}  // namespace

// The message of the latest GPUError from building the device or rendering, empty until there is
// one. Later successes do not clear it; the returned reference is writable, so a caller can.
std::string& lastFailure() {
    static std::string text;
    return text;
}

// Making the factory does not touch the GPU; the device is built when the factory is first called.
GpuBackendFactory d3d12GatherFactory() {
    return [] {
        try {
            sharedD3d12Gather();  // a failure to build it surfaces here, as GPUError
        } catch (const GPUError& e) {
            lastFailure() = e.what();
            throw;
        }
        // Converted to the base pointer explicitly, so that the lambda's deduced return type is
        // the interface and not Forwarding.
        return std::unique_ptr<GpuBackend>(std::make_unique<Forwarding>());
    };
}

}  // namespace vesk::testing
