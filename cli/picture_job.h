// What the picture commands (render, lens) share: IN and OUT, one picture or a sequence, skipping, frames, the last line
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/frame_pattern.h"
#include "cli/frame_range.h"
#include "cli/options.h"
#include "cli/sequence_batch.h"

namespace vesk::cli {

// The options every picture command takes besides its controls: --preset,
// --depth, --quiet, the sequence options and --threads.
std::vector<AcceptedOption> pictureJobAcceptedOptions();

// IN and OUT: one picture each, or numbered sequences both. `command`
// names the usage in messages ("render").
struct PictureFiles {
    std::string in, out;
    std::optional<FramePattern> inFrames, outFrames;
};
PictureFiles pictureFiles(const ParsedArgs& args, const std::string& command);

// --depth 8|16|32 as the host's depth code (0, 1, 2), if given.
std::optional<int32_t> depthOption(const ParsedArgs& args);
// "8-bit", "16-bit" or "32-bit float" for a depth code.
const char* depthName(int32_t depth);

// A single picture has no frames to choose: --frames and --ramp-frames are
// refused, and so is a ramp.
void refuseFrameOptions(const ParsedArgs& args);
void refuseRamps(bool hasRamps);
// With --skip-existing and `out` already there: says so on stderr and
// returns true, the picture is left alone.
bool skipExistingPicture(const ParsedArgs& args, const std::string& out, const std::string& command);
// Progress goes to a terminal only, and not with --quiet.
bool showsProgress(const ParsedArgs& args);

// A sequence's frames and the span its ramps run over: --frames, else every
// input frame on disk; --ramp-frames, else the frames' first to last.
struct SequenceFrames {
    std::vector<int64_t> frames;
    FrameSpan rampSpan;
};
SequenceFrames sequenceFrames(const ParsedArgs& args, const FramePattern& input);
// The batch with the sequence options, to be run by runSequenceBatch.
SequenceBatch sequenceBatch(const ParsedArgs& args, const std::string& command, const PictureFiles& files,
                            const SequenceFrames& frames);
// Prints the batch's last line (the counts) and returns the exit status:
// 0 when every frame was written or skipped, 130 when cancelled, else 1.
int sequenceExitStatus(const std::string& command, const SequenceSummary& summary);

// The help's paragraphs about sequences and written files, and the sequence
// options' lines, as every picture command words them.
std::string sequenceNamesHelp();
std::string sequenceOptionHelp();
std::string writtenFilesHelp();

}  // namespace vesk::cli
