// The embedded gather shader: assembled from its source, valid, binding and computing what the renderer expects
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "gpu/shader_bytecode.h"
#include "tests/dxbc/dxbc_test_data.h"
#include "tools/dxbc/assembler.h"
#include "tools/dxbc/checksum.h"
#include "tools/dxbc/container.h"
#include "tools/dxbc/opcode_table.h"
#include "tools/dxbc/shader_container.h"
#include "tools/dxbc/token_codec.h"

namespace vesk::dxbc {
namespace {

// Unpacks the embedded bytecode anew before each test into raw bytes, container and decoded
// program, so that a test can look at whichever level it needs.
class GatherShader : public ::testing::Test {
protected:
    void SetUp() override {
        bytes_.assign(gatherShaderBytecode, gatherShaderBytecode + gatherShaderBytecodeSize);
        container_ = readContainer(bytes_);
        const Chunk* chunk = container_.find("SHEX");
        // A fatal failure in SetUp keeps the test body from running, so no test works on an empty
        // program.
        ASSERT_NE(chunk, nullptr);
        program_ = decodeProgram(chunkWords(*chunk));
    }

    // Matches by the opcode table's name, not by the assembly spelling: "dcl_resource" finds
    // dcl_resource_texture2d and "sample_l" finds sample_l_indexable. Opcodes without a table
    // entry are skipped. The pointers refer into program_ and hold only while its instruction list
    // is unchanged.
    std::vector<const Instruction*> all(std::string_view name) const {
        std::vector<const Instruction*> found;
        for (const Instruction& instruction : program_.instructions) {
            const OpcodeInfo* info = findOpcode(instruction.opcode);
            if (info && info->name == name) found.push_back(&instruction);
        }
        return found;
    }

    // Compares raw 32-bit patterns in the immediates of every operand, so a float has to be passed
    // as its bits. It shows that a constant occurs, not which instruction uses it.
    bool usesLiteral(std::uint32_t bits) const {
        for (const Instruction& instruction : program_.instructions) {
            for (const Operand& operand : instruction.operands) {
                if (std::ranges::find(operand.immediates, bits) != operand.immediates.end()) return true;
            }
        }
        return false;
    }

    std::vector<std::uint8_t> bytes_;
    Container container_;
    Program program_;
};

// Ties three things together: the assembly source, the compiled file and the embedded array. After
// a change to the source both binary forms must be regenerated, or one of the two comparisons
// fails.
TEST_F(GatherShader, EmbeddedBytesAreTheAssembledSource) {
    const Program assembled = assemble(testdata::readText(VESK_GATHER_ASM));
    EXPECT_EQ(buildComputeContainer(assembled), bytes_);
    EXPECT_EQ(testdata::readBytes(VESK_GATHER_DXBC), bytes_);
}

TEST_F(GatherShader, IsAComputeShaderContainerWithAValidChecksum) {
    EXPECT_EQ(containerChecksum(bytes_), container_.checksum);
    std::vector<std::string> tags;
    for (const Chunk& chunk : container_.chunks) tags.push_back(chunk.tagString());
    // The vectors compare in order, so the chunks must appear in this sequence with nothing
    // between or after them.
    EXPECT_EQ(tags, (std::vector<std::string>{"ISGN", "OSGN", "SHEX"}));
    EXPECT_EQ(program_.type, ProgramType::Compute);
    EXPECT_EQ(program_.major, 5u);
    EXPECT_EQ(program_.minor, 0u);
}

TEST_F(GatherShader, DeclaresTheBindingsTheRendererBinds) {
    const auto buffers = all("dcl_constantbuffer");
    // The count is asserted before the elements are used, here and for each kind below; it also
    // catches a binding added to the shader that the renderer would not supply.
    ASSERT_EQ(buffers.size(), 2u);
    // cb0: Settings, five registers, read directly; cb1: Pattern, 1000
    // registers indexed by the loop counter.
    EXPECT_EQ(buffers[0]->operands[0].indices[0].value, 0u);
    // For a constant buffer index 0 is the register number and index 1 the declared size, as in
    // cb1[1000].
    EXPECT_EQ(buffers[0]->operands[0].indices[1].value, 5u);
    // 0 stands for immediateIndexed and 1 for dynamicIndexed. The value starts at bit 11 of the
    // opcode token, which is why a dynamically indexed declaration ends in 0x0859 and a direct one
    // in 0x0059.
    EXPECT_EQ(buffers[0]->controls, 0u);
    EXPECT_EQ(buffers[1]->operands[0].indices[0].value, 1u);
    EXPECT_EQ(buffers[1]->operands[0].indices[1].value, 1000u);
    EXPECT_EQ(buffers[1]->controls, 1u);

    const auto textures = all("dcl_resource");
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0]->controls, 3u);  // texture2d
    EXPECT_EQ(textures[0]->operands[0].indices[0].value, 0u);
    // Each hexadecimal digit is the return type of one component, and 5 means float.
    EXPECT_EQ(textures[0]->trailing.at(0), 0x5555u);  // float x4

    const auto uavs = all("dcl_uav_typed");
    ASSERT_EQ(uavs.size(), 1u);
    EXPECT_EQ(uavs[0]->controls, 3u);
    EXPECT_EQ(uavs[0]->operands[0].indices[0].value, 0u);
    EXPECT_EQ(uavs[0]->trailing.at(0), 0x5555u);

    const auto samplers = all("dcl_sampler");
    ASSERT_EQ(samplers.size(), 1u);
    EXPECT_EQ(samplers[0]->operands[0].indices[0].value, 0u);

    const auto groups = all("dcl_thread_group");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->trailing, (std::vector<std::uint32_t>{16, 8, 1}));

    const auto inputs = all("dcl_input");
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0]->operands[0].type, kThreadId);
}

// A program without dcl_globalFlags passes as well, since nothing then sets the flag.
TEST_F(GatherShader, KeepsFloatOperationsInTheirWrittenOrder) {
    // refactoringAllowed would let the driver fuse and reorder float math.
    for (const Instruction* flags : all("dcl_globalFlags")) EXPECT_EQ(flags->controls & 1u, 0u);
}

// The bit_cast lines require the assembler to round decimals to the same nearest float as the C++
// compiler; 0.2126, for example, must become 0x3E59B3D0. The counts at the end are of instructions
// in the program text, not of how often a loop runs them.
TEST_F(GatherShader, CarriesTheGatherConstants) {
    EXPECT_TRUE(usesLiteral(0x358637BDu));  // alpha floor 0.000001
    EXPECT_TRUE(usesLiteral(0x2B8CBCCCu));  // denominator floor 1e-12
    EXPECT_TRUE(usesLiteral(std::bit_cast<std::uint32_t>(16.0f)));
    EXPECT_TRUE(usesLiteral(std::bit_cast<std::uint32_t>(5.0f)));
    EXPECT_TRUE(usesLiteral(std::bit_cast<std::uint32_t>(0.2126f)));
    EXPECT_TRUE(usesLiteral(std::bit_cast<std::uint32_t>(0.7152f)));
    EXPECT_TRUE(usesLiteral(std::bit_cast<std::uint32_t>(0.0722f)));
    EXPECT_EQ(all("round_ni").size(), 1u);  // floor, toward minus infinity
    EXPECT_EQ(all("sample_l").size(), 1u);  // one sample per pattern entry, mip level 0
    EXPECT_EQ(all("store_uav_typed").size(), 1u);
}

}  // namespace
}  // namespace vesk::dxbc
