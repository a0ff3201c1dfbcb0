// Fills the source buffer on the worker pool, shared by the CPU gather and the GPU upload
#include "exec/source_fill.h"

#include <chrono>

#include "exec/executor.h"

namespace vesk {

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
