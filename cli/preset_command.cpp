// The preset command: writes every control, given values over defaults, as a JSON preset
#include "cli/preset_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/image_io.h"
#include "cli/lens_options.h"
#include "cli/options.h"
#include "cli/preset_file.h"

namespace vesk::cli {

std::string presetHelp() {
    return "usage: solvane preset [OUT.json] [options]\n"
           "\n"
           "Writes every control of the effect as a preset for solvane render --preset: the\n"
           "values given here (or in --preset FILE.json), the defaults for the rest. Without\n"
           "OUT (or with -), the preset goes to standard output. Numbers may be ramps\n"
           "(--radius 2..24).\n"
           "\n" +
           controlOptionHelp(ControlSet::All) +
           "  --preset FILE.json        start from a preset; options given here override it\n"
           "  --lens                    the Lens engine's controls instead, for solvane lens\n"
           "                            --preset (its options: solvane lens --help)\n";
}

int presetCommand(const std::vector<std::string>& words) {
    // --lens changes which options the others may be, so it is looked for first.
    const auto optionsEnd = std::find(words.begin(), words.end(), "--");
    const PresetKind kind =
        std::find(words.begin(), optionsEnd, "--lens") != optionsEnd ? PresetKind::Lens : PresetKind::Render;
    std::vector<AcceptedOption> accepted =
        kind == PresetKind::Lens ? lensControlAcceptedOptions() : controlAcceptedOptions(ControlSet::All);
    accepted.push_back({"preset", true});
    accepted.push_back({"lens", false});
    const ParsedArgs commandLine = parseArguments(words, accepted);
    if (commandLine.help) {
        std::fputs(presetHelp().c_str(), stdout);
        return 0;
    }
    if (commandLine.positionals.size() > 1)
        throw UsageError("expects at most one output file (solvane preset [OUT.json])");
    ParsedArgs args = commandLine;
    if (auto preset = commandLine.get("preset")) args = withPreset(commandLine, readPreset(*preset, kind));
    const std::string text = presetText(args, kind);
    const std::string out = commandLine.positionals.empty() ? "-" : commandLine.positionals[0];
    if (out == "-") {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    std::FILE* file = std::fopen(out.c_str(), "wb");
    if (file == nullptr) throw ImageError("cannot write '" + out + "': " + std::strerror(errno));
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(out.c_str());
        throw ImageError("cannot write '" + out + "': " + std::strerror(errno));
    }
    return 0;
}

}  // namespace vesk::cli
