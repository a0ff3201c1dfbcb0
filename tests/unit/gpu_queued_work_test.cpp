// Waiting for queued GPU work: each wait is bounded, however steadily the GPU
// finishes pieces; work an aborted frame left queued is not charged to the
// next frame's bound, only a GPU that stops finishing it counts as hung; an
// abort leaves the rest queued for the next wait.
#include "gpu/queued_work.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace vesk {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A GPU that finishes its queued pieces in order, each after its own time;
// every pause advances the clock by a millisecond.
struct ScriptedGpu {
    std::vector<std::chrono::steady_clock::duration> pieceTimes;
    std::size_t next = 0;
    std::chrono::steady_clock::time_point clock{};
    std::chrono::steady_clock::time_point pieceStart{};
    int abortAfterPolls = -1;
    int polls = 0;
    bool failOnPoll = false;

    std::size_t left() const { return pieceTimes.size() - next; }

    QueuedWorkProbe probe() {
        QueuedWorkProbe p;
        p.retireOldestIfFinished = [this] {
            ++polls;
            if (failOnPoll) throw std::runtime_error("device removed");
            if (clock - pieceStart < pieceTimes[next]) return false;
            ++next;
            pieceStart = clock;
            return true;
        };
        p.aborted = [this] { return abortAfterPolls >= 0 && polls >= abortAfterPolls; };
        p.pause = [this](int) { clock += milliseconds(1); };
        p.now = [this] { return clock; };
        return p;
    }
};

TEST(QueuedWork, EachWaitIsBoundedWithoutCountingAnEarlierFramesLeftovers) {
    struct Case {
        const char* what;
        std::vector<std::chrono::steady_clock::duration> pieces;
        std::size_t inherited;
        QueuedWorkWait expected;
        std::size_t left;
    };
    const std::vector<std::chrono::steady_clock::duration> thousandSmall(1000, milliseconds(10));
    const Case cases[] = {
        {"one piece just within the limit", {seconds(5)}, 0, QueuedWorkWait::finished, 0},
        {"the second piece never finishes", {seconds(1), seconds(6)}, 0, QueuedWorkWait::stalled, 1},
        {"four pieces of 3 s: progress all along, but 12 s in all",
         {seconds(3), seconds(3), seconds(3), seconds(3)},
         0,
         QueuedWorkWait::stalled,
         3},
        {"a thousand pieces of 10 ms: half are done when the bound runs out", thousandSmall, 0, QueuedWorkWait::stalled,
         500},
        {"two leftover pieces of 4 s, then the frame's own of 4 s",
         {seconds(4), seconds(4), seconds(4)},
         2,
         QueuedWorkWait::finished,
         0},
        {"a leftover piece of 4 s, then the frame's own of 3 s and 3 s",
         {seconds(4), seconds(3), seconds(3)},
         1,
         QueuedWorkWait::stalled,
         1},
        {"a leftover piece that never finishes", {seconds(1), seconds(6), seconds(1)}, 2, QueuedWorkWait::stalled, 2},
        {"nothing queued", {}, 0, QueuedWorkWait::finished, 0},
    };
    for (const Case& c : cases) {
        ScriptedGpu gpu;
        gpu.pieceTimes = c.pieces;
        EXPECT_EQ(waitForQueuedWork(c.pieces.size(), c.inherited, gpu.probe()), c.expected) << c.what;
        EXPECT_EQ(gpu.left(), c.left) << c.what;
    }
}

TEST(QueuedWork, AnAbortLeavesTheRestForTheNextWait) {
    ScriptedGpu gpu;
    gpu.pieceTimes = {milliseconds(2), seconds(4), seconds(4)};
    gpu.abortAfterPolls = 10;
    EXPECT_EQ(waitForQueuedWork(3, 0, gpu.probe()), QueuedWorkWait::aborted);
    EXPECT_EQ(gpu.left(), 2u);

    // The next frame's wait drains what was left, then its own piece.
    gpu.abortAfterPolls = -1;
    gpu.pieceTimes.push_back(seconds(4));
    EXPECT_EQ(waitForQueuedWork(gpu.left(), 2, gpu.probe()), QueuedWorkWait::finished);
    EXPECT_EQ(gpu.left(), 0u);
    EXPECT_EQ(gpu.next, 4u);
}

TEST(QueuedWork, ADeviceFailureWhilePollingReachesTheCaller) {
    ScriptedGpu gpu;
    gpu.pieceTimes = {seconds(1)};
    gpu.failOnPoll = true;
    EXPECT_THROW(waitForQueuedWork(1, 0, gpu.probe()), std::runtime_error);
    EXPECT_EQ(gpu.left(), 1u);
}

}  // namespace
}  // namespace vesk
