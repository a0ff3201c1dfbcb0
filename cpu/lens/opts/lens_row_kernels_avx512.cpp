// The dense gather's row kernels compiled for AVX-512F
#define VESK_LENS_KERNEL(name) name##Avx512
#include "cpu/lens/opts/lens_row_kernels_text.h"
