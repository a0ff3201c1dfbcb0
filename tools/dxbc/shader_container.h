// Packages an assembled compute shader into the container a Direct3D device accepts
#pragma once

// A complete compute-shader container around an assembled program: empty
// input and output signatures (a compute shader has none) and the program
// chunk, with the checksum Direct3D verifies on creation.

#include <cstdint>
#include <vector>

#include "tools/dxbc/program.h"

namespace vesk::dxbc {

// Throws std::invalid_argument for a program that is not a compute shader.
std::vector<std::uint8_t> buildComputeContainer(const Program& program);

}  // namespace vesk::dxbc
