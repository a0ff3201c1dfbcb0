// Fills the shader's constant buffer from the frame's settings and buffers, the GPU twin of the gather context
#include "gpu/shader_constants.h"

#include <algorithm>

#include "core/gather_radius.h"

namespace vesk {

// Builds the data the gather shader reads from its two constant buffers. The frame settings are
// filled once, with tile fields and padding left zero, and placeTile then rewrites only the tile
// part before each dispatch. The pattern block is packed separately, once per frame.
ShaderSettings frameShaderSettings(const SourceBuffer& buffer, const PixelView& output, const SanitizedSettings& s,
                                   const RenderContext& context) {
    ShaderSettings settings{};
    settings.inputWidth = uint32_t(buffer.width());
    settings.inputHeight = uint32_t(buffer.height());
    // Clamped first, since a negative value cast to unsigned would become a huge size.
    settings.outputWidth = uint32_t(std::max(output.width, 0));
    settings.outputHeight = uint32_t(std::max(output.height, 0));
    settings.inputX = buffer.x0;
    settings.inputY = buffer.y0;
    settings.outputX = output.originX;
    settings.outputY = output.originY;
    settings.count = uint32_t(std::max(s.sampleCount, 0));
    settings.gain = s.gain;
    settings.radiusX = gatherRadiusX(s, context);
    settings.radiusY = gatherRadiusY(s, context);
    settings.threshold = s.threshold;
    settings.softness = s.softness;
    return settings;
}

void placeTile(ShaderSettings& settings, const TileDispatch& tile) {
    settings.tileX = uint32_t(tile.tileX);
    settings.tileY = uint32_t(tile.tileY);
    settings.tileWidth = uint32_t(tile.tileWidth);
    settings.tileHeight = uint32_t(tile.tileHeight);
}

std::vector<float> packShaderPattern(const SamplePattern& pattern, int32_t sampleCount) {
    std::vector<float> offsets(kShaderPatternEntries * 4, 0.0f);
    // The smallest of the three limits keeps both reads and writes in bounds.
    const std::size_t entries =
        std::min({pattern.size(), std::size_t(std::max(sampleCount, 0)), kShaderPatternEntries});
    for (std::size_t i = 0; i < entries; ++i) {
        // Each entry takes four floats, as constant buffer array elements are 16 bytes apart. With
        // 64 samples, floats 0 to 255 are used and the rest stay zero.
        offsets[i * 4] = pattern[i].x;
        offsets[i * 4 + 1] = pattern[i].y;
    }
    return offsets;
}

}  // namespace vesk
