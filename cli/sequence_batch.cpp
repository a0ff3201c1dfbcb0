// Shares a sequence's frames out to threads, counting and reporting them on one progress line that messages never interleave
#include "cli/sequence_batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "cli/effect_host.h"
#include "cli/interrupt_scope.h"

namespace vesk::cli {
namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string duration(double seconds) {
    const int64_t s = int64_t(seconds + 0.5);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", (long long)(s / 3600), (long long)(s / 60 % 60),
                      (long long)(s % 60));
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", (long long)(s / 60), (long long)(s % 60));
    return buf;
}

// The batch's shared state: the next frame to take, the counts, the
// progress line and the messages, which never interleave.
class Batch {
public:
    Batch(const SequenceBatch& job, int32_t slots)
        : job_(job), fractions_(std::size_t(slots), 0.0), start_(std::chrono::steady_clock::now()) {}

    // The next frame's position in the job, or nothing when the batch is done or stopping.
    std::optional<std::size_t> take() {
        std::lock_guard<std::mutex> g(lock_);
        if (stopping_ || InterruptScope::interrupted() || next_ >= job_.frames.size()) return std::nullopt;
        return next_++;
    }
    void skipped(std::size_t slot) {
        finish(slot, [&] { ++summary_.skipped; });
    }
    void written(std::size_t slot) {
        finish(slot, [&] {
            ++summary_.written;
            ++rendered_;
        });
    }
    void cancelled(std::size_t slot) {
        finish(slot, [&] {
            summary_.cancelled = true;
            stopping_ = true;
        });
    }
    void failed(std::size_t slot, int64_t frame, const std::string& message) {
        finish(slot, [&] {
            ++summary_.failed;
            ++rendered_;
            if (job_.stopOnError) stopping_ = true;
            endProgressLine();
            std::fprintf(stderr, "solvane %s: frame %lld ('%s' to '%s'): %s\n", job_.command.c_str(), (long long)frame,
                         job_.input.nameFor(frame).c_str(), job_.output.nameFor(frame).c_str(), message.c_str());
        });
    }
    // How far the frame in `slot` has come, 0 to 1.
    void partial(std::size_t slot, double fraction) {
        std::lock_guard<std::mutex> g(lock_);
        fractions_[slot] = fraction;
        showProgress();
    }
    SequenceSummary summary() {
        std::lock_guard<std::mutex> g(lock_);
        endProgressLine();
        SequenceSummary s = summary_;
        if (InterruptScope::interrupted()) s.cancelled = true;
        s.notRendered = int64_t(job_.frames.size()) - s.written - s.skipped - s.failed;
        return s;
    }

private:
    template <typename Change>
    void finish(std::size_t slot, Change change) {
        std::lock_guard<std::mutex> g(lock_);
        fractions_[slot] = 0.0;
        change();
        showProgress();
    }
    void showProgress() {
        if (!job_.showProgress) return;
        const int64_t done = summary_.written + summary_.skipped + summary_.failed;
        const int64_t total = int64_t(job_.frames.size());
        double inFlight = 0.0;
        for (double f : fractions_) inFlight += f;
        // The time left from the frames rendered so far (skipped ones cost nothing).
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double renderedWork = double(rendered_) + inFlight;
        std::string left = "estimating time left";
        if (renderedWork > 0.05) {
            const double remaining = double(total - done) - inFlight;
            left = "about " + duration(elapsed / renderedWork * std::max(remaining, 0.0)) + " left";
        }
        std::fprintf(stderr, "\rsolvane: %lld of %lld frames done (%lld skipped, %lld failed), %s   ", (long long)done,
                     (long long)total, (long long)summary_.skipped, (long long)summary_.failed, left.c_str());
        std::fflush(stderr);
        lineOpen_ = true;
    }
    void endProgressLine() {
        if (lineOpen_) std::fputc('\n', stderr);
        lineOpen_ = false;
    }

    const SequenceBatch& job_;
    std::mutex lock_;
    std::size_t next_ = 0;
    bool stopping_ = false;
    bool lineOpen_ = false;
    int64_t rendered_ = 0;
    std::vector<double> fractions_;
    SequenceSummary summary_;
    std::chrono::steady_clock::time_point start_;
};

void runOne(const SequenceBatch& job, const SequenceFrameWork& work, Batch& batch, std::size_t slot, int64_t frame) {
    const std::string inName = job.input.nameFor(frame);
    const std::string outName = job.output.nameFor(frame);
    if (job.skipExisting && exists(outName)) {
        batch.skipped(slot);
        return;
    }
    try {
        work(frame, inName, outName, [&](double fraction) { batch.partial(slot, fraction); });
        batch.written(slot);
    } catch (const EffectError& e) {
        if (e.code() == PF_Interrupt_CANCEL)
            batch.cancelled(slot);
        else
            batch.failed(slot, frame, e.what());
    } catch (const std::bad_alloc&) {
        batch.failed(slot, frame, "out of memory");
    } catch (const std::exception& e) {
        batch.failed(slot, frame, e.what());
    }
}

}  // namespace

SequenceSummary runSequenceBatch(const SequenceBatch& job, int32_t framesInFlight, const SequenceFrameWork& work) {
    const int32_t slots = std::max<int32_t>(1, std::min<int32_t>(framesInFlight, int32_t(job.frames.size())));
    Batch batch(job, slots);
    auto run = [&](std::size_t slot) {
        while (const std::optional<std::size_t> next = batch.take()) runOne(job, work, batch, slot, job.frames[*next]);
    };
    std::vector<std::thread> threads;
    for (int32_t s = 1; s < slots; ++s) {
        try {
            threads.emplace_back(run, std::size_t(s));
        } catch (const std::system_error&) {
            break;  // fewer frames at once; the batch still finishes
        }
    }
    run(0);
    for (std::thread& t : threads) t.join();
    return batch.summary();
}

}  // namespace vesk::cli
