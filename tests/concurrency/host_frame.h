// A frame's host side in plain memory, with counted abort polls and allocations, for calling renderFrame
#pragma once

// The host side of one frame for tests that call renderFrame directly: a
// float source with gradients and bright spots, a float output that starts
// at a marker value, an abort callback that counts its polls (and can be told
// when to say stop), and a host allocator that counts the blocks (source
// buffers, planes) it hands out.
#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

#include "core/pixel_view.h"
#include "core/render_context.h"
#include "render/render_frame.h"
#include "core/render_report.h"
#include "core/render_settings.h"
#include "cpu/gather_dispatch.h"

namespace vesk::testing {

constexpr float kUntouched = -7.0f;  // what an output holds before a frame writes it

// The host blocks of a frame the GPU handed back after the source buffer was
// filled for it: that buffer, given back when the GPU declines the frame, and
// then the CPU's own copy (the reference gather's buffer or a SIMD level's
// planes), never both at once. A renderer that cannot be built costs no
// buffer.
inline int fallbackAllocations() { return 2; }

struct HostFrame {
    int32_t width, height;
    std::vector<float> source, output;
    RenderInputs inputs;
    PixelView destination;
    RenderContext context;
    RenderSettings settings;
    RenderReport report;
    std::atomic<int64_t> polls{0};
    std::atomic<int64_t> stopAfterPolls{-1};  // -1: never stop
    std::atomic<int> allocations{0};
    std::atomic<int> releases{0};
    // The most blocks the frame held at one time.
    std::atomic<int> mostHeld{0};

    HostFrame(int32_t w, int32_t h)
        : width(w), height(h), source(std::size_t(w) * h * 4), output(source.size(), kUntouched) {
        // Premultiplied colour: a dim gradient with a few bright spots, so that
        // gain, threshold and the edges all matter.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                float* p = &source[(std::size_t(y) * w + x) * 4];
                const bool spot = (x % 11 == 3 && y % 7 == 2);
                const float a = (x + y) % 5 == 0 ? 0.5f : 1.0f;
                p[0] = a;
                p[1] = (spot ? 3.0f : 0.1f + 0.3f * float(x) / float(w)) * a;
                p[2] = (spot ? 2.0f : 0.2f * float(y) / float(h)) * a;
                p[3] = (spot ? 1.5f : 0.15f) * a;
            }
        inputs.source = PixelView{source.data(), w, h, int64_t(w) * 16, 0, 0, kDepthFloat};
        destination = PixelView{output.data(), w, h, int64_t(w) * 16, 0, 0, kDepthFloat};
        context.width = w;
        context.height = h;
        context.abort = [](void* self) {
            auto* f = static_cast<HostFrame*>(self);
            const int64_t n = ++f->polls;
            const int64_t limit = f->stopAfterPolls.load();
            return limit >= 0 && n > limit;
        };
        context.abortContext = this;
        context.allocate = [](std::size_t bytes, void* self) {
            auto* f = static_cast<HostFrame*>(self);
            const int held = ++f->allocations - f->releases.load();
            for (int most = f->mostHeld.load(); held > most && !f->mostHeld.compare_exchange_weak(most, held);) {
            }
            return HostBlock{::operator new(bytes), nullptr};
        };
        context.release = [](HostBlock block, void* self) {
            ++static_cast<HostFrame*>(self)->releases;
            ::operator delete(block.data);
        };
        context.allocatorContext = this;
        settings.radius = 4.0f;
        settings.gain = 2.0f;
        settings.threshold = 0.3f;
        settings.softness = 0.2f;
        settings.mix = 0.8f;
        settings.sampleCount = 24;
        settings.repeatEdges = false;
    }
    HostFrame(const HostFrame&) = delete;

    bool render() { return renderFrame(inputs, destination, settings, context, &report); }
    bool untouched() const {
        for (float v : output)
            if (v != kUntouched) return false;
        return true;
    }
};

}  // namespace vesk::testing
