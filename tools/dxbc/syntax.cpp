// Register names and operand spellings, written once for both directions of the text form
#include "tools/dxbc/syntax.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vesk::dxbc {
namespace {

// Translates between the numbers in shader tokens and the words of the text form, in both
// directions. Each name table is indexed by the encoded value, so nameAt prints by indexing and
// lookup parses by searching the same array, and moving an entry changes both at once. shapeFor
// turns component letters into the operand token's component fields. formatLiteral and
// parseLiteral are a pair: the printer picks spellings that the parser turns back into the same 32
// bits. Nothing here keeps state, and unknown names or values come back as nullopt or an empty
// view instead of an exception.
constexpr std::array<std::string_view, 43> kRegisterNames = {"r",
                                                             "v",
                                                             "o",
                                                             "x",
                                                             "l",
                                                             "d",
                                                             "s",
                                                             "t",
                                                             "cb",
                                                             "icb",
                                                             "label",
                                                             "vPrim",
                                                             "oDepth",
                                                             "null",
                                                             "rasterizer",
                                                             "oMask",
                                                             "m",
                                                             "fb",
                                                             "ft",
                                                             "fp",
                                                             "fi",
                                                             "fo",
                                                             "vOutputControlPointID",
                                                             "vForkInstanceID",
                                                             "vJoinInstanceID",
                                                             "vicp",
                                                             "vocp",
                                                             "vpc",
                                                             "vDomain",
                                                             "this",
                                                             "u",
                                                             "g",
                                                             "vThreadID",
                                                             "vThreadGroupID",
                                                             "vThreadIDInGroup",
                                                             "vCoverage",
                                                             "vThreadIDInGroupFlattened",
                                                             "vGSInstanceID",
                                                             "oDepthGE",
                                                             "oDepthLE",
                                                             "vCycleCounter",
                                                             "oStencilRef",
                                                             "vInnerCoverage"};

// Registers that hold a single value, by their index in kRegisterNames: for example 12 is oDepth
// and 35 is vCoverage. shapeFor gives them one component when the text has no letters, and asks
// here before isComponentlessRegister.
bool isScalarRegister(std::uint32_t type) {
    switch (type) {
        case 11:
        case 12:
        case 15:
        case 22:
        case 23:
        case 24:
        case 35:
        case 37:
        case 38:
        case 39:
        case 41:
        case 42:
            return true;
        default:
            return false;
    }
}

// Registers whose operand has no component count when written without letters, such as samplers,
// labels and null. The bare numbers are 14 (rasterizer) and 36 (vThreadIDInGroupFlattened). A type
// in neither this list nor isScalarRegister keeps the four-component default of Shape.
bool isComponentlessRegister(std::uint32_t type) {
    switch (type) {
        case kSampler:
        case kResource:
        case kLabel:
        case kNull:
        case 14:
        case kStream:
        case kFunctionBody:
        case kFunctionTable:
        case kInterface:
        case kThisPointer:
        case kUnorderedAccessView:
        case kGroupSharedMemory:
        case 36:
            return true;
        default:
            return false;
    }
}

// Only lower-case x, y, z and w have an index. shapeFor uses the result directly in shifts without
// testing for -1, so letters must be checked before they are passed to it.
int componentIndex(char letter) {
    switch (letter) {
        case 'x':
            return 0;
        case 'y':
            return 1;
        case 'z':
            return 2;
        case 'w':
            return 3;
        default:
            return -1;
    }
}

// Linear search for an exact, case-sensitive match. Empty entries mark values without a name and
// are skipped, so an empty string never matches one of them.
template <std::size_t N>
std::optional<std::uint32_t> lookup(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i) {
        if (!names[i].empty() && names[i] == name) return static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
}

// A value past the end of the table gives the same empty view as an unnamed slot, so callers have
// one test for "no name". The bound matters because the values can come straight from decoded
// tokens.
template <std::size_t N>
std::string_view nameAt(const std::array<std::string_view, N>& names, std::uint32_t value) {
    return value < N ? names[value] : std::string_view{};
}

// Value 0 has no name, which keeps unorm at 1 and unused at 9.
constexpr std::array<std::string_view, 10> kReturnTypes = {"",      "unorm", "snorm",  "sint",      "uint",
                                                           "float", "mixed", "double", "continued", "unused"};
// The empty first entry holds the place of value 0, so buffer is 1 and structured_buffer is 12.
constexpr std::array<std::string_view, 13> kDimensions = {"",
                                                          "buffer",
                                                          "texture1d",
                                                          "texture2d",
                                                          "texture2dms",
                                                          "texture3d",
                                                          "texturecube",
                                                          "texture1darray",
                                                          "texture2darray",
                                                          "texture2dmsarray",
                                                          "texturecubearray",
                                                          "raw_buffer",
                                                          "structured_buffer"};
// Unlike the two tables above, value 0 has a name here, so "undefined" can be both printed and
// parsed. The mixed case of the later names is significant, because lookup compares exactly.
constexpr std::array<std::string_view, 23> kSystemValues = {"undefined",
                                                            "position",
                                                            "clip_distance",
                                                            "cull_distance",
                                                            "rendertarget_array_index",
                                                            "viewport_array_index",
                                                            "vertex_id",
                                                            "primitive_id",
                                                            "instance_id",
                                                            "is_front_face",
                                                            "sampleIndex",
                                                            "finalQuadUeq0EdgeTessFactor",
                                                            "finalQuadVeq0EdgeTessFactor",
                                                            "finalQuadUeq1EdgeTessFactor",
                                                            "finalQuadVeq1EdgeTessFactor",
                                                            "finalQuadUInsideTessFactor",
                                                            "finalQuadVInsideTessFactor",
                                                            "finalTriUeq0EdgeTessFactor",
                                                            "finalTriVeq0EdgeTessFactor",
                                                            "finalTriWeq0EdgeTessFactor",
                                                            "finalTriInsideTessFactor",
                                                            "finalLineDetailTessFactor",
                                                            "finalLineDensityTessFactor"};
// A mode of several words is one entry, so the parser has to join the words with single spaces
// before looking it up. Value 0 is the absence of a mode and is handled in interpolationValue.
constexpr std::array<std::string_view, 8> kInterpolations = {"",
                                                             "constant",
                                                             "linear",
                                                             "linear centroid",
                                                             "linear noperspective",
                                                             "linear noperspective centroid",
                                                             "linear sample",
                                                             "linear noperspective sample"};
// The index is a bit position and not a mask: skipOptimization is 4, which stands for the mask 1
// << 4 = 16.
constexpr std::array<std::string_view, 8> kGlobalFlags = {"refactoringAllowed",         "enableDoublePrecisionFloatOps",
                                                          "forceEarlyDepthStencil",     "enableRawAndStructuredBuffers",
                                                          "skipOptimization",           "enableMinimumPrecision",
                                                          "enable11_1DoubleExtensions", "enable11_1ShaderExtensions"};
constexpr std::array<std::string_view, 3> kSamplerModes = {"mode_default", "mode_comparison", "mode_mono"};

}  // namespace

std::string_view registerName(std::uint32_t type) { return nameAt(kRegisterNames, type); }

std::optional<std::uint32_t> registerType(std::string_view name) {
    // Both names are in kRegisterNames so that registerName can print them, and without this test
    // lookup would return them as types 4 and 5.
    if (name == "l" || name == "d") return std::nullopt;  // literals, not register files
    // Only parsing knows the upper-case form. registerName gives "cb" for the same type, so text
    // written with CB is printed back in lower case.
    if (name == "CB") return kConstantBuffer;             // declarations are often printed so
    return lookup(kRegisterNames, name);
}

// The test goes by type number: fp, which is kInterface, is included, while vpc (27) is not,
// despite its likeness to vicp and vocp.
bool bracketsEveryIndex(std::uint32_t type) {
    return type == kImmediateConstantBuffer || type == kInputControlPoint || type == kOutputControlPoint ||
           type == kThisPointer || type == kInterface;
}

// The text does not say which selection mode it means, so the mode follows from the role and the
// number of letters. The letters must all be x, y, z or w. With letters present the shape has four
// components for every register type; the type matters only when there are none.
Shape shapeFor(std::uint32_t type, Role role, std::string_view letters) {
    Shape shape;
    if (letters.empty()) {
        // A constant buffer declaration carries an identity swizzle although no letters are
        // written. 0xE4 is 11 10 01 00 in binary, which selects components 3, 2, 1 and 0 from the
        // top pair down. In other roles a bare cb operand falls through to the default shape.
        if (role == Role::Declaration && type == kConstantBuffer) {
            shape.selection = Selection::Swizzle;
            shape.selectionBits = 0xE4;  // .xyzw
        } else if (isScalarRegister(type)) {
            shape.components = kComponents1;
            // These inputs are declared without components but read as one.
            if (role == Role::Declaration && (type == 11 || type == 15 || type == 22 || type == 23 || type == 24)) {
                // The types left out of this test, such as oDepth (12) and vCoverage (35), keep
                // one component in declarations too.
                shape.components = kComponents0;
            }
        } else if (isComponentlessRegister(type)) {
            shape.components = kComponents0;
        }
        // A register in neither list, such as r, arrives here with four components and an empty
        // mask.
        return shape;
    }
    // Four letters on a source are a swizzle, with two bits per position and the first letter
    // lowest. "wzyx" gives 3 | 2 << 2 | 1 << 4 | 0 << 6 = 0x1B.
    if (role == Role::Source && letters.size() == 4) {
        shape.selection = Selection::Swizzle;
        for (std::size_t i = 0; i < 4; ++i) {
            shape.selectionBits |= static_cast<std::uint32_t>(componentIndex(letters[i])) << (2 * i);
        }
    } else if (role == Role::Source && letters.size() == 1) {
        // A single letter on a source stores the component number itself, so "z" gives 2. The same
        // letter on a destination goes to the mask branch and gives 4.
        shape.selection = Selection::Select1;
        shape.selectionBits = static_cast<std::uint32_t>(componentIndex(letters[0]));
    } else {
        // Destinations, declarations and sources with two or three letters become a mask with one
        // bit per component: "xyw" gives 1 | 2 | 8 = 0xB. A mask has no order, so "yx" and "xy"
        // give the same bits.
        shape.selection = Selection::Mask;
        for (char letter : letters) shape.selectionBits |= 1u << componentIndex(letter);
    }
    return shape;
}

// The kind only chooses the spelling; the bits are the same whichever is used. Hex is the fallback
// for whatever has no short or exact decimal form, and it is always eight digits.
std::string formatLiteral(std::uint32_t bits, LiteralKind kind) {
    const auto asSigned = static_cast<std::int32_t>(bits);
    const float value = std::bit_cast<float>(bits);
    // NaNs, infinities and subnormal values are kept out of decimal and end up in hex, which
    // preserves their payload bits. Zero needs its own test because isnormal is false for it;
    // negative zero passes too and prints as "-0.0".
    const bool plainFloat = std::isfinite(value) && (value == 0.0f || std::isnormal(value));
    auto hex = [&] {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08x", bits);
        return std::string(text);
    };
    auto decimalFloat = [&] {
        char text[48];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // float, so no digits are lost.
        auto result = std::to_chars(text, text + sizeof text, value);
        std::string out(text, result.ptr);
        // The suffix keeps the value a float when it is read back. 1.0f is written as "1" by
        // to_chars, and parseLiteral would take that for the integer 1 instead of the bits
        // 0x3f800000. Text with an exponent is already recognised by its e.
        if (out.find_first_of(".e") == std::string::npos) out += ".0";
        return out;
    };
    switch (kind) {
        case LiteralKind::Float:
            return plainFloat ? decimalFloat() : hex();
        case LiteralKind::Int:
            // Small magnitudes read better as signed decimals, so 0xFFFFFFFF prints as -1, while
            // 1000000 is already outside the range and prints as 0x000f4240.
            return (asSigned > -1000000 && asSigned < 1000000) ? std::to_string(asSigned) : hex();
        case LiteralKind::Any:
            break;
    }
    // With no known type, small integers are tried first. As floats these patterns would be zero,
    // subnormals or NaNs, so no ordinary float value is hidden by this choice.
    if (asSigned > -65536 && asSigned < 65536) return std::to_string(asSigned);
    if (plainFloat) {
        std::string text = decimalFloat();
        // Ten characters is the length of the hex form, so a float is printed only when it is no
        // longer than that. 0x3eaaaaab prints as 0.33333334, which just fits, but its negative
        // needs eleven characters and prints as 0xbeaaaaab.
        if (text.size() <= 10) return text;
    }
    return hex();
}

// The spelling decides the type: a 0x prefix means raw bits, a point, exponent or inf/nan letter
// means a float, and the rest is a decimal integer. The whole text must be consumed, so trailing
// characters make it malformed.
std::optional<ParsedLiteral> parseLiteral(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string_view body = text;
    bool negative = false;
    if (body.front() == '-') {
        negative = true;
        body.remove_prefix(1);
    }
    ParsedLiteral parsed;
    // Hex has to be tested before floats, because hex digits can include e and would match the
    // float test below.
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        std::uint64_t value = 0;
        auto [ptr, error] = std::from_chars(body.data() + 2, body.data() + body.size(), value, 16);
        if (error != std::errc() || ptr != body.data() + body.size() || value > 0xFFFFFFFFull) return std::nullopt;
        parsed.bits = static_cast<std::uint32_t>(value);
        // A minus sign on hex negates in two's complement and does not set a float sign bit: -0x1
        // gives 0xFFFFFFFF.
        if (negative) parsed.bits = 0u - parsed.bits;
        return parsed;
    }
    if (body.find_first_of(".eEin") != std::string_view::npos) {
        // strtof needs a terminated string, which a string_view does not promise. The copy is made
        // from text and not body, so strtof sees the minus sign and "-0.0" keeps its sign bit.
        const std::string copy(text);
        char* end = nullptr;
        const float value = std::strtof(copy.c_str(), &end);
        if (end != copy.c_str() + copy.size()) return std::nullopt;
        parsed.bits = std::bit_cast<std::uint32_t>(value);
        return parsed;
    }
    // Reading into 64 bits leaves room to see values that do not fit in 32. The unsigned
    // from_chars accepts no sign, so a second minus is refused here.
    std::uint64_t value = 0;
    auto [ptr, error] = std::from_chars(body.data(), body.data() + body.size(), value, 10);
    if (error != std::errc() || ptr != body.data() + body.size()) return std::nullopt;
    // Signed and unsigned spellings are both accepted, so the range runs from -2147483648 to
    // 4294967295.
    if (negative ? value > 0x80000000ull : value > 0xFFFFFFFFull) return std::nullopt;
    // The negation is done in 64 bits and the cast keeps the low half: "-2" becomes 0xFFFFFFFE.
    parsed.bits = static_cast<std::uint32_t>(negative ? 0u - value : value);
    // Only this branch sets the flag, so a caller can tell "1" from "1.0" or "0x1".
    parsed.plainInteger = true;
    return parsed;
}

std::string_view returnTypeName(std::uint32_t value) { return nameAt(kReturnTypes, value); }
std::optional<std::uint32_t> returnTypeValue(std::string_view name) { return lookup(kReturnTypes, name); }
std::string_view dimensionName(std::uint32_t value) { return nameAt(kDimensions, value); }
std::optional<std::uint32_t> dimensionValue(std::string_view name) { return lookup(kDimensions, name); }
std::string_view systemValueName(std::uint32_t value) { return nameAt(kSystemValues, value); }
std::optional<std::uint32_t> systemValueValue(std::string_view name) { return lookup(kSystemValues, name); }
std::string_view interpolationName(std::uint32_t value) { return nameAt(kInterpolations, value); }
std::optional<std::uint32_t> interpolationValue(std::string_view name) {
    // No mode written means value 0. lookup skips empty entries and would report this as unknown.
    if (name.empty()) return 0u;
    return lookup(kInterpolations, name);
}
std::string_view globalFlagName(std::uint32_t bit) { return nameAt(kGlobalFlags, bit); }
std::optional<std::uint32_t> globalFlagBit(std::string_view name) { return lookup(kGlobalFlags, name); }
std::string_view samplerModeName(std::uint32_t value) { return nameAt(kSamplerModes, value); }
std::optional<std::uint32_t> samplerModeValue(std::string_view name) { return lookup(kSamplerModes, name); }

}  // namespace vesk::dxbc
