// The assembler's instruction encodings, checked against tokens worked out by hand, and its line errors
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/dxbc/assembler.h"
#include "tools/dxbc/disassembler.h"
#include "tools/dxbc/token_codec.h"

namespace vesk::dxbc {
namespace {

// The tokens of one instruction, without the two program header words.
std::vector<std::uint32_t> encodeLine(const std::string& line) {
    // The prefix supplies a shader model and sixteen temporaries, r0 to r15, so that registers
    // such as r9 in the cases stay within the declared range; the assembler rejects a temporary
    // beyond dcl_temps.
    const std::vector<std::uint32_t> words = encodeProgram(assemble("cs_5_0\ndcl_temps 16\n" + line + "\n"));
    return {words.begin() + 4, words.end()};  // version, length, dcl_temps (2 words)
}

// One line of assembly and its complete token sequence, opcode token first. A missing or surplus
// token fails the comparison just as a wrong one does.
struct EncodingCase {
    const char* text;
    std::vector<std::uint32_t> tokens;  // worked out by hand from the token format
};

TEST(DxbcAssembler, EncodesInstructionsAsTheTokenFormatDefines) {
    // Reading the first case: 0x04000036 holds the length 4 from bit 24 up and opcode 0x36, which
    // is 54. In 0x00100032 the low digit 2 means four components in mask mode, the 3 above it is
    // the mask x plus y, and bit 20 says one index follows, here 0 for r0. In a token such as
    // 0x8010001A bit 31 announces a modifier token: 0x41 negates, 0x81 takes the absolute value.
    const EncodingCase cases[] = {
        // opcode 54, length 4; mask .xy; vThreadGroupID (type 33, no index) swizzle xyxx.
        {"mov r0.xy, vThreadGroupID.xyxx", {0x04000036, 0x00100032, 0, 0x00021046}},
        // saturate bit 13; -r2.y: select_1 y with a negate modifier token; |cb0[3].z|: 2-D index, abs.
        {"add_sat r1.x, -r2.y, |cb0[3].z|", {0x0A002000, 0x00100012, 1, 0x8010001A, 0x41, 2, 0x8020802A, 0x81, 0, 3}},
        // Second index immediate plus relative: representation 3, offset word, then the register.
        {"mul r6.xy, cb0[3].zwzz, cb1[r2.y + 0].xyxx",
         {0x0B000038, 0x00100032, 6, 0x00208AE6, 0, 3, 0x06208046, 1, 0, 0x0010001A, 2}},
        // Test-nonzero bit 18.
        {"if_nz r0.x", {0x0304001F, 0x0010000A, 0}},
        {"breakc_z r3.w", {0x03000003, 0x0010003A, 3}},
        // One-component literal holding raw float bits.
        {"lt r1.w, r2.x, l(0x358637bd)", {0x07000031, 0x00100082, 1, 0x0010000A, 2, 0x00004001, 0x358637BD}},
        // Four-component literal, decimal floats and a negative integer.
        {"mov r0.xyzw, l(1.0, -2.5, 0.2126, -7)",
         {0x08000036, 0x001000F2, 0, 0x00004002, 0x3F800000, 0xC0200000, 0x3E59B3D0, 0xFFFFFFF9}},
        // Resource-dimension and return-type extended opcode tokens, chained.
        {"sample_l_indexable(texture2d)(float,float,float,float) r7.xyzw, r6.xyxx, t0.xyzw, s0, l(0.0)",
         {0x8D000048, 0x800000C2, 0x00155543, 0x001000F2, 7, 0x00100046, 6, 0x00107E46, 0, 0x00106000, 0, 0x00004001,
          0}},
        {"store_uav_typed u0.xyzw, r0.xyyy, r3.xyzw", {0x070000A4, 0x0011E0F2, 0, 0x00100546, 0, 0x00100E46, 3}},
        {"round_ni r9.xyz, r9.xyzx", {0x05000041, 0x00100072, 9, 0x00100246, 9}},
        {"dcl_constantbuffer cb1[1000], dynamicIndexed", {0x04000859, 0x00208E46, 1, 1000}},
        {"dcl_constantbuffer CB0[5], immediateIndexed", {0x04000059, 0x00208E46, 0, 5}},
        {"dcl_sampler s0, mode_default", {0x0300005A, 0x00106000, 0}},
        {"dcl_resource_texture2d (float,float,float,float) t0", {0x04001858, 0x00107000, 0, 0x5555}},
        {"dcl_uav_typed_texture2d (float,float,float,float) u0", {0x0400189C, 0x0011E000, 0, 0x5555}},
        {"dcl_input vThreadID.xy", {0x0200005F, 0x00020032}},
        {"dcl_thread_group 16, 8, 1", {0x0400009B, 16, 8, 1}},
        {"dcl_globalFlags refactoringAllowed", {0x0100086A}},
    };
    // The check is an EXPECT, so one wrong encoding does not hide the results of the cases after
    // it.
    for (const EncodingCase& c : cases) {
        EXPECT_EQ(encodeLine(c.text), c.tokens) << c.text;
    }
}

// The Program passes straight from assemble to the disassembler without being encoded. Each line
// must therefore be written exactly as the disassembler spells it, including l(0.0) in one place
// and l(0, 0, 0, 0) in another.
TEST(DxbcAssembler, DisassemblerPrintsWhatItAssembled) {
    const char* lines[] = {
        "add_sat r1.x, -r2.y, |cb0[3].z|",
        "mul r6.xy, cb0[3].zwzz, cb1[r2.y + 0].xyxx",
        "sample_l_indexable(texture2d)(float,float,float,float) r7.xyzw, r6.xyxx, t0.xyzw, s0, l(0.0)",
        "movc r8.xyz, r2.zzzz, r8.xyzx, l(0, 0, 0, 0)",
        "max_sat r5.w, r5.w, r5.x",
        "dcl_constantbuffer cb1[1000], dynamicIndexed",
        "dcl_resource_texture2d (float,float,float,float) t0",
    };
    for (const char* line : lines) {
        const Program program = assemble(std::string("cs_5_0\ndcl_temps 16\n") + line + "\n");
        // Instruction 0 is dcl_temps and the cs_5_0 line yields none, so the line under test is
        // instruction 1. The assertion stops the test before that index could run past the end.
        ASSERT_EQ(program.instructions.size(), 2u) << line;
        EXPECT_EQ(disassembleInstruction(program.instructions[1]), line);
    }
}

// A source that must be refused, the line to be blamed, counted from 1, and a piece of the message
// that has to appear somewhere in it.
struct ErrorCase {
    const char* text;
    int line;
    const char* fragment;
};

TEST(DxbcAssembler, ErrorsNameTheLineAndTheFault) {
    const ErrorCase cases[] = {
        {"mov r0.x, r1.x\n", 1, "shader model"},
        {"cs_5_0\ndcl_temps 1\n\nfrobnicate r0.x\n", 4, "unknown instruction 'frobnicate'"},
        {"cs_5_0\ndcl_temps 1\n// comment\nadd r0.x, r0.x\n", 4, "add takes 3 operands, not 2"},
        {"cs_5_0\ndcl_temps 1\nmul r0.x, r0.x, l(2)\n", 3, "integer literal '2' in a float operation"},
        {"cs_5_0\ndcl_temps 1\nmov r0.x, q0.x\n", 3, "unknown register 'q'"},
        {"cs_5_0\ndcl_temps 1\nmov r0.yx, r0.x\n", 3, "xyzw order"},
        {"cs_5_0\ndcl_temps 1\nmov r0.x r0.y\n", 3, "expected ','"},
        {"cs_5_0\ndcl_temps 2\nmov r0.x, l(1)\nmov r2.x, l(1)\n", 4,
         "r2 is beyond the temporaries declared by dcl_temps on line 2"},
        {"cs_5_0\ndcl_temps 1\nif r0.x\n", 3, "needs _z or _nz"},
        {"cs_5_0\ndcl_temps 1\nmov r0.xy, l(1.0, 2.0)\n", 3, "1 or 4 components"},
        {"cs_5_0\ndcl_constantbuffer cb0[5], sometimesIndexed\n", 2, "immediateIndexed or dynamicIndexed"},
        {"cs_5_0\ndcl_resource_texture9d (float,float,float,float) t0\n", 2, "unknown resource dimension 'texture9d'"},
        {"cs_5_0\ndcl_temps 1\nmul_sta r0.x, r0.x, r0.x\n", 3, "unknown suffix '_sta'"},
        {"cs_5_0\ndcl_temps 1\nmov r0.x, l(1.5q)\n", 3, "malformed literal '1.5q'"},
        {"cs_5_0\ndcl_temps 1\nmov -r0.x, r0.x\n", 3, "destination takes no modifier"},
    };
    for (const ErrorCase& c : cases) {
        // Only AssemblyError is caught. An assemble call that returns normally reaches
        // ADD_FAILURE, and an exception of another type leaves the loop and fails the whole test.
        try {
            assemble(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const AssemblyError& error) {
            EXPECT_EQ(error.line(), c.line) << c.text;
            EXPECT_NE(std::string(error.what()).find(c.fragment), std::string::npos)
                << "message: " << error.what() << "\nexpected: " << c.fragment;
            EXPECT_EQ(std::string(error.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << error.what();
        }
    }
}

}  // namespace
}  // namespace vesk::dxbc
