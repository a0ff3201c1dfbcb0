// The info command: registration, flags and controls as the host learns them, asked of the module itself
#include "cli/info_command.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "cli/effect_host.h"
#include "cli/lens_depth_options.h"
#include "cli/lens_options.h"
#include "cli/options.h"
#include "params/param_table.h"

namespace vesk::cli {
namespace {

using FlagNames = std::vector<std::pair<int32_t, std::string_view>>;

// Names are printed in table order, not bit order. A flag missing from its table is still shown,
// by its bit number.
const FlagNames kOutFlags = {
    {PF_OutFlag_I_DO_DIALOG, "I_DO_DIALOG"},           {PF_OutFlag_DISPLAY_ERROR_MESSAGE, "DISPLAY_ERROR_MESSAGE"},
    {PF_OutFlag_I_EXPAND_BUFFER, "I_EXPAND_BUFFER"},   {PF_OutFlag_CUSTOM_UI, "CUSTOM_UI"},
    {PF_OutFlag_DEEP_COLOR_AWARE, "DEEP_COLOR_AWARE"}, {PF_OutFlag_SEND_UPDATE_PARAMS_UI, "SEND_UPDATE_PARAMS_UI"},
};
const FlagNames kOutFlags2 = {
    {PF_OutFlag2_SUPPORTS_SMART_RENDER, "SUPPORTS_SMART_RENDER"},
    {PF_OutFlag2_FLOAT_COLOR_AWARE, "FLOAT_COLOR_AWARE"},
    {PF_OutFlag2_SUPPORTS_THREADED_RENDERING, "SUPPORTS_THREADED_RENDERING"},
};
const FlagNames kParamFlags = {
    {PF_ParamFlag_CANNOT_TIME_VARY, "CANNOT_TIME_VARY"},
    {PF_ParamFlag_COLLAPSE_TWIRLY, "COLLAPSE_TWIRLY"},
    {PF_ParamFlag_SUPERVISE, "SUPERVISE"},
    {PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN, "SKIP_REVEAL_WHEN_UNHIDDEN"},
};
const FlagNames kUiFlags = {{PF_PUI_CONTROL, "CONTROL"}, {PF_PUI_DISABLED, "DISABLED"}};
// The first value is a mask, as flagWord expects, and not a bit number: 4 is bit 2.
const FlagNames kCustomUiEvents = {{4, "EFFECT"}};

// Text beyond 511 characters is cut off. Strings of open length, such as a popup's choices, are
// therefore joined with + by the callers instead of passing through here.
std::string format(const char* fmt, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// "0x06008220 (I_DO_DIALOG | ...)", unknown bits by number.
std::string flagWord(int32_t word, const FlagNames& names) {
    std::string out = format("0x%08X", uint32_t(word));
    std::string list;
    // Holds the bits not yet named. It is unsigned so that bit 31 can be tested and shifted like
    // the others.
    uint32_t rest = uint32_t(word);
    for (const auto& [bit, name] : names)
        if ((rest & uint32_t(bit)) != 0) {
            list += (list.empty() ? "" : " | ") + std::string(name);
            rest &= ~uint32_t(bit);
        }
    // Whatever the table did not clear is listed by number: a leftover 0x10 prints as "bit 4".
    for (int b = 0; b < 32; ++b)
        if ((rest >> b) & 1u) list += (list.empty() ? "" : " | ") + format("bit %d", b);
    // A word of zero prints as "0x00000000" with no empty brackets after it.
    return list.empty() ? out : out + " (" + list + ")";
}

// Reads the code from its highest byte down, so 0x41424344 gives "ABCD". Bytes outside printable
// ASCII become '?', which keeps control characters out of the terminal.
std::string fourChars(int32_t v) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((uint32_t(v) >> shift) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

std::string versionText(uint32_t v) {
    static const char* stages[] = {"develop", "alpha", "beta", "release"};
    // The major version is split in two: its low three bits sit at bit 19 and its high four at bit
    // 26. Major 9 is stored as 1 in each part, (1 << 3) | 1.
    const uint32_t major = (((v >> 26) & 0xFu) << 3) | ((v >> 19) & 0x7u);
    // Below the major lie minor (4 bits), bug fix (4), stage (2) and build (9). 525825 is (1 <<
    // 19) + (3 << 9) + 1 and prints as 1.0.0 release, build 1. The mask of 3 keeps the stage
    // within the four names.
    return format("%u (%u.%u.%u %s, build %u)", v, major, (v >> 15) & 0xFu, (v >> 11) & 0xFu, stages[(v >> 9) & 3u],
                  v & 0x1FFu);
}

std::string typeName(PF_ParamType t) {
    switch (t) {
        case PF_Param_LAYER:
            return "layer";
        case PF_Param_ANGLE:
            return "angle";
        case PF_Param_CHECKBOX:
            return "checkbox";
        case PF_Param_POPUP:
            return "popup";
        case PF_Param_NO_DATA:
            return "no data";
        case PF_Param_FLOAT_SLIDER:
            return "float slider";
        default:
            // A type without a name here is shown by its number, so a new kind of control still
            // gets its row.
            return format("type %d", int(t));
    }
}

// PF_Fixed is 16.16 fixed point: 2949120 / 65536 = 45.
std::string fixed(PF_Fixed v) { return format("%g", double(v) / 65536.0); }

// Pads but never cuts; a longer text pushes the columns after it to the right.
std::string pad(std::string s, std::size_t width) {
    if (s.size() < width) s.resize(width, ' ');
    return s;
}

// Words of `text` in lines of at most `width` characters (a longer word
// stands alone), so a description fits beside the table's columns.
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line.append(word);
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void field(const char* name, const std::string& value) { std::printf("  %-16s %s\n", name, value.c_str()); }

// What one definition tells the host about its values.
std::vector<std::string> describeValues(const PF_ParamDef& d) {
    std::vector<std::string> lines;
    // The type says which member of the union `u` is filled in, so no member may be read outside
    // its own case.
    switch (d.param_type) {
        case PF_Param_FLOAT_SLIDER: {
            const PF_FloatSliderDef& s = d.u.fs_d;
            const bool percent = (s.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
            lines.push_back(format("default %g%s; valid %g to %g; slider %g to %g", double(s.dephault),
                                   percent ? "%" : "", double(s.valid_min), double(s.valid_max), double(s.slider_min),
                                   double(s.slider_max)));
            lines.push_back(format("precision %d%s; curve tolerance %g", s.precision,
                                   percent ? ", shown as percent" : "", double(s.curve_tolerance)));
            break;
        }
        case PF_Param_POPUP: {
            lines.push_back(format("default %d of %d", d.u.pd.dephault, d.u.pd.num_choices));
            // A std::string must not be built from a null pointer, so missing choices print as an
            // empty text. The checkbox label below is treated the same way.
            lines.push_back(std::string("choices \"") + (d.u.pd.u.namesptr ? d.u.pd.u.namesptr : "") + "\"");
            break;
        }
        case PF_Param_CHECKBOX:
            lines.push_back(std::string("default ") + (d.u.bd.dephault ? "on" : "off") + "; label \"" +
                            (d.u.bd.u.nameptr ? d.u.bd.u.nameptr : "") + "\"");
            break;
        case PF_Param_ANGLE:
            lines.push_back("default " + fixed(d.u.ad.dephault) + " degrees; valid " +
                            (d.u.ad.valid_min == 0 && d.u.ad.valid_max == 0
                                 ? std::string("any")
                                 : fixed(d.u.ad.valid_min) + " to " + fixed(d.u.ad.valid_max)));
            break;
        case PF_Param_LAYER:
            lines.push_back(d.u.ld.dephault == PF_LayerDefault_NONE ? "default none"
                                                                    : format("default %d", d.u.ld.dephault));
            break;
        case PF_Param_NO_DATA:
            lines.push_back(format("custom area %d x %d", d.ui_width, d.ui_height));
            break;
        // Other types add no value lines; their row still shows name, type, ID and flags.
        default:
            break;
    }
    return lines;
}

// field() with the value wrapped beside the names.
void wrappedField(const char* name, const std::string& value) {
    const std::vector<std::string> lines = wrapped(value, 60);
    for (std::size_t i = 0; i < lines.size(); ++i) field(i == 0 ? name : "", lines[i]);
}

// The Lens engine, which hosts do not see yet: what it is and its controls.
void describeLensEngine() {
    using A = LensApertureSettings;
    std::printf("\nLens engine (solvane lens)\n");
    const std::string about =
        "The effect's brightness-weighted average taken over every pixel of the aperture instead of at most "
        "1,000 sample points, each pixel weighted by the share of it the shape covers: discs stay solid and "
        "edges crisp at any radius. The sums are exact correlations of the layer with the aperture's mask, by "
        "direct sums, row-run sums or FFT correlation, whichever the engine's measured cost model finds cheapest "
        "for the frame. solvane lens decodes 8- and 16-bit files to linear light before the blur "
        "and encodes them back after; OpenEXR is used as stored.";
    for (const std::string& line : wrapped(about, 77)) std::printf("  %s\n", line.c_str());
    std::string shared;
    for (const ControlDescription& c : controlDescriptions(ControlSet::Lens))
        shared += (shared.empty() ? "" : ", ") + c.name;
    wrappedField("Shared controls", shared + ": as the effect's");
    wrappedField("Shape", joinedNames(lensShapeNames()) + " (the effect's shapes and the Polygon iris)");
    wrappedField("Polygon iris",
                 format("%d to %d blades, curvature 0 (straight) to 1 (round)", A::kMinBlades, A::kMaxBlades));
    wrappedField("Aspect ratio", format("%g to %g, the opening's width over its height, every shape",
                                        double(A::kMinAspect), double(A::kMaxAspect)));
    wrappedField("Weighting",
                 "channel (each channel by its own brightness, the effect's look) or luminance (one weight "
                 "from the luma: a light keeps its hue; the default)");
    wrappedField("Depth of field",
                 "from a depth picture (--depth-map): each pixel blurred by the radius its depth maps to, Radius the "
                 "largest; the frame split by radius into layers, each blurred at its own radius and laid front over "
                 "back with its blurred coverage, so that sharp edges neither leak nor gather a halo");
    std::vector<DepthOptionLine> options = depthJobOptionLines();
    for (DepthOptionLine& o : depthControlOptionLines()) options.push_back(std::move(o));
    for (const DepthOptionLine& o : options) {
        // A number's N says nothing a range does not.
        std::string text = o.argument == "N" ? "" : o.argument;
        if (!text.empty()) text += ": ";
        text += o.text;
        wrappedField(("--" + o.name).c_str(), text);
    }
    // "artist: blur = ...": the mode beside its formula.
    for (const std::string& formula : depthMappingFormulas()) {
        const std::size_t colon = formula.find(": ");
        std::string mode = formula.substr(0, colon) + " mode";
        mode[0] = char(mode[0] - 'a' + 'A');
        wrappedField(mode.c_str(), formula.substr(colon + 2));
    }
}

}  // namespace

std::string infoHelp() {
    return "usage: solvane info\n"
           "\n"
           "Loads the effect into the simulated host and prints what the host learns from it:\n"
           "the scan-time registration, the global set-up answer and the controls declared at\n"
           "parameter set-up, each with what it does; then what the Lens engine (solvane lens)\n"
           "is and its controls.\n";
}

int infoCommand(const std::vector<std::string>& words) {
    const ParsedArgs args = parseArguments(words, {});
    if (args.help) {
        std::fputs(infoHelp().c_str(), stdout);
        return 0;
    }
    if (!args.positionals.empty()) throw UsageError("takes no arguments, got '" + args.positionals[0] + "'");

    EffectHost effect;
    hostsim::Host& host = effect.host();
    PF_Err registrationErr = PF_Err_NONE;
    const hostsim::RegistrationCall reg = host.registration(PF_Err_NONE, &registrationErr);
    effect.check(registrationErr, "registration");

    std::printf("Scan time (PluginDataEntryFunction2)\n");
    field("Name", reg.name);
    field("Match name", reg.matchName);
    field("Category", reg.category);
    field("Entry point", reg.entryPoint);
    field("Kind", format("'%s' (0x%08X)", fourChars(reg.kind).c_str(), uint32_t(reg.kind)));
    field("API version", format("%d.%d", reg.apiMajor, reg.apiMinor));
    field("Reserved info", std::to_string(reg.reservedInfo));
    field("Support URL", reg.supportUrl);

    // EffectHost ran global set-up and parameter set-up; the output record
    // holds what both answered.
    const PF_OutData& out = host.outData();
    std::printf("\nGlobal set-up\n");
    field("Version", versionText(uint32_t(out.my_version)));
    field("Output flags", flagWord(out.out_flags, kOutFlags));
    field("Output flags 2", flagWord(out.out_flags2, kOutFlags2));

    std::printf("\nParameter set-up\n");
    field("Parameters",
          format("%d (the input layer and %zu controls)", out.num_params, host.recorder().addedParams.size()));
    field("Options button", "\"" + host.recorder().optionsButtonName + "\"");
    for (const PF_CustomUIInfo& ui : host.recorder().registeredUi)
        field("Custom UI", "events " + flagWord(ui.events, kCustomUiEvents));

    std::printf("\n  %-3s %-19s %-13s %-7s %s\n", "#", "Name", "Type", "Disk ID", "Flags / values");
    int index = 1;
    for (const PF_ParamDef& d : host.recorder().addedParams) {
        std::vector<std::string> lines;
        if (d.flags != 0) lines.push_back("flags " + flagWord(d.flags, kParamFlags));
        if (d.ui_flags != 0) lines.push_back("ui flags " + flagWord(d.ui_flags, kUiFlags));
        for (std::string& l : describeValues(d)) lines.push_back(std::move(l));
        // The effect's own wording of the control, as the guide gives it.
        for (std::string& l : wrapped(paramRow(ParamIndex(index)).description, 64)) lines.push_back(std::move(l));
        const std::string name(d.name, strnlen(d.name, sizeof d.name));
        std::printf("  %-3d %s %s %-7d %s\n", index++, pad(name, 19).c_str(), pad(typeName(d.param_type), 13).c_str(),
                    d.uu.id, lines.empty() ? "" : lines[0].c_str());
        for (std::size_t i = 1; i < lines.size(); ++i)
            std::printf("  %-3s %-19s %-13s %-7s %s\n", "", "", "", "", lines[i].c_str());
    }
    describeLensEngine();
    return 0;
}

}  // namespace vesk::cli
