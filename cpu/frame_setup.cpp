// The per-frame inputs both gathers read: the source buffer filled from the
// layer, the gather's radii in output pixels, and the CPU gather's context.
#include "cpu/frame_setup.h"

#include <algorithm>
#include <chrono>

#include "exec/executor.h"

namespace vesk {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    return double(ns.count()) / 1000000.0;
}

float gatherRadiusX(const SanitizedSettings& s, const RenderContext& c) {
    return float(double(s.radius) * c.downsampleX / std::max(c.pixelAspect, 0.01));
}

float gatherRadiusY(const SanitizedSettings& s, const RenderContext& c) {
    return float(double(s.radius) * c.downsampleY);
}

GatherContext makeGatherContext(const PixelView& destination, const SamplePattern& pattern, const SourceBuffer& buffer,
                                const SanitizedSettings& sanitized, const RenderContext& context,
                                const PixelView& source) {
    GatherContext gather;
    gather.output = destination;
    gather.pattern = &pattern;
    gather.buffer = &buffer;
    gather.radiusX = gatherRadiusX(sanitized, context);
    gather.radiusY = gatherRadiusY(sanitized, context);
    gather.settings = sanitized;
    gather.source = source;
    return gather;
}

bool prepareSourceBuffer(SourceBuffer& buffer, const PixelView& source, const RenderContext& context,
                         RenderReport* report) {
    buffer.allocate(context);
    if (report != nullptr) report->bufferBytes += uint64_t(buffer.width()) * uint64_t(buffer.height()) * sizeof(Rgba);
    const auto start = std::chrono::steady_clock::now();
    if (!sharedExecutor()->rows(
            buffer.height(), [&](int r) { fillSourceBuffer(buffer, source, r); }, context))
        return false;
    if (report != nullptr) report->prefilterMs += millisecondsSince(start);
    return true;
}

}  // namespace vesk
