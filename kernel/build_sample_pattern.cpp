// The one way a frame gets its sample offsets: built-in or layer shape, then rotated
#include <cstring>
#include <mutex>

#include "kernel/layer_pattern.h"
#include "kernel/sample_pattern.h"

namespace vesk {
namespace {

// What a built-in pattern depends on, compared bit for bit.
struct BuiltInKey {
    int32_t shape;
    int32_t sampleCount;
    float jitter;
    float rotation;

    static BuiltInKey of(const SanitizedSettings& s) {
        return {static_cast<int32_t>(s.shape), s.sampleCount, s.jitter, s.rotation};
    }
    bool operator==(const BuiltInKey& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

// The frames of a clip almost always share their shape settings, and a large
// pattern costs a sine and a cosine per sample: the last built-in pattern is
// kept. Frames render on several host threads at once.
class LastBuiltIn {
public:
    SamplePattern get(const SanitizedSettings& settings) {
        const BuiltInKey key = BuiltInKey::of(settings);
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (!pattern_.empty() && key_ == key) return pattern_;
        }
        SamplePattern built = builtInPattern(settings);
        rotatePattern(built, settings.rotation);
        std::lock_guard<std::mutex> guard(lock_);
        key_ = key;
        pattern_ = built;
        return built;
    }

private:
    std::mutex lock_;
    BuiltInKey key_{};
    SamplePattern pattern_;  // empty until the first build
};

}  // namespace

SamplePattern buildSamplePattern(const RenderInputs& inputs, const RenderSettings& settings) {
    const SanitizedSettings sanitized = sanitizeSettings(settings);
    if (sanitized.shape != Shape::customLayer) {
        static LastBuiltIn last;
        return last.get(sanitized);
    }
    // A layer's pattern follows its pixels, which change from frame to frame.
    SamplePattern pattern = layerPattern(inputs, sanitized);
    rotatePattern(pattern, sanitized.rotation);
    return pattern;
}

}  // namespace vesk
