// Waiting for queued GPU work: a queue that keeps draining is waited for however
// long it is; a GPU that finishes nothing for the limit is hung; an abort
// leaves the rest queued for the next wait.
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

TEST(QueuedWork, TheLimitRunsFromTheLastPieceThatFinished) {
    struct Case {
        const char* what;
        std::vector<std::chrono::steady_clock::duration> pieces;
        QueuedWorkWait expected;
        std::size_t left;
    };
    const Case cases[] = {
        {"four pieces of 3 s: 12 s in all, but never 5 s without progress",
         {seconds(3), seconds(3), seconds(3), seconds(3)},
         QueuedWorkWait::finished,
         0},
        {"one piece just within the limit", {seconds(5)}, QueuedWorkWait::finished, 0},
        {"the second piece never finishes", {seconds(1), seconds(6)}, QueuedWorkWait::stalled, 1},
        {"nothing queued", {}, QueuedWorkWait::finished, 0},
    };
    for (const Case& c : cases) {
        ScriptedGpu gpu;
        gpu.pieceTimes = c.pieces;
        EXPECT_EQ(waitForQueuedWork(c.pieces.size(), gpu.probe()), c.expected) << c.what;
        EXPECT_EQ(gpu.left(), c.left) << c.what;
    }
}

TEST(QueuedWork, AnAbortLeavesTheRestForTheNextWait) {
    ScriptedGpu gpu;
    gpu.pieceTimes = {milliseconds(2), seconds(4), seconds(4)};
    gpu.abortAfterPolls = 10;
    EXPECT_EQ(waitForQueuedWork(3, gpu.probe()), QueuedWorkWait::aborted);
    EXPECT_EQ(gpu.left(), 2u);

    // The next frame's wait drains what was left, then its own piece.
    gpu.abortAfterPolls = -1;
    gpu.pieceTimes.push_back(seconds(4));
    EXPECT_EQ(waitForQueuedWork(gpu.left(), gpu.probe()), QueuedWorkWait::finished);
    EXPECT_EQ(gpu.left(), 0u);
    EXPECT_EQ(gpu.next, 4u);
}

TEST(QueuedWork, ADeviceFailureWhilePollingReachesTheCaller) {
    ScriptedGpu gpu;
    gpu.pieceTimes = {seconds(1)};
    gpu.failOnPoll = true;
    EXPECT_THROW(waitForQueuedWork(1, gpu.probe()), std::runtime_error);
    EXPECT_EQ(gpu.left(), 1u);
}

}  // namespace
}  // namespace vesk
