#include "cli/render_command.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "cli/effect_host.h"
#include "cli/frame_render.h"
#include "cli/image_io.h"
#include "cli/options.h"
#include "cli/threads_option.h"
#include "cli/world_convert.h"
#include "params/param_index.h"

namespace vesk::cli {
namespace {

// Ctrl-C makes the host's abort callback say stop; the module then ends the
// frame with PF_Interrupt_CANCEL and nothing is written. A second Ctrl-C
// ends the process the usual way.
std::atomic<hostsim::Host*> interruptedHost{nullptr};

void onInterrupt(int) {
    if (hostsim::Host* host = interruptedHost.load()) host->requestAbort(true);
    std::signal(SIGINT, SIG_DFL);
}

class InterruptScope {
public:
    explicit InterruptScope(hostsim::Host& host) {
        interruptedHost.store(&host);
        previous_ = std::signal(SIGINT, onInterrupt);
    }
    ~InterruptScope() {
        std::signal(SIGINT, previous_);
        interruptedHost.store(nullptr);
    }
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    void (*previous_)(int) = SIG_DFL;
};

std::vector<OptionSpec> renderOptionSpecs() {
    std::vector<OptionSpec> entries = controlOptionSpecs(ControlSet::All);
    entries.push_back({"depth", true});
    entries.push_back({"path", true});
    entries.push_back({"crop", false});
    entries.push_back({"quiet", false});
    entries.push_back({"band-rows", true});
    entries.push_back(threadsOptionSpec());
    return entries;
}

const char* depthName(int32_t depth) { return depth == 2 ? "32-bit float" : depth == 1 ? "16-bit" : "8-bit"; }

}  // namespace

std::string renderHelp() {
    return "usage: solvane render IN OUT [options]\n"
           "\n"
           "Renders IN (PNG 8/16-bit or OpenEXR half/float) through the effect and writes OUT\n"
           "(.png: 8-bit at depth 8, else 16-bit, straight alpha; .exr: float RGBA, premultiplied).\n"
           "The output is the whole result rectangle the effect reports, so it grows beyond the\n"
           "layer by the kernel's reach unless Repeat Edge Pixels is on.\n"
           "\n"
           "Effect controls (in the control's own units):\n" +
           controlOptionHelp(ControlSet::All) +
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
           "Ctrl-C cancels: the effect stops, nothing is written, the exit status is 130.\n";
}

int renderCommand(const std::vector<std::string>& words) {
    const ParsedArgs args = parseArguments(words, renderOptionSpecs());
    if (args.help) {
        std::fputs(renderHelp().c_str(), stdout);
        return 0;
    }
    if (args.positionals.size() != 2)
        throw UsageError("expects an input and an output file (solvane render IN OUT [options])");
    const std::string& inPath = args.positionals[0];
    const std::string& outPath = args.positionals[1];
    if (!formatForName(outPath)) throw UsageError("the output name must end in .png or .exr, got '" + outPath + "'");

    const EffectValues values = readEffectValues(args, ControlSet::All);
    std::optional<int32_t> depth;
    if (auto d = args.get("depth")) {
        static const std::vector<std::string_view> depths = {"8", "16", "32"};
        depth = int32_t(parseChoice("depth", *d, depths));
    }
    bool classic = false;
    if (auto p = args.get("path")) classic = parseChoice("path", *p, {"smart", "classic"}) == 1;
    FrameRequest request;
    request.classic = classic;
    request.crop = args.has("crop");
    if (auto b = args.get("band-rows")) request.bandRows = int32_t(parseInteger("band-rows", *b, 1, 1 << 30));
    const int32_t threads = threadsFromArguments(args);

    const Image input = readImage(inPath);
    std::optional<Image> shape;
    if (values.shapeLayerPath) shape = readImage(*values.shapeLayerPath);
    request.depth = depth.value_or(input.naturalDepth);
    if (classic && request.depth == 2)
        throw UsageError("--path classic renders at --depth 8 or 16 only (a float input needs --depth 8 or 16)");

    useThreads(threads);
    EffectHost effect;
    effect.apply(values);
    hostsim::Host& host = effect.host();
    const std::unique_ptr<hostsim::World> inputWorld = makeWorld(input, request.depth);
    std::unique_ptr<hostsim::World> shapeWorld;
    host.setInput(inputWorld.get());
    if (shape) {
        shapeWorld = makeWorld(*shape, request.depth);
        host.setShapeLayer(shapeWorld.get());
    }
    // For tests of cancellation: the host's abort callback says stop after
    // this many polls.
    if (const char* polls = std::getenv("SOLVANE_ABORT_AFTER_POLLS"))
        host.abortAfterPolls(std::strtoll(polls, nullptr, 10));

    const bool showProgress = !args.has("quiet") && isatty(STDERR_FILENO) != 0;
    if (showProgress) {
        request.progress = [](int32_t done, int32_t total) {
            std::fprintf(stderr, "\rsolvane: rendered band %d of %d (%d%%)", done, total, done * 100 / total);
            std::fflush(stderr);
        };
    }
    RenderedFrame frame;
    {
        InterruptScope interrupt(host);
        try {
            frame = renderLayer(effect, input.width, input.height, request);
        } catch (...) {
            if (showProgress) std::fputc('\n', stderr);
            throw;
        }
    }
    if (showProgress) std::fputc('\n', stderr);
    writeImage(outPath, frame.image, request.depth == 0 ? 8 : 16);
    if (showProgress)
        std::fprintf(stderr, "solvane: wrote %s (%d x %d, layer at %d, %d, rendered at %s)\n", outPath.c_str(),
                     frame.image.width, frame.image.height, -frame.left, -frame.top, depthName(request.depth));
    return 0;
}

}  // namespace vesk::cli
