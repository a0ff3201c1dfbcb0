// The SIMD gather, written once over the lane layer in lanes:: (lanes_avx2.h,
// lanes_avx512.h); each level file includes one lane layer and then this text.
//
// Each lane runs the sample loop of gatherPixel for one of kLanes adjacent
// output pixels, with the same float operations in the same order: separate
// multiplies and adds (no fused multiply-add), a true division, floor where
// the reference floors, and min/max operand orders chosen so that NaN and
// signed zeros come out as std::min/std::max give them.
//
// The taps of one pattern entry sit, for adjacent pixels, in adjacent buffer
// columns ix, ix+1, ...: within the planes they are plain vector loads. Lanes
// whose columns are not consecutive (rounding moved one lane's floor) or that
// leave the planes take the exact path, masked gathers with sourceBufferAt's
// clamping or zero fill.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu/gather_frame.h"
#include "cpu/gather_shared.h"

namespace vesk {
namespace {
namespace opts {

using namespace lanes;

// Entries a row plans on the stack; the module's patterns hold at most 1000.
constexpr int32_t kMaxTaps = 1024;

// std::max(v, lo), i.e. v < lo ? lo : v.
VESK_LANE F maxAsStd(F v, F lo) { return maxps(lo, v); }
// std::min(v, hi), i.e. hi < v ? hi : v.
VESK_LANE F minAsStd(F v, F hi) { return minps(hi, v); }
// std::clamp(v, lo, hi) as libstdc++ and the reference evaluate it.
VESK_LANE F clampAsStd(F v, F lo, F hi) { return minAsStd(maxAsStd(v, lo), hi); }

// sanitize of the settings sanitiser: non-finite gives 0, then the float
// limit.
VESK_LANE F sanitize(F v) {
    const M finite = less(abs(v), splat(__builtin_inff()));
    return keep(finite, clampAsStd(v, splat(-1000000.0f), splat(1000000.0f)));
}

// clamp01 of the settings sanitiser: sanitize, then 0..1.
VESK_LANE F clamp01(F v) { return clampAsStd(sanitize(v), zero(), splat(1.0f)); }

// lower + (upper - lower) * fy of the reference's bilinear blend.
VESK_LANE F bilinear(F v00, F v10, F v01, F v11, F fx, F fy) {
    const F upper = add(v01, mul(sub(v11, v01), fx));
    const F lower = add(v00, mul(sub(v10, v00), fx));
    return add(lower, mul(sub(upper, lower), fy));
}

VESK_LANE F brightnessWeight(F channel, F inv, F gain) {
    const F s = clampAsStd(mul(channel, inv), zero(), splat(kGatherStraightCap));
    const F q = mul(mul(s, s), s);
    const F s9 = mul(mul(q, q), q);
    return floor(add(mul(s9, gain), splat(kGatherWeightOffset)));
}

VESK_LANE F highlightWeight(F luma, const GatherFrame& frame) {
    if (frame.hardStep) {
        return keep(greaterEqual(luma, splat(frame.threshold)), splat(1.0f));
    }
    const F c = clamp01(div(sub(luma, splat(frame.threshold)), splat(frame.band)));
    return mul(mul(c, c), sub(splat(3.0f), mul(splat(2.0f), c)));
}

// One channel of the bilinear sample for lanes whose columns are the run
// u0, u0+1, ... of the planes: the taps are plain loads from the channel's
// plane in the two rows.
VESK_LANE F blendRun(const float* at, const float* below, F fx, F fy) {
    return bilinear(load(at), load(at + 1), load(below), load(below + 1), fx, fy);
}

// Any columns, as sourceBufferAt reaches them: clamped into the planes when
// the edges repeat, else 0 outside them. Exact because the planes hold every
// buffer column and, beyond it, what sourceBufferAt gives there.
struct Columns {
    I offset;  // floats from the row's first plane column
    M inside;
};

VESK_LANE Columns columns(I x, const GatherFrame& frame) {
    const I x0 = splatInt(frame.planeX0);
    const I last = splatInt(frame.planeX1 - 1);
    if (frame.repeatEdges) {
        // x > last ? last : (x < x0 ? x0 : x), both tests on the unclamped x.
        const M above = greaterInt(x, last);
        const M below = greaterInt(x0, x);
        x = selectInt(above, selectInt(below, x, x0), last);
    }
    const M inside = andNot(greaterInt(x0, x), greaterInt(splatInt(frame.planeX1), x));
    return {keepInt(inside, subInt(x, x0)), inside};
}

// One channel of the bilinear sample for lanes with any columns.
VESK_LANE F blendAny(const float* at, const float* below, const Columns& left, const Columns& right, F fx, F fy) {
    return bilinear(gather(at, left.offset, left.inside), gather(at, right.offset, right.inside),
                    gather(below, left.offset, left.inside), gather(below, right.offset, right.inside), fx, fy);
}

// Columns between two prefetches (one cache line of floats), and how far ahead.
constexpr int32_t kPrefetchStep = 16;
constexpr int32_t kPrefetchAhead = 96;

// Samples handed from the first phase of the sample loop to the second.
constexpr int32_t kChunk = 16;

// The bilinear sample of pattern entry `tap` for all lanes, and 1/A, stored
// at `out` (R, G, B, A, inv, each kLanes floats).
VESK_LANE void blendSample(const GatherFrame& frame, const GatherTap& tap, F X, I runBase, int32_t lastRunStart,
                           float* out) {
    const std::ptrdiff_t channelStride = frame.channelStride;
    const F sx = add(splat(tap.offsetX), X);
    const I ix = truncate(floor(sx));
    const F fx = sub(sx, toFloat(ix));
    const F fy = splat(tap.fy);

    F R, G, B, A;
    const I run = subInt(ix, runBase);
    const int32_t u0 = firstLane(run);
    if (allEqual(run, splatInt(u0)) && u0 >= 0 && u0 <= lastRunStart) {
        const float* const at = tap.rowAt + u0;
        const float* const below = tap.rowBelow + u0;
        A = blendRun(at + 3 * channelStride, below + 3 * channelStride, fx, fy);
        R = blendRun(at, below, fx, fy);
        G = blendRun(at + channelStride, below + channelStride, fx, fy);
        B = blendRun(at + 2 * channelStride, below + 2 * channelStride, fx, fy);
    } else {
        const Columns left = columns(ix, frame);
        const Columns right = columns(addInt(ix, splatInt(1)), frame);
        const float* const at = tap.rowAt;
        const float* const below = tap.rowBelow;
        A = blendAny(at + 3 * channelStride, below + 3 * channelStride, left, right, fx, fy);
        R = blendAny(at, below, left, right, fx, fy);
        G = blendAny(at + channelStride, below + channelStride, left, right, fx, fy);
        B = blendAny(at + 2 * channelStride, below + 2 * channelStride, left, right, fx, fy);
    }
    // Where every lane is opaque, 1 / A is 1 without the division, the
    // slowest instruction of the sample; most layers are opaque nearly
    // everywhere.
    const F one = splat(1.0f);
    const F inv = allSet(equal(A, one)) ? one : keep(greater(A, splat(kGatherAlphaFloor)), div(one, A));
    store(out, R);
    store(out + kLanes, G);
    store(out + 2 * kLanes, B);
    store(out + 3 * kLanes, A);
    store(out + 4 * kLanes, inv);
}

// The ten running sums of kLanes adjacent output pixels.
struct GroupSums {
    F colourR, colourG, colourB;
    F weightR, weightG, weightB;
    F alpha;
    F highlightR, highlightG, highlightB;
};

// trunc(clamp01(v) * scale + 0.5), as writePixel quantises.
VESK_LANE I quantize(F v, F scale) { return truncate(add(mul(clamp01(v), scale), splat(0.5f))); }

// resolveGatherPixel and writePixel for the first `lanesUsed` pixels of a
// group whose source is not mixed back in: the same operations, in lanes.
template <bool kThreshold>
VESK_LANE void resolveGroup(const GatherFrame& frame, int32_t i, int32_t j, int32_t lanesUsed, const GroupSums& sums) {
    // std::max(floor, w) keeps the floor when w is not above it, NaN included.
    const F floorValue = splat(kGatherDenominatorFloor);
    const F dR = maxps(sums.weightR, floorValue);
    const F dG = maxps(sums.weightG, floorValue);
    const F dB = maxps(sums.weightB, floorValue);
    const F meanA = div(sums.alpha, splat(frame.sampleCount));
    F r = mul(div(sums.colourR, dR), meanA);
    F g = mul(div(sums.colourG, dG), meanA);
    F b = mul(div(sums.colourB, dB), meanA);
    F a = meanA;
    if constexpr (kThreshold) {
        // std::max({R, G, B}) takes a later value only when it is larger.
        F k = div(sums.highlightR, dR);
        k = maxps(div(sums.highlightG, dG), k);
        k = maxps(div(sums.highlightB, dB), k);
        k = clamp01(k);
        r = mul(r, k);
        g = mul(g, k);
        b = mul(b, k);
        a = mul(k, meanA);
    }
    if (frame.outPixels == nullptr) {
        return;
    }
    unsigned char* const row = frame.outPixels + j * frame.outRowBytes;
    // Unaligned stores: mingw-w64 cannot promise an aligned stack for wide vectors.
    if (frame.outDepth == kDepth8 || frame.outDepth == kDepth16) {
        const F scale = splat(frame.outDepth == kDepth8 ? 255.0f : 32768.0f);
        int32_t q[4][kLanes];
        storeInt(q[0], quantize(clamp01(a), scale));
        storeInt(q[1], quantize(r, scale));
        storeInt(q[2], quantize(g, scale));
        storeInt(q[3], quantize(b, scale));
        if (frame.outDepth == kDepth8) {
            unsigned char* p = row + std::ptrdiff_t{i} * 4;
            for (int32_t lane = 0; lane < lanesUsed; ++lane, p += 4) {
                p[0] = static_cast<unsigned char>(q[0][lane]);
                p[1] = static_cast<unsigned char>(q[1][lane]);
                p[2] = static_cast<unsigned char>(q[2][lane]);
                p[3] = static_cast<unsigned char>(q[3][lane]);
            }
        } else {
            unsigned char* p = row + std::ptrdiff_t{i} * 8;
            for (int32_t lane = 0; lane < lanesUsed; ++lane, p += 8) {
                const uint16_t pixel[4] = {static_cast<uint16_t>(q[0][lane]), static_cast<uint16_t>(q[1][lane]),
                                           static_cast<uint16_t>(q[2][lane]), static_cast<uint16_t>(q[3][lane])};
                __builtin_memcpy(p, pixel, sizeof(pixel));
            }
        }
    } else if (frame.outDepth == kDepthFloat) {
        // Float output keeps colour above 1 (over-bright highlights).
        float v[4][kLanes];
        store(v[0], clamp01(a));
        store(v[1], sanitize(r));
        store(v[2], sanitize(g));
        store(v[3], sanitize(b));
        unsigned char* p = row + std::ptrdiff_t{i} * 16;
        for (int32_t lane = 0; lane < lanesUsed; ++lane, p += 16) {
            const float pixel[4] = {v[0][lane], v[1][lane], v[2][lane], v[3][lane]};
            __builtin_memcpy(p, pixel, sizeof(pixel));
        }
    }
}

// Runs the sample loop for pixels i .. i+kLanes-1 of row j and resolves the
// first `columnsLeft` of them (the rest lie beyond the row and are dropped).
// The loop runs in two phases per chunk of entries, the bilinear samples and
// their divisions first, then the weights and sums: each sample is a long
// chain of dependent operations, and split so, the chains of many samples
// overlap in the processor. The sums still add the samples in pattern order.
template <bool kThreshold>
void gatherGroup(const GatherFrame& frame, const GatherTap* taps, int32_t i, int32_t j, int32_t columnsLeft) {
    const F X = toFloat(addInt(splatInt(i + frame.originX), iota()));
    // Lane L of a run of consecutive in-plane columns starting at plane
    // column u0 holds ix = planeX0 + u0 + L.
    const I runBase = addInt(iota(), splatInt(frame.planeX0));
    const int32_t lastRunStart = frame.planeX1 - frame.planeX0 - kLanes - 1;
    const F gain = splat(frame.gain);
    const F alphaFloor = splat(kGatherAlphaFloor);

    F SR = zero(), SG = zero(), SB = zero();
    F WR = zero(), WG = zero(), WB = zero();
    F SA = zero();
    F TR = zero(), TG = zero(), TB = zero();

    float blended[kChunk][5 * kLanes];
    for (int32_t first = 0; first < frame.count; first += kChunk) {
        const int32_t n = frame.count - first < kChunk ? frame.count - first : kChunk;
        for (int32_t k = 0; k < n; ++k) {
            blendSample(frame, taps[first + k], X, runBase, lastRunStart, blended[k]);
        }
        for (int32_t k = 0; k < n; ++k) {
            const F R = load(blended[k]);
            const F G = load(blended[k] + kLanes);
            const F B = load(blended[k] + 2 * kLanes);
            const F A = load(blended[k] + 3 * kLanes);
            const F inv = load(blended[k] + 4 * kLanes);
            const F wR = brightnessWeight(R, inv, gain);
            const F wG = brightnessWeight(G, inv, gain);
            const F wB = brightnessWeight(B, inv, gain);

            SR = add(SR, mul(wR, R));
            SG = add(SG, mul(wG, G));
            SB = add(SB, mul(wB, B));
            WR = add(WR, mul(wR, A));
            WG = add(WG, mul(wG, A));
            WB = add(WB, mul(wB, A));
            SA = add(SA, A);

            if constexpr (kThreshold) {
                const F weighted =
                    add(add(mul(splat(kGatherLumaR), R), mul(splat(kGatherLumaG), G)), mul(splat(kGatherLumaB), B));
                const F luma = keep(greater(A, alphaFloor), div(weighted, A));
                const F h = mul(highlightWeight(luma, frame), A);
                TR = add(TR, mul(wR, h));
                TG = add(TG, mul(wG, h));
                TB = add(TB, mul(wB, h));
            }
        }
    }

    const int32_t lanesUsed = columnsLeft < kLanes ? columnsLeft : kLanes;
    if (!frame.mixesSource) {
        resolveGroup<kThreshold>(frame, i, j, lanesUsed, GroupSums{SR, SG, SB, WR, WG, WB, SA, TR, TG, TB});
        return;
    }
    // Unaligned stores: mingw-w64 cannot promise an aligned stack for wide vectors.
    float sums[10][kLanes];
    store(sums[0], SR);
    store(sums[1], SG);
    store(sums[2], SB);
    store(sums[3], WR);
    store(sums[4], WG);
    store(sums[5], WB);
    store(sums[6], SA);
    store(sums[7], TR);
    store(sums[8], TG);
    store(sums[9], TB);
    for (int32_t lane = 0; lane < lanesUsed; ++lane) {
        const GatherSums pixel{sums[0][lane], sums[1][lane], sums[2][lane], sums[3][lane], sums[4][lane],
                               sums[5][lane], sums[6][lane], sums[7][lane], sums[8][lane], sums[9][lane]};
        resolveGatherPixel(*frame.context, i + lane, j, pixel);
    }
}

template <bool kThreshold>
void gatherRowWith(const GatherFrame& frame, int32_t j, int32_t firstPixel, int32_t endPixel) {
    GatherTap taps[kMaxTaps];
    planGatherRow(frame, j, taps);
    // The buffer rows the row's samples read, first to last.
    const float* first = nullptr;
    const float* last = nullptr;
    for (int32_t k = 0; k < 2 * frame.count; ++k) {
        const float* row = k % 2 == 0 ? taps[k / 2].rowAt : taps[k / 2].rowBelow;
        if (row != frame.zeroRow) {
            first = first == nullptr || row < first ? row : first;
            last = last == nullptr || row > last ? row : last;
        }
    }
    for (int32_t i = firstPixel; i < endPixel; i += kLanes) {
        if (first != nullptr && (i % kPrefetchStep) == 0) {
            // A row sweeps its samples' rows across the planes, more streams
            // than the hardware follows: ask for the lines ahead.
            const std::ptrdiff_t ahead = std::ptrdiff_t{i} + frame.originX - frame.planeX0 + kPrefetchAhead;
            for (const float* row = first; row <= last; row += frame.rowStride) {
                for (int32_t c = 0; c < 4 && ahead < frame.channelStride; ++c) {
                    __builtin_prefetch(row + c * frame.channelStride + ahead);
                }
            }
        }
        gatherGroup<kThreshold>(frame, taps, i, j, endPixel - i);
    }
}

// Pixels first .. end - 1 of output row j.
void gatherRow(const GatherFrame& frame, int32_t j, int32_t first, int32_t end) {
    if (frame.count > kMaxTaps) {
        // Longer than any pattern the module builds: the reference, exactly.
        ::vesk::gatherRowPart(*frame.context, j, first, end);
    } else if (frame.useThreshold) {
        gatherRowWith<true>(frame, j, first, end);
    } else {
        gatherRowWith<false>(frame, j, first, end);
    }
}

}  // namespace opts
}  // namespace
}  // namespace vesk
