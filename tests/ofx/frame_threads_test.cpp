// A multimedia framework's way with the plug-in: each frame on its own thread, from load to destroy on one handle
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstddef>
#include <mutex>
#include <thread>

#include "render_checks.h"

// The heap is counted where glibc can count it and no sanitizer's allocator
// stands in for glibc's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VESK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VESK_SANITIZED 1
#endif
#endif
#if !defined(VESK_SANITIZED) && defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
#define VESK_COUNTS_HEAP 1
#include <malloc.h>
#endif

namespace vesk::ofxtest {
namespace {

using ports::Control;

#ifdef VESK_COUNTS_HEAP
// mallinfo2 reports the main arena only: with a single arena for every
// thread, set before any thread exists, it sees the workers' blocks too.
[[maybe_unused]] const int oneArena = mallopt(M_ARENA_MAX, 1);

std::size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}
#endif

constexpr int kThreads = 4;
constexpr int kWarmUpFrames = 10;     // per thread, before the heap is counted
constexpr int kCountedFrames = 250;   // per thread: 1,000 in all
#ifdef VESK_COUNTS_HEAP
// Allowed growth over the counted frames: less than 64 bytes a frame.
constexpr std::size_t kHeapSlack = 64 * 1024;
#endif

// Frames differ in their settings, as a timeline's effect keys would.
std::vector<std::vector<Setting>> frameSettings() {
    return {{{Control::Radius, 2}},
            {{Control::Shape, choice(Control::Shape, "star5")}, {Control::Radius, 3}, {Control::Rotation, 20}},
            {{Control::Shape, choice(Control::Shape, "ring")}, {Control::Radius, 2}, {Control::RepeatEdges, 1}}};
}

// The first failure seen on any thread, and how many there were.
class Failures {
public:
    void add(const std::string& what) {
        const std::lock_guard<std::mutex> lock(lock_);
        if (count_++ == 0) first_ = what;
    }
    int count() const {
        const std::lock_guard<std::mutex> lock(lock_);
        return count_;
    }
    std::string first() const {
        const std::lock_guard<std::mutex> lock(lock_);
        return first_;
    }

private:
    mutable std::mutex lock_;
    int count_ = 0;
    std::string first_;
};

TEST_F(OfxHostTest, FramesOnTheirOwnThreadsFromLoadToDestroyOnOneHandleMatchOneThreadAndLeakNothing) {
    const Picture source = sourcePicture(20, 14);
    const OfxRectI frame{0, 0, source.width, source.height};
    const std::vector<std::vector<Setting>> settings = frameSettings();

    // The reference: each setting rendered once, on this thread, by an
    // instance made the usual way.
    std::vector<Picture> reference(settings.size());
    for (std::size_t k = 0; k < settings.size(); ++k) {
        auto instance = newInstance(kOfxImageEffectContextFilter);
        ASSERT_TRUE(instance);
        apply(*instance, settings[k]);
        instance->serve(kSource, source, Serving{}, OfxPointD{1, 1});
        ASSERT_EQ(instance->render(frame, OfxPointD{1, 1}, reference[k]), kOfxStatOK) << lastError();
    }

    Failures failures;
    auto renderFrame = [&](std::size_t k) {
        OfxStatus status = kOfxStatOK;
        auto instance = Host::shared().createOnOneHandle(kOfxImageEffectContextFilter, &status);
        if (!instance) return failures.add("no instance on one handle, status " + std::to_string(status));
        apply(*instance, settings[k]);
        instance->serve(kSource, source, Serving{}, OfxPointD{1, 1});
        Picture out;
        status = instance->render(frame, OfxPointD{1, 1}, out, RenderSteps::Bare);
        if (status != kOfxStatOK) return failures.add("render status " + std::to_string(status) + ": " + lastError());
        if (const auto same = samePixels(out, reference[k], 0.0); !same)
            failures.add("frame with settings " + std::to_string(k) + ": " + same.message());
    };

    // The heap is read at two points where every thread stands between
    // frames: after the warm-up, and after the counted frames.
    std::vector<std::size_t> heap;
    auto mark = [&]() noexcept {
#ifdef VESK_COUNTS_HEAP
        heap.push_back(heapInUse());
#endif
    };
    std::barrier sync(kThreads, mark);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int f = 0; f < kWarmUpFrames; ++f) renderFrame(std::size_t(t + f) % settings.size());
            sync.arrive_and_wait();
            for (int f = 0; f < kCountedFrames; ++f) renderFrame(std::size_t(t + f) % settings.size());
            sync.arrive_and_wait();
        });
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(failures.count(), 0) << "first: " << failures.first();
#ifdef VESK_COUNTS_HEAP
    ASSERT_EQ(heap.size(), 2u);
    EXPECT_LE(heap[1], heap[0] + kHeapSlack) << "the heap grew by " << (heap[1] - heap[0]) << " bytes over "
                                             << kThreads * kCountedFrames << " frames";
#else
    RecordProperty("heap", "not counted in this build (no glibc mallinfo2, or a sanitizer's allocator)");
#endif
}

}  // namespace
}  // namespace vesk::ofxtest
