// A numbered sequence's frames shared out to threads, whatever renders each: skipping, failures, progress and cancel
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/frame_pattern.h"

namespace vesk::cli {

// The frames of a batch and how it treats them.
struct SequenceBatch {
    std::string command;  // the tool's command, which names its messages: "render"
    FramePattern input, output;
    std::vector<int64_t> frames;
    bool skipExisting = false;
    bool stopOnError = false;
    bool showProgress = false;
};

struct SequenceSummary {
    int64_t written = 0, skipped = 0, failed = 0;
    int64_t notRendered = 0;  // left when the batch stopped early
    bool cancelled = false;
};

// One frame's work: read `in`, render, write `out`, telling `progress` how
// far the frame has come (0 to 1). It throws to fail the frame, which is
// reported with its file names; an EffectError with PF_Interrupt_CANCEL
// cancels the batch instead.
using SequenceFrameWork = std::function<void(int64_t frame, const std::string& in, const std::string& out,
                                             const std::function<void(double fraction)>& progress)>;

// Runs `work` on the batch's frames, `framesInFlight` at once (each on a
// thread of its own), in order. A frame whose output exists is skipped when
// skipExisting; a frame that fails does not stop the others unless
// stopOnError; a cancelled frame, or Ctrl-C under an InterruptScope, starts
// no other. The progress line, on stderr when showProgress, counts frames
// done and estimates the time left.
SequenceSummary runSequenceBatch(const SequenceBatch& batch, int32_t framesInFlight, const SequenceFrameWork& work);

}  // namespace vesk::cli
