// The shader tool's container reader and token decoder on any bytes: only their own errors may come out
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/dxbc/container.h"
#include "tools/dxbc/disassembler.h"
#include "tools/dxbc/token_codec.h"
#include "fuzz/fuzz_failure.h"

namespace {

using namespace vesk::dxbc;

[[noreturn]] void fail(const std::string& what) { vesk::fuzzing::failTarget("dxbc container fuzzer", what); }

}  // namespace

// A container that reads back must write out to one that reads the same; a
// program that decodes must encode to tokens that decode to it again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Container container;
    try {
        container = readContainer(std::span<const uint8_t>(data, size));
    } catch (const ContainerError&) {
        return 0;
    }
    const Container again = readContainer(writeContainer(container));
    if (again.chunks.size() != container.chunks.size()) fail("the chunk count changed on a round trip");
    for (std::size_t i = 0; i < again.chunks.size(); ++i)
        if (again.chunks[i].tag != container.chunks[i].tag || again.chunks[i].data != container.chunks[i].data)
            fail("a chunk changed on a round trip");
    for (const Chunk& chunk : container.chunks) {
        if (chunk.tagString() != "SHEX" && chunk.tagString() != "SHDR") continue;
        try {
            const std::vector<uint32_t> words = chunkWords(chunk);
            const Program program = decodeProgram(words);
            try {
                (void)disassemble(program);
            } catch (const UnsupportedEncoding&) {
                // Decodable but outside what the assembler's text can say.
            }
            const Program decoded = decodeProgram(encodeProgram(program));
            if (!(decoded.instructions == program.instructions)) fail("a decoded program changed on a round trip");
        } catch (const ContainerError&) {
        } catch (const DecodeError&) {
        }
    }
    return 0;
}
