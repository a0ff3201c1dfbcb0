// Spelling rules shared by the assembler and disassembler, so printed text reads back exactly
#pragma once

// Spelling rules shared by the assembler and the disassembler, so that the
// text one prints is exactly what the other reads back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/dxbc/opcode_table.h"
#include "tools/dxbc/program.h"

namespace vesk::dxbc {

// Where an operand stands: written, read, or named by a declaration.
enum class Role : std::uint8_t { Destination, Source, Declaration };

// Register file prefix ("r", "cb", "vThreadID", ...); empty when unnamed.
std::string_view registerName(std::uint32_t type);
std::optional<std::uint32_t> registerType(std::string_view name);
// Register files whose every index is written in brackets (icb[3], vicp[0][1]).
bool bracketsEveryIndex(std::uint32_t type);

// The component count and selection an operand of this register file gets
// when written with these component letters ("" when none) in this role.
struct Shape {
    std::uint32_t components = kComponents4;
    Selection selection = Selection::Mask;
    std::uint32_t selectionBits = 0;
    bool operator==(const Shape&) const = default;
};
Shape shapeFor(std::uint32_t type, Role role, std::string_view letters);

// Literals: "1.5", "-2", "0x3f800000". Returns nullopt for malformed text.
std::string formatLiteral(std::uint32_t bits, LiteralKind kind);
struct ParsedLiteral {
    std::uint32_t bits = 0;
    bool plainInteger = false;  // written without a decimal point, exponent or 0x
};
std::optional<ParsedLiteral> parseLiteral(std::string_view text);

// Named values of declarations; each returns "" / nullopt when unknown.
std::string_view returnTypeName(std::uint32_t value);
std::optional<std::uint32_t> returnTypeValue(std::string_view name);
std::string_view dimensionName(std::uint32_t value);
std::optional<std::uint32_t> dimensionValue(std::string_view name);
std::string_view systemValueName(std::uint32_t value);
std::optional<std::uint32_t> systemValueValue(std::string_view name);
std::string_view interpolationName(std::uint32_t value);
std::optional<std::uint32_t> interpolationValue(std::string_view name);
std::string_view globalFlagName(std::uint32_t bit);
std::optional<std::uint32_t> globalFlagBit(std::string_view name);
std::string_view samplerModeName(std::uint32_t value);
std::optional<std::uint32_t> samplerModeValue(std::string_view name);

}  // namespace vesk::dxbc
