// The gather level's lane layer for AVX2: eight float lanes, a mask held as
// all-ones or all-zero lanes. Included only by a file compiled with -mavx2;
// everything here has internal linkage and is forced inline, so no copy of
// it compiled for AVX2 can be picked up by code outside that file.
#pragma once

#include <immintrin.h>

#include <cstdint>

#define VESK_LANE inline __attribute__((always_inline))

namespace vesk {
namespace {
namespace lanes {

constexpr int32_t kLanes = 8;
using F = __m256;   // float lanes
using I = __m256i;  // 32-bit integer lanes
using M = __m256;   // lane mask: all bits set where true

VESK_LANE F splat(float v) { return _mm256_set1_ps(v); }
VESK_LANE F zero() { return _mm256_setzero_ps(); }
VESK_LANE F add(F a, F b) { return _mm256_add_ps(a, b); }
VESK_LANE F sub(F a, F b) { return _mm256_sub_ps(a, b); }
VESK_LANE F mul(F a, F b) { return _mm256_mul_ps(a, b); }
VESK_LANE F div(F a, F b) { return _mm256_div_ps(a, b); }
// a > b ? a : b, and a < b ? a : b: the second operand whenever the
// comparison fails, NaN and equal zeros included.
VESK_LANE F maxps(F a, F b) { return _mm256_max_ps(a, b); }
VESK_LANE F minps(F a, F b) { return _mm256_min_ps(a, b); }
VESK_LANE F floor(F v) { return _mm256_floor_ps(v); }
VESK_LANE F abs(F v) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v); }
VESK_LANE F load(const float* p) { return _mm256_loadu_ps(p); }
VESK_LANE void store(float* p, F v) { _mm256_storeu_ps(p, v); }

VESK_LANE M greater(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
VESK_LANE M less(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
VESK_LANE M greaterEqual(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
VESK_LANE M equal(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
VESK_LANE M lessEqual(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
VESK_LANE bool allSet(M m) { return _mm256_movemask_ps(m) == 0xff; }
VESK_LANE M andNot(M a, M b) { return _mm256_andnot_ps(a, b); }  // !a && b
VESK_LANE M both(M a, M b) { return _mm256_and_ps(a, b); }
VESK_LANE F keep(M m, F v) { return _mm256_and_ps(m, v); }       // m ? v : 0

VESK_LANE I splatInt(int32_t v) { return _mm256_set1_epi32(v); }
VESK_LANE I iota() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
VESK_LANE I addInt(I a, I b) { return _mm256_add_epi32(a, b); }
VESK_LANE I subInt(I a, I b) { return _mm256_sub_epi32(a, b); }
// Truncation toward zero; out-of-range and NaN lanes give INT32_MIN, as the
// scalar conversion does on this processor family.
VESK_LANE I truncate(F v) { return _mm256_cvttps_epi32(v); }
VESK_LANE F toFloat(I v) { return _mm256_cvtepi32_ps(v); }
VESK_LANE int32_t firstLane(I v) { return _mm256_cvtsi256_si32(v); }
VESK_LANE bool allEqual(I a, I b) { return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1; }
VESK_LANE M greaterInt(I a, I b) { return _mm256_castsi256_ps(_mm256_cmpgt_epi32(a, b)); }
VESK_LANE I selectInt(M m, I a, I b) { return _mm256_blendv_epi8(a, b, _mm256_castps_si256(m)); }  // m ? b : a
VESK_LANE I keepInt(M m, I v) { return _mm256_and_si256(_mm256_castps_si256(m), v); }
VESK_LANE void storeInt(int32_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Lanes of m read row[offset] (offsets counted in floats), the others give 0
// and touch no memory.
VESK_LANE F gather(const float* row, I offset, M m) {
    return _mm256_mask_i32gather_ps(_mm256_setzero_ps(), row, offset, m, 4);
}

}  // namespace lanes
}  // namespace
}  // namespace vesk
