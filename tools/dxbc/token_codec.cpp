// Encodes and decodes shader tokens bit for bit, including extended and custom-data forms
#include "tools/dxbc/token_codec.h"

#include <string>

#include "tools/dxbc/opcode_table.h"

namespace vesk::dxbc {
namespace {

// Converts between a Program and its flat array of 32-bit tokens. encodeProgram writes two header
// words and then each instruction, calling encodeOperand for the operands; decodeProgram walks the
// same layout and gives each ordinary instruction its own Reader, which cannot run past that
// instruction's end. The opcode table tells the decoder how many operands to expect, while the
// encoder writes whatever the lists hold. Encoder and decoder must agree on the order within an
// operand: token, extended words, literal words, then indices. Unsupported forms raise DecodeError
// in either direction.
constexpr std::uint32_t kCustomDataOpcode = 53;
// The top bit of an opcode, operand or extended token says that another extended token follows it.
constexpr std::uint32_t kExtendedBit = 0x80000000u;

// Appends one operand, calling itself for registers used as an index. r0.xyzw as a destination
// becomes 0x001000F2 (four components, mask 0xF, type 0, one index) followed by the index word 0.
// indexDimension must be at most 3, the size of the indices array.
void encodeOperand(const Operand& operand, std::vector<std::uint32_t>& out) {
    std::uint32_t token = operand.components & 3u;
    // With zero or one component the selection is not written and its bits stay zero.
    if (operand.components == kComponents4) {
        token |= (static_cast<std::uint32_t>(operand.selection) & 3u) << 2;
        token |= (operand.selectionBits & 0xFFu) << 4;
    }
    token |= (operand.type & 0xFFu) << 12;
    token |= (operand.indexDimension & 3u) << 20;
    for (std::uint32_t i = 0; i < operand.indexDimension; ++i) {
        // Each index has three bits for its representation: 22-24, 25-27 and 28-30, which leaves
        // bit 31 for the extended flag.
        token |= (operand.indices[i].representation & 7u) << (22 + 3 * i);
    }
    if (!operand.extended.empty()) token |= kExtendedBit;
    out.push_back(token);
    for (std::size_t i = 0; i < operand.extended.size(); ++i) {
        // The chain bit is worked out from the position in the list and not taken from the stored
        // word, so words can be added or removed without leaving a broken chain. The last word has
        // it clear.
        std::uint32_t word = operand.extended[i] & ~kExtendedBit;
        if (i + 1 < operand.extended.size()) word |= kExtendedBit;
        out.push_back(word);
    }
    // No count is written for literal words, so the list must have the length that Reader::operand
    // derives from the type and components.
    if (operand.type == kImmediate32 || operand.type == kImmediate64) {
        out.insert(out.end(), operand.immediates.begin(), operand.immediates.end());
    }
    for (std::uint32_t i = 0; i < operand.indexDimension; ++i) {
        const OperandIndex& index = operand.indices[i];
        switch (index.representation) {
            case kIndexImmediate32:
                out.push_back(index.value);
                break;
            case kIndexRelative:
                // at(0) throws std::out_of_range when a relative index has no register.
                encodeOperand(index.relative.at(0), out);
                break;
            case kIndexImmediate32PlusRelative:
                // The immediate part goes before the register, in the order Reader::operand takes
                // them.
                out.push_back(index.value);
                encodeOperand(index.relative.at(0), out);
                break;
            default:
                throw DecodeError("operand index representation " + std::to_string(index.representation) +
                                  " is not supported");
        }
    }
}

// A forward cursor over the tokens of one instruction. Position and end are indices into the whole
// program, so error messages give program positions. The end must not exceed the span's size,
// because next() checks only against the end; decodeProgram ensures this before creating one.
class Reader {
public:
    Reader(std::span<const std::uint32_t> tokens, std::size_t position, std::size_t end)
        : tokens_(tokens), position_(position), end_(end) {}

    bool done() const { return position_ >= end_; }
    std::size_t position() const { return position_; }

    std::uint32_t next() {
        if (position_ >= end_) {
            throw DecodeError("instruction ends early at token " + std::to_string(position_));
        }
        return tokens_[position_++];
    }

    // Reads the fields in the order encodeOperand writes them. Nested index registers advance the
    // same cursor, and every level takes at least one token, so the recursion stops at the end of
    // the instruction at the latest.
    Operand operand() {
        Operand operand;
        const std::uint32_t token = next();
        operand.components = token & 3u;
        if (operand.components == 3) throw DecodeError("N-component operands are not supported");
        if (operand.components == kComponents4) {
            const std::uint32_t mode = (token >> 2) & 3u;
            if (mode > 2) throw DecodeError("invalid component selection mode");
            operand.selection = static_cast<Selection>(mode);
            operand.selectionBits = (token >> 4) & 0xFFu;
            // A mask uses four of the eight selection bits and a single component only two.
            // Clearing the others lets operands compare equal to ones built from text.
            if (operand.selection == Selection::Mask) operand.selectionBits &= 0xFu;
            if (operand.selection == Selection::Select1) operand.selectionBits &= 3u;
        }
        operand.type = (token >> 12) & 0xFFu;
        operand.indexDimension = (token >> 20) & 3u;
        bool extended = (token & kExtendedBit) != 0;
        while (extended) {
            const std::uint32_t word = next();
            operand.extended.push_back(word & ~kExtendedBit);
            extended = (word & kExtendedBit) != 0;
        }
        if (operand.type == kImmediate32 || operand.type == kImmediate64) {
            // Four 32-bit values, or two 64-bit ones; one 32-bit or one 64-bit value.
            std::size_t count = operand.components == kComponents4 ? 4 : operand.components == kComponents1 ? 1 : 0;
            // A single 64-bit value takes two words. The four-component form takes four words for
            // either literal type, and an operand with no components takes none.
            if (operand.type == kImmediate64 && operand.components == kComponents1) count = 2;
            for (std::size_t i = 0; i < count; ++i) operand.immediates.push_back(next());
        }
        for (std::uint32_t i = 0; i < operand.indexDimension; ++i) {
            OperandIndex& index = operand.indices[i];
            index.representation = (token >> (22 + 3 * i)) & 7u;
            switch (index.representation) {
                case kIndexImmediate32:
                    index.value = next();
                    break;
                case kIndexRelative:
                    // The local variable operand hides the method of the same name, so the
                    // recursive call needs this->.
                    index.relative.push_back(this->operand());
                    break;
                case kIndexImmediate32PlusRelative:
                    index.value = next();
                    index.relative.push_back(this->operand());
                    break;
                default:
                    throw DecodeError("operand index representation " + std::to_string(index.representation) +
                                      " is not supported");
            }
        }
        return operand;
    }

private:
    std::span<const std::uint32_t> tokens_;
    std::size_t position_;
    std::size_t end_;
};

}  // namespace

std::vector<std::uint32_t> encodeProgram(const Program& program) {
    std::vector<std::uint32_t> out;
    // Program type in the high half, then major and minor version in four bits each: a compute
    // program for 5.0 gives 0x00050050.
    out.push_back((static_cast<std::uint32_t>(program.type) << 16) | ((program.major & 0xFu) << 4) |
                  (program.minor & 0xFu));
    // Holds the place of the total length, which is known only after the last instruction.
    out.push_back(0);
    for (const Instruction& instruction : program.instructions) {
        const std::size_t start = out.size();
        // Custom data has its length in a word of its own, so the 127-token limit does not apply
        // to it. The length counts the two leading words: 16 payload words give 18.
        if (instruction.opcode == kCustomDataOpcode) {
            out.push_back(kCustomDataOpcode | (instruction.controls << 11));
            out.push_back(static_cast<std::uint32_t>(instruction.customData.size() + 2));
            out.insert(out.end(), instruction.customData.begin(), instruction.customData.end());
            continue;
        }
        // Reserves the opcode token, which contains the length and is filled in below. It is
        // reached later by index, since the vector may move as it grows.
        out.push_back(0);
        for (std::size_t i = 0; i < instruction.extended.size(); ++i) {
            std::uint32_t word = instruction.extended[i] & ~kExtendedBit;
            if (i + 1 < instruction.extended.size()) word |= kExtendedBit;
            out.push_back(word);
        }
        for (const Operand& operand : instruction.operands) encodeOperand(operand, out);
        out.insert(out.end(), instruction.trailing.begin(), instruction.trailing.end());
        const std::size_t length = out.size() - start;
        // The length field has seven bits, and a larger value would spill into the extended flag.
        if (length > 127) throw DecodeError("instruction longer than 127 tokens");
        // The length includes the opcode token itself, so opcode 62 with no controls or operands
        // becomes 0x0100003E.
        out[start] = (instruction.opcode & 0x7FFu) | ((instruction.controls & 0x1FFFu) << 11) |
                     (static_cast<std::uint32_t>(length) << 24) | (instruction.extended.empty() ? 0u : kExtendedBit);
    }
    out[1] = static_cast<std::uint32_t>(out.size());
    return out;
}

// Rebuilds the instruction list, throwing DecodeError on malformed input. Tokens beyond the length
// in the second header word are ignored.
Program decodeProgram(std::span<const std::uint32_t> tokens) {
    if (tokens.size() < 2) throw DecodeError("program shorter than its two header tokens");
    Program program;
    const std::uint32_t version = tokens[0];
    const std::uint32_t type = version >> 16;
    if (type > 5) throw DecodeError("unknown program type " + std::to_string(type));
    program.type = static_cast<ProgramType>(type);
    program.major = (version >> 4) & 0xFu;
    program.minor = version & 0xFu;
    // The length counts both header words, so 2 is an empty program. This check also keeps every
    // later read inside the span.
    if (tokens[1] < 2 || tokens[1] > tokens.size()) {
        throw DecodeError("program length " + std::to_string(tokens[1]) + " does not fit the chunk");
    }
    const std::size_t end = tokens[1];
    std::size_t position = 2;
    while (position < end) {
        const std::uint32_t token = tokens[position];
        Instruction instruction;
        instruction.opcode = token & 0x7FFu;
        instruction.controls = (token >> 11) & 0x1FFFu;
        if (instruction.opcode == kCustomDataOpcode) {
            if (position + 1 >= end) throw DecodeError("custom data block without its length");
            const std::uint32_t length = tokens[position + 1];
            // A length below 2 would not cover the block's own two words and would turn the
            // payload range backwards.
            if (length < 2 || position + length > end) throw DecodeError("custom data block overruns the program");
            instruction.customData.assign(tokens.begin() + static_cast<std::ptrdiff_t>(position + 2),
                                          tokens.begin() + static_cast<std::ptrdiff_t>(position + length));
            program.instructions.push_back(std::move(instruction));
            position += length;
            continue;
        }
        const std::uint32_t length = (token >> 24) & 0x7Fu;
        // A zero length would leave position unchanged and the loop would never end.
        if (length == 0 || position + length > end) {
            throw DecodeError("instruction at token " + std::to_string(position) + " has an invalid length");
        }
        Reader reader(tokens, position + 1, position + length);
        bool extended = (token & kExtendedBit) != 0;
        while (extended) {
            const std::uint32_t word = reader.next();
            instruction.extended.push_back(word & ~kExtendedBit);
            extended = (word & kExtendedBit) != 0;
        }
        const OpcodeInfo* info = findOpcode(instruction.opcode);
        // Opcodes without a known layout keep their words verbatim.
        const bool known = info != nullptr && info->form != Form::Unsupported;
        // An unknown opcode expects no operands, so all words after its extended tokens go to
        // trailing, from where encodeProgram writes them back in the same place.
        const int operandCount = known ? info->operands : 0;
        const int trailing = known ? info->trailing : 0;
        if (operandCount < 0) {
            while (!reader.done()) instruction.operands.push_back(reader.operand());
        } else {
            for (int i = 0; i < operandCount; ++i) instruction.operands.push_back(reader.operand());
            // The expected words are read first so that a short instruction throws. Extra words
            // are then collected as well, so the reader always reaches the end and nothing is
            // dropped.
            for (int i = 0; i < trailing; ++i) instruction.trailing.push_back(reader.next());
            while (!reader.done()) instruction.trailing.push_back(reader.next());
        }
        program.instructions.push_back(std::move(instruction));
        position += length;
    }
    return program;
}

}  // namespace vesk::dxbc
