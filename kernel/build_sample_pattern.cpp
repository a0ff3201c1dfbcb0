// The one way a frame gets its sample offsets: built-in or layer shape, then rotated
#include "kernel/layer_pattern.h"
#include "kernel/sample_pattern.h"

namespace vesk {

SamplePattern buildSamplePattern(const RenderInputs& inputs, const RenderSettings& settings) {
    const SanitizedSettings sanitized = sanitizeSettings(settings);
    SamplePattern pattern =
        sanitized.shape == Shape::customLayer ? layerPattern(inputs, sanitized) : builtInPattern(sanitized);
    rotatePattern(pattern, sanitized.rotation);
    return pattern;
}

}  // namespace vesk
