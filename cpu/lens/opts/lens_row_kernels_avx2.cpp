// The dense gather's row kernels compiled for AVX2
#define VESK_LENS_KERNEL(name) name##Avx2
#include "cpu/lens/opts/lens_row_kernels_text.h"
