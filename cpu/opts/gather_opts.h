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

// floor(s^9 * gain + 5), s^9 as the reference forms it.
VESK_LANE F weightOf(F s, F gain) {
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

// Samples handed from the first phase of the sample loop to the second:
// enough to overlap their chains, few enough that two rows' samples stay in
// the first-level cache (measured: 8 beats 4, 16 and 32 with eight lanes,
// and ties with sixteen).
constexpr int32_t kChunk = 8;
static_assert(kChunk <= 32, "a chunk's opaque samples are the bits of a 32-bit mask");

// One bilinear sample of all lanes whose columns are the run start,
// start+1, ... of the planes. Where both buffer rows hold alpha exactly 1
// across the run, the blended alpha is 1 + 0 * f = 1 (the fractions are
// finite) and is not worked out.
VESK_LANE bool opaqueAcross(const GatherTap& tap, int64_t start) {
    return start >= tap.opaqueBegin && start + kLanes < tap.opaqueEnd;
}

VESK_LANE bool blendRunSample(const GatherTap& tap, std::ptrdiff_t channelStride, int64_t start, F fx, F fy, F& R,
                              F& G, F& B, F& A) {
    const float* const at = tap.rowAt + start;
    const float* const below = tap.rowBelow + start;
    const bool opaque = opaqueAcross(tap, start);
    A = opaque ? splat(1.0f) : blendRun(at + 3 * channelStride, below + 3 * channelStride, fx, fy);
    R = blendRun(at, below, fx, fy);
    G = blendRun(at + channelStride, below + channelStride, fx, fy);
    B = blendRun(at + 2 * channelStride, below + 2 * channelStride, fx, fy);
    return opaque;
}

// Where the lanes' taps of an entry lie across the columns: from plane
// column `start` on, one column a lane, when `start` is at or above 0;
// elsewhere (start -1) at the columns ix. fx is sx - floor(sx) either way.
struct Placement {
    int64_t start;
    F fx;
    I ix;
};

VESK_LANE Placement place(const GatherTap& tap, F X, I runBase, int64_t firstColumn, int32_t lastRunStart) {
    const F sx = add(splat(tap.offsetX), X);
    const int64_t exactStart = firstColumn + tap.column;
    if (tap.exactColumn && exactStart >= 0 && exactStart <= lastRunStart) {
        // The columns are column + X: the loads' addresses wait on no vector
        // floor, and ix as a float is X + column, exactly (whole numbers
        // below 2^24).
        return {exactStart, sub(sx, add(X, splat(static_cast<float>(tap.column)))), splatInt(0)};
    }
    const I ix = truncate(floor(sx));
    const F fx = sub(sx, toFloat(ix));
    const I run = subInt(ix, runBase);
    const int32_t u0 = firstLane(run);
    const bool inRun = allEqual(run, splatInt(u0)) && u0 >= 0 && u0 <= lastRunStart;
    return {inRun ? int64_t{u0} : -1, fx, ix};
}

// Stores a blended sample at `out` (R, G, B, A, inv, each kLanes floats);
// an opaque one only its colours, its A and 1 / A being 1. Where every lane
// is 1 without the shortcut, 1 / A is 1 without the division, the slowest
// instruction of the sample; most layers are opaque nearly everywhere.
VESK_LANE void storeSample(float* out, F R, F G, F B, F A, bool opaque) {
    store(out, R);
    store(out + kLanes, G);
    store(out + 2 * kLanes, B);
    if (opaque) {
        return;
    }
    const F one = splat(1.0f);
    const F inv = allSet(equal(A, one)) ? one : keep(greater(A, splat(kGatherAlphaFloor)), div(one, A));
    store(out + 3 * kLanes, A);
    store(out + 4 * kLanes, inv);
}

// The bilinear sample of pattern entry `tap` for all lanes, and 1/A, stored
// at `out`. `firstColumn` is the plane column of the group's first output
// column. True when A is 1 in every lane because both rows are opaque across
// the run.
VESK_LANE bool blendSample(const GatherFrame& frame, const GatherTap& tap, F X, I runBase, int64_t firstColumn,
                           int32_t lastRunStart, float* out) {
    const std::ptrdiff_t channelStride = frame.channelStride;
    const Placement at = place(tap, X, runBase, firstColumn, lastRunStart);
    F R, G, B, A;
    bool opaque = false;
    if (at.start >= 0) {
        opaque = blendRunSample(tap, channelStride, at.start, at.fx, splat(tap.fy), R, G, B, A);
    } else {
        const F fy = splat(tap.fy);
        const Columns left = columns(at.ix, frame);
        const Columns right = columns(addInt(at.ix, splatInt(1)), frame);
        const float* const above = tap.rowAt;
        const float* const below = tap.rowBelow;
        A = blendAny(above + 3 * channelStride, below + 3 * channelStride, left, right, at.fx, fy);
        R = blendAny(above, below, left, right, at.fx, fy);
        G = blendAny(above + channelStride, below + channelStride, left, right, at.fx, fy);
        B = blendAny(above + 2 * channelStride, below + 2 * channelStride, left, right, at.fx, fy);
    }
    storeSample(out, R, G, B, A, opaque);
    return opaque;
}

// v0 + (v1 - v0) * fx of two neighbouring columns: the blend along one buffer
// row that bilinear forms first.
VESK_LANE F alongRow(const float* at, F fx) {
    const F v0 = load(at);
    return add(v0, mul(sub(load(at + 1), v0), fx));
}

// lower + (upper - lower) * fy, bilinear's blend across the two rows.
VESK_LANE F acrossRows(F lower, F upper, F fy) { return add(lower, mul(sub(upper, lower), fy)); }

// The samples of one entry for two output rows whose taps differ by one
// buffer row with the same fraction fy (`second`'s upper row is `first`'s
// lower one): the columns and fx are the same in both rows, so the blend
// along the shared row is the same operations on the same values, formed
// once. Stores each row's sample and sets its opacity as blendSample does.
VESK_LANE void blendPairSample(const GatherFrame& frame, const GatherTap& first, const GatherTap& second, F X,
                               I runBase, int64_t firstColumn, int32_t lastRunStart, float* out0, float* out1,
                               bool& opaque0, bool& opaque1) {
    const Placement at = place(first, X, runBase, firstColumn, lastRunStart);
    if (at.start < 0) {
        // Lanes across the planes' edges or a jump in the floors: rare.
        opaque0 = blendSample(frame, first, X, runBase, firstColumn, lastRunStart, out0);
        opaque1 = blendSample(frame, second, X, runBase, firstColumn, lastRunStart, out1);
        return;
    }
    const std::ptrdiff_t stride = frame.channelStride;
    const float* const top = first.rowAt + at.start;
    const float* const middle = first.rowBelow + at.start;
    const float* const bottom = second.rowBelow + at.start;
    const F fy = splat(first.fy);
    const F fx = at.fx;
    // Each channel written out, so that the compiler keeps them in registers.
    const F sharedR = alongRow(middle, fx);
    const F sharedG = alongRow(middle + stride, fx);
    const F sharedB = alongRow(middle + 2 * stride, fx);
    const F R0 = acrossRows(alongRow(top, fx), sharedR, fy);
    const F G0 = acrossRows(alongRow(top + stride, fx), sharedG, fy);
    const F B0 = acrossRows(alongRow(top + 2 * stride, fx), sharedB, fy);
    const F R1 = acrossRows(sharedR, alongRow(bottom, fx), fy);
    const F G1 = acrossRows(sharedG, alongRow(bottom + stride, fx), fy);
    const F B1 = acrossRows(sharedB, alongRow(bottom + 2 * stride, fx), fy);
    opaque0 = opaqueAcross(first, at.start);
    opaque1 = opaqueAcross(second, at.start);
    F A0 = splat(1.0f);
    F A1 = A0;
    if (!opaque0 || !opaque1) {
        const F sharedA = alongRow(middle + 3 * stride, fx);
        if (!opaque0) A0 = acrossRows(alongRow(top + 3 * stride, fx), sharedA, fy);
        if (!opaque1) A1 = acrossRows(sharedA, alongRow(bottom + 3 * stride, fx), fy);
    }
    storeSample(out0, R0, G0, B0, A0, opaque0);
    storeSample(out1, R1, G1, B1, A1, opaque1);
}

// The ten running sums of kLanes adjacent output pixels. While `tied`, the
// green and blue weight and highlight sums equal the red ones and are not
// kept: a sample whose three weights are the same adds the same value to
// each, and only a sample with its own weight per channel unties them.
struct GroupSums {
    F colourR, colourG, colourB;
    F weightR, weightG, weightB;
    F alpha;
    F highlightR, highlightG, highlightB;
    bool tied;

    VESK_LANE void untie() {
        if (tied) {
            weightG = weightB = weightR;
            highlightG = highlightB = highlightR;
            tied = false;
        }
    }
};

// The weights and sums of the `n` blended samples of a chunk, in pattern
// order. With kOpaque every sample's A is exactly 1, so its 1 / A is 1 and
// each multiplication or division by A or by 1 / A gives its other operand
// unchanged (the blended values are results of arithmetic, never signalling
// NaNs): those operations are left out. Otherwise bit k of `opaqueSamples`
// marks a sample stored without its A and 1 / A, both 1.
template <bool kThreshold, bool kOpaque>
VESK_LANE void accumulateChunk(const GatherFrame& frame, const float (*blended)[5 * kLanes], int32_t n,
                               uint32_t opaqueSamples, GroupSums& sums) {
    const F gain = splat(frame.gain);
    const F one = splat(1.0f);
    const F plainBound = splat(frame.plainBound);
    const F offset = splat(kGatherWeightOffset);
    for (int32_t k = 0; k < n; ++k) {
        const F R = load(blended[k]);
        const F G = load(blended[k] + kLanes);
        const F B = load(blended[k] + 2 * kLanes);
        const bool opaque = kOpaque || ((opaqueSamples >> k) & 1u) != 0;
        const F A = opaque ? one : load(blended[k] + 3 * kLanes);
        const F inv = opaque ? one : load(blended[k] + 4 * kLanes);
        // The straight colours before they are held to 0 .. the cap.
        const F xR = kOpaque ? R : mul(R, inv);
        const F xG = kOpaque ? G : mul(G, inv);
        const F xB = kOpaque ? B : mul(B, inv);

        F h = zero();
        if constexpr (kThreshold) {
            const F weighted =
                add(add(mul(splat(kGatherLumaR), R), mul(splat(kGatherLumaG), G)), mul(splat(kGatherLumaB), B));
            const F luma = kOpaque ? weighted : keep(greater(A, splat(kGatherAlphaFloor)), div(weighted, A));
            h = kOpaque ? highlightWeight(luma, frame) : mul(highlightWeight(luma, frame), A);
        }

        // Dark samples, most of most pictures, weigh the offset in every
        // channel without the power (NaN fails the test and takes the power).
        if (allSet(both(both(lessEqual(xR, plainBound), lessEqual(xG, plainBound)), lessEqual(xB, plainBound)))) {
            sums.colourR = add(sums.colourR, mul(offset, R));
            sums.colourG = add(sums.colourG, mul(offset, G));
            sums.colourB = add(sums.colourB, mul(offset, B));
            const F w = kOpaque ? offset : mul(offset, A);
            sums.weightR = add(sums.weightR, w);
            if constexpr (kThreshold) {
                sums.highlightR = add(sums.highlightR, mul(offset, h));
            }
            if (!sums.tied) {
                sums.weightG = add(sums.weightG, w);
                sums.weightB = add(sums.weightB, w);
                if constexpr (kThreshold) {
                    sums.highlightG = add(sums.highlightG, mul(offset, h));
                    sums.highlightB = add(sums.highlightB, mul(offset, h));
                }
            }
            sums.alpha = add(sums.alpha, A);
            continue;
        }

        sums.untie();
        const F wR = weightOf(clampAsStd(xR, zero(), splat(kGatherStraightCap)), gain);
        const F wG = weightOf(clampAsStd(xG, zero(), splat(kGatherStraightCap)), gain);
        const F wB = weightOf(clampAsStd(xB, zero(), splat(kGatherStraightCap)), gain);
        sums.colourR = add(sums.colourR, mul(wR, R));
        sums.colourG = add(sums.colourG, mul(wG, G));
        sums.colourB = add(sums.colourB, mul(wB, B));
        sums.weightR = add(sums.weightR, kOpaque ? wR : mul(wR, A));
        sums.weightG = add(sums.weightG, kOpaque ? wG : mul(wG, A));
        sums.weightB = add(sums.weightB, kOpaque ? wB : mul(wB, A));
        sums.alpha = add(sums.alpha, A);
        if constexpr (kThreshold) {
            sums.highlightR = add(sums.highlightR, mul(wR, h));
            sums.highlightG = add(sums.highlightG, mul(wG, h));
            sums.highlightB = add(sums.highlightB, mul(wB, h));
        }
    }
}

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

// Resolves the first `columnsLeft` of the group's pixels i .. i+kLanes-1 of
// row j (the rest lie beyond the row and are dropped).
template <bool kThreshold>
VESK_LANE void finishGroup(const GatherFrame& frame, GroupSums& sums, int32_t i, int32_t j, int32_t columnsLeft) {
    sums.untie();
    const int32_t lanesUsed = columnsLeft < kLanes ? columnsLeft : kLanes;
    if (!frame.mixesSource) {
        resolveGroup<kThreshold>(frame, i, j, lanesUsed, sums);
        return;
    }
    // Unaligned stores: mingw-w64 cannot promise an aligned stack for wide vectors.
    float perLane[10][kLanes];
    store(perLane[0], sums.colourR);
    store(perLane[1], sums.colourG);
    store(perLane[2], sums.colourB);
    store(perLane[3], sums.weightR);
    store(perLane[4], sums.weightG);
    store(perLane[5], sums.weightB);
    store(perLane[6], sums.alpha);
    store(perLane[7], sums.highlightR);
    store(perLane[8], sums.highlightG);
    store(perLane[9], sums.highlightB);
    for (int32_t lane = 0; lane < lanesUsed; ++lane) {
        const GatherSums pixel{perLane[0][lane], perLane[1][lane], perLane[2][lane], perLane[3][lane],
                               perLane[4][lane], perLane[5][lane], perLane[6][lane], perLane[7][lane],
                               perLane[8][lane], perLane[9][lane]};
        resolveGatherPixel(*frame.context, i + lane, j, pixel);
    }
}

VESK_LANE GroupSums noSums() {
    return GroupSums{zero(), zero(), zero(), zero(), zero(), zero(), zero(), zero(), zero(), zero(), true};
}

// What the groups of a row (or of a pair of rows) share: the output
// columns' X as floats, and where runs of plane columns begin and end.
struct GroupColumns {
    F X;
    // Lane L of a run of consecutive in-plane columns starting at plane
    // column u0 holds ix = planeX0 + u0 + L.
    I runBase;
    int32_t lastRunStart;
    int64_t firstColumn;  // plane column of the group's first output column
};

VESK_LANE GroupColumns groupColumns(const GatherFrame& frame, int32_t i) {
    return {toFloat(addInt(splatInt(i + frame.originX), iota())), addInt(iota(), splatInt(frame.planeX0)),
            frame.planeX1 - frame.planeX0 - kLanes - 1, int64_t{i} + frame.originX - frame.planeX0};
}

// A chunk's sums, with the opaque shortcut when every sample of it is
// opaque (bit k of `opaqueSamples` for sample k).
template <bool kThreshold>
VESK_LANE void accumulate(const GatherFrame& frame, const float (*blended)[5 * kLanes], int32_t n,
                          uint32_t opaqueSamples, GroupSums& sums) {
    if (opaqueSamples == (n < 32 ? (1u << n) - 1u : ~0u)) {
        accumulateChunk<kThreshold, true>(frame, blended, n, opaqueSamples, sums);
    } else {
        accumulateChunk<kThreshold, false>(frame, blended, n, opaqueSamples, sums);
    }
}

// Runs the sample loop for pixels i .. i+kLanes-1 of row j and resolves the
// first `columnsLeft` of them. The loop runs in two phases per chunk of
// entries, the bilinear samples and their divisions first, then the weights
// and sums: each sample is a long chain of dependent operations, and split
// so, the chains of many samples overlap in the processor. The sums still add
// the samples in pattern order.
template <bool kThreshold>
void gatherGroup(const GatherFrame& frame, const GatherTap* taps, int32_t i, int32_t j, int32_t columnsLeft) {
    const GroupColumns at = groupColumns(frame, i);
    GroupSums sums = noSums();
    float blended[kChunk][5 * kLanes];
    for (int32_t first = 0; first < frame.count; first += kChunk) {
        const int32_t n = frame.count - first < kChunk ? frame.count - first : kChunk;
        uint32_t opaque = 0;
        for (int32_t k = 0; k < n; ++k) {
            opaque |= uint32_t{blendSample(frame, taps[first + k], at.X, at.runBase, at.firstColumn,
                                           at.lastRunStart, blended[k])}
                      << k;
        }
        accumulate<kThreshold>(frame, blended, n, opaque, sums);
    }
    finishGroup<kThreshold>(frame, sums, i, j, columnsLeft);
}

// gatherGroup for pixels i .. i+kLanes-1 of rows j and j + 1 at once: the
// entries marked in `shared` blend the buffer row the two rows share once.
template <bool kThreshold>
void gatherPairGroup(const GatherFrame& frame, const GatherTap* taps0, const GatherTap* taps1, const bool* shared,
                     int32_t i, int32_t j, int32_t columnsLeft) {
    const GroupColumns at = groupColumns(frame, i);
    GroupSums sums0 = noSums();
    GroupSums sums1 = noSums();
    float blended0[kChunk][5 * kLanes];
    float blended1[kChunk][5 * kLanes];
    for (int32_t first = 0; first < frame.count; first += kChunk) {
        const int32_t n = frame.count - first < kChunk ? frame.count - first : kChunk;
        uint32_t opaque0 = 0;
        uint32_t opaque1 = 0;
        for (int32_t k = 0; k < n; ++k) {
            const GatherTap& tap0 = taps0[first + k];
            const GatherTap& tap1 = taps1[first + k];
            bool o0, o1;
            if (shared[first + k]) {
                blendPairSample(frame, tap0, tap1, at.X, at.runBase, at.firstColumn, at.lastRunStart, blended0[k],
                                blended1[k], o0, o1);
            } else {
                o0 = blendSample(frame, tap0, at.X, at.runBase, at.firstColumn, at.lastRunStart, blended0[k]);
                o1 = blendSample(frame, tap1, at.X, at.runBase, at.firstColumn, at.lastRunStart, blended1[k]);
            }
            opaque0 |= uint32_t{o0} << k;
            opaque1 |= uint32_t{o1} << k;
        }
        accumulate<kThreshold>(frame, blended0, n, opaque0, sums0);
        accumulate<kThreshold>(frame, blended1, n, opaque1, sums1);
    }
    finishGroup<kThreshold>(frame, sums0, i, j, columnsLeft);
    finishGroup<kThreshold>(frame, sums1, i, j + 1, columnsLeft);
}

// The first and last buffer rows the taps read (null when they read only the
// zero row), widened by those already found.
VESK_LANE void rowsRead(const GatherFrame& frame, const GatherTap* taps, const float*& first, const float*& last) {
    for (int32_t k = 0; k < 2 * frame.count; ++k) {
        const float* row = k % 2 == 0 ? taps[k / 2].rowAt : taps[k / 2].rowBelow;
        if (row != frame.zeroRow) {
            first = first == nullptr || row < first ? row : first;
            last = last == nullptr || row > last ? row : last;
        }
    }
}

// Pixels firstPixel .. endPixel - 1 of row j, and of row j + 1 too when
// `pair`: an entry whose taps in row j + 1 are its taps in row j one buffer
// row down with the same fy (most are; float rounding of offset + Y can move
// a few) shares that row's blends.
template <bool kThreshold>
void gatherRowsWith(const GatherFrame& frame, int32_t j, bool pair, int32_t firstPixel, int32_t endPixel) {
    GatherTap taps[2][kMaxTaps];
    bool shared[kMaxTaps];
    planGatherRow(frame, j, taps[0]);
    const float* first = nullptr;
    const float* last = nullptr;
    rowsRead(frame, taps[0], first, last);
    if (pair) {
        planGatherRow(frame, j + 1, taps[1]);
        rowsRead(frame, taps[1], first, last);
        for (int32_t k = 0; k < frame.count; ++k) {
            shared[k] = taps[1][k].rowAt == taps[0][k].rowBelow &&
                        __builtin_bit_cast(uint32_t, taps[1][k].fy) == __builtin_bit_cast(uint32_t, taps[0][k].fy);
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
        if (pair) {
            gatherPairGroup<kThreshold>(frame, taps[0], taps[1], shared, i, j, endPixel - i);
        } else {
            gatherGroup<kThreshold>(frame, taps[0], i, j, endPixel - i);
        }
    }
}

// Pixels first .. end - 1 of output rows j .. j + rows - 1, two rows a pass.
void gatherRows(const GatherFrame& frame, int32_t j, int32_t rows, int32_t first, int32_t end) {
    for (int32_t row = j; row < j + rows; row += 2) {
        const bool pair = row + 1 < j + rows;
        if (frame.count > kMaxTaps) {
            // Longer than any pattern the module builds: the reference, exactly.
            for (int32_t r = row; r < row + (pair ? 2 : 1); ++r) {
                ::vesk::gatherRowPart(*frame.context, r, first, end);
            }
        } else if (frame.useThreshold) {
            gatherRowsWith<true>(frame, row, pair, first, end);
        } else {
            gatherRowsWith<false>(frame, row, pair, first, end);
        }
    }
}

}  // namespace opts
}  // namespace
}  // namespace vesk
