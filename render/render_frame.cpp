// Chooses a frame's path (pass-through, zero radius, GPU or CPU gather) and drives it to the end or an abort
#include "render/render_frame.h"

#include "cpu/gather.h"
#include "cpu/frame_setup.h"
#include "cpu/gather_dispatch.h"
#include "cpu/passes.h"
#include "exec/executor.h"
#include "gpu/gpu_gate.h"
#include "kernel/sample_pattern.h"
#include "render/output_extent.h"

namespace vesk {

bool renderFrame(const RenderInputs& inputs, const PixelView& destination, const RenderSettings& settings,
                 const RenderContext& context, RenderReport* report) {
    // An empty destination counts as success and leaves the report untouched.
    if (destination.pixels == nullptr || destination.width < 1 || destination.height < 1) return true;
    const SanitizedSettings s = sanitizeSettings(settings);
    if (report != nullptr) *report = RenderReport{};
    if (context.aborted()) return false;

    // Without a radius each row depends on no kernel, so the pattern, the GPU and the gather are
    // all skipped.
    if (s.isRadiusFree()) {
        return sharedExecutor()->rows(
            destination.height, [&](int j) { radiusFreeRow(destination, inputs.source, s, j); }, context);
    }

    const Rect bounds = inputBoundsOf(context);
    // The destination in layer coordinates; the far edges are added in 64 bits and then saturated.
    const Rect dest{destination.originX, destination.originY,
                    Rect::saturate(int64_t(destination.originX) + destination.width),
                    Rect::saturate(int64_t(destination.originY) + destination.height)};
    const KernelExtent e = kernelExtent(s, context);
    // With a destination of 0 to 100, a reach of 8 and bounds from 0 to 1920, the columns read are
    // 0 to 108.
    const Rect region = intersect(dest.grown(e.ex, e.ey), bounds);
    if (report != nullptr) report->sourceRegion = region;
    // No input lies within reach, so the rows are cleared.
    if (region.empty()) {
        return sharedExecutor()->rows(
            destination.height, [&](int j) { clearRow(destination, j); }, context);
    }

    const SamplePattern pattern = buildSamplePattern(inputs, s);
    // Asks again before the costly part starts.
    if (context.aborted()) return false;

    // The pattern is built first because both paths use it. Only a declined offer continues to the
    // CPU.
    switch (offerToGpu(inputs, destination, s, context, report, region, pattern)) {
        case GpuOutcome::done:
            return true;
        case GpuOutcome::aborted:
            return false;
        case GpuOutcome::declined:
            break;
    }

    if (report != nullptr) report->backend = "CPU";
    SourceBuffer buffer;
    // The region is set before the gather context is built from the buffer.
    buffer.setRect(region);
    const GatherContext gather = makeGatherContext(destination, pattern, buffer, s, context, inputs.source);
    return gatherFrame(gather, buffer, context, report, selectedGatherLevel());
}

}  // namespace vesk
