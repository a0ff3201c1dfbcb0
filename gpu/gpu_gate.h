#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "cpu/pixel_view.h"
#include "cpu/source_buffer.h"
#include "kernel/sample_pattern.h"
#include "render/rect.h"
#include "render/render_context.h"
#include "render/render_report.h"
#include "render/render_settings.h"

namespace vesk {

constexpr int32_t kMaxGpuExtent = 16384;

// Declined: the driver renders the frame on the CPU (from the buffer when the
// GPU branch already filled it). A value: the frame is finished with it.
std::optional<bool> offerToGpu(const RenderInputs& inputs, const PixelView& destination,
                               const RenderSettings& sanitized, const RenderContext& context,
                               RenderReport* report, const Rect& region, const SamplePattern& pattern,
                               SourceBuffer& buffer);

// Global set-down: the GPU renderer first, then the worker pool.
void globalSetdown();

}  // namespace vesk
