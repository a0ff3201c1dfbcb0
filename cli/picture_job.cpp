// The picture commands' shared conventions for files, sequences, skipping and exit status, worded once
#include "cli/picture_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "cli/image_io.h"
#include "cli/threads_option.h"

namespace vesk::cli {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitCancelled = 130;  // as a shell reports an interrupted command

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

std::vector<AcceptedOption> pictureJobAcceptedOptions() {
    return {{"preset", true},      {"depth", true},          {"quiet", false},         {"frames", true},
            {"ramp-frames", true}, {"skip-existing", false}, {"stop-on-error", false}, threadsAcceptedOption()};
}

PictureFiles pictureFiles(const ParsedArgs& args, const std::string& command) {
    if (args.positionals.size() != 2)
        throw UsageError("expects an input and an output file (solvane " + command + " IN OUT [options])");
    PictureFiles files{args.positionals[0], args.positionals[1], {}, {}};
    if (!formatForName(files.out))
        throw UsageError("the output name must end in .png or .exr, got '" + files.out + "'");
    files.inFrames = FramePattern::parse(files.in, "the input name");
    files.outFrames = FramePattern::parse(files.out, "the output name");
    if (files.inFrames.has_value() != files.outFrames.has_value())
        throw UsageError(
            "a sequence needs numbered names for both input and output (such as in.%04d.exr and "
            "out.%04d.exr), got '" +
            files.in + "' and '" + files.out + "'");
    return files;
}

std::optional<int32_t> depthOption(const ParsedArgs& args) {
    const std::optional<std::string> d = args.get("depth");
    if (!d) return std::nullopt;
    static const std::vector<std::string_view> depths = {"8", "16", "32"};
    return int32_t(parseChoice("depth", *d, depths));
}

const char* depthName(int32_t depth) { return depth == 2 ? "32-bit float" : depth == 1 ? "16-bit" : "8-bit"; }

void refuseFrameOptions(const ParsedArgs& args) {
    for (const char* option : {"frames", "ramp-frames"})
        if (args.has(option))
            throw UsageError(std::string("--") + option +
                             " needs numbered input and output names (such as shot.%04d.exr or shot.####.exr)");
}

void refuseRamps(bool hasRamps) {
    if (hasRamps)
        throw UsageError("a ramp (FIRST..LAST) needs an image sequence (numbered names such as shot.%04d.exr)");
}

bool skipExistingPicture(const ParsedArgs& args, const std::string& out, const std::string& command) {
    if (!args.has("skip-existing") || !exists(out)) return false;
    std::fprintf(stderr, "solvane %s: '%s' exists; skipped\n", command.c_str(), out.c_str());
    return true;
}

bool showsProgress(const ParsedArgs& args) { return !args.has("quiet") && isatty(STDERR_FILENO) != 0; }

SequenceFrames sequenceFrames(const ParsedArgs& args, const FramePattern& input) {
    SequenceFrames out;
    std::optional<FrameRange> range;
    if (auto f = args.get("frames")) range = FrameRange::parse(*f);
    if (range) {
        out.frames = range->frames();
        out.rampSpan = FrameSpan{range->first, range->last};
    } else {
        out.frames = input.framesOnDisk();
        if (out.frames.empty())
            throw ImageError("no frames of '" + input.text() + "' found (give --frames to name them)");
        out.rampSpan = FrameSpan{out.frames.front(), out.frames.back()};
    }
    if (auto span = args.get("ramp-frames")) out.rampSpan = FrameSpan::parse("ramp-frames", *span);
    if (out.frames.empty()) throw UsageError("--frames " + *args.get("frames") + " selects no frame");
    return out;
}

SequenceBatch sequenceBatch(const ParsedArgs& args, const std::string& command, const PictureFiles& files,
                            const SequenceFrames& frames) {
    return SequenceBatch{command,
                         *files.inFrames,
                         *files.outFrames,
                         frames.frames,
                         args.has("skip-existing"),
                         args.has("stop-on-error"),
                         showsProgress(args)};
}

int sequenceExitStatus(const std::string& command, const SequenceSummary& s) {
    std::string line = "solvane " + command + ": " + std::to_string(s.written) + " written, " +
                       std::to_string(s.skipped) + " skipped, " + std::to_string(s.failed) + " failed";
    if (s.notRendered > 0) line += ", " + std::to_string(s.notRendered) + " not rendered";
    if (s.cancelled) line += " (cancelled)";
    std::fprintf(stderr, "%s\n", line.c_str());
    if (s.cancelled) return kExitCancelled;
    return s.failed > 0 || s.notRendered > 0 ? kExitFailure : 0;
}

std::string sequenceNamesHelp() {
    return "Sequences: numbered names in IN and OUT (shot.%04d.exr or shot.####.exr; %d for\n"
           "no padding) render every input frame found on disk, or the frames --frames names.\n"
           "A frame that fails is reported and the others go on; the exit status is 0 only\n"
           "when every frame was written or skipped, and a last line counts them.\n";
}

std::string sequenceOptionHelp() {
    return "Sequences:\n"
           "  --frames A-B[:STEP[+OFFSET]]\n"
           "                            frames A+OFFSET, A+OFFSET+STEP, ... up to B (default:\n"
           "                            every input frame on disk); ramps run over A..B\n"
           "  --ramp-frames A-B         the frames ramps run between (for one range per job)\n"
           "  --skip-existing           leave output frames that exist alone (resumes a batch)\n"
           "  --stop-on-error           start no further frame after one fails\n";
}

std::string writtenFilesHelp() {
    return "Every output is written to a temporary file and renamed. Ctrl-C cancels the frames\n"
           "in flight: finished frames stay complete, nothing partial is left, the exit status\n"
           "is 130.\n";
}

}  // namespace vesk::cli
