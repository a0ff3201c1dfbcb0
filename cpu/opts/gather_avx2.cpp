// Compiled with -mavx2 (this file only). Everything defined here has internal
// linkage, and besides intrinsics and compiler builtins the file uses only the
// pattern vector's data() and size(): an inline library function instantiated
// here is compiled for AVX2 and could be the copy the linker keeps for the
// whole module, which would then fault on older CPUs.
//
// Each lane runs the per-pixel sample loop of gatherPixel for one of eight
// adjacent output pixels, with the same float operations in the same order:
// separate multiplies and adds (no fused multiply-add), a true division, floor
// where the reference floors, and min/max operand orders chosen so that NaN
// and signed zeros come out as std::min/std::max give them.
#include "cpu/opts/gather_avx2.h"

#include <immintrin.h>

#include <climits>
#include <cstddef>
#include <cstdint>

#include "cpu/gather_shared.h"

namespace vesk {

namespace {

constexpr int32_t kLanes = 8;

#define VESK_INLINE inline __attribute__((always_inline))

// std::max(v, lo), i.e. v < lo ? lo : v: MAXPS returns its second operand
// unless the first is greater, so NaN and equal zeros give v.
VESK_INLINE __m256 maxAsStd(__m256 v, __m256 lo) {
    return _mm256_max_ps(lo, v);
}

// std::min(v, hi), i.e. hi < v ? hi : v.
VESK_INLINE __m256 minAsStd(__m256 v, __m256 hi) {
    return _mm256_min_ps(hi, v);
}

// std::clamp(v, lo, hi) as libstdc++ and the reference evaluate it.
VESK_INLINE __m256 clampAsStd(__m256 v, __m256 lo, __m256 hi) {
    return minAsStd(maxAsStd(v, lo), hi);
}

// clamp01 of the settings sanitiser: non-finite gives 0, then the float
// limit, then 0..1.
VESK_INLINE __m256 clamp01x8(__m256 v) {
    const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v);
    const __m256 finite = _mm256_cmp_ps(magnitude, _mm256_set1_ps(__builtin_inff()), _CMP_LT_OQ);
    const __m256 sane =
        _mm256_and_ps(finite, clampAsStd(v, _mm256_set1_ps(-1000000.0f), _mm256_set1_ps(1000000.0f)));
    return clampAsStd(sane, _mm256_setzero_ps(), _mm256_set1_ps(1.0f));
}

// lower + (upper - lower) * fy of the reference's bilinear blend.
VESK_INLINE __m256 bilinear(__m256 v00, __m256 v10, __m256 v01, __m256 v11, __m256 fx, __m256 fy) {
    const __m256 upper = _mm256_add_ps(v01, _mm256_mul_ps(_mm256_sub_ps(v11, v01), fx));
    const __m256 lower = _mm256_add_ps(v00, _mm256_mul_ps(_mm256_sub_ps(v10, v00), fx));
    return _mm256_add_ps(lower, _mm256_mul_ps(_mm256_sub_ps(upper, lower), fy));
}

VESK_INLINE __m256 brightnessWeight(__m256 channel, __m256 inv, __m256 gain) {
    const __m256 s = clampAsStd(_mm256_mul_ps(channel, inv), _mm256_setzero_ps(), _mm256_set1_ps(kGatherStraightCap));
    const __m256 q = _mm256_mul_ps(_mm256_mul_ps(s, s), s);
    const __m256 s9 = _mm256_mul_ps(_mm256_mul_ps(q, q), q);
    return _mm256_floor_ps(_mm256_add_ps(_mm256_mul_ps(s9, gain), _mm256_set1_ps(kGatherWeightOffset)));
}

// One buffer row as sourceBufferAt reaches it: the clamped row's first float,
// or null when the row is outside the buffer (every read gives 0).
VESK_INLINE const float* bufferRow(const SourceBuffer& buffer, int32_t y, bool repeatEdges) {
    if (repeatEdges) {
        y = y > buffer.y1 - 1 ? buffer.y1 - 1 : (y < buffer.y0 ? buffer.y0 : y);
    }
    if (buffer.pixels == nullptr || y < buffer.y0 || y >= buffer.y1) {
        return nullptr;
    }
    const std::size_t width = buffer.x1 > buffer.x0 ? static_cast<std::size_t>(buffer.x1 - buffer.x0) : 0;
    return reinterpret_cast<const float*>(buffer.pixels + static_cast<std::size_t>(y - buffer.y0) * width);
}

// Eight buffer columns as sourceBufferAt reaches them: the float offset of
// each entry within its row and a mask of the lanes inside the buffer.
struct Columns {
    __m256i offset;
    __m256 inside;
};

struct ColumnBounds {
    __m256i x0;
    __m256i x1;
    __m256i last;  // x1 - 1
    bool repeatEdges;
};

VESK_INLINE Columns bufferColumns(__m256i x, const ColumnBounds& bounds) {
    if (bounds.repeatEdges) {
        // x > last ? last : (x < x0 ? x0 : x), both tests on the unclamped x.
        const __m256i above = _mm256_cmpgt_epi32(x, bounds.last);
        const __m256i below = _mm256_cmpgt_epi32(bounds.x0, x);
        x = _mm256_blendv_epi8(_mm256_blendv_epi8(x, bounds.x0, below), bounds.last, above);
    }
    const __m256i inside = _mm256_andnot_si256(_mm256_cmpgt_epi32(bounds.x0, x), _mm256_cmpgt_epi32(bounds.x1, x));
    const __m256i offset = _mm256_and_si256(inside, _mm256_slli_epi32(_mm256_sub_epi32(x, bounds.x0), 2));
    return {offset, _mm256_castsi256_ps(inside)};
}

struct Texels {
    __m256 r;
    __m256 g;
    __m256 b;
    __m256 a;
};

// Lanes outside the buffer read (0, 0, 0, 0); masked-off lanes touch no memory.
VESK_INLINE Texels fetch(const float* row, const Columns& columns) {
    const __m256 zero = _mm256_setzero_ps();
    if (row == nullptr) {
        return {zero, zero, zero, zero};
    }
    return {_mm256_mask_i32gather_ps(zero, row + 0, columns.offset, columns.inside, 4),
            _mm256_mask_i32gather_ps(zero, row + 1, columns.offset, columns.inside, 4),
            _mm256_mask_i32gather_ps(zero, row + 2, columns.offset, columns.inside, 4),
            _mm256_mask_i32gather_ps(zero, row + 3, columns.offset, columns.inside, 4)};
}

// highlightWeight for a threshold above 0, with its band worked out once.
struct Highlight {
    __m256 threshold;
    __m256 band;
    bool hardStep;
};

VESK_INLINE __m256 highlightWeight(__m256 luma, const Highlight& highlight) {
    const __m256 one = _mm256_set1_ps(1.0f);
    if (highlight.hardStep) {
        return _mm256_and_ps(_mm256_cmp_ps(luma, highlight.threshold, _CMP_GE_OQ), one);
    }
    const __m256 c = clamp01x8(_mm256_div_ps(_mm256_sub_ps(luma, highlight.threshold), highlight.band));
    const __m256 rise = _mm256_sub_ps(_mm256_set1_ps(3.0f), _mm256_mul_ps(_mm256_set1_ps(2.0f), c));
    return _mm256_mul_ps(_mm256_mul_ps(c, c), rise);
}

// Runs the sample loop for the eight pixels i .. i+7 of row j and resolves them.
void gatherEight(const GatherContext& context, int32_t i, int32_t j, const ColumnBounds& bounds,
                 const Highlight& highlight, bool useThreshold) {
    const SourceBuffer& buffer = *context.buffer;
    const bool repeatEdges = context.settings.repeatEdges;
    const SampleOffset* const offsets = context.pattern->data();
    const std::size_t count = context.pattern->size();

    const __m256 X = _mm256_cvtepi32_ps(
        _mm256_add_epi32(_mm256_set1_epi32(i + context.output.originX), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    const float Y = static_cast<float>(j + context.output.originY);
    const __m256 gain = _mm256_set1_ps(context.settings.gain);
    const __m256 alphaFloor = _mm256_set1_ps(kGatherAlphaFloor);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 lumaR = _mm256_set1_ps(kGatherLumaR);
    const __m256 lumaG = _mm256_set1_ps(kGatherLumaG);
    const __m256 lumaB = _mm256_set1_ps(kGatherLumaB);

    __m256 SR = _mm256_setzero_ps(), SG = _mm256_setzero_ps(), SB = _mm256_setzero_ps();
    __m256 WR = _mm256_setzero_ps(), WG = _mm256_setzero_ps(), WB = _mm256_setzero_ps();
    __m256 SA = _mm256_setzero_ps();
    __m256 TR = _mm256_setzero_ps(), TG = _mm256_setzero_ps(), TB = _mm256_setzero_ps();

    for (std::size_t k = 0; k < count; ++k) {
        // The row is the same for all eight pixels, so y is worked out once.
        const float sy = offsets[k].y * context.radiusY + Y;
        const int32_t iy = static_cast<int32_t>(__builtin_floorf(sy));
        const __m256 fy = _mm256_set1_ps(sy - static_cast<float>(iy));
        const float* const rowBelow = bufferRow(buffer, iy + 1, repeatEdges);
        const float* const rowAt = bufferRow(buffer, iy, repeatEdges);

        const __m256 sx = _mm256_add_ps(_mm256_set1_ps(offsets[k].x * context.radiusX), X);
        const __m256i ix = _mm256_cvttps_epi32(_mm256_floor_ps(sx));
        const __m256 fx = _mm256_sub_ps(sx, _mm256_cvtepi32_ps(ix));
        const Columns left = bufferColumns(ix, bounds);
        const Columns right = bufferColumns(_mm256_add_epi32(ix, _mm256_set1_epi32(1)), bounds);

        const Texels v11 = fetch(rowBelow, right);
        const Texels v01 = fetch(rowBelow, left);
        const Texels v10 = fetch(rowAt, right);
        const Texels v00 = fetch(rowAt, left);
        const __m256 R = bilinear(v00.r, v10.r, v01.r, v11.r, fx, fy);
        const __m256 G = bilinear(v00.g, v10.g, v01.g, v11.g, fx, fy);
        const __m256 B = bilinear(v00.b, v10.b, v01.b, v11.b, fx, fy);
        const __m256 A = bilinear(v00.a, v10.a, v01.a, v11.a, fx, fy);

        const __m256 opaque = _mm256_cmp_ps(A, alphaFloor, _CMP_GT_OQ);
        const __m256 inv = _mm256_and_ps(opaque, _mm256_div_ps(one, A));
        const __m256 wR = brightnessWeight(R, inv, gain);
        const __m256 wG = brightnessWeight(G, inv, gain);
        const __m256 wB = brightnessWeight(B, inv, gain);

        SR = _mm256_add_ps(SR, _mm256_mul_ps(wR, R));
        SG = _mm256_add_ps(SG, _mm256_mul_ps(wG, G));
        SB = _mm256_add_ps(SB, _mm256_mul_ps(wB, B));
        WR = _mm256_add_ps(WR, _mm256_mul_ps(wR, A));
        WG = _mm256_add_ps(WG, _mm256_mul_ps(wG, A));
        WB = _mm256_add_ps(WB, _mm256_mul_ps(wB, A));
        SA = _mm256_add_ps(SA, A);

        if (useThreshold) {
            const __m256 weighted = _mm256_add_ps(
                _mm256_add_ps(_mm256_mul_ps(lumaR, R), _mm256_mul_ps(lumaG, G)), _mm256_mul_ps(lumaB, B));
            const __m256 luma = _mm256_and_ps(opaque, _mm256_div_ps(weighted, A));
            const __m256 h = _mm256_mul_ps(highlightWeight(luma, highlight), A);
            TR = _mm256_add_ps(TR, _mm256_mul_ps(wR, h));
            TG = _mm256_add_ps(TG, _mm256_mul_ps(wG, h));
            TB = _mm256_add_ps(TB, _mm256_mul_ps(wB, h));
        }
    }

    // Unaligned stores: mingw-w64 cannot promise a 32-byte aligned stack.
    float sums[10][kLanes];
    _mm256_storeu_ps(sums[0], SR);
    _mm256_storeu_ps(sums[1], SG);
    _mm256_storeu_ps(sums[2], SB);
    _mm256_storeu_ps(sums[3], WR);
    _mm256_storeu_ps(sums[4], WG);
    _mm256_storeu_ps(sums[5], WB);
    _mm256_storeu_ps(sums[6], SA);
    _mm256_storeu_ps(sums[7], TR);
    _mm256_storeu_ps(sums[8], TG);
    _mm256_storeu_ps(sums[9], TB);
    for (int32_t lane = 0; lane < kLanes; ++lane) {
        const GatherSums pixel{sums[0][lane], sums[1][lane], sums[2][lane], sums[3][lane], sums[4][lane],
                               sums[5][lane], sums[6][lane], sums[7][lane], sums[8][lane], sums[9][lane]};
        resolveGatherPixel(context, i + lane, j, pixel);
    }
}

#undef VESK_INLINE

}  // namespace

void gatherRowAvx2(const GatherContext& context, int32_t j) {
    const int32_t width = context.output.width;
    const SourceBuffer& buffer = *context.buffer;
    const int32_t bufferWidth = buffer.x1 > buffer.x0 ? buffer.x1 - buffer.x0 : 0;

    // The gathers address a row's floats with 32-bit offsets; a row too wide
    // for them (over half a billion pixels) takes the reference path.
    int32_t i = 0;
    if (bufferWidth <= INT32_MAX / 4) {
        const ColumnBounds bounds{_mm256_set1_epi32(buffer.x0), _mm256_set1_epi32(buffer.x1),
                                  _mm256_set1_epi32(buffer.x1 - 1), context.settings.repeatEdges};
        const bool useThreshold = context.settings.threshold > 0.0f;
        const float band = useThreshold ? highlightBand(context.settings) : 0.0f;
        const Highlight highlight{_mm256_set1_ps(context.settings.threshold), _mm256_set1_ps(band),
                                  band < kGatherAlphaFloor};
        for (; i + kLanes <= width; i += kLanes) {
            gatherEight(context, i, j, bounds, highlight, useThreshold);
        }
    }
    // The last width % 8 columns (or a whole over-wide row) one by one.
    for (; i < width; ++i) {
        gatherPixel(context, i, j);
    }
}

}  // namespace vesk
