// Presets: controls saved as JSON under the options' own names, merged under the command line
#pragma once

#include <string>

#include "cli/options.h"

namespace vesk::cli {

// Whose controls a preset holds: the render command's (the first effect's)
// or the Lens engine's (solvane lens).
enum class PresetKind { Render, Lens };

// A preset: a JSON object of control values under the options' own names and
// units ({"radius": 12, "shape": "star5", "repeat-edges": false}); a numeric
// control may hold a ramp as a string ("2..24"). Every key must name a
// control and every value must be valid for it, else a UsageError names the
// file and the key.
ParsedArgs readPreset(const std::string& path, PresetKind kind = PresetKind::Render);

// The command line's controls over the preset's (an option given on the
// command line replaces the preset's value of that key). A --shape other
// than polygon on the command line drops the preset's iris (blades,
// curvature), as --samples drops its quality.
ParsedArgs withPreset(const ParsedArgs& commandLine, const ParsedArgs& preset);

// Every control of the render command (or of the Lens engine) as a preset:
// the values in `args`, the controls' defaults for the rest; a control the
// chosen quality or shape does not read is left out.
std::string presetText(const ParsedArgs& args, PresetKind kind = PresetKind::Render);

}  // namespace vesk::cli
