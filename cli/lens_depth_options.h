// Depth of field on the Lens command line: the depth controls (presets and ramps take them), the depth picture and the view
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/frame_pattern.h"
#include "cli/options.h"
#include "cpu/lens/lens_settings.h"

namespace vesk::cli {

// The depth controls as the user set them; what is not set keeps its
// default. They are read only when a depth picture is given.
struct LensDepthValues {
    std::optional<DepthChannel> channel;
    std::optional<DepthMode> mode;
    std::optional<DepthEncoding> encoding;
    std::optional<bool> invert;
    std::optional<double> focus, inFocusRange, nearBlur, farBlur;
    std::optional<double> focalLength, fStop, focusDistance, sensorWidth;
    std::optional<std::array<double, 2>> focusAt;  // layer pixels
};

// Every option of the depth controls.
std::vector<AcceptedOption> depthControlAcceptedOptions();
// Checks every given depth control; its numbers may be ramps, which go into
// `ramps` by option name (their first value into `values`). Throws
// UsageError naming the option (or the preset's key, by args.keyPrefix).
// Camera mode's controls without --depth-mode choose it; a control the mode
// does not read is an error, as are --focus and --focus-at together.
void readDepthControls(const ParsedArgs& args, LensDepthValues& values, std::map<std::string, ControlRamp>& ramps);
// `values` with the ramps in `ramps` that are depth controls' at `position`.
void applyDepthRamps(const std::map<std::string, ControlRamp>& ramps, double position, LensDepthValues& values);
// One option as the help and solvane info describe it: --NAME ARGUMENT, text.
struct DepthOptionLine {
    std::string name, argument, text;
};
std::vector<DepthOptionLine> depthControlOptionLines();
// The help lines of the depth controls and the three mappings' formulas.
std::string depthControlOptionHelp();
// The mappings' formulas, one line each, for the help and solvane info.
std::vector<std::string> depthMappingFormulas();
// The depth controls as a preset holds them, in the help's order.
std::vector<ControlDescription> depthControlDescriptions();
// Whether `name` is a depth control, and whether `mode` reads it.
bool isDepthControl(const std::string& name);
bool depthModeReads(DepthMode mode, const std::string& name);
// The mode the values choose: theirs, else the default.
DepthMode depthModeOf(const LensDepthValues& values);
const std::vector<std::string_view>& depthModeNames();

// The engine's depth settings, off: the command turns them on when it has
// a depth picture.
LensDepthSettings depthSettingsOf(const LensDepthValues& values);

// The depth picture and the view, a job's own and never a preset's: one
// file, or with a sequence a numbered name read frame by frame (an
// unnumbered one serves every frame).
struct LensDepthJob {
    std::optional<std::string> map;
    std::optional<FramePattern> mapFrames;
    LensView view = LensView::final;
};
std::vector<AcceptedOption> depthJobAcceptedOptions();
// --depth-map and --view from the command line. Without --depth-map, any
// depth control given there and any view but final is a UsageError (a
// preset's depth controls wait for a depth picture, as a host's wait for a
// depth layer).
LensDepthJob readDepthJob(const ParsedArgs& commandLine);
std::vector<DepthOptionLine> depthJobOptionLines();
std::string depthJobOptionHelp();

}  // namespace vesk::cli
