// The gather level's lane layer for AVX-512 (foundation instructions only):
// sixteen float lanes, masks in mask registers. Included only by a file
// compiled with -mavx512f; everything here has internal linkage and is forced
// inline, so no copy of it compiled for AVX-512 can be picked up by code
// outside that file.
#pragma once

#include <immintrin.h>

#include <cstdint>

#define VESK_LANE inline __attribute__((always_inline))

namespace vesk {
namespace {
namespace lanes {

constexpr int32_t kLanes = 16;
using F = __m512;   // float lanes
using I = __m512i;  // 32-bit integer lanes
using M = __mmask16;

// GCC 12's plain forms of some intrinsics pass an undefined source vector that
// its own -Wmaybe-uninitialized then reports; the zero-masked forms with
// every lane enabled are the same instructions without it.
constexpr M kAll = 0xffff;

VESK_LANE F splat(float v) { return _mm512_set1_ps(v); }
VESK_LANE F zero() { return _mm512_setzero_ps(); }
VESK_LANE F add(F a, F b) { return _mm512_add_ps(a, b); }
VESK_LANE F sub(F a, F b) { return _mm512_sub_ps(a, b); }
VESK_LANE F mul(F a, F b) { return _mm512_mul_ps(a, b); }
VESK_LANE F div(F a, F b) { return _mm512_div_ps(a, b); }
// a > b ? a : b, and a < b ? a : b: the second operand whenever the
// comparison fails, NaN and equal zeros included (as MAXPS/MINPS of AVX).
VESK_LANE F maxps(F a, F b) { return _mm512_maskz_max_ps(kAll, a, b); }
VESK_LANE F minps(F a, F b) { return _mm512_maskz_min_ps(kAll, a, b); }
VESK_LANE F floor(F v) { return _mm512_maskz_roundscale_ps(kAll, v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
VESK_LANE F abs(F v) {
    return _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(v), _mm512_set1_epi32(0x7fffffff)));
}
VESK_LANE F load(const float* p) { return _mm512_loadu_ps(p); }
VESK_LANE void store(float* p, F v) { _mm512_storeu_ps(p, v); }

VESK_LANE M greater(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }
VESK_LANE M less(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ); }
VESK_LANE M greaterEqual(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_GE_OQ); }
VESK_LANE M equal(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_EQ_OQ); }
VESK_LANE M lessEqual(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_LE_OQ); }
VESK_LANE bool allSet(M m) { return m == kAll; }
VESK_LANE M andNot(M a, M b) { return static_cast<M>(~a & b); }   // !a && b
VESK_LANE M both(M a, M b) { return static_cast<M>(a & b); }
VESK_LANE F keep(M m, F v) { return _mm512_maskz_mov_ps(m, v); }  // m ? v : 0

VESK_LANE I splatInt(int32_t v) { return _mm512_set1_epi32(v); }
VESK_LANE I iota() { return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
VESK_LANE I addInt(I a, I b) { return _mm512_add_epi32(a, b); }
VESK_LANE I subInt(I a, I b) { return _mm512_sub_epi32(a, b); }
// Truncation toward zero; out-of-range and NaN lanes give INT32_MIN, as the
// scalar conversion does on this processor family.
VESK_LANE I truncate(F v) { return _mm512_maskz_cvttps_epi32(kAll, v); }
VESK_LANE F toFloat(I v) { return _mm512_maskz_cvtepi32_ps(kAll, v); }
VESK_LANE int32_t firstLane(I v) { return _mm_cvtsi128_si32(_mm512_maskz_extracti32x4_epi32(0xf, v, 0)); }
VESK_LANE bool allEqual(I a, I b) { return _mm512_cmpeq_epi32_mask(a, b) == 0xffff; }
VESK_LANE M greaterInt(I a, I b) { return _mm512_cmpgt_epi32_mask(a, b); }
VESK_LANE I selectInt(M m, I a, I b) { return _mm512_mask_blend_epi32(m, a, b); }  // m ? b : a
VESK_LANE I keepInt(M m, I v) { return _mm512_maskz_mov_epi32(m, v); }
VESK_LANE void storeInt(int32_t* p, I v) { _mm512_storeu_si512(p, v); }

// Lanes of m read row[offset] (offsets counted in floats), the others give 0
// and touch no memory.
VESK_LANE F gather(const float* row, I offset, M m) {
    return _mm512_mask_i32gather_ps(_mm512_setzero_ps(), m, offset, row, 4);
}

}  // namespace lanes
}  // namespace
}  // namespace vesk
