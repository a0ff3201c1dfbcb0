// Prints a decoded program as assembly that reassembles to the same tokens
#include "tools/dxbc/disassembler.h"

#include <string_view>

#include "tools/dxbc/opcode_table.h"
#include "tools/dxbc/syntax.h"

namespace vesk::dxbc {
namespace {

// Turns decoded instructions back into assembly text. disassemble prints the stage line and then
// one line per instruction; disassembleInstruction looks up the opcode and passes it to generic or
// declaration, and both print their operands through formatOperand. Operands can contain other
// operands as indices, so formatOperand and formatIndex call each other. Where a check finds bits
// that the text cannot express, UnsupportedEncoding is thrown, so that the loss does not go
// unnoticed.
constexpr char kComponentLetters[] = "xyzw";

// Being noreturn, this can end a switch or a function that must otherwise return a string.
[[noreturn]] void unsupported(const std::string& what) { throw UnsupportedEncoding(what); }

// Gives an empty string for operands without four components and for an empty mask; formatOperand
// treats both as having no spelling when letters are needed.
std::string componentLetters(const Operand& operand) {
    std::string letters;
    if (operand.components != kComponents4) return letters;
    switch (operand.selection) {
        case Selection::Mask:
            // One bit per component, x lowest, so a mask of 1011 in binary gives "xyw".
            for (int i = 0; i < 4; ++i) {
                if (operand.selectionBits & (1u << i)) letters += kComponentLetters[i];
            }
            break;
        case Selection::Swizzle:
            // Two bits per position, lowest first, and four letters even when they repeat. 0x1B
            // holds 3, 2, 1, 0 from the low end and gives "wzyx"; 0 gives "xxxx".
            for (int i = 0; i < 4; ++i) letters += kComponentLetters[(operand.selectionBits >> (2 * i)) & 3u];
            break;
        case Selection::Select1:
            letters += kComponentLetters[operand.selectionBits & 3u];
            break;
    }
    return letters;
}

// Declared ahead because formatIndex needs it and formatOperand in turn needs formatIndex.
std::string formatOperand(const Operand& operand, Role role, LiteralKind literals);

// Returns the index without brackets, which the caller adds. A relative index is itself an
// operand: one that prints as r1.x, combined with the value 4, gives "r1.x + 4". If the relative
// operand is absent, at(0) throws std::out_of_range.
std::string formatIndex(const OperandIndex& index) {
    switch (index.representation) {
        case kIndexImmediate32:
            return std::to_string(index.value);
        case kIndexRelative:
            return formatOperand(index.relative.at(0), Role::Source, LiteralKind::Int);
        case kIndexImmediate32PlusRelative:
            return formatOperand(index.relative.at(0), Role::Source, LiteralKind::Int) + " + " +
                   std::to_string(index.value);
        default:
            unsupported("index representation " + std::to_string(index.representation));
    }
}

// Works in three steps: read the modifier from the extended token, print the literal or register,
// then wrap that text in the modifier's signs. The role matters only for the component letters,
// and literals only for 32-bit immediates.
std::string formatOperand(const Operand& operand, Role role, LiteralKind literals) {
    std::string text;
    std::uint32_t modifier = 0;
    if (!operand.extended.empty()) {
        const std::uint32_t word = operand.extended[0];
        // Only a plain modifier token has a spelling.
        if (operand.extended.size() != 1 || (word & 0x3Fu) != 1 || (word & ~0x3FFFu) != 0) {
            unsupported("extended operand token " + std::to_string(word));
        }
        // The modifier sits in bits 6 to 13. A word of 0x41 gives 1 and a leading minus, 0x81
        // gives 2 and bars, 0xC1 gives 3 and both.
        modifier = (word >> 6) & 0xFFu;
        // A modifier of 0 would print like an operand with no extended token at all, and the token
        // would be lost on reassembly.
        if (modifier == 0 || modifier > 3) unsupported("operand modifier " + std::to_string(modifier));
    }
    if (operand.type == kImmediate32 || operand.type == kImmediate64) {
        if (operand.indexDimension != 0) unsupported("indexed literal");
        const bool wide = operand.type == kImmediate64;
        // A literal's text has no place for component letters, so only one component, or four with
        // an empty mask, can be written.
        const bool canonical = (operand.components == kComponents1 ||
                                (operand.components == kComponents4 && operand.selection == Selection::Mask &&
                                 operand.selectionBits == 0));
        if (!canonical) unsupported("literal with a component selection");
        text += wide ? "d(" : "l(";
        for (std::size_t i = 0; i < operand.immediates.size(); ++i) {
            if (i) text += ", ";
            text += formatLiteral(operand.immediates[i], wide ? LiteralKind::Int : literals);
        }
        text += ")";
    } else {
        const std::string_view name = registerName(operand.type);
        if (name.empty()) unsupported("register file " + std::to_string(operand.type));
        text += name;
        for (std::uint32_t i = 0; i < operand.indexDimension; ++i) {
            const OperandIndex& index = operand.indices[i];
            // Only an immediate first index may join the name directly. With the name cb and
            // indices 1 and 4 the text is "cb1[4]", unless bracketsEveryIndex holds for the type,
            // which gives "cb[1][4]". A relative first index is bracketed in either case.
            if (i == 0 && index.representation == kIndexImmediate32 && !bracketsEveryIndex(operand.type)) {
                text += std::to_string(index.value);
            } else {
                text += '[';
                text += formatIndex(index);
                text += ']';
            }
        }
        // Letters are left out where the assembler would choose the same
        // selection without them (declared constant buffers, samplers, ...).
        const Shape actual{operand.components, operand.components == kComponents4 ? operand.selection : Selection::Mask,
                           operand.components == kComponents4 ? operand.selectionBits : 0u};
        if (!(shapeFor(operand.type, role, "") == actual)) {
            const std::string letters = componentLetters(operand);
            // The letters are put back through shapeFor before they are used. If they would
            // produce a different shape from the stored one, printing them would change the
            // encoding, so the operand is refused.
            if (letters.empty() || !(shapeFor(operand.type, role, letters) == actual)) {
                unsupported("operand " + text + " has a component selection without a spelling (components " +
                            std::to_string(operand.components) + ", mode " +
                            std::to_string(static_cast<int>(operand.selection)) + ", bits " +
                            std::to_string(operand.selectionBits) + ")");
            }
            text += "." + letters;
        }
    }
    switch (modifier) {
        case 1:
            return "-" + text;
        case 2:
            return "|" + text + "|";
        case 3:
            return "-|" + text + "|";
        default:
            return text;
    }
}

// Reads four 4-bit type codes, the lowest first, starting at bit shift. Declarations keep them at
// bit 0 and extended opcode tokens at bit 6, so the codes 5, 5, 5, 5 are 0x5555 in the first case
// and 0x155543 in the second, where the low 3 is the token kind.
std::string returnTypes(std::uint32_t word, int shift) {
    std::string text = "(";
    for (int i = 0; i < 4; ++i) {
        const std::string_view name = returnTypeName((word >> (shift + 4 * i)) & 0xFu);
        if (name.empty()) unsupported("return type word " + std::to_string(word));
        if (i) text += ",";
        text += name;
    }
    return text + ")";
}

// The low six bits choose the kind of token. Each kind first rejects bits outside the fields it
// prints, so nothing in the word is dropped silently.
std::string extendedOpcode(std::uint32_t word) {
    switch (word & 0x3Fu) {
        case 1: {
            if (word & ~0x1FFE01u) unsupported("sample controls " + std::to_string(word));
            auto offset = [&](int shift) {
                const int raw = static_cast<int>((word >> shift) & 0xFu);
                // Offsets are signed 4-bit numbers from -8 to 7: raw 7 stays 7, raw 8 becomes -8
                // and raw 15 becomes -1.
                return std::to_string(raw >= 8 ? raw - 16 : raw);
            };
            return "_aoffimmi(" + offset(9) + "," + offset(13) + "," + offset(17) + ")";
        }
        case 2: {
            if (word & ~0x7FFFFFu) unsupported("resource dimension token " + std::to_string(word));
            const std::string_view dimension = dimensionName((word >> 6) & 0x1Fu);
            if (dimension.empty()) unsupported("resource dimension token " + std::to_string(word));
            // Bits 11 to 22 hold the stride. Zero is left out of the text, which makes the short
            // spelling stand for a stride of 0.
            const std::uint32_t stride = (word >> 11) & 0xFFFu;
            if (stride != 0) return "_indexable(" + std::string(dimension) + ", stride=" + std::to_string(stride) + ")";
            return "_indexable(" + std::string(dimension) + ")";
        }
        case 3:
            if (word & ~0x3FFFFFu) unsupported("return type token " + std::to_string(word));
            return returnTypes(word, 6);
        default:
            unsupported("extended opcode token " + std::to_string(word));
    }
}

// Gives every operand the same role, which suits declarations. Generic instructions mix
// destinations and sources and so run their own loop.
std::string joinOperands(const Instruction& instruction, const OpcodeInfo& info, Role role) {
    std::string text;
    for (std::size_t i = 0; i < instruction.operands.size(); ++i) {
        text += i ? ", " : " ";
        text += formatOperand(instruction.operands[i], role, info.literals);
    }
    return text;
}

// Declaration words the form does not name (a register space, ...).
std::string extraNumbers(const Instruction& instruction, std::size_t from, bool leadingComma) {
    std::string text;
    // Starting at or beyond the end yields an empty string, so callers can append the result
    // without checking for leftover words.
    for (std::size_t i = from; i < instruction.trailing.size(); ++i) {
        text += (leadingComma || i > from) ? ", " : " ";
        text += std::to_string(instruction.trailing[i]);
    }
    return text;
}

// Each control bit that has a suffix is printed and then cleared from the local copy. Whatever
// remains at the end has no spelling and is refused, so a new suffix must also clear its bits.
std::string generic(const Instruction& instruction, const OpcodeInfo& info) {
    std::string text(info.name);
    std::uint32_t controls = instruction.controls;
    if (info.testBoolean) {
        text += (controls & 0x80u) ? "_nz" : "_z";
        controls &= ~0x80u;
    }
    // For this opcode the low four bits are separate flags, so bit 4 must not be read as _sat.
    // Controls of 9 print "_uglobal_t".
    if (info.opcode == 190) {  // sync
        if (controls & 8u) text += "_uglobal";
        if (controls & 4u) text += "_ugroup";
        if (controls & 2u) text += "_g";
        if (controls & 1u) text += "_t";
        controls &= ~0xFu;
    } else if (controls & 4u) {
        text += "_sat";
        controls &= ~4u;
    }
    // Held back until the extended tokens are printed, because the return type suffix comes after
    // them in the text.
    std::string returnType;
    if (info.opcode == 61) {  // resinfo
        const std::uint32_t kind = controls & 3u;
        if (kind == 3) unsupported("resinfo return type 3");
        returnType = kind == 1 ? "_rcpFloat" : kind == 2 ? "_uint" : "";
        controls &= ~3u;
    } else if (info.opcode == 111) {  // sampleinfo
        returnType = (controls & 1u) ? "_uint" : "";
        controls &= ~1u;
    }
    // Has to follow all the clearing above; earlier it would reject bits that do have a suffix.
    if (controls != 0) unsupported(std::string(info.name) + " with opcode controls " + std::to_string(controls));
    for (std::uint32_t word : instruction.extended) text += extendedOpcode(word);
    text += returnType;
    for (std::size_t i = 0; i < instruction.operands.size(); ++i) {
        text += i ? ", " : " ";
        // The first info.destinations operands are written to and the rest are read. With one
        // destination and three operands, only operand 0 gets the destination role.
        const Role role = static_cast<int>(i) < info.destinations ? Role::Destination : Role::Source;
        text += formatOperand(instruction.operands[i], role, info.literals);
    }
    return text;
}

// Picks the layout by info.form. Each form prints the control bits and trailing words it knows,
// and several pass the remaining words to extraNumbers as plain decimals.
std::string declaration(const Instruction& instruction, const OpcodeInfo& info) {
    std::string text(info.name);
    const std::uint32_t controls = instruction.controls;
    if (!instruction.extended.empty()) unsupported(text + " with extended opcode tokens");
    // Takes the bits the current form can print and throws if others are set. It reads text at the
    // time of the call, so the message shows any suffix added so far.
    auto requireControls = [&](std::uint32_t allowed) {
        if (controls & ~allowed) unsupported(text + " with opcode controls " + std::to_string(controls));
    };
    switch (info.form) {
        case Form::Numbers: {
            std::uint32_t allowed = 0;
            if (info.opcode == 157 || info.opcode == 158) {  // dcl_uav_raw / dcl_uav_structured
                allowed = 0x20u | 0x1000u;
                if (controls & 0x20u) text += "_glc";
                if (controls & 0x1000u) text += "_opc";
            }
            requireControls(allowed);
            text += joinOperands(instruction, info, Role::Declaration);
            // Without operands the first number follows the name after a space, as in "dcl_temps
            // 4"; after an operand it needs a comma.
            return text + extraNumbers(instruction, 0, !instruction.operands.empty());
        }
        case Form::SystemValue: {
            requireControls(0);
            // Throws std::out_of_range if there is no trailing word, so the plain index below is
            // reached only when one exists. A value without a name is printed as its number.
            const std::string_view name = systemValueName(instruction.trailing.at(0));
            text += joinOperands(instruction, info, Role::Declaration) + ", ";
            text += name.empty() ? std::to_string(instruction.trailing[0]) : std::string(name);
            return text + extraNumbers(instruction, 1, true);
        }
        case Form::InputPs: {
            requireControls(0xFu);
            const std::string_view mode = interpolationName(controls & 0xFu);
            if (!mode.empty()) text += " " + std::string(mode);
            text += joinOperands(instruction, info, Role::Declaration);
            // Counts the trailing words already printed by name, so that extraNumbers does not
            // print the system value a second time.
            std::size_t used = 0;
            if (info.trailing == 1) {
                const std::string_view name = systemValueName(instruction.trailing.at(0));
                text += ", " + (name.empty() ? std::to_string(instruction.trailing[0]) : std::string(name));
                used = 1;
            }
            return text + extraNumbers(instruction, used, true);
        }
        case Form::Resource:
        case Form::UavTyped: {
            const std::string_view dimension = dimensionName(controls & 0x1Fu);
            if (dimension.empty()) unsupported(text + " of dimension " + std::to_string(controls & 0x1Fu));
            text += "_" + std::string(dimension);
            // Bit 5 has two meanings here. In a resource it is the lowest bit of the sample count;
            // in a typed UAV it is the _glc flag.
            if (info.form == Form::Resource) {
                requireControls(0xFFFu);
                // Bits 5 to 11 hold the count. Controls of 0x84 split into dimension 4 and 0x84 >>
                // 5 = 4 samples, printed as "(4)"; zero prints nothing.
                const std::uint32_t samples = (controls >> 5) & 0x7Fu;
                if (samples != 0) text += "(" + std::to_string(samples) + ")";
            } else {
                requireControls(0x3Fu);
                if (controls & 0x20u) text += "_glc";
            }
            const std::uint32_t word = instruction.trailing.at(0);
            // Four codes of four bits fill the low 16 bits, so anything higher would be lost.
            if (word & ~0xFFFFu) unsupported("return type word " + std::to_string(word));
            text += " " + returnTypes(word, 0);
            text += joinOperands(instruction, info, Role::Declaration);
            return text + extraNumbers(instruction, 1, true);
        }
        case Form::ConstantBuffer:
            requireControls(1u);
            text += joinOperands(instruction, info, Role::Declaration);
            text += (controls & 1u) ? ", dynamicIndexed" : ", immediateIndexed";
            return text + extraNumbers(instruction, 0, true);
        case Form::Sampler: {
            // The whole control field is looked up, not a masked part, so stray bits lead to an
            // unknown mode instead of needing requireControls.
            const std::string_view mode = samplerModeName(controls);
            if (mode.empty()) unsupported(text + " mode " + std::to_string(controls));
            text += joinOperands(instruction, info, Role::Declaration) + ", " + std::string(mode);
            return text + extraNumbers(instruction, 0, true);
        }
        case Form::GlobalFlags: {
            bool first = true;
            // Names come out from the lowest bit up, whatever order they had in any source text,
            // joined by " | ".
            for (std::uint32_t bit = 0; bit < 13; ++bit) {
                if (!(controls & (1u << bit))) continue;
                const std::string_view name = globalFlagName(bit);
                if (name.empty()) unsupported("global flag bit " + std::to_string(bit));
                text += first ? " " : " | ";
                text += name;
                first = false;
            }
            if (!instruction.trailing.empty()) unsupported("dcl_globalFlags with operands");
            return text;
        }
        case Form::IndexableTemp:
            requireControls(0);
            if (instruction.trailing.size() != 3) unsupported("dcl_indexableTemp of unexpected length");
            // Trailing words 0, 16 and 4 print as "x0[16], 4".
            return text + " x" + std::to_string(instruction.trailing[0]) + "[" +
                   std::to_string(instruction.trailing[1]) + "], " + std::to_string(instruction.trailing[2]);
        case Form::ControlsEnum: {
            const std::string_view name = controlsEnumName(info.opcode, controls);
            if (name.empty() || !instruction.trailing.empty()) unsupported(text + " value " + std::to_string(controls));
            return text + " " + std::string(name);
        }
        case Form::ControlsNumber:
            if (!instruction.trailing.empty()) unsupported(text + " with operands");
            return text + " " + std::to_string(controls);
        case Form::FloatWord:
            requireControls(0);
            if (instruction.trailing.size() != 1) unsupported(text + " of unexpected length");
            return text + " l(" + formatLiteral(instruction.trailing[0], LiteralKind::Float) + ")";
        case Form::CustomData: {
            if (controls != 3) unsupported("custom data block of class " + std::to_string(controls));
            text += " {";
            for (std::size_t i = 0; i < instruction.customData.size(); ++i) {
                text += i ? ", " : " ";
                text += formatLiteral(instruction.customData[i], LiteralKind::Any);
            }
            return text + " }";
        }
        // disassembleInstruction handles these two forms before calling here; if one arrives
        // anyway, it falls through to the throw below.
        case Form::Generic:
        case Form::Unsupported:
            break;
    }
    unsupported("opcode " + std::to_string(info.opcode));
}

}  // namespace

std::string disassembleInstruction(const Instruction& instruction) {
    const OpcodeInfo* info = findOpcode(instruction.opcode);
    if (!info || info->form == Form::Unsupported) unsupported("opcode " + std::to_string(instruction.opcode));
    if (info->form == Form::Generic) {
        // The generic layout has nowhere to print trailing words, so an instruction that carries
        // them is refused.
        if (!instruction.trailing.empty()) unsupported(std::string(info->name) + " with raw words");
        return generic(instruction, *info);
    }
    return declaration(instruction, *info);
}

std::string disassemble(const Program& program) {
    // Indexed by the numeric value of program.type, so the order must match that enumeration: 0
    // prints ps and 5 prints cs.
    static constexpr std::string_view kStages[] = {"ps", "vs", "gs", "hs", "ds", "cs"};
    std::string text = std::string(kStages[static_cast<std::uint32_t>(program.type)]) + "_" +
                       std::to_string(program.major) + "_" + std::to_string(program.minor) + "\n";
    // An unsupported instruction throws out of the loop, so the caller gets the complete text or
    // none of it.
    for (const Instruction& instruction : program.instructions) text += disassembleInstruction(instruction) + "\n";
    return text;
}

}  // namespace vesk::dxbc
