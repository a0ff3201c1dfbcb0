// Decode, encode, disassemble and reassemble every reference program and get the same tokens back
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>

#include "tests/dxbc/dxbc_test_data.h"
#include "tools/dxbc/assembler.h"
#include "tools/dxbc/container.h"
#include "tools/dxbc/disassembler.h"
#include "tools/dxbc/opcode_table.h"
#include "tools/dxbc/token_codec.h"

namespace vesk::dxbc {
namespace {

// Takes the SHEX chunk if there is one and falls back to SHDR. With neither it returns an empty
// vector, which the token codec test treats as a failure.
std::vector<std::uint32_t> programWords(const std::vector<std::uint8_t>& bytes) {
    const Container container = readContainer(bytes);
    const Chunk* chunk = container.find("SHEX");
    if (!chunk) chunk = container.find("SHDR");
    return chunk ? chunkWords(*chunk) : std::vector<std::uint32_t>{};
}

// An opcode missing from the table counts as an instruction, so it stays in the sets compared
// below rather than vanishing from them.
bool isDeclaration(std::uint32_t opcode) {
    const OpcodeInfo* info = findOpcode(opcode);
    return info && info->name.starts_with("dcl_");
}

// The instructions (not declarations) a program uses.
std::set<std::uint32_t> instructionOpcodes(const Program& program) {
    std::set<std::uint32_t> opcodes;
    for (const Instruction& instruction : program.instructions) {
        if (!isDeclaration(instruction.opcode)) opcodes.insert(instruction.opcode);
    }
    return opcodes;
}

// No assembly text is involved, so this also covers programs whose encoding the disassembler
// refuses.
TEST(DxbcRoundTrip, TokenCodecReproducesEveryReferenceProgram) {
    for (const auto& path : testdata::containerFiles()) {
        const std::vector<std::uint32_t> words = programWords(testdata::readBytes(path));
        ASSERT_FALSE(words.empty()) << path.filename();
        EXPECT_EQ(encodeProgram(decodeProgram(words)), words) << path.filename();
    }
}

// Each file ends in one of three ways: skipped because the disassembler cannot express it, failed,
// or passed with identical tokens. Skips are tolerated inside the loop, and the checks after it
// decide which files were not allowed to be skipped.
TEST(DxbcRoundTrip, DisassembledTextAssemblesToTheSameTokens) {
    const Program gather = decodeProgram(programWords(testdata::readBytes(VESK_GATHER_DXBC)));
    const std::set<std::uint32_t> gatherOpcodes = instructionOpcodes(gather);

    int qualified = 0;
    int total = 0;
    std::map<std::string, int> reasons;
    std::vector<std::string> computeFilesRequired;
    // Despite the name this receives passing files of every shader stage. That does no harm,
    // because only cs_5_0 names are looked up in it.
    std::set<std::string> computeFilesPassed;
    for (const auto& path : testdata::containerFiles()) {
        const std::string name = path.filename().string();
        const std::vector<std::uint32_t> words = programWords(testdata::readBytes(path));
        const Program program = decodeProgram(words);
        ++total;
        const std::set<std::uint32_t> used = instructionOpcodes(program);
        // std::includes needs both ranges sorted, which std::set provides. It is true when each
        // opcode the program uses also occurs in the gather shader; one extra opcode makes it
        // false.
        const bool onlyGatherInstructions =
            std::includes(gatherOpcodes.begin(), gatherOpcodes.end(), used.begin(), used.end());
        if (name.starts_with("cs_5_0") && onlyGatherInstructions) computeFilesRequired.push_back(name);

        std::string text;
        try {
            text = disassemble(program);
        } catch (const UnsupportedEncoding& error) {
            // Grouped by message, so the summary shows how many files each unsupported feature
            // costs.
            ++reasons[error.what()];
            continue;
        }
        std::vector<std::uint32_t> again;
        // Unlike a refusal to disassemble, an assembly error here is a failure: text the
        // disassembler did print has to be accepted by the assembler.
        try {
            again = encodeProgram(assemble(text));
        } catch (const AssemblyError& error) {
            ADD_FAILURE() << name << ": " << error.what() << "\n" << text;
            continue;
        }
        EXPECT_EQ(again, words) << name << "\n" << text;
        // The EXPECT above does not end the iteration, so the result is tested again before the
        // file is counted as passed.
        if (again == words) {
            ++qualified;
            computeFilesPassed.insert(name);
        }
    }
    std::cout << "[ dxbc     ] " << qualified << " of " << total
              << " reference programs round-trip through assembly text\n";
    for (const auto& [reason, count] : reasons)
        std::cout << "[ dxbc     ]   skipped " << count << ": " << reason << "\n";

    // Every compute program built only from instructions the gather uses must
    // be among them, and so must every cs_5_0 program of the corpus.
    EXPECT_FALSE(computeFilesRequired.empty());
    for (const std::string& name : computeFilesRequired) {
        EXPECT_TRUE(computeFilesPassed.contains(name)) << name << " uses only the gather's instructions";
    }
    // This covers every cs_5_0 file, the required ones included. The loop above adds the more
    // specific message for a file that uses nothing beyond the gather's instructions.
    for (const auto& path : testdata::containerFiles()) {
        const std::string name = path.filename().string();
        if (name.starts_with("cs_5_0")) {
            EXPECT_TRUE(computeFilesPassed.contains(name)) << name;
        }
    }
}

}  // namespace
}  // namespace vesk::dxbc
