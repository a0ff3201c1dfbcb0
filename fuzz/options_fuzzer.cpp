// The command-line renderer's option parser: any argument vector (words split
// at zero bytes) through the splitting and the checks of every control
// option. The only failure a user may see is a UsageError; accepted values
// must lie within the control's range.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "fuzz/fuzz_failure.h"

namespace {

using namespace vesk::cli;

// Each input is cut into words and parsed against the option set its first word selects, then
// turned into effect values whose finiteness, lower bounds and popup limits are asserted. A broken
// assertion goes through fail, which aborts. A UsageError counts as a normal refusal and is
// swallowed, while an exception of another type escapes and ends the run.
[[noreturn]] void fail(const std::string& what) { vesk::fuzzing::failTarget("options fuzzer", what); }

void checkValues(const EffectValues& v) {
    // An option that was not given is an empty optional and is skipped; *d tests for presence and
    // **d reads the number.
    for (const std::optional<double>* d :
         {&v.radius, &v.gain, &v.threshold, &v.softness, &v.jitter, &v.mix, &v.samples, &v.rotation})
        if (*d && !std::isfinite(**d)) fail("a control value that is not finite");
    // 2.5 fails because its floor is 2, and 0 fails the lower bound; infinities and NaN were
    // already stopped above.
    if (v.samples && (*v.samples != std::floor(*v.samples) || *v.samples < 1)) fail("samples not a whole number");
    for (const std::optional<int32_t>* p : {&v.quality, &v.processing, &v.shape, &v.shapeChannel})
        if (*p && **p < 1) fail("a popup value below 1");
    if (v.shape && *v.shape > int32_t(shapeNames().size())) fail("shape beyond the popup");
    if (v.quality && *v.quality > int32_t(qualityNames().size())) fail("quality beyond the popup");
    // The label is discarded: the call is made to exercise the lookup with a number that has just
    // passed both bounds.
    if (v.shape) shapeLabel(*v.shape);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back().push_back(char(data[i]));
    }
    const ControlSet set = !words.empty() && words[0] == "pattern" ? ControlSet::Pattern : ControlSet::All;
    std::vector<AcceptedOption> accepted = controlAcceptedOptions(set);
    for (const char* extra : {"depth", "path", "band-rows", "format", "samples-out"}) accepted.push_back({extra, true});
    accepted.push_back({"crop", false});
    try {
        const ParsedArgs args = parseArguments(words, accepted);
        checkValues(readEffectValues(args, set));
        if (auto b = args.get("band-rows")) {
            const int64_t n = parseInteger("band-rows", *b, 1, 1 << 30);
            if (n < 1 || n > (1 << 30)) fail("band-rows outside its range");
        }
        if (auto d = args.get("depth")) parseChoice("depth", *d, {"8", "16", "32"});
    } catch (const UsageError&) {
    }
    return 0;
}
