// The row kernels for the baseline instruction set, the reference the wider levels match, and the choice among them
#include "cpu/lens/lens_row_kernels.h"

#define VESK_LENS_KERNEL(name) name##Scalar
#include "cpu/lens/opts/lens_row_kernels_text.h"

namespace vesk {

#if defined(__x86_64__)
void addTermsAvx2(double* sums, const float* values, double m);
void addDifferencesAvx2(double* sums, const double* hi, const double* lo, double m);
void addTermsAvx512(double* sums, const float* values, double m);
void addDifferencesAvx512(double* sums, const double* hi, const double* lo, double m);
#endif

LensRowKernels lensRowKernels(GatherLevel level) {
#if defined(__x86_64__)
    switch (level) {
        case GatherLevel::Avx512:
            return {addTermsAvx512, addDifferencesAvx512};
        case GatherLevel::Avx2:
            return {addTermsAvx2, addDifferencesAvx2};
        case GatherLevel::Scalar:
            break;
    }
#else
    static_cast<void>(level);
#endif
    return {addTermsScalar, addDifferencesScalar};
}

}  // namespace vesk
