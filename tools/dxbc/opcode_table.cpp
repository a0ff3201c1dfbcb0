// One row per supported opcode: its name, operand layout and how its text is spelled
#include "tools/dxbc/opcode_table.h"

#include <array>
#include <utility>

namespace vesk::dxbc {
namespace {

using enum Form;
using enum LiteralKind;

// Instruction name, opcode, text form, operands, trailing words, destinations,
// literal kind, conditional.
constexpr OpcodeInfo kOpcodes[] = {
    {"add", 0, Generic, -1, 0, 1, Float, false},
    {"and", 1, Generic, -1, 0, 1, Int, false},
    {"break", 2, Generic, -1, 0, 0, Int, false},
    {"breakc", 3, Generic, -1, 0, 0, Int, true},
    {"call", 4, Generic, -1, 0, 0, Int, false},
    {"callc", 5, Generic, -1, 0, 0, Int, true},
    {"case", 6, Generic, -1, 0, 0, Int, false},
    {"continue", 7, Generic, -1, 0, 0, Int, false},
    {"continuec", 8, Generic, -1, 0, 0, Int, true},
    {"cut", 9, Generic, -1, 0, 0, Int, false},
    {"default", 10, Generic, -1, 0, 0, Int, false},
    {"deriv_rtx", 11, Generic, -1, 0, 1, Float, false},
    {"deriv_rty", 12, Generic, -1, 0, 1, Float, false},
    {"discard", 13, Generic, -1, 0, 0, Int, true},
    {"div", 14, Generic, -1, 0, 1, Float, false},
    {"dp2", 15, Generic, -1, 0, 1, Float, false},
    {"dp3", 16, Generic, -1, 0, 1, Float, false},
    {"dp4", 17, Generic, -1, 0, 1, Float, false},
    {"else", 18, Generic, -1, 0, 0, Int, false},
    {"emit", 19, Generic, -1, 0, 0, Int, false},
    {"emit_then_cut", 20, Generic, -1, 0, 0, Int, false},
    {"endif", 21, Generic, -1, 0, 0, Int, false},
    {"endloop", 22, Generic, -1, 0, 0, Int, false},
    {"endswitch", 23, Generic, -1, 0, 0, Int, false},
    {"eq", 24, Generic, -1, 0, 1, Float, false},
    {"exp", 25, Generic, -1, 0, 1, Float, false},
    {"frc", 26, Generic, -1, 0, 1, Float, false},
    {"ftoi", 27, Generic, -1, 0, 1, Float, false},
    {"ftou", 28, Generic, -1, 0, 1, Float, false},
    {"ge", 29, Generic, -1, 0, 1, Float, false},
    {"iadd", 30, Generic, -1, 0, 1, Int, false},
    {"if", 31, Generic, -1, 0, 0, Int, true},
    {"ieq", 32, Generic, -1, 0, 1, Int, false},
    {"ige", 33, Generic, -1, 0, 1, Int, false},
    {"ilt", 34, Generic, -1, 0, 1, Int, false},
    {"imad", 35, Generic, -1, 0, 1, Int, false},
    {"imax", 36, Generic, -1, 0, 1, Int, false},
    {"imin", 37, Generic, -1, 0, 1, Int, false},
    {"imul", 38, Generic, -1, 0, 2, Int, false},
    {"ine", 39, Generic, -1, 0, 1, Int, false},
    {"ineg", 40, Generic, -1, 0, 1, Int, false},
    {"ishl", 41, Generic, -1, 0, 1, Int, false},
    {"ishr", 42, Generic, -1, 0, 1, Int, false},
    {"itof", 43, Generic, -1, 0, 1, Int, false},
    {"label", 44, Generic, -1, 0, 0, Int, false},
    {"ld", 45, Generic, -1, 0, 1, Int, false},
    {"ld_ms", 46, Generic, -1, 0, 1, Int, false},
    {"log", 47, Generic, -1, 0, 1, Float, false},
    {"loop", 48, Generic, -1, 0, 0, Int, false},
    {"lt", 49, Generic, -1, 0, 1, Float, false},
    {"mad", 50, Generic, -1, 0, 1, Float, false},
    {"min", 51, Generic, -1, 0, 1, Float, false},
    {"max", 52, Generic, -1, 0, 1, Float, false},
    {"dcl_immediateConstantBuffer", 53, CustomData, 0, 0, 0, Any, false},
    {"mov", 54, Generic, -1, 0, 1, Any, false},
    {"movc", 55, Generic, -1, 0, 1, Any, false},
    {"mul", 56, Generic, -1, 0, 1, Float, false},
    {"ne", 57, Generic, -1, 0, 1, Float, false},
    {"nop", 58, Generic, -1, 0, 0, Int, false},
    {"not", 59, Generic, -1, 0, 1, Int, false},
    {"or", 60, Generic, -1, 0, 1, Int, false},
    {"resinfo", 61, Generic, -1, 0, 1, Int, false},
    {"ret", 62, Generic, -1, 0, 0, Int, false},
    {"retc", 63, Generic, -1, 0, 0, Int, true},
    {"round_ne", 64, Generic, -1, 0, 1, Float, false},
    {"round_ni", 65, Generic, -1, 0, 1, Float, false},
    {"round_pi", 66, Generic, -1, 0, 1, Float, false},
    {"round_z", 67, Generic, -1, 0, 1, Float, false},
    {"rsq", 68, Generic, -1, 0, 1, Float, false},
    {"sample", 69, Generic, -1, 0, 1, Float, false},
    {"sample_c", 70, Generic, -1, 0, 1, Float, false},
    {"sample_c_lz", 71, Generic, -1, 0, 1, Float, false},
    {"sample_l", 72, Generic, -1, 0, 1, Float, false},
    {"sample_d", 73, Generic, -1, 0, 1, Float, false},
    {"sample_b", 74, Generic, -1, 0, 1, Float, false},
    {"sqrt", 75, Generic, -1, 0, 1, Float, false},
    {"switch", 76, Generic, -1, 0, 0, Int, false},
    {"sincos", 77, Generic, -1, 0, 2, Float, false},
    {"udiv", 78, Generic, -1, 0, 2, Int, false},
    {"ult", 79, Generic, -1, 0, 1, Int, false},
    {"uge", 80, Generic, -1, 0, 1, Int, false},
    {"umul", 81, Generic, -1, 0, 2, Int, false},
    {"umad", 82, Generic, -1, 0, 1, Int, false},
    {"umax", 83, Generic, -1, 0, 1, Int, false},
    {"umin", 84, Generic, -1, 0, 1, Int, false},
    {"ushr", 85, Generic, -1, 0, 1, Int, false},
    {"utof", 86, Generic, -1, 0, 1, Int, false},
    {"xor", 87, Generic, -1, 0, 1, Int, false},
    {"dcl_resource", 88, Resource, 1, 1, 0, Any, false},
    {"dcl_constantbuffer", 89, ConstantBuffer, 1, 0, 0, Any, false},
    {"dcl_sampler", 90, Sampler, 1, 0, 0, Any, false},
    {"dcl_indexrange", 91, Numbers, 1, 1, 0, Any, false},
    {"dcl_outputtopology", 92, ControlsEnum, 0, 0, 0, Any, false},
    {"dcl_inputprimitive", 93, ControlsEnum, 0, 0, 0, Any, false},
    {"dcl_maxout", 94, Numbers, 0, 1, 0, Any, false},
    {"dcl_input", 95, Numbers, 1, 0, 0, Any, false},
    {"dcl_input_sgv", 96, SystemValue, 1, 1, 0, Any, false},
    {"dcl_input_siv", 97, SystemValue, 1, 1, 0, Any, false},
    {"dcl_input_ps", 98, InputPs, 1, 0, 0, Any, false},
    {"dcl_input_ps_sgv", 99, InputPs, 1, 1, 0, Any, false},
    {"dcl_input_ps_siv", 100, InputPs, 1, 1, 0, Any, false},
    {"dcl_output", 101, Numbers, 1, 0, 0, Any, false},
    {"dcl_output_sgv", 102, SystemValue, 1, 1, 0, Any, false},
    {"dcl_output_siv", 103, SystemValue, 1, 1, 0, Any, false},
    {"dcl_temps", 104, Numbers, 0, 1, 0, Any, false},
    {"dcl_indexableTemp", 105, IndexableTemp, 0, 3, 0, Any, false},
    {"dcl_globalFlags", 106, GlobalFlags, 0, 0, 0, Any, false},
    {"lod", 108, Generic, -1, 0, 1, Float, false},
    {"gather4", 109, Generic, -1, 0, 1, Float, false},
    {"samplepos", 110, Generic, -1, 0, 1, Int, false},
    {"sampleinfo", 111, Generic, -1, 0, 1, Int, false},
    {"hs_decls", 113, Generic, -1, 0, 0, Int, false},
    {"hs_control_point_phase", 114, Generic, -1, 0, 0, Int, false},
    {"hs_fork_phase", 115, Generic, -1, 0, 0, Int, false},
    {"hs_join_phase", 116, Generic, -1, 0, 0, Int, false},
    {"emit_stream", 117, Generic, -1, 0, 0, Int, false},
    {"cut_stream", 118, Generic, -1, 0, 0, Int, false},
    {"emit_then_cut_stream", 119, Generic, -1, 0, 0, Int, false},
    {"fcall", 120, Unsupported, -1, 0, 0, Int, false},
    {"bufinfo", 121, Generic, -1, 0, 1, Int, false},
    {"deriv_rtx_coarse", 122, Generic, -1, 0, 1, Float, false},
    {"deriv_rtx_fine", 123, Generic, -1, 0, 1, Float, false},
    {"deriv_rty_coarse", 124, Generic, -1, 0, 1, Float, false},
    {"deriv_rty_fine", 125, Generic, -1, 0, 1, Float, false},
    {"gather4_c", 126, Generic, -1, 0, 1, Float, false},
    {"gather4_po", 127, Generic, -1, 0, 1, Any, false},
    {"gather4_po_c", 128, Generic, -1, 0, 1, Any, false},
    {"rcp", 129, Generic, -1, 0, 1, Float, false},
    {"f32tof16", 130, Generic, -1, 0, 1, Float, false},
    {"f16tof32", 131, Generic, -1, 0, 1, Int, false},
    {"uaddc", 132, Generic, -1, 0, 2, Int, false},
    {"usubb", 133, Generic, -1, 0, 2, Int, false},
    {"countbits", 134, Generic, -1, 0, 1, Int, false},
    {"firstbit_hi", 135, Generic, -1, 0, 1, Int, false},
    {"firstbit_lo", 136, Generic, -1, 0, 1, Int, false},
    {"firstbit_shi", 137, Generic, -1, 0, 1, Int, false},
    {"ubfe", 138, Generic, -1, 0, 1, Int, false},
    {"ibfe", 139, Generic, -1, 0, 1, Int, false},
    {"bfi", 140, Generic, -1, 0, 1, Int, false},
    {"bfrev", 141, Generic, -1, 0, 1, Int, false},
    {"swapc", 142, Generic, -1, 0, 2, Any, false},
    {"dcl_stream", 143, Numbers, 1, 0, 0, Any, false},
    {"dcl_function_body", 144, Unsupported, 0, 0, 0, Any, false},
    {"dcl_function_table", 145, Unsupported, 0, 0, 0, Any, false},
    {"dcl_interface", 146, Unsupported, 0, 0, 0, Any, false},
    {"dcl_input_control_point_count", 147, ControlsNumber, 0, 0, 0, Any, false},
    {"dcl_output_control_point_count", 148, ControlsNumber, 0, 0, 0, Any, false},
    {"dcl_tessellator_domain", 149, ControlsEnum, 0, 0, 0, Any, false},
    {"dcl_tessellator_partitioning", 150, ControlsEnum, 0, 0, 0, Any, false},
    {"dcl_tessellator_output_primitive", 151, ControlsEnum, 0, 0, 0, Any, false},
    {"dcl_hs_max_tessfactor", 152, FloatWord, 0, 1, 0, Any, false},
    {"dcl_hs_fork_phase_instance_count", 153, Numbers, 0, 1, 0, Any, false},
    {"dcl_hs_join_phase_instance_count", 154, Numbers, 0, 1, 0, Any, false},
    {"dcl_thread_group", 155, Numbers, 0, 3, 0, Any, false},
    {"dcl_uav_typed", 156, UavTyped, 1, 1, 0, Any, false},
    {"dcl_uav_raw", 157, Numbers, 1, 0, 0, Any, false},
    {"dcl_uav_structured", 158, Numbers, 1, 1, 0, Any, false},
    {"dcl_tgsm_raw", 159, Numbers, 1, 1, 0, Any, false},
    {"dcl_tgsm_structured", 160, Numbers, 1, 2, 0, Any, false},
    {"dcl_resource_raw", 161, Numbers, 1, 0, 0, Any, false},
    {"dcl_resource_structured", 162, Numbers, 1, 1, 0, Any, false},
    {"ld_uav_typed", 163, Generic, -1, 0, 1, Int, false},
    {"store_uav_typed", 164, Generic, -1, 0, 1, Any, false},
    {"ld_raw", 165, Generic, -1, 0, 1, Int, false},
    {"store_raw", 166, Generic, -1, 0, 1, Any, false},
    {"ld_structured", 167, Generic, -1, 0, 1, Int, false},
    {"store_structured", 168, Generic, -1, 0, 1, Any, false},
    {"atomic_and", 169, Generic, -1, 0, 1, Int, false},
    {"atomic_or", 170, Generic, -1, 0, 1, Int, false},
    {"atomic_xor", 171, Generic, -1, 0, 1, Int, false},
    {"atomic_cmp_store", 172, Generic, -1, 0, 1, Int, false},
    {"atomic_iadd", 173, Generic, -1, 0, 1, Int, false},
    {"atomic_imax", 174, Generic, -1, 0, 1, Int, false},
    {"atomic_imin", 175, Generic, -1, 0, 1, Int, false},
    {"atomic_umax", 176, Generic, -1, 0, 1, Int, false},
    {"atomic_umin", 177, Generic, -1, 0, 1, Int, false},
    {"imm_atomic_alloc", 178, Generic, -1, 0, 2, Int, false},
    {"imm_atomic_consume", 179, Generic, -1, 0, 2, Int, false},
    {"imm_atomic_iadd", 180, Generic, -1, 0, 2, Int, false},
    {"imm_atomic_and", 181, Generic, -1, 0, 2, Int, false},
    {"imm_atomic_or", 182, Generic, -1, 0, 2, Int, false},
    {"imm_atomic_xor", 183, Generic, -1, 0, 2, Int, false},
    {"imm_atomic_exch", 184, Generic, -1, 0, 2, Int, false},
    {"imm_atomic_cmp_exch", 185, Generic, -1, 0, 2, Int, false},
    {"imm_atomic_imax", 186, Generic, -1, 0, 2, Int, false},
    {"imm_atomic_imin", 187, Generic, -1, 0, 2, Int, false},
    {"imm_atomic_umax", 188, Generic, -1, 0, 2, Int, false},
    {"imm_atomic_umin", 189, Generic, -1, 0, 2, Int, false},
    {"sync", 190, Generic, -1, 0, 0, Int, false},
    {"dadd", 191, Generic, -1, 0, 1, Any, false},
    {"dmax", 192, Generic, -1, 0, 1, Any, false},
    {"dmin", 193, Generic, -1, 0, 1, Any, false},
    {"dmul", 194, Generic, -1, 0, 1, Any, false},
    {"deq", 195, Generic, -1, 0, 1, Any, false},
    {"dge", 196, Generic, -1, 0, 1, Any, false},
    {"dlt", 197, Generic, -1, 0, 1, Any, false},
    {"dne", 198, Generic, -1, 0, 1, Any, false},
    {"dmov", 199, Generic, -1, 0, 1, Any, false},
    {"dmovc", 200, Generic, -1, 0, 1, Any, false},
    {"dtof", 201, Generic, -1, 0, 1, Any, false},
    {"ftod", 202, Generic, -1, 0, 1, Float, false},
    {"eval_snapped", 203, Generic, -1, 0, 1, Int, false},
    {"eval_sample_index", 204, Generic, -1, 0, 1, Int, false},
    {"eval_centroid", 205, Generic, -1, 0, 1, Int, false},
    {"dcl_gsinstances", 206, Numbers, 0, 1, 0, Any, false},
    {"abort", 207, Generic, -1, 0, 0, Int, false},
    {"debug_break", 208, Generic, -1, 0, 0, Int, false},
    {"ddiv", 210, Generic, -1, 0, 1, Any, false},
    {"dfma", 211, Generic, -1, 0, 1, Any, false},
    {"drcp", 212, Generic, -1, 0, 1, Any, false},
    {"msad", 213, Generic, -1, 0, 1, Int, false},
    {"dtoi", 214, Generic, -1, 0, 1, Any, false},
    {"dtou", 215, Generic, -1, 0, 1, Any, false},
    {"itod", 216, Generic, -1, 0, 1, Int, false},
    {"utod", 217, Generic, -1, 0, 1, Int, false},
};

// One spelling of one enum value, keyed by opcode as well as value because the numbers are reused.
// Value 1 is "pointlist" under opcode 92, "point" under 93 and "domain_isoline" under 149. Without
// the opcode in the key, a lookup by value would stop at whichever row came first.
struct EnumName {
    // Repeats the number of a ControlsEnum row in kOpcodes. Nothing ties the two tables together
    // at compile time, so a changed or added ControlsEnum opcode needs its rows here edited by
    // hand.
    std::uint32_t opcode;
    // Kept as an explicit number because the values have gaps: opcode 92 uses 1, 3 and 5, and
    // opcode 93 jumps from 3 to 6. A row's position in its group therefore can't stand in for its
    // value.
    std::uint32_t value;
    // Views a string literal, which lives as long as the program, so the view handed out by
    // controlsEnumName never dangles.
    std::string_view name;
};

// Read in both directions, from value to name and from name to value, so within one opcode neither
// a value nor a name may appear twice. Both lookups return the first match: a repeated value would
// always print under its earlier name, and text using the later name would then not come back
// unchanged. The opcodes listed are the five whose form is ControlsEnum: 92, 93, 149, 150 and 151.
// ControlsNumber opcodes such as 147 have no rows because they have no names to look up.
constexpr EnumName kEnumNames[] = {
    {92, 1, "pointlist"},
    {92, 3, "linestrip"},
    {92, 5, "trianglestrip"},
    {93, 1, "point"},
    {93, 2, "line"},
    {93, 3, "triangle"},
    {93, 6, "lineadj"},
    {93, 7, "triangleadj"},
    {149, 1, "domain_isoline"},
    {149, 2, "domain_tri"},
    {149, 3, "domain_quad"},
    {150, 1, "partitioning_integer"},
    {150, 2, "partitioning_pow2"},
    {150, 3, "partitioning_fractional_odd"},
    {150, 4, "partitioning_fractional_even"},
    {151, 1, "output_point"},
    {151, 2, "output_line"},
    {151, 3, "output_triangle_cw"},
    {151, 4, "output_triangle_ccw"},
};

}  // namespace

// Finds a row by its number. The pointer refers to the static table, so it stays valid for the
// whole run and must not be freed. A non-null result does not mean the opcode can be spelled as
// text: 120 and 144 to 146 have rows whose form is Unsupported, so a caller has to look at the
// form as well as test for null.
const OpcodeInfo* findOpcode(std::uint32_t opcode) {
    // A search and not an index, because the numbering has holes at 107, 112 and 209. Up to 106
    // the row position equals the opcode, but 108 sits at position 107, 113 at 111 and 210 at 207.
    // Indexing by opcode would silently return a neighbouring instruction's row after the first
    // hole.
    for (const OpcodeInfo& info : kOpcodes) {
        // The loop variable is a reference, so this is the address of the table row itself.
        // Iterating by value would return the address of a copy that dies with the loop.
        if (info.opcode == opcode) return &info;
    }
    // Reached for the holes in the numbering and for anything above 217, the last opcode listed.
    // Numbers read from a damaged or newer program can land here, so null is an ordinary result
    // that callers must handle.
    return nullptr;
}

// The reverse lookup, from spelling to row. The row found holds the opcode number, so a name found
// here and its number passed to the other overload lead to the same row, as long as names and
// numbers each stay unique in the table.
const OpcodeInfo* findOpcode(std::string_view name) {
    for (const OpcodeInfo& info : kOpcodes) {
        // Compares the whole name, with case. "sample" does not match the "sample_c" row, so the
        // order of rows sharing a prefix is irrelevant, but "Add" or a name with anything appended
        // finds nothing. A caller has to split off extra text before asking.
        if (info.name == name) return &info;
    }
    return nullptr;
}

// The span takes its length from the array type, so a new row is included without a count to
// update. It refers to the static table and copies nothing. Unsupported rows are part of it too,
// so code that walks all opcodes must filter by form if it needs ones that have a text form.
std::span<const OpcodeInfo> allOpcodes() { return kOpcodes; }

// Gives the spelling for a value of a ControlsEnum opcode. For example, opcode 93 with value 6
// passes over the rows for 92, then over values 1, 2 and 3 of 93, and returns "lineadj". Opcode 93
// with value 5 matches no row, although 92 has a value 5, because both fields must agree.
std::string_view controlsEnumName(std::uint32_t opcode, std::uint32_t value) {
    for (const EnumName& entry : kEnumNames) {
        if (entry.opcode == opcode && entry.value == value) return entry.name;
    }
    // An empty view means there is no such name. That is unambiguous only while no row has an
    // empty name. Callers must test for it before printing, or the operand would vanish from the
    // text.
    return {};
}

// The inverse of controlsEnumName: opcode 150 with "partitioning_pow2" gives 2, and opcode 150
// with 2 gives that name back. The result is optional so that a failed lookup cannot be mistaken
// for a number, which would otherwise need one value reserved as a marker.
std::optional<std::uint32_t> controlsEnumValue(std::uint32_t opcode, std::string_view name) {
    for (const EnumName& entry : kEnumNames) {
        // The opcode is tested along with the name, so a name that belongs to another declaration
        // is refused: "triangle" is accepted for 93 but not for 92, which knows only
        // "trianglestrip". Spelling and case must match exactly.
        if (entry.opcode == opcode && entry.name == name) return entry.value;
    }
    // Covers an unknown name as well as an opcode that has no rows at all, and the caller cannot
    // tell which of the two it was.
    return std::nullopt;
}

}  // namespace vesk::dxbc
