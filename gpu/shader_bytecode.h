// The gather compute shader's bytecode, assembled at build time so no shader compiler is needed at run time
#pragma once

#include <cstddef>

namespace vesk {

// The gather compute shader as a complete cs_5_0 container, assembled from
// gpu/shaders/gather.asm at build time; ready for CreateComputeShader.
extern const unsigned char gatherShaderBytecode[];
extern const std::size_t gatherShaderBytecodeSize;

}  // namespace vesk
