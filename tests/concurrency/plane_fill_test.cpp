// The SIMD gathers' planes filled by several threads at once, each taking the
// rows its output rows read, hold what one thread filling every row gives,
// and no thread goes on before the rows it asked for are complete.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <latch>
#include <random>
#include <thread>
#include <vector>

#include "core/source_buffer.h"
#include "cpu/gather.h"
#include "cpu/gather_planes.h"

namespace vesk {
namespace {

// An 8-bit layer of random pixels and a gather over it whose taps reach
// past it on every side.
struct Scene {
    explicit Scene(uint32_t seed) {
        layer.resize(std::size_t(kWidth) * kHeight * 4);
        std::mt19937 random(seed);
        for (auto& b : layer) b = static_cast<unsigned char>(random());
        pattern = {{-1.0f, -1.0f}, {1.0f, 0.5f}, {0.25f, 1.0f}, {-0.75f, 0.0f}};
        RenderSettings s;
        s.radius = 6;
        s.repeatEdges = true;
        gather.settings = sanitizeSettings(s);
        gather.pattern = &pattern;
        gather.radiusX = 6.0f;
        gather.radiusY = 3.5f;
        gather.source = PixelView{layer.data(), kWidth, kHeight, kWidth * 4, 0, 0, kDepth8};
        gather.buffer = &buffer;
        output.resize(std::size_t(kWidth) * kHeight * 4);
        gather.output = PixelView{output.data(), kWidth, kHeight, kWidth * 16, 0, 0, kDepthFloat};
        buffer.setRect(Rect{0, 0, kWidth, kHeight});
    }
    static constexpr int32_t kWidth = 300;
    static constexpr int32_t kHeight = 40;
    std::vector<unsigned char> layer;
    SamplePattern pattern;
    SourceBuffer buffer;
    std::vector<float> output;
    GatherContext gather;
};

// Whether plane row r holds the same columns in both.
bool sameRow(const GatherFrame& a, const GatherFrame& b, int32_t r) {
    const auto columns = std::size_t(a.planeX1 - a.planeX0) * sizeof(float);
    for (int32_t c = 0; c < 4; ++c) {
        const std::ptrdiff_t at = std::ptrdiff_t{r} * a.rowStride + c * a.channelStride;
        if (std::memcmp(a.planes + at, b.planes + at, columns) != 0) return false;
    }
    return true;
}

TEST(PlaneFill, RowsFilledByThreadsAtOnceAreTheRowsOneThreadFills) {
    Scene inTurn(7u);
    const GatherPlanes reference(inTurn.gather, GatherPlanes::From::Layer, RenderContext{});
    for (int32_t r = 0; r < reference.height(); ++r) reference.fillRow(r);

    for (int round = 0; round < 50; ++round) {
        Scene scene(7u);
        const GatherPlanes planes(scene.gather, GatherPlanes::From::Layer, RenderContext{});
        std::atomic<int> early{0};
        constexpr int kThreads = 4;
        std::latch start(kThreads);
        {
            std::vector<std::jthread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([&, t] {
                    start.arrive_and_wait();
                    // Two threads take the rows in the same order and meet on
                    // them; the others start further down and wrap round.
                    const int32_t height = Scene::kHeight;
                    for (int32_t i = 0; i < height; i += 2) {
                        const int32_t j = (i + (t < 2 ? 0 : 10 * t)) % height;
                        int32_t first = 0;
                        int32_t end = 0;
                        planes.rowsReadBy(j, 2, first, end);
                        planes.fillRows(first, end, t % 2 == 0 ? end + 3 : end);
                        for (int32_t r = first; r < end; ++r) {
                            if (!sameRow(planes.frame(), reference.frame(), r)) ++early;
                        }
                    }
                });
            }
        }
        EXPECT_EQ(early.load(), 0) << "a thread went on before its rows were filled";
        for (int32_t r = 0; r < planes.height(); ++r) {
            EXPECT_TRUE(sameRow(planes.frame(), reference.frame(), r)) << "row " << r;
        }
    }
}

}  // namespace
}  // namespace vesk
