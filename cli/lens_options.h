// The Lens engine's controls on the command line: those it shares with the first effect, its shape list, the iris and the weighting
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/lens_depth_options.h"
#include "cli/options.h"
#include "cpu/lens/lens_settings.h"

namespace vesk::cli {

// The Lens controls as the user set them; what is not set keeps its
// default. `depth` is read only with a depth picture. `shared` holds the controls of ControlSet::Lens, in the first
// effect's units (its Shape, Quality, Samples, Processing and Jitter are
// never set: the Lens engine has a shape list of its own and no samples).
struct LensValues {
    EffectValues shared;
    std::optional<LensShape> shape;
    std::optional<double> blades, curvature, aspect;
    std::optional<LensWeighting> weighting;
    LensDepthValues depth;
};

// The Lens controls of a sequence: fixed values (a ramp's first value in
// them) and ramps, by parameter index for the shared controls as
// EffectControls keeps them and by option name for the iris's and the
// depth controls'.
struct LensControls {
    LensValues fixed;
    std::map<int32_t, ControlRamp> sharedRamps;
    std::map<std::string, ControlRamp> ownRamps;

    bool hasRamps() const { return !sharedRamps.empty() || !ownRamps.empty(); }
    // The values at `position` along the sequence (0 first frame, 1 last);
    // the blade count rounds to a whole number.
    LensValues at(double position) const;
};

// Every option of the Lens controls, the depth controls included.
std::vector<AcceptedOption> lensControlAcceptedOptions();
// Checks every given Lens control against its range and names; throws
// UsageError naming the option (or the preset's key, by args.keyPrefix).
// --blades or --curvature without --shape mean --shape polygon; with
// another shape they are an error, as is --shape layer without
// --shape-layer. The depth controls as readDepthControls reads them.
LensControls readLensControls(const ParsedArgs& args);
// The help lines of the Lens controls but the depth controls
// (depthControlOptionHelp), ranges and defaults included.
std::string lensControlOptionHelp();
// The Lens controls as a preset holds them, in the help's order.
std::vector<ControlDescription> lensControlDescriptions();

// The shapes' command-line names, in LensShape's order: the first effect's,
// then "polygon". "custom" is taken for "layer" too.
const std::vector<std::string_view>& lensShapeNames();
// "Circle", ..., "Custom Layer", "Polygon".
std::string lensShapeLabel(LensShape shape);

// The engine's settings: the shared controls converted exactly as a host's
// stored values are (settingsFrom), the iris, the weighting and the depth
// controls (depth of field off until a depth picture turns it on).
LensSettings lensSettingsOf(const LensValues& values);

}  // namespace vesk::cli
