// Parses shader assembly line by line into tokens, with errors that name the line
#include "tools/dxbc/assembler.h"

#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <vector>

#include "tools/dxbc/opcode_table.h"
#include "tools/dxbc/syntax.h"

namespace vesk::dxbc {
namespace {

// Operand counts of the common instructions, to catch a missing or extra
// operand at its line instead of at the driver.
const std::map<std::string_view, int> kArity = {{"add", 3},
                                                {"and", 3},
                                                {"break", 0},
                                                {"breakc", 1},
                                                {"continue", 0},
                                                {"continuec", 1},
                                                {"div", 3},
                                                {"dp2", 3},
                                                {"dp3", 3},
                                                {"dp4", 3},
                                                {"else", 0},
                                                {"endif", 0},
                                                {"endloop", 0},
                                                {"eq", 3},
                                                {"exp", 2},
                                                {"frc", 2},
                                                {"ftoi", 2},
                                                {"ftou", 2},
                                                {"ge", 3},
                                                {"iadd", 3},
                                                {"if", 1},
                                                {"ieq", 3},
                                                {"ige", 3},
                                                {"ilt", 3},
                                                {"imad", 4},
                                                {"imax", 3},
                                                {"imin", 3},
                                                {"imul", 4},
                                                {"ine", 3},
                                                {"ineg", 2},
                                                {"ishl", 3},
                                                {"ishr", 3},
                                                {"itof", 2},
                                                {"ld", 3},
                                                {"log", 2},
                                                {"loop", 0},
                                                {"lt", 3},
                                                {"mad", 4},
                                                {"max", 3},
                                                {"min", 3},
                                                {"mov", 2},
                                                {"movc", 4},
                                                {"mul", 3},
                                                {"ne", 3},
                                                {"not", 2},
                                                {"or", 3},
                                                {"rcp", 2},
                                                {"ret", 0},
                                                {"retc", 1},
                                                {"round_ne", 2},
                                                {"round_ni", 2},
                                                {"round_pi", 2},
                                                {"round_z", 2},
                                                {"rsq", 2},
                                                {"sample", 4},
                                                {"sample_l", 5},
                                                {"sample_b", 5},
                                                {"sample_c", 5},
                                                {"sample_c_lz", 5},
                                                {"sqrt", 2},
                                                {"store_uav_typed", 3},
                                                {"ld_uav_typed", 3},
                                                {"udiv", 4},
                                                {"uge", 3},
                                                {"ult", 3},
                                                {"umad", 4},
                                                {"umax", 3},
                                                {"umin", 3},
                                                {"umul", 4},
                                                {"ushr", 3},
                                                {"utof", 2},
                                                {"xor", 3}};

// Digits are left out so that operand() can split "r12" into the name "r" and the index 12; word()
// admits them itself. The cast is needed because isalpha is undefined for negative char values.
bool isIdentifierChar(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A line of blanks comes back empty, which assemble() takes as a line to skip. The carriage return
// of a Windows line ending counts as a blank and goes too.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// One mention of a temporary register and the line it stands on. It is kept until the whole text
// is read, because only then is the declared count settled.
struct TempUse {
    std::uint32_t index;
    int line;
};

// A cursor over one piece of a line. The reading methods skip blanks before a token, move the
// cursor past what they accept and throw an AssemblyError with the line number on bad input. It
// holds a view of the text and a reference to the caller's list of temporaries, so both must
// outlive it.
class LineParser {
public:
    LineParser(std::string_view text, int line, std::vector<TempUse>& temps)
        : text_(text), line_(line), temps_(temps) {}

    [[noreturn]] void fail(const std::string& message) const { throw AssemblyError(line_, message); }

    void skipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    // Moves past blanks, so when it returns false, rest() begins with a character that is not
    // blank. genericSuffixes relies on this when it looks at the front of rest().
    bool atEnd() {
        skipSpace();
        return pos_ >= text_.size();
    }
    // On a mismatch the character stays where it is, though blanks before it have been skipped.
    // Callers can therefore try several characters in turn.
    bool accept(char c) {
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void expect(char c, std::string_view context) {
        if (!accept(c)) fail("expected '" + std::string(1, c) + "' " + std::string(context) + near());
    }
    // Quotes at most 16 characters from the cursor, to keep a message short on a long line.
    std::string near() const {
        if (pos_ >= text_.size()) return " at the end of the line";
        return " at '" + std::string(text_.substr(pos_, 16)) + "'";
    }
    // Returns an empty view when no letter, digit or underscore follows. A digit may come first,
    // which systemValue needs for values written as numbers.
    std::string_view word() {
        skipSpace();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && (isIdentifierChar(text_[pos_]) || isDigit(text_[pos_]))) ++pos_;
        return text_.substr(start, pos_ - start);
    }
    std::uint32_t number(std::string_view what) {
        skipSpace();
        const std::size_t start = pos_;
        // The sign is taken by hand because the loop below accepts letters and digits only.
        // Letters are let in so that 0x1F, and also a mistyped 12abc, reaches parseLiteral as one
        // token.
        if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
        while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])))) ++pos_;
        const std::string_view token = text_.substr(start, pos_ - start);
        const std::optional<ParsedLiteral> value = parseLiteral(token);
        const bool hex = token.find("0x") != std::string_view::npos;
        if (!value || !(value->plainInteger || hex)) fail("expected " + std::string(what) + near());
        // Hands back the raw 32 bits. A caller that allows negative values, such as the one for
        // texel offsets, has to cast them back to a signed type.
        return value->bits;
    }
    // Text up to the next top-level comma or the end of the line.
    std::string_view literalText() {
        skipSpace();
        const std::size_t start = pos_;
        // Stops at a blank or a closing bracket as well as at a comma. A point, a sign and an
        // exponent stay in the token, so 1.5e-3 is read whole.
        while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != ')' && text_[pos_] != '}' &&
               !std::isspace(static_cast<unsigned char>(text_[pos_]))) {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }
    std::uint32_t literal(LiteralKind kind) {
        const std::string_view token = literalText();
        const std::optional<ParsedLiteral> value = parseLiteral(token);
        if (!value) fail("malformed literal '" + std::string(token) + "'");
        // The digits 1 mean different bits as an integer and as a float, so a float operation
        // refuses the plain integer instead of choosing one. Writing 1.0 or the bits in
        // hexadecimal makes the meaning plain.
        if (kind == LiteralKind::Float && value->plainInteger) {
            fail("integer literal '" + std::string(token) +
                 "' in a float operation; write it with a decimal point or as 0x bits");
        }
        return value->bits;
    }

    // Reads one operand: an optional minus and bar, then either a literal or a register with its
    // indices and component letters. The role decides how the letters are understood and whether
    // modifiers are allowed. Bracketed indices call back through index(), so an operand may
    // contain another one.
    Operand operand(Role role, LiteralKind literals) {
        skipSpace();
        std::uint32_t modifier = 0;
        // Bit 0 stands for the minus and bit 1 for the absolute value, so -|r0.x| gives 3. The
        // minus is looked for before the bar, as it applies to the absolute value.
        if (accept('-')) modifier |= 1;
        if (accept('|')) modifier |= 2;
        skipSpace();
        Operand operand;
        const std::size_t start = pos_;
        std::size_t nameEnd = pos_;
        while (nameEnd < text_.size() && isIdentifierChar(text_[nameEnd])) ++nameEnd;
        const std::string_view name = text_.substr(start, nameEnd - start);
        // l and d start a literal only when the bracket follows at once; in other cases the name
        // goes through the register lookup.
        if ((name == "l" || name == "d") && nameEnd < text_.size() && text_[nameEnd] == '(') {
            pos_ = nameEnd + 1;
            const bool wide = name == "d";
            operand.type = wide ? kImmediate64 : kImmediate32;
            do {
                // The words of a 64-bit value are halves of a number and not floats themselves, so
                // the float rule does not apply to them.
                operand.immediates.push_back(literal(wide ? LiteralKind::Any : literals));
            } while (accept(','));
            expect(')', "to close the literal");
            // l(...) holds one or four 32-bit values; d(...) the words of one or
            // two 64-bit values, low word first.
            const std::size_t count = operand.immediates.size();
            // One value takes a single word in l(...) but two words in d(...). Four words are the
            // full form of both, and other counts fail.
            if (count == (wide ? 2u : 1u)) {
                operand.components = kComponents1;
            } else if (count == 4) {
                operand.components = kComponents4;
            } else {
                fail(wide ? "d(...) holds 2 or 4 words, not " + std::to_string(count)
                          : "a literal has 1 or 4 components, not " + std::to_string(count));
            }
        } else {
            const std::optional<std::uint32_t> type = registerType(name);
            if (!type) fail("unknown register '" + std::string(name) + "'" + near());
            operand.type = *type;
            pos_ = nameEnd;
            std::uint32_t dimension = 0;
            // A number written directly after the name becomes the first index, and bracketed ones
            // follow it: cb1[2] gives the indices 1 and 2, and so a dimension of 2.
            if (pos_ < text_.size() && isDigit(text_[pos_])) {
                std::uint32_t value = 0;
                auto [ptr, error] = std::from_chars(text_.data() + pos_, text_.data() + text_.size(), value);
                if (error != std::errc()) fail("register index out of range" + near());
                pos_ = static_cast<std::size_t>(ptr - text_.data());
                operand.indices[dimension++].value = value;
            }
            while (pos_ < text_.size() && text_[pos_] == '[') {
                ++pos_;
                // Checked before the write below, so at most entries 0 to 2 are filled.
                if (dimension == 3) fail("more than three register indices");
                operand.indices[dimension++] = index();
                expect(']', "to close the register index");
            }
            operand.indexDimension = dimension;
            // Only a temporary with a fixed number can be checked against the declared count. In
            // x0[r1.x + 2] the inner r1 is recorded by the nested call to operand().
            if (operand.type == kTemp && dimension == 1 && operand.indices[0].representation == kIndexImmediate32) {
                temps_.push_back({operand.indices[0].value, line_});
            }
            std::string letters;
            if (pos_ < text_.size() && text_[pos_] == '.') {
                ++pos_;
                while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_]))) {
                    const char c = text_[pos_++];
                    const std::string_view from = "xyzwrgba";
                    const std::size_t at = from.find(c);
                    if (at == std::string_view::npos) fail("'" + std::string(1, c) + "' is not a component letter");
                    // Colour letters become their position letters: g is found at 5, and 5 % 4 = 1
                    // gives y. The code below therefore deals with x, y, z and w only.
                    letters += "xyzw"[at % 4];
                }
                if (letters.empty() || letters.size() > 4) fail("expected 1 to 4 component letters" + near());
            }
            const Shape shape = shapeFor(operand.type, role, letters);
            if (shape.selection == Selection::Mask && !letters.empty()) {
                for (std::size_t i = 1; i < letters.size(); ++i) {
                    // w comes before x in the alphabet, so it needs its own rank of 3. The mask
                    // .xz has ranks 0 and 2 and passes; .zx and .xx do not rise and fail, because
                    // a mask can hold neither order nor repetition.
                    auto rank = [](char c) { return c == 'w' ? 3 : c - 'x'; };
                    if (rank(letters[i]) <= rank(letters[i - 1])) {
                        fail("write mask ." + letters + " must name components once, in xyzw order");
                    }
                }
            }
            operand.components = shape.components;
            operand.selection = shape.selection;
            operand.selectionBits = shape.selectionBits;
        }
        // The closing bar is expected after the indices and letters, as in |r0.x|, so it can be
        // checked only now.
        if (modifier & 2) expect('|', "to close the absolute value");
        if (modifier != 0) {
            if (role == Role::Destination) fail("a destination takes no modifier");
            // The low bits mark the token as an operand modifier and the modifier sits from bit 6
            // up: a minus gives 0x41, an absolute value 0x81 and both 0xC1.
            operand.extended.push_back(1u | (modifier << 6));
        }
        return operand;
    }

    // Reads what stands between the brackets in one of three forms: a number as in [12], a
    // register as in [r0.x], or a register plus an offset as in [r0.x + 4]. The first character
    // decides between a number and a register. The caller consumes both brackets.
    OperandIndex index() {
        OperandIndex result;
        skipSpace();
        if (pos_ < text_.size() && isDigit(text_[pos_])) {
            result.value = number("a register index");
            return result;
        }
        // The nested operand is an ordinary source, so it records its own temporary and may have
        // indices of its own.
        result.relative.push_back(operand(Role::Source, LiteralKind::Int));
        if (accept('+')) {
            result.representation = kIndexImmediate32PlusRelative;
            result.value = number("an index offset");
        } else {
            result.representation = kIndexRelative;
        }
        return result;
    }

    // These let a caller look ahead. parseInstruction puts back a word that turns out to be no
    // interpolation keyword, and genericSuffixes steps over a suffix it has matched.
    std::size_t position() const { return pos_; }
    void setPosition(std::size_t position) { pos_ = position; }
    std::string_view rest() const { return text_.substr(pos_); }

private:
    std::string_view text_;
    // Never exceeds text_.size(); rest() depends on this, because substr throws for a start beyond
    // the end.
    std::size_t pos_ = 0;
    int line_;
    std::vector<TempUse>& temps_;
};

// Packs four return types, one for each component, into four bits each, the first one lowest. With
// a shift of 0 they start at bits 0, 4, 8 and 12; the suffix form passes 6 to leave room for the
// token's kind in the low bits.
std::uint32_t returnTypeWord(LineParser& parser, int shift) {
    parser.expect('(', "before the return types");
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        if (i) parser.expect(',', "between return types");
        const std::string_view name = parser.word();
        const std::optional<std::uint32_t> value = returnTypeValue(name);
        if (!value) parser.fail("unknown return type '" + std::string(name) + "'");
        word |= *value << (shift + 4 * i);
    }
    parser.expect(')', "after the four return types");
    return word;
}

// Parses the suffixes after a generic instruction's name into controls and
// extended opcode tokens.
void genericSuffixes(const OpcodeInfo& info, std::string_view suffixes, int line, Instruction& instruction) {
    // The constructor needs a list, but no operands are read from suffixes, so it stays empty.
    std::vector<TempUse> unused;
    LineParser parser(suffixes, line, unused);
    bool tested = false;
    // Takes a suffix only if it ends there or is followed by an underscore or a bracket. Without
    // that test, _sat would also match the start of a longer unknown word and leave its tail
    // behind.
    auto take = [&](std::string_view token) {
        if (parser.rest().substr(0, token.size()) == token) {
            const std::string_view after = parser.rest().substr(token.size());
            if (after.empty() || after.front() == '_' || after.front() == '(') {
                parser.setPosition(parser.position() + token.size());
                return true;
            }
        }
        return false;
    };
    // Suffixes may come in any order. Each pass either moves the cursor past one of them or
    // throws, so the loop ends.
    while (!parser.atEnd()) {
        if (info.testBoolean && take("_nz")) {
            // Testing for non-zero sets this bit and testing for zero leaves it clear. Because _z
            // changes nothing in the controls, tested has to remember that it was written.
            instruction.controls |= 0x80u;
            tested = true;
        } else if (info.testBoolean && take("_z")) {
            tested = true;
        } else if (info.opcode == 190 && take("_uglobal")) {
            // The flags of opcode 190 add up: _ugroup_g_t gives 4 | 2 | 1 = 7.
            instruction.controls |= 8u;
        } else if (info.opcode == 190 && take("_ugroup")) {
            instruction.controls |= 4u;
        } else if (info.opcode == 190 && take("_g")) {
            instruction.controls |= 2u;
        } else if (info.opcode == 190 && take("_t")) {
            instruction.controls |= 1u;
        } else if (info.opcode != 190 && take("_sat")) {
            // This is the bit that _ugroup uses on opcode 190, so _sat is not accepted there.
            instruction.controls |= 4u;
        } else if (info.opcode == 61 && take("_uint")) {
            // The same suffix sets a different bit depending on the opcode, 2 on opcode 61 and 1
            // on opcode 111, where the former uses 1 for _rcpFloat.
            instruction.controls |= 2u;
        } else if (info.opcode == 111 && take("_uint")) {
            instruction.controls |= 1u;
        } else if (info.opcode == 61 && take("_rcpFloat")) {
            instruction.controls |= 1u;
        } else if (take("_aoffimmi")) {
            parser.expect('(', "after _aoffimmi");
            std::uint32_t word = 1;
            for (int i = 0; i < 3; ++i) {
                if (i) parser.expect(',', "between texel offsets");
                const auto offset = static_cast<std::int32_t>(parser.number("a texel offset"));
                // Has to come before the mask below: four bits hold -8 to 7, so an offset of 8
                // would otherwise turn into -8 unnoticed.
                if (offset < -8 || offset > 7) parser.fail("texel offsets lie in -8..7");
                // Keeps the low four bits of each offset, placed from bits 9, 13 and 17. The
                // offsets (1,-1,0) give 1 | 1 << 9 | 15 << 13, which is 0x1E201.
                word |= (static_cast<std::uint32_t>(offset) & 0xFu) << (9 + 4 * i);
            }
            parser.expect(')', "after the texel offsets");
            // The extended tokens are kept in the order in which their suffixes are written.
            instruction.extended.push_back(word);
        } else if (take("_indexable")) {
            parser.expect('(', "after _indexable");
            const std::string_view name = parser.word();
            const std::optional<std::uint32_t> dimension = dimensionValue(name);
            if (!dimension || *dimension == 0) parser.fail("unknown resource dimension '" + std::string(name) + "'");
            // 2 in the low bits marks the kind of token, the dimension starts at bit 6 and an
            // optional stride at bit 11. Dimension value 1 with a stride of 16 gives 2 | 64 |
            // 32768 = 0x8042.
            std::uint32_t word = 2u | (*dimension << 6);
            if (parser.accept(',')) {
                if (parser.word() != "stride") parser.fail("expected stride=N" + parser.near());
                parser.expect('=', "after stride");
                word |= (parser.number("a stride") & 0xFFFu) << 11;
            }
            parser.expect(')', "after the resource dimension");
            instruction.extended.push_back(word);
        } else if (parser.rest().front() == '(') {
            // A bracket without a name in front lists the return types. The token's kind is 3, and
            // the types start at bit 6.
            instruction.extended.push_back(3u | returnTypeWord(parser, 6));
        } else {
            parser.fail("unknown suffix '" + std::string(parser.rest()) + "' on " + std::string(info.name));
        }
    }
    // A conditional instruction has no default test, so leaving the suffix out is an error and
    // does not quietly mean _z.
    if (info.testBoolean && !tested) parser.fail(std::string(info.name) + " needs _z or _nz");
}

// Reads count operands, or as many as the line holds when count is negative. In a declaration they
// all have the same role; otherwise the first info.destinations are written to and the rest are
// read. With one destination, "r0, r1, r2" is a destination and two sources.
std::vector<Operand> operandList(LineParser& parser, const OpcodeInfo& info, int count, Role role) {
    std::vector<Operand> operands;
    for (int i = 0; count < 0 ? !parser.atEnd() : i < count; ++i) {
        if (i) parser.expect(',', "between operands");
        const Role actual =
            role == Role::Declaration ? role : (i < info.destinations ? Role::Destination : Role::Source);
        operands.push_back(parser.operand(actual, info.literals));
    }
    return operands;
}

// needComma tells whether something already stands before the first number. After that number a
// comma is demanded each time, whatever the caller passed.
void trailingNumbers(LineParser& parser, Instruction& instruction, bool needComma) {
    while (!parser.atEnd()) {
        if (needComma) parser.expect(',', "between declaration values");
        instruction.trailing.push_back(parser.number("a number"));
        needComma = true;
    }
}

// Tries the known names first and then a plain decimal number. The number must use up the whole
// word, so 12abc is refused and not read as 12.
std::uint32_t systemValue(LineParser& parser) {
    parser.skipSpace();
    const std::string_view name = parser.word();
    if (const std::optional<std::uint32_t> value = systemValueValue(name)) return *value;
    if (!name.empty() && isDigit(name.front())) {
        std::uint32_t value = 0;
        auto [ptr, error] = std::from_chars(name.data(), name.data() + name.size(), value);
        if (error == std::errc() && ptr == name.data() + name.size()) return value;
    }
    parser.fail("unknown system value '" + std::string(name) + "'");
}

// Splits a line into its head, which is the name with its suffixes, and the operands after it. The
// table entry for the name gives the form, and the form decides which grammar reads the two parts.
// Whatever the operand part still holds at the end is an error, so mistyped text is not dropped.
Instruction parseInstruction(std::string_view line, int lineNumber, std::vector<TempUse>& temps) {
    // The head runs to the first blank outside parentheses.
    std::size_t headEnd = 0;
    int depth = 0;
    // Blanks inside parentheses belong to the head, so "_aoffimmi(1, 0, 0)" is not cut at its
    // first blank.
    while (headEnd < line.size() && (depth > 0 || !std::isspace(static_cast<unsigned char>(line[headEnd])))) {
        if (line[headEnd] == '(') ++depth;
        if (line[headEnd] == ')') --depth;
        ++headEnd;
    }
    const std::string_view head = line.substr(0, headEnd);
    const OpcodeInfo* info = nullptr;
    for (const OpcodeInfo& candidate : allOpcodes()) {
        if (candidate.form == Form::Unsupported || head.substr(0, candidate.name.size()) != candidate.name) continue;
        // The name has to end where a suffix could begin, so "adder" is not taken for "add" with
        // something after it.
        if (head.size() > candidate.name.size() && head[candidate.name.size()] != '_' &&
            head[candidate.name.size()] != '(') {
            continue;
        }
        // The longest name wins whatever the order of the table. "sample_l" also fits "sample"
        // followed by an underscore, and taking the shorter name would leave _l behind as an
        // unknown suffix.
        if (!info || candidate.name.size() > info->name.size()) info = &candidate;
    }
    if (!info) throw AssemblyError(lineNumber, "unknown instruction '" + std::string(head) + "'");
    const std::string_view suffixes = head.substr(info->name.size());

    Instruction instruction;
    instruction.opcode = info->opcode;
    instruction.line = lineNumber;
    // Two cursors are used because some forms read their settings from the head and others from
    // the text after it. Both report the same line and share one list of temporaries.
    LineParser parser(line.substr(headEnd), lineNumber, temps);
    LineParser head_parser(suffixes, lineNumber, temps);
    // Called by the forms that know no suffixes. Nothing else in them reads the head, so without
    // this check a suffix would be lost silently.
    auto noSuffix = [&] {
        if (!suffixes.empty())
            parser.fail("unknown suffix '" + std::string(suffixes) + "' on " + std::string(info->name));
    };

    switch (info->form) {
        case Form::Generic: {
            genericSuffixes(*info, suffixes, lineNumber, instruction);
            // Takes however many operands the line has, so the check below can report the number
            // found. An instruction missing from kArity is accepted with the count it was written
            // with.
            instruction.operands = operandList(parser, *info, -1, Role::Source);
            if (const auto arity = kArity.find(info->name); arity != kArity.end()) {
                if (static_cast<int>(instruction.operands.size()) != arity->second) {
                    parser.fail(std::string(info->name) + " takes " + std::to_string(arity->second) +
                                " operands, not " + std::to_string(instruction.operands.size()));
                }
            }
            break;
        }
        case Form::Numbers: {
            std::string_view rest = suffixes;
            while (!rest.empty()) {
                // Both flags are accepted on these two opcodes only, in either order, and they add
                // up in the controls.
                if ((info->opcode == 157 || info->opcode == 158) && rest.substr(0, 4) == "_glc") {
                    instruction.controls |= 0x20u;
                    rest.remove_prefix(4);
                } else if ((info->opcode == 157 || info->opcode == 158) && rest.substr(0, 4) == "_opc") {
                    instruction.controls |= 0x1000u;
                    rest.remove_prefix(4);
                } else {
                    parser.fail("unknown suffix '" + std::string(rest) + "' on " + std::string(info->name));
                }
            }
            instruction.operands = operandList(parser, *info, info->operands, Role::Declaration);
            // The first number needs a comma only if operands were read before it.
            trailingNumbers(parser, instruction, info->operands > 0);
            // A lower bound only: further numbers on the line are kept as well.
            if (instruction.trailing.size() < static_cast<std::size_t>(info->trailing)) {
                parser.fail(std::string(info->name) + " needs " + std::to_string(info->trailing) + " value(s)");
            }
            break;
        }
        case Form::SystemValue:
            noSuffix();
            instruction.operands = operandList(parser, *info, 1, Role::Declaration);
            parser.expect(',', "before the system value");
            instruction.trailing.push_back(systemValue(parser));
            trailingNumbers(parser, instruction, true);
            break;
        case Form::InputPs: {
            noSuffix();
            std::string mode;
            for (;;) {
                const std::size_t before = parser.position();
                const std::string_view keyword = parser.word();
                if (keyword == "constant" || keyword == "linear" || keyword == "centroid" ||
                    keyword == "noperspective" || keyword == "sample") {
                    // The words are joined by one blank into a single key, so extra blanks between
                    // them do not matter, but their order does.
                    mode += mode.empty() ? "" : " ";
                    mode += keyword;
                    continue;
                }
                // The word just read was the start of the register, such as v1, so the cursor goes
                // back for operandList to read it whole. A line without keywords looks up the
                // empty mode.
                parser.setPosition(before);
                break;
            }
            const std::optional<std::uint32_t> value = interpolationValue(mode);
            if (!value) parser.fail("unknown interpolation mode '" + mode + "'");
            instruction.controls = *value;
            instruction.operands = operandList(parser, *info, 1, Role::Declaration);
            // Only entries with one trailing value name a system value here; for others, numbers
            // after the register are optional.
            if (info->trailing == 1) {
                parser.expect(',', "before the system value");
                instruction.trailing.push_back(systemValue(parser));
            }
            trailingNumbers(parser, instruction, true);
            break;
        }
        case Form::Resource:
        case Form::UavTyped: {
            LineParser& s = head_parser;
            if (!s.accept('_')) s.fail(std::string(info->name) + " needs a dimension suffix such as _texture2d");
            const std::string_view name = s.word();
            const std::optional<std::uint32_t> dimension = dimensionValue(name);
            if (!dimension || *dimension == 0) s.fail("unknown resource dimension '" + std::string(name) + "'");
            instruction.controls = *dimension;
            if (info->form == Form::Resource && s.accept('(')) {
                // The sample count takes seven bits above the dimension: 4 samples add 4 << 5 =
                // 0x80.
                instruction.controls |= (s.number("a sample count") & 0x7Fu) << 5;
                s.expect(')', "after the sample count");
            }
            if (info->form == Form::UavTyped && s.rest() == "_glc") {
                instruction.controls |= 0x20u;
                s.setPosition(s.position() + 4);
            }
            if (!s.atEnd()) s.fail("unknown suffix '" + std::string(s.rest()) + "'");
            // The return types stand before the register in the text, so they are read first, and
            // their word is the first trailing value, ahead of the numbers after the register.
            instruction.trailing.push_back(returnTypeWord(parser, 0));
            instruction.operands = operandList(parser, *info, 1, Role::Declaration);
            trailingNumbers(parser, instruction, true);
            break;
        }
        case Form::ConstantBuffer: {
            noSuffix();
            instruction.operands = operandList(parser, *info, 1, Role::Declaration);
            parser.expect(',', "before the access pattern");
            const std::string_view access = parser.word();
            // immediateIndexed leaves the controls at 0; other words fail, so a misspelling cannot
            // pass for the default.
            if (access == "dynamicIndexed") {
                instruction.controls = 1;
            } else if (access != "immediateIndexed") {
                parser.fail("expected immediateIndexed or dynamicIndexed, not '" + std::string(access) + "'");
            }
            trailingNumbers(parser, instruction, true);
            break;
        }
        case Form::Sampler: {
            noSuffix();
            instruction.operands = operandList(parser, *info, 1, Role::Declaration);
            parser.expect(',', "before the sampler mode");
            const std::string_view mode = parser.word();
            const std::optional<std::uint32_t> value = samplerModeValue(mode);
            if (!value) parser.fail("unknown sampler mode '" + std::string(mode) + "'");
            instruction.controls = *value;
            trailingNumbers(parser, instruction, true);
            break;
        }
        case Form::GlobalFlags:
            noSuffix();
            while (!parser.atEnd()) {
                // Non-zero controls mean that a flag has been read, so the bar is needed between
                // flags but not before the first one.
                if (instruction.controls != 0) parser.expect('|', "between global flags");
                const std::string_view name = parser.word();
                const std::optional<std::uint32_t> bit = globalFlagBit(name);
                if (!bit) parser.fail("unknown global flag '" + std::string(name) + "'");
                instruction.controls |= 1u << *bit;
            }
            break;
        case Form::IndexableTemp: {
            noSuffix();
            parser.skipSpace();
            // This register is taken apart by hand and not by operand(), because the number in
            // brackets is a size here and not an index. "x0[4], 4" gives the trailing values 0, 4
            // and 4.
            if (!parser.accept('x')) parser.fail("expected x# after dcl_indexableTemp");
            instruction.trailing.push_back(parser.number("a register number"));
            parser.expect('[', "before the register count");
            instruction.trailing.push_back(parser.number("a register count"));
            parser.expect(']', "after the register count");
            parser.expect(',', "before the component count");
            instruction.trailing.push_back(parser.number("a component count"));
            break;
        }
        case Form::ControlsEnum: {
            noSuffix();
            const std::string_view name = parser.word();
            const std::optional<std::uint32_t> value = controlsEnumValue(info->opcode, name);
            if (!value) parser.fail("unknown value '" + std::string(name) + "' for " + std::string(info->name));
            instruction.controls = *value;
            break;
        }
        case Form::ControlsNumber:
            noSuffix();
            // Keeps the low 13 bits, the width this count has in the controls.
            instruction.controls = parser.number("a count") & 0x1FFFu;
            break;
        case Form::FloatWord:
            noSuffix();
            if (parser.word() != "l") parser.fail("expected l(value)");
            parser.expect('(', "after l");
            // The value is stored as raw float bits, and a plain integer is refused just as in a
            // float operation.
            instruction.trailing.push_back(parser.literal(LiteralKind::Float));
            parser.expect(')', "after the value");
            break;
        case Form::CustomData: {
            noSuffix();
            instruction.controls = 3;  // immediate constant buffer
            parser.expect('{', "to open the constant buffer");
            // Counts open braces and ends when the outermost one closes. Inner groups serve only
            // the reader: {{1.0, 2.0}, {3.0, 4.0}} is stored as four words in a row, and commas
            // between them are skipped.
            int open = 1;
            while (open > 0) {
                if (parser.accept('{')) {
                    ++open;
                } else if (parser.accept('}')) {
                    --open;
                } else if (parser.accept(',')) {
                } else if (parser.atEnd()) {
                    // An instruction cannot continue on the next line, so the braces have to close
                    // on this one.
                    parser.fail("unterminated constant buffer");
                } else {
                    // The buffer does not say how its values will be used, so integers and floats
                    // are both taken as written.
                    instruction.customData.push_back(parser.literal(LiteralKind::Any));
                }
            }
            break;
        }
        case Form::Unsupported:
            parser.fail("instruction '" + std::string(info->name) + "' is not supported");
    }
    // The forms above stop once they have what they need, so this is where extra operands or stray
    // characters are noticed.
    if (!parser.atEnd()) parser.fail("unexpected text" + parser.near());
    return instruction;
}

}  // namespace

// Turns the whole text into a Program, line by line, with the shader model first. The uses of
// temporaries are gathered on the way and checked at the end. The first error is thrown as an
// AssemblyError, so no half-built program is returned.
Program assemble(std::string_view text) {
    Program program;
    bool haveStage = false;
    int lineNumber = 0;
    std::vector<TempUse> temps;
    std::optional<std::uint32_t> declaredTemps;
    int tempsLine = 0;
    std::size_t start = 0;
    // start may equal the size, so the empty piece after a final newline still counts as a line.
    // For empty text the loop runs once and the missing shader model is reported below.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so the numbers in messages match the
        // source text.
        ++lineNumber;
        // Cut before trimming, so a line that holds only a comment ends up empty and is skipped.
        if (const std::size_t comment = line.find("//"); comment != std::string_view::npos)
            line = line.substr(0, comment);
        line = trim(line);
        if (line.empty()) {
            if (end == text.size()) break;
            continue;
        }
        if (!haveStage) {
            // The position in this list is the program type's number, so the order must follow the
            // ProgramType values: cs_5_0 gives type 5, major 5 and minor 0.
            static constexpr std::string_view kStages[] = {"ps", "vs", "gs", "hs", "ds", "cs"};
            bool matched = false;
            for (std::uint32_t type = 0; type < 6; ++type) {
                // Exactly six characters, with one digit for each number. The length is tested
                // first, which keeps the indexing that follows inside the line.
                if (line.size() == 6 && line.substr(0, 2) == kStages[type] && line[2] == '_' && isDigit(line[3]) &&
                    line[4] == '_' && isDigit(line[5])) {
                    program.type = static_cast<ProgramType>(type);
                    program.major = static_cast<std::uint32_t>(line[3] - '0');
                    program.minor = static_cast<std::uint32_t>(line[5] - '0');
                    matched = true;
                }
            }
            if (!matched) throw AssemblyError(lineNumber, "expected the shader model (for example cs_5_0) first");
            haveStage = true;
            continue;
        }
        Instruction instruction = parseInstruction(line, lineNumber, temps);
        // Opcode 104 is dcl_temps. If it appears more than once, the last count holds for the
        // whole program.
        if (instruction.opcode == 104) {
            declaredTemps = instruction.trailing.at(0);
            tempsLine = lineNumber;
        }
        // Moves the instruction away, so its opcode and count have to be read before this line.
        program.instructions.push_back(std::move(instruction));
        if (end == text.size()) break;
    }
    if (!haveStage) throw AssemblyError(lineNumber, "no shader model line (for example cs_5_0)");
    // Done after the loop, so the place of dcl_temps in the text does not matter. A count of 3
    // allows r0 to r2. The message carries the line of the offending register, not that of the
    // declaration.
    for (const TempUse& use : temps) {
        if (!declaredTemps || use.index >= *declaredTemps) {
            throw AssemblyError(use.line, "r" + std::to_string(use.index) + " is beyond the temporaries declared" +
                                              (declaredTemps ? " by dcl_temps on line " + std::to_string(tempsLine)
                                                             : std::string(" (no dcl_temps)")));
        }
    }
    return program;
}

}  // namespace vesk::dxbc
