// Wraps an assembled compute program in a container with empty signatures and a valid checksum
#include "tools/dxbc/shader_container.h"

#include <stdexcept>

#include "tools/dxbc/container.h"
#include "tools/dxbc/token_codec.h"

namespace vesk::dxbc {

std::vector<std::uint8_t> buildComputeContainer(const Program& program) {
    if (program.type != ProgramType::Compute) throw std::invalid_argument("only compute shaders are packaged");
    // An empty signature: no elements, elements would start right after the
    // two header words.
    const std::uint32_t emptySignature[] = {0, 8};
    const std::vector<std::uint32_t> tokens = encodeProgram(program);
    Container container;
    container.chunks.push_back(makeChunk("ISGN", emptySignature));
    container.chunks.push_back(makeChunk("OSGN", emptySignature));
    container.chunks.push_back(makeChunk(program.major >= 5 ? "SHEX" : "SHDR", tokens));
    return writeContainer(container);
}

}  // namespace vesk::dxbc
