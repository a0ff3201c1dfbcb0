// Our own declarations of the host SDK's scalar types, with the widths the
// host uses on Windows x64 (long is 32 bits there, so every A_long is an
// int32_t here too, which keeps the native build's records the same size).
#pragma once

#include <cstdint>

typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef char A_char;
typedef double A_FpLong;
typedef float A_FpShort;
typedef A_long A_Err;
typedef void* A_Handle;
typedef A_long A_Fixed;
typedef A_u_long A_UFixed;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef uint8_t A_u_char;
typedef uint8_t A_Boolean;
typedef intptr_t A_intptr_t;
typedef uint64_t A_u_longlong;
typedef A_u_longlong A_HandleSize;
typedef A_u_short A_UTF16Char;

// A table slot the module never calls. The host's tables are laid out slot by
// slot, so every slot up to the last one we use is declared under its own
// name; the ones we never call get this deliberately useless type, so that
// nothing can call them through a guessed signature.
typedef void (*SdkUnusedSlot)(void);
