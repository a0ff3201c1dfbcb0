// A numbered sequence as one job: frames, ramps, controls, and what the run reports at the end
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/effect_host.h"
#include "cli/frame_budget.h"
#include "cli/frame_pattern.h"
#include "cli/frame_range.h"
#include "cli/frame_render.h"
#include "cli/image_io.h"
#include "cli/options.h"
#include "cli/sequence_batch.h"

namespace vesk::cli {

// A numbered sequence to render: which frames, from where to where, with
// which controls.
struct SequenceJob {
    FramePattern input, output;
    std::vector<int64_t> frames;
    FrameSpan rampSpan;  // the frames ramps run between
    EffectControls controls;
    std::optional<Image> shape;    // the custom shape layer, the same on every frame
    std::optional<int32_t> depth;  // host depth; by default each input's own
    FrameRequest request;          // depth is set per frame
    bool skipExisting = false;
    bool stopOnError = false;
    bool showProgress = false;
};

// Renders the job's frames, `budget.framesInFlight` at once. A frame that
// fails is reported on stderr with its file names and does not stop the
// others unless stopOnError; Ctrl-C (or the host's abort callback saying
// stop) cancels the frames in flight and starts no other. Every output is
// written through a temporary file and renamed, so a frame is either
// complete or absent.
SequenceSummary renderSequence(EffectHost& effect, const SequenceJob& job, const FrameBudget& budget);

}  // namespace vesk::cli
