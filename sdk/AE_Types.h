// Scalar types, rectangles and ratios shared by every host record.
#pragma once

#include <cstdint>

// Fixes scalar widths and small record layouts so that structs built from them match the host's;
// A_long stays 32 bits even where the compiler's long has 64.
typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;
typedef unsigned char A_u_char;
typedef uint8_t A_Boolean;
typedef double A_FpLong;
typedef float A_FpShort;
typedef int32_t A_Err;
typedef uint64_t A_HandleSize;

typedef int32_t PF_Err;
// For example, 1.5 is stored as 1.5 * 65536 = 98304.
typedef int32_t PF_Fixed;  // 16.16 fixed point
typedef uint8_t PF_Boolean;
typedef double PF_FpLong;
typedef float PF_FpShort;
typedef int32_t PF_ParamIndex;
typedef void* PF_ProgPtr;
typedef void** PF_Handle;

struct PF_LRect {
    A_long left;
    A_long top;
    A_long right;
    A_long bottom;
};
typedef PF_LRect PF_UnionableRect;

struct PF_Point {
    A_long h;
    A_long v;
};

struct PF_RationalScale {
    A_long num;
    A_u_long den;
};
