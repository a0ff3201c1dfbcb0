// One GPU frame: textures sized to the frame, the upload, the tiled
// dispatches with bounded unfinished work, the wait, and the readback mixed
// into the output on the worker pool (Windows builds).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/render_report.h"
#include "exec/executor.h"
#include "gpu/gpu_error.h"
#include "gpu/gpu_renderer.h"
#include "gpu/queued_work.h"
#include "gpu/readback_row.h"
#include "gpu/shader_constants.h"
#include "gpu/tile_plan.h"

namespace vesk {
namespace {

// Runs a frame on the compute shader and brings the pixels back to the CPU. renderGpu drives it:
// forEachTile calls back once per tile, each submission gets an event query from markQueuedPiece,
// and waitForGpu retires those queries oldest first. The query queue outlives a frame, so work
// left by an aborted one is inherited and drained by a later wait. A false return means the host
// asked to stop, while device failures leave as exceptions.
constexpr int kYieldsBeforeSleeping = 8;
constexpr LONGLONG kTimedSleep = -2500;  // 250 microseconds, relative, in 100 ns units

// BindFlags and CPUAccessFlags stay zero here, so the caller must set what its texture needs
// before creating it. One pixel is four 32-bit floats, 16 bytes.
D3D11_TEXTURE2D_DESC floatTexture(int32_t width, int32_t height) {
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = UINT(width);
    desc.Height = UINT(height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R32G32B32A32_FLOAT;
    desc.SampleDesc.Count = 1;
    desc.SampleDesc.Quality = 0;
    desc.Usage = D3D11_USAGE_DEFAULT;
    return desc;
}

// The readback texture stays mapped exactly as long as this lives.
class Mapping {
public:
    Mapping(ID3D11DeviceContext* context, ID3D11Resource* resource) : context_(context), resource_(resource) {
        // If this check throws, the destructor does not run, so Unmap is called only after a
        // successful Map.
        checkHresult(context_->Map(resource_, 0, D3D11_MAP_READ, 0, &data_), "GPU readback failed");
    }
    ~Mapping() { context_->Unmap(resource_, 0); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    const D3D11_MAPPED_SUBRESOURCE& data() const { return data_; }

private:
    ID3D11DeviceContext* context_;
    ID3D11Resource* resource_;
    D3D11_MAPPED_SUBRESOURCE data_{};
};

}  // namespace

// A change in any one size rebuilds all three textures and both views, the input side included
// when only the output changed.
void GpuRenderer::ensureTargets(int32_t iw, int32_t ih, int32_t ow, int32_t oh) {
    if (iw == inputWidth && ih == inputHeight && ow == outputWidth && oh == outputHeight) return;
    // Nothing half-built is reused after a failure below.
    inputWidth = inputHeight = outputWidth = outputHeight = 0;
    inputView.Reset();
    outputView.Reset();
    inputTexture.Reset();
    outputTexture.Reset();
    readbackTexture.Reset();

    D3D11_TEXTURE2D_DESC input = floatTexture(iw, ih);
    input.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    checkHresult(device->CreateTexture2D(&input, nullptr, inputTexture.GetAddressOf()), "GPU input allocation failed");
    checkHresult(device->CreateShaderResourceView(inputTexture.Get(), nullptr, inputView.GetAddressOf()),
                 "GPU input view failed");

    D3D11_TEXTURE2D_DESC output = floatTexture(ow, oh);
    output.BindFlags = D3D11_BIND_UNORDERED_ACCESS;
    checkHresult(device->CreateTexture2D(&output, nullptr, outputTexture.GetAddressOf()),
                 "GPU output allocation failed");
    checkHresult(device->CreateUnorderedAccessView(outputTexture.Get(), nullptr, outputView.GetAddressOf()),
                 "GPU output view failed");

    // The shader's output texture cannot be mapped for reading, so a staging twin receives a copy.
    // Staging textures may not have bind flags.
    D3D11_TEXTURE2D_DESC readback = floatTexture(ow, oh);
    readback.Usage = D3D11_USAGE_STAGING;
    readback.BindFlags = 0;
    readback.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    checkHresult(device->CreateTexture2D(&readback, nullptr, readbackTexture.GetAddressOf()),
                 "GPU readback allocation failed");

    // Recorded only after every creation succeeded, because the early return above takes matching
    // sizes as proof that all the objects exist.
    inputWidth = iw;
    inputHeight = ih;
    outputWidth = ow;
    outputHeight = oh;
}

// Must be called right after the work it stands for: an event query has no Begin, and its End
// completes once the GPU has finished everything submitted before it.
void GpuRenderer::markQueuedPiece() {
    Com<ID3D11Query> query;
    if (!spareQueries.empty()) {
        query = std::move(spareQueries.back());
        spareQueries.pop_back();
    } else {
        D3D11_QUERY_DESC desc{};
        desc.Query = D3D11_QUERY_EVENT;
        checkHresult(device->CreateQuery(&desc, query.GetAddressOf()), "Completion query creation failed");
    }
    context->End(query.Get());
    queuedPieces.push_back(std::move(query));
}

bool GpuRenderer::waitForGpu(const RenderContext& renderContext) {
    // The polls below pass DONOTFLUSH, so without this flush the commands could stay in the
    // context's buffer and their queries might never complete.
    context->Flush();
    QueuedWorkProbe probe;
    probe.retireOldestIfFinished = [this] {
        const HRESULT hr = context->GetData(queuedPieces.front().Get(), nullptr, 0, D3D11_ASYNC_GETDATA_DONOTFLUSH);
        if (FAILED(hr)) throw GPUError(int32_t(hr), "GPU completion failed");
        // S_FALSE is a success code that means still running, so FAILED alone cannot tell finished
        // from unfinished.
        if (hr != S_OK) return false;
        spareQueries.push_back(std::move(queuedPieces.front()));
        queuedPieces.pop_front();
        // waitForQueuedWork counts down its own copy. The member must fall too, or a second wait
        // in the same frame would treat this frame's pieces as inherited and extend their time
        // limit.
        if (inheritedPieces > 0) --inheritedPieces;
        return true;
    };
    probe.aborted = [&renderContext] { return renderContext.aborted(); };
    // Attempts 0 to 7 only yield the processor, which keeps latency low for short work; from
    // attempt 8 on the thread sleeps. The count restarts whenever a piece finishes.
    probe.pause = [this](int attempt) {
        if (attempt < kYieldsBeforeSleeping) {
            SwitchToThread();
            return;
        }
        LARGE_INTEGER due;
        due.QuadPart = kTimedSleep;
        // Without a timer, or when setting it fails, the fallback is a coarser sleep of at least
        // about a millisecond.
        if (waitTimer != nullptr && SetWaitableTimer(waitTimer, &due, 0, nullptr, nullptr, FALSE))
            WaitForSingleObject(waitTimer, INFINITE);
        else
            Sleep(1);
    };
    probe.now = [] { return std::chrono::steady_clock::now(); };
    switch (waitForQueuedWork(queuedPieces.size(), inheritedPieces, probe)) {
        case QueuedWorkWait::stalled:
            throw GPUError(kGpuErrorDeviceHung, "GPU work exceeded the bounded wait");
        case QueuedWorkWait::aborted:
            return false;
        case QueuedWorkWait::finished:
            break;
    }
    // The wait asks about an abort only after an unsuccessful poll, so a queue that was already
    // finished would otherwise hide a stop request.
    return !renderContext.aborted();
}

bool GpuRenderer::renderGpu(const SourceBuffer& buffer, const RenderInputs& inputs, const PixelView& output,
                            const SanitizedSettings& s, const RenderContext& renderContext,
                            const SamplePattern& pattern, RenderReport* report) {
    const auto t0 = std::chrono::steady_clock::now();
    // Whatever is still queued was left by a frame that was aborted.
    inheritedPieces = queuedPieces.size();
    const int32_t iw = buffer.width();
    const int32_t ih = buffer.height();
    const int32_t ow = output.width;
    const int32_t oh = output.height;
    ensureTargets(iw, ih, ow, oh);
    // The row pitch is 16 bytes per pixel with no padding, so the rows of buffer.pixels must be
    // contiguous. The call copies the data before it returns.
    context->UpdateSubresource(inputTexture.Get(), 0, nullptr, buffer.pixels, UINT(iw) * 16u, 0);

    // inputWidth .. outputHeight equal the sizes ensureTargets recorded.
    ShaderSettings settings = frameShaderSettings(buffer, output, s, renderContext);
    const std::vector<float> offsets = packShaderPattern(pattern, s.sampleCount);
    // Without a box the whole constant buffer is replaced, so offsets must hold the full block
    // even when few samples are used.
    context->UpdateSubresource(patternBuffer.Get(), 0, nullptr, offsets.data(), 0, 0);

    context->CSSetShader(shader.Get(), nullptr, 0);
    ID3D11ShaderResourceView* sourceView = inputView.Get();
    context->CSSetShaderResources(0, 1, &sourceView);
    ID3D11UnorderedAccessView* targetView = outputView.Get();
    context->CSSetUnorderedAccessViews(0, 1, &targetView, nullptr);
    // Repeated edges pick the clamping sampler; otherwise reads outside the input give transparent
    // pixels.
    ID3D11SamplerState* sampler = samplers[s.repeatEdges ? 1 : 0].Get();
    context->CSSetSamplers(0, 1, &sampler);
    ID3D11Buffer* constants[] = {settingsBuffer.Get(), patternBuffer.Get()};
    context->CSSetConstantBuffers(0, 1, &constants[0]);
    context->CSSetConstantBuffers(1, 1, &constants[1]);

    const bool dispatched = forEachTile(ow, oh, s.sampleCount, [&](const TileDispatch& d) {
        if (renderContext.aborted()) return false;
        // A requested wait drains the entire queue, which is what lets the tile plan restart its
        // in-flight count from zero.
        if (d.waitFirst && !waitForGpu(renderContext)) return false;
        placeTile(settings, d);
        // Updates and dispatches take effect in submission order, so earlier tiles still see their
        // own settings although the buffer is overwritten for each one.
        context->UpdateSubresource(settingsBuffer.Get(), 0, nullptr, &settings, 0, 0);
        context->Dispatch(d.groupsX, d.groupsY, 1);
        markQueuedPiece();
        if (report != nullptr) {
            report->dispatchCount += 1;
            report->maxDispatchWork = std::max(report->maxDispatchWork, d.work);
        }
        return true;
    });
    // Pieces already submitted stay in queuedPieces; the next frame counts them as inherited.
    if (!dispatched) return false;

    // Clearing both slots drops the context's references to the views, so ensureTargets can really
    // free the textures when the size changes.
    ID3D11ShaderResourceView* noView = nullptr;
    context->CSSetShaderResources(0, 1, &noView);
    ID3D11UnorderedAccessView* noTarget = nullptr;
    context->CSSetUnorderedAccessViews(0, 1, &noTarget, nullptr);

    // CopyResource needs identical dimensions and format, which holds because both textures come
    // from floatTexture with the same output size.
    context->CopyResource(readbackTexture.Get(), outputTexture.Get());
    // The copy is a queued piece as well, so the wait below covers it and Map does not have to
    // block on unfinished work.
    markQueuedPiece();
    if (!waitForGpu(renderContext)) return false;

    bool result = false;
    std::chrono::steady_clock::time_point t1;
    {
        Mapping mapped(context.Get(), readbackTexture.Get());
        t1 = std::chrono::steady_clock::now();
        // Covers everything since entry: texture allocation, upload, dispatches, waits and the
        // mapping itself.
        if (report != nullptr) report->gpuMs = millisecondsBetween(t0, t1);

        ReadbackContext readback;
        readback.data = static_cast<const unsigned char*>(mapped.data().pData);
        // The pitch is chosen by the driver and may exceed width times 16, so rows must be located
        // with it.
        readback.rowPitch = mapped.data().RowPitch;
        readback.output = output;
        readback.settings = s;
        readback.source = inputs.source;
        // Unmapped when this block is left, by an exception of a row too.
        result = sharedExecutor()->rows(
            oh, [&](int y) { readbackRow(readback, y); }, renderContext);
    }
    // Taken after the block, so it includes the unmapping, and it is written even if the rows were
    // stopped.
    if (report != nullptr) report->readbackMs = millisecondsBetween(t1, std::chrono::steady_clock::now());
    return result;
}

}  // namespace vesk
