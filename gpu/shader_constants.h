// The gather shader's constant buffer laid out byte for byte, since its offsets are the shader's interface
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/pixel_view.h"
#include "core/source_buffer.h"
#include "gpu/tile_plan.h"
#include "kernel/sample_pattern.h"
#include "core/render_context.h"
#include "core/render_settings.h"

namespace vesk {

// The gather shader's Settings constant buffer, byte for byte (the offsets
// are part of the shader's interface). Every Direct3D front end uploads this
// record whole before each dispatch.
struct ShaderSettings {
    uint32_t inputWidth;
    uint32_t inputHeight;
    uint32_t outputWidth;
    uint32_t outputHeight;
    int32_t inputX;
    int32_t inputY;
    int32_t outputX;
    int32_t outputY;
    uint32_t tileX;
    uint32_t tileY;
    uint32_t tileWidth;
    uint32_t tileHeight;
    uint32_t count;
    float gain;
    float radiusX;
    float radiusY;
    float threshold;
    float softness;
    float pad0;
    float pad1;
};
static_assert(sizeof(ShaderSettings) == 80);

constexpr std::size_t kShaderSettingsBytes = sizeof(ShaderSettings);
// The Pattern constant buffer: 1000 float4 offsets (x, y, 0, 0).
constexpr std::size_t kShaderPatternEntries = 1000;
constexpr std::size_t kShaderPatternBytes = kShaderPatternEntries * 4 * sizeof(float);

// Settings of one frame, with the tile fields still zero: the buffer's and
// the output's sizes and origins, the sanitized settings and the same radii
// as the CPU gather.
ShaderSettings frameShaderSettings(const SourceBuffer& buffer, const PixelView& output,
                                   const SanitizedSettings& sanitized, const RenderContext& context);

// Points the settings at one dispatch's tile.
void placeTile(ShaderSettings& settings, const TileDispatch& tile);

// The Pattern block (kShaderPatternEntries x 4 floats): the first sampleCount
// offsets of the pattern, every other value zero.
std::vector<float> packShaderPattern(const SamplePattern& pattern, int32_t sampleCount);

}  // namespace vesk
