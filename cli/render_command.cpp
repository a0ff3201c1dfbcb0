// The render command: one picture or a numbered sequence through the effect, with progress and cancel
#include "cli/render_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "cli/effect_host.h"
#include "cli/frame_budget.h"
#include "cli/frame_pattern.h"
#include "cli/frame_range.h"
#include "cli/frame_render.h"
#include "cli/image_io.h"
#include "cli/interrupt_scope.h"
#include "cli/options.h"
#include "cli/preset_file.h"
#include "cli/sequence_render.h"
#include "cli/threads_option.h"
#include "cli/world_convert.h"
#include "core/param_index.h"

namespace vesk::cli {
namespace {

// Turns the words of a render command line into one rendered picture or a numbered batch.
// renderCommand parses the options and checks the file names, then passes the same ParsedArgs to
// renderStill or renderFrames. Both first call readSetup, which merges the preset and reads the
// shared options before any picture is opened, and both set the thread count before they build the
// EffectHost. A still runs renderLayer on the calling thread and reports trouble by throwing,
// while a sequence goes to renderSequence, whose counts become the exit status.
constexpr int kExitFailure = 1;
// This is 128 plus 2, the number of SIGINT.
constexpr int kExitCancelled = 130;  // as a shell reports an interrupted command

// The flag beside each name says whether the option takes a value: those marked true here are read
// with get for their text, those marked false are only tested with has.
std::vector<OptionSpec> renderOptionSpecs() {
    std::vector<OptionSpec> entries = controlOptionSpecs(ControlSet::All);
    entries.push_back({"preset", true});
    entries.push_back({"depth", true});
    entries.push_back({"path", true});
    entries.push_back({"crop", false});
    entries.push_back({"quiet", false});
    entries.push_back({"band-rows", true});
    entries.push_back({"frames", true});
    entries.push_back({"ramp-frames", true});
    entries.push_back({"skip-existing", false});
    entries.push_back({"stop-on-error", false});
    entries.push_back(threadsOptionSpec());
    return entries;
}

// The codes are the positions in readSetup's list of depths, so 0, like any value other than 1 and
// 2, prints as 8-bit.
const char* depthName(int32_t depth) { return depth == 2 ? "32-bit float" : depth == 1 ? "16-bit" : "8-bit"; }

// Any stat failure counts as absent, including a dangling link or a directory that may not be
// searched. A directory of that name counts as existing.
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// What every render shares: the controls (preset and command line), the
// depth, the protocol, the shape layer.
struct RenderSetup {
    EffectControls controls;
    // Empty when --depth is not given; the depth then comes from the input once it has been read.
    std::optional<int32_t> depth;
    FrameRequest request;
    // readSetup leaves this empty. renderStill fills it, while renderFrames loads the picture
    // straight into its job.
    std::optional<Image> shape;
};

RenderSetup readSetup(const ParsedArgs& commandLine) {
    RenderSetup setup;
    ParsedArgs args = commandLine;
    // The merge comes before readEffectControls, so preset values and command-line values pass
    // through the same parsing.
    if (auto preset = commandLine.get("preset")) args = withPreset(commandLine, readPreset(*preset));
    setup.controls = readEffectControls(args, ControlSet::All);
    if (auto d = args.get("depth")) {
        // The position in this list is the depth code used everywhere else: "16" gives 1 and "32"
        // gives 2, so the order must not change.
        static const std::vector<std::string_view> depths = {"8", "16", "32"};
        setup.depth = int32_t(parseChoice("depth", *d, depths));
    }
    if (auto p = args.get("path")) setup.request.classic = parseChoice("path", *p, {"smart", "classic"}) == 1;
    setup.request.crop = args.has("crop");
    // The upper bound, 1073741824, fits in int32_t, so the cast loses nothing.
    if (auto b = args.get("band-rows")) setup.request.bandRows = int32_t(parseInteger("band-rows", *b, 1, 1 << 30));
    // This catches only an explicit --depth 32, because an empty optional compares unequal to 2.
    // An input that is itself float shows up only after reading, so renderStill and the sequence's
    // renderOne test again.
    if (setup.request.classic && setup.depth == 2)
        throw UsageError("--path classic renders at --depth 8 or 16 only (a float input needs --depth 8 or 16)");
    return setup;
}

// For tests of cancellation: the host's abort callback says stop after this
// many polls.
void abortHook(hostsim::Host& host) {
    // Without the variable the host is left as it is. Text that does not start with a number is
    // read by strtoll as 0.
    if (const char* polls = std::getenv("SOLVANE_ABORT_AFTER_POLLS"))
        host.abortAfterPolls(std::strtoll(polls, nullptr, 10));
}

int renderStill(const ParsedArgs& args, const std::string& inPath, const std::string& outPath) {
    for (const char* option : {"frames", "ramp-frames"})
        if (args.has(option))
            throw UsageError(std::string("--") + option +
                             " needs numbered input and output names (such as shot.%04d.exr or shot.####.exr)");
    RenderSetup setup = readSetup(args);
    // Only controls.fixed is applied below, so a ramp let through here would be dropped without a
    // word.
    if (!setup.controls.ramps.empty())
        throw UsageError("a ramp (FIRST..LAST) needs an image sequence (numbered names such as shot.%04d.exr)");
    // Tested after readSetup, so wrong options are still reported, but before the input is read,
    // so a skipped picture costs no decoding.
    if (args.has("skip-existing") && exists(outPath)) {
        std::fprintf(stderr, "solvane render: '%s' exists; skipped\n", outPath.c_str());
        return 0;
    }
    // The classic protocol knows no overscan: it gets the layer's own area.
    const InputLayer input = readInputLayer(inPath, setup.depth, setup.request.classic);
    if (setup.controls.fixed.shapeLayerPath) setup.shape = readImage(*setup.controls.fixed.shapeLayerPath);
    FrameRequest request = setup.request;
    // The depth of the world that was built decides, not setup.depth, which may be empty. An EXR
    // without --depth arrives here as 2.
    request.depth = input.world->depth();
    if (request.classic && request.depth == 2)
        throw UsageError("--path classic renders at --depth 8 or 16 only (a float input needs --depth 8 or 16)");

    useThreads(threadsFromArguments(args));
    EffectHost effect;
    hostsim::Host& host = effect.host();
    const PicturePlace& source = input.place;
    // The frame state below holds raw pointers to this world and to the input's world, so both
    // must outlive the renderLayer call. Without a shape layer the pointer stays null and
    // frame.shape is null too.
    std::unique_ptr<hostsim::World> shapeWorld;
    // The shape is converted only now because it has to match the depth taken from the input.
    if (setup.shape) shapeWorld = makeWorld(*setup.shape, request.depth);
    hostsim::FrameState frame = host.frameState();
    frame.input = input.world.get();
    frame.inputOriginX = source.left;
    frame.inputOriginY = source.top;
    frame.layerWidth = source.layerWidth;
    frame.layerHeight = source.layerHeight;
    frame.shape = shapeWorld.get();
    EffectHost::apply(setup.controls.fixed, frame);
    abortHook(host);

    // Progress needs a terminal, since the carriage returns that redraw the line would only
    // clutter a log file.
    const bool showProgress = !args.has("quiet") && isatty(STDERR_FILENO) != 0;
    if (showProgress) {
        request.progress = [](int32_t done, int32_t total) {
            // The leading carriage return overwrites the previous report. The percentage is
            // whole-number division, so band 7 of 20 gives 700 / 20 = 35.
            std::fprintf(stderr, "\rsolvane: rendered band %d of %d (%d%%)", done, total, done * 100 / total);
            std::fflush(stderr);
        };
    }
    RenderedFrame rendered;
    {
        // The inner block ends this scope as soon as rendering is over, so it does not span the
        // writing of the output.
        InterruptScope interrupt(host);
        try {
            rendered = renderLayer(effect, frame, request);
        } catch (...) {
            // Ends the open progress line, so the error reported further up starts on a line of
            // its own. The bare throw keeps the exception's type.
            if (showProgress) std::fputc('\n', stderr);
            throw;
        }
    }
    if (showProgress) std::fputc('\n', stderr);
    writeRendered(outPath, rendered, source);
    // The negated origin is the layer's corner within the written pixels: a result with left -40
    // and top -30 is reported as "layer at 40, 30".
    if (showProgress)
        std::fprintf(stderr, "solvane: wrote %s (%d x %d, layer at %d, %d, rendered at %s)\n", outPath.c_str(),
                     rendered.pixels->width(), rendered.pixels->height(), -rendered.left, -rendered.top,
                     depthName(request.depth));
    return 0;
}

int renderFrames(const ParsedArgs& args, const FramePattern& input, const FramePattern& output) {
    // These values follow SequenceJob's field order: six empty ones from frames to request, then
    // the three flags. A field inserted there shifts this list.
    SequenceJob job{input, output, {}, {}, {}, {}, {}, {}, false, false, false};
    RenderSetup setup = readSetup(args);
    job.controls = setup.controls;
    job.depth = setup.depth;
    job.request = setup.request;
    std::optional<FrameRange> range;
    if (auto f = args.get("frames")) range = FrameRange::parse(*f);
    if (range) {
        job.frames = range->frames();
        // The ramp spans the whole range named, even where the step misses its end: 1-10:4 renders
        // frames 1, 5 and 9, but ramps still run to 10.
        job.rampSpan = FrameSpan{range->first, range->last};
    } else {
        job.frames = input.framesOnDisk();
        // This must precede front and back below, which are undefined on an empty vector.
        if (job.frames.empty())
            throw ImageError("no frames of '" + input.text() + "' found (give --frames to name them)");
        job.rampSpan = FrameSpan{job.frames.front(), job.frames.back()};
    }
    // Replaces either default span. Two jobs for frames 1-50 and 51-100, both given --ramp-frames
    // 1-100, thus continue a single ramp.
    if (auto span = args.get("ramp-frames")) job.rampSpan = FrameSpan::parse("ramp-frames", *span);
    // The list can be empty here only when --frames was given, since the search on disk has
    // already thrown, so dereferencing args.get("frames") is valid.
    if (job.frames.empty()) throw UsageError("--frames " + *args.get("frames") + " selects no frame");
    if (setup.controls.fixed.shapeLayerPath) job.shape = readImage(*setup.controls.fixed.shapeLayerPath);
    job.skipExisting = args.has("skip-existing");
    job.stopOnError = args.has("stop-on-error");
    job.showProgress = !args.has("quiet") && isatty(STDERR_FILENO) != 0;

    // One budget serves two levels: poolWorkers sizes the pool here, and framesInFlight limits the
    // frames renderSequence runs at once.
    const FrameBudget budget = frameBudget(threadsFromArguments(args), job.frames.size());
    useThreads(budget.poolWorkers);
    EffectHost effect;
    abortHook(effect.host());
    const SequenceSummary s = renderSequence(effect, job, budget);
    std::string line = "solvane render: " + std::to_string(s.written) + " written, " + std::to_string(s.skipped) +
                       " skipped, " + std::to_string(s.failed) + " failed";
    if (s.notRendered > 0) line += ", " + std::to_string(s.notRendered) + " not rendered";
    if (s.cancelled) line += " (cancelled)";
    std::fprintf(stderr, "%s\n", line.c_str());
    // Cancellation is tested first, so a cancelled run returns 130 even if frames had failed
    // before it.
    if (s.cancelled) return kExitCancelled;
    // Skipped frames count as success. With --stop-on-error, 3 written and 1 failed out of 10
    // leave 6 not rendered, and the result is 1.
    return s.failed > 0 || s.notRendered > 0 ? kExitFailure : 0;
}

}  // namespace

// The text is kept by hand apart from the control and thread sections, so a new option needs a
// line here as well as an entry in renderOptionSpecs.
std::string renderHelp() {
    return "usage: solvane render IN OUT [options]\n"
           "\n"
           "Renders IN (PNG 8/16-bit or OpenEXR half/float) through the effect and writes OUT:\n"
           "  .png  8-bit at depth 8, else 16-bit, straight alpha; the result's pixels from\n"
           "        (0, 0), so a grown result starts left of and above the layer's corner\n"
           "  .exr  float RGBA, premultiplied; the display window is the layer and the data\n"
           "        window the result in layer coordinates (negative origin included)\n"
           "The output is the whole result rectangle the effect reports, so it grows beyond the\n"
           "layer by the kernel's reach unless Repeat Edge Pixels is on. An OpenEXR input's\n"
           "display window is the layer; its pixels outside it are the layer's overscan, kept.\n"
           "\n"
           "Sequences: numbered names in IN and OUT (shot.%04d.exr or shot.####.exr; %d for\n"
           "no padding) render every input frame found on disk, or the frames --frames names.\n"
           "A frame that fails is reported and the others go on; the exit status is 0 only\n"
           "when every frame was written or skipped, and a last line counts them.\n"
           "\n"
           "Effect controls (in the control's own units; with a sequence, a number may be a\n"
           "ramp FIRST..LAST, linear from the first frame to the last, e.g. --radius 2..24):\n" +
           controlOptionHelp(ControlSet::All) +
           "  --preset FILE.json        control values from a preset (solvane preset writes one);\n"
           "                            options on the command line override it\n"
           "\n"
           "Rendering:\n"
           "  --depth 8|16|32           bits per channel (default: from IN; EXR renders at 32)\n"
           "  --path smart|classic      pre-render + smart render (default), or frame set-up +\n"
           "                            render (8 and 16 bits only)\n"
           "  --crop                    write only the layer's own area\n"
           "  --band-rows N             rows per smart-render request (default: about 1/20)\n" +
           threadsOptionHelp() +
           "  --quiet                   no progress on the terminal\n"
           "\n"
           "Sequences:\n"
           "  --frames A-B[:STEP[+OFFSET]]\n"
           "                            frames A+OFFSET, A+OFFSET+STEP, ... up to B (default:\n"
           "                            every input frame on disk); ramps run over A..B\n"
           "  --ramp-frames A-B         the frames ramps run between (for one range per job)\n"
           "  --skip-existing           leave output frames that exist alone (resumes a batch)\n"
           "  --stop-on-error           start no further frame after one fails\n"
           "\n"
           "Every output is written to a temporary file and renamed. Ctrl-C cancels the frames\n"
           "in flight: finished frames stay complete, nothing partial is left, the exit status\n"
           "is 130.\n";
}

int renderCommand(const std::vector<std::string>& words) {
    const ParsedArgs args = parseArguments(words, renderOptionSpecs());
    // Help is answered before the positionals are counted, so it works without any file names.
    if (args.help) {
        std::fputs(renderHelp().c_str(), stdout);
        return 0;
    }
    if (args.positionals.size() != 2)
        throw UsageError("expects an input and an output file (solvane render IN OUT [options])");
    const std::string& inPath = args.positionals[0];
    const std::string& outPath = args.positionals[1];
    // The output format is settled before anything is read or rendered, so a wrong ending costs no
    // work.
    if (!formatForName(outPath)) throw UsageError("the output name must end in .png or .exr, got '" + outPath + "'");
    const std::optional<FramePattern> inFrames = FramePattern::parse(inPath, "the input name");
    const std::optional<FramePattern> outFrames = FramePattern::parse(outPath, "the output name");
    // Both names must be numbered or neither: a numbered input with a plain output would send
    // every frame to the same file.
    if (inFrames.has_value() != outFrames.has_value())
        throw UsageError(
            "a sequence needs numbered names for both input and output (such as in.%04d.exr and "
            "out.%04d.exr), got '" +
            inPath + "' and '" + outPath + "'");
    return inFrames ? renderFrames(args, *inFrames, *outFrames) : renderStill(args, inPath, outPath);
}

}  // namespace vesk::cli
