// solvane: the effect outside the host. Every command drives the module
// through its exports and the simulated host, exactly as the host would.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/demo_command.h"
#include "cli/effect_host.h"
#include "cli/guide_command.h"
#include "cli/image_io.h"
#include "cli/info_command.h"
#include "cli/lens_command.h"
#include "cli/memory_reuse.h"
#include "cli/options.h"
#include "cli/pattern_command.h"
#include "cli/preset_command.h"
#include "cli/render_command.h"

namespace {

constexpr int kExitFailure = 1;
// Returned for a bare call, an unknown command and a UsageError, so a script can tell a mistyped
// command line from a render that failed with 1.
constexpr int kExitUsage = 2;
// 128 plus 2, the number of SIGINT.
constexpr int kExitCancelled = 130;  // as a shell reports an interrupted command

const char* kUsage =
    "usage: solvane COMMAND [options]\n"
    "\n"
    "Commands:\n"
    "  render IN OUT [options]   render a PNG or OpenEXR picture, or a numbered sequence of\n"
    "                            them, through the effect\n"
    "  lens IN OUT [options]     the same through the Lens engine: every pixel of the\n"
    "                            aperture, in linear light, with the Polygon iris\n"
    "  preset [OUT.json]         write the effect's controls as a preset for render --preset\n"
    "  demo [OUT.png]            contact sheet of a synthetic scene in every aperture shape\n"
    "  guide OUTDIR              the user guide's pictures: one strip of renders per control\n"
    "  pattern [options]         the sample pattern the effect builds (json, csv or png)\n"
    "  info                      what the host learns from the effect at load time\n"
    "\n"
    "solvane COMMAND --help shows the options of a command.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace vesk::cli;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? kExitUsage : 0;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    keepFreedMemoryForReuse();
    try {
        if (command == "render") return renderCommand(args);
        if (command == "lens") return lensCommand(args);
        if (command == "demo") return demoCommand(args);
        if (command == "guide") return guideCommand(args);
        if (command == "pattern") return patternCommand(args);
        if (command == "info") return infoCommand(args);
        if (command == "preset") return presetCommand(args);
        std::fprintf(stderr, "solvane: unknown command '%s' (render, lens, preset, demo, guide, pattern or info)\n",
                     command.c_str());
        return kExitUsage;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "solvane %s: %s\n", command.c_str(), e.what());
        return kExitUsage;
    } catch (const EffectError& e) {
        if (e.code() == PF_Interrupt_CANCEL) {
            std::fprintf(stderr, "solvane %s: cancelled (the effect returned %d); nothing written\n", command.c_str(),
                         int(e.code()));
            return kExitCancelled;
        }
        std::fprintf(stderr, "solvane %s: %s\n", command.c_str(), e.what());
        return kExitFailure;
    } catch (const ImageError& e) {
        std::fprintf(stderr, "solvane %s: %s\n", command.c_str(), e.what());
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "solvane %s: out of memory\n", command.c_str());
        return kExitFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "solvane %s: %s\n", command.c_str(), e.what());
        return kExitFailure;
    }
}
