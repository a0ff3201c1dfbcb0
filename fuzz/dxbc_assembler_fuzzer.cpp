// The shader assembler on any text: an AssemblyError or a program that encodes and decodes back to itself
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/dxbc/assembler.h"
#include "tools/dxbc/shader_container.h"
#include "tools/dxbc/token_codec.h"
#include "fuzz/fuzz_failure.h"

namespace {

using namespace vesk::dxbc;

[[noreturn]] void fail(const std::string& what) { vesk::fuzzing::failTarget("dxbc assembler fuzzer", what); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Program program;
    try {
        program = assemble(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const AssemblyError&) {
        return 0;
    }
    try {
        const Program decoded = decodeProgram(encodeProgram(program));
        if (!(decoded.instructions == program.instructions)) fail("an assembled program changed on a round trip");
        // The assembler takes every program type; only compute shaders are
        // packaged, and the container refuses the others by contract.
        if (program.type == ProgramType::Compute) {
            (void)buildComputeContainer(program);
        } else {
            try {
                (void)buildComputeContainer(program);
                fail("a program that is not a compute shader was packaged");
            } catch (const std::invalid_argument&) {
            }
        }
    } catch (const DecodeError& e) {
        fail(std::string("an assembled program does not decode: ") + e.what());
    }
    return 0;
}
