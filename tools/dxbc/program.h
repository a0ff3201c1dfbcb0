// A shader program held exactly as its tokens are, so decoding and encoding lose nothing
#pragma once

// In-memory form of a Shader Model 4/5 token program. Every field keeps the
// exact bits of the tokens it came from, so decoding and re-encoding a program
// reproduces it word for word; only the text form has to choose a spelling.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk::dxbc {

enum class Selection : std::uint8_t { Mask = 0, Swizzle = 1, Select1 = 2 };

// Operand token fields.
constexpr std::uint32_t kComponents0 = 0;
constexpr std::uint32_t kComponents1 = 1;
constexpr std::uint32_t kComponents4 = 2;

// Index representations.
constexpr std::uint32_t kIndexImmediate32 = 0;
constexpr std::uint32_t kIndexImmediate64 = 1;
constexpr std::uint32_t kIndexRelative = 2;
constexpr std::uint32_t kIndexImmediate32PlusRelative = 3;

// Operand types used by name in the code.
enum OperandType : std::uint32_t {
    kTemp = 0,
    kInput = 1,
    kOutput = 2,
    kIndexableTemp = 3,
    kImmediate32 = 4,
    kImmediate64 = 5,
    kSampler = 6,
    kResource = 7,
    kConstantBuffer = 8,
    kImmediateConstantBuffer = 9,
    kLabel = 10,
    kNull = 13,
    kStream = 16,
    kFunctionBody = 17,
    kFunctionTable = 18,
    kInterface = 19,
    kInputControlPoint = 25,
    kOutputControlPoint = 26,
    kInputPatchConstant = 27,
    kThisPointer = 29,
    kUnorderedAccessView = 30,
    kGroupSharedMemory = 31,
    kThreadId = 32,
};

struct Operand;

struct OperandIndex {
    std::uint32_t representation = kIndexImmediate32;
    std::uint32_t value = 0;        // the immediate part
    std::vector<Operand> relative;  // 0 or 1 register for the relative part
    bool operator==(const OperandIndex&) const;
};

struct Operand {
    std::uint32_t type = kTemp;
    std::uint32_t components = kComponents4;  // operand token bits 0-1
    Selection selection = Selection::Mask;    // bits 2-3 when 4 components
    std::uint32_t selectionBits = 0;          // bits 4-11: mask, swizzle or selected component
    std::uint32_t indexDimension = 0;         // bits 20-21
    std::array<OperandIndex, 3> indices{};
    std::vector<std::uint32_t> extended;    // extended operand tokens, as stored
    std::vector<std::uint32_t> immediates;  // l(...) / d(...) payload words
    bool operator==(const Operand&) const = default;
};

struct Instruction {
    std::uint32_t opcode = 0;
    std::uint32_t controls = 0;           // opcode token bits 11-23, shifted down
    std::vector<std::uint32_t> extended;  // extended opcode tokens, as stored
    std::vector<Operand> operands;
    std::vector<std::uint32_t> trailing;    // declaration words after the operands
    std::vector<std::uint32_t> customData;  // payload of a custom-data block
    int line = 0;                           // source line when assembled, else 0
    bool operator==(const Instruction& other) const {
        return opcode == other.opcode && controls == other.controls && extended == other.extended &&
               operands == other.operands && trailing == other.trailing && customData == other.customData;
    }
};

enum class ProgramType : std::uint32_t { Pixel = 0, Vertex = 1, Geometry = 2, Hull = 3, Domain = 4, Compute = 5 };

struct Program {
    ProgramType type = ProgramType::Compute;
    std::uint32_t major = 5;
    std::uint32_t minor = 0;
    std::vector<Instruction> instructions;
};

inline bool OperandIndex::operator==(const OperandIndex& other) const {
    return representation == other.representation && value == other.value && relative == other.relative;
}

}  // namespace vesk::dxbc
