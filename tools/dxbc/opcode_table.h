// The opcode knowledge the assembler and disassembler share, so they cannot disagree
#pragma once

// What the assembler and the disassembler know about each opcode: its name,
// how its tokens are laid out and how its text is spelled.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vesk::dxbc {

// How literal values of an instruction's sources are spelled: float
// operations take decimal floats (or raw bits in hex), integer operations
// decimal or hex integers, and data moves either.
enum class LiteralKind : std::uint8_t { Any, Float, Int };

enum class Form : std::uint8_t {
    Generic,         // name[_suffixes] operands
    Numbers,         // operands, then the trailing words as decimal numbers
    SystemValue,     // operand, then a system-value name word
    InputPs,         // interpolation mode, operand[, system-value name]
    Resource,        // dcl_resource_<dim> (<return types>) t#
    UavTyped,        // dcl_uav_typed_<dim> (<return types>) u#
    ConstantBuffer,  // cb#[size], immediateIndexed|dynamicIndexed
    Sampler,         // s#, mode_default|mode_comparison|mode_mono
    GlobalFlags,     // flag names joined by |
    IndexableTemp,   // x#[size], components
    ControlsEnum,    // one named value in the opcode controls
    ControlsNumber,  // a number in the opcode controls
    FloatWord,       // one trailing float word
    CustomData,      // dcl_immediateConstantBuffer { ... }
    Unsupported,
};

struct OpcodeInfo {
    std::string_view name;
    std::uint32_t opcode;
    Form form;
    int operands;      // operand count (-1: every remaining word is an operand)
    int trailing;      // declaration words after the operands
    int destinations;  // leading operands that are written (mask form)
    LiteralKind literals;
    bool testBoolean;  // _z / _nz
};

const OpcodeInfo* findOpcode(std::uint32_t opcode);
const OpcodeInfo* findOpcode(std::string_view name);
std::span<const OpcodeInfo> allOpcodes();

// Value names of ControlsEnum declarations, by opcode; empty when none.
std::string_view controlsEnumName(std::uint32_t opcode, std::uint32_t value);
std::optional<std::uint32_t> controlsEnumValue(std::uint32_t opcode, std::string_view name);

}  // namespace vesk::dxbc
