// A lane layer for the gather level text made of plain scalar code: sixteen
// lanes, each operation done lane by lane with the semantics of the AVX-512
// instruction it stands for. The level compiled over it runs on any
// processor, so the sixteen-lane logic of the gather text (runs of sixteen
// consecutive columns, tails of 1 to 15 pixels, the exact path) is tested even
// where no processor with AVX-512 is at hand.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vesk {
namespace {
namespace lanes {

constexpr int32_t kLanes = 16;
struct F {
    float v[kLanes];
};
struct I {
    int32_t v[kLanes];
};
struct M {
    bool v[kLanes];
};

#define VESK_LANE inline
#define VESK_EACH for (int32_t l = 0; l < kLanes; ++l)

VESK_LANE F splat(float x) {
    F r;
    VESK_EACH r.v[l] = x;
    return r;
}
VESK_LANE F zero() { return splat(0.0f); }
VESK_LANE F add(F a, F b) {
    VESK_EACH a.v[l] = a.v[l] + b.v[l];
    return a;
}
VESK_LANE F sub(F a, F b) {
    VESK_EACH a.v[l] = a.v[l] - b.v[l];
    return a;
}
VESK_LANE F mul(F a, F b) {
    VESK_EACH a.v[l] = a.v[l] * b.v[l];
    return a;
}
VESK_LANE F div(F a, F b) {
    VESK_EACH a.v[l] = a.v[l] / b.v[l];
    return a;
}
// MAXPS/MINPS: the first operand only when the comparison holds.
VESK_LANE F maxps(F a, F b) {
    VESK_EACH a.v[l] = a.v[l] > b.v[l] ? a.v[l] : b.v[l];
    return a;
}
VESK_LANE F minps(F a, F b) {
    VESK_EACH a.v[l] = a.v[l] < b.v[l] ? a.v[l] : b.v[l];
    return a;
}
VESK_LANE F floor(F a) {
    VESK_EACH a.v[l] = std::floor(a.v[l]);
    return a;
}
VESK_LANE F abs(F a) {
    VESK_EACH a.v[l] = std::fabs(a.v[l]);
    return a;
}
VESK_LANE F load(const float* p) {
    F r;
    std::memcpy(r.v, p, sizeof r.v);
    return r;
}
VESK_LANE void store(float* p, F a) { std::memcpy(p, a.v, sizeof a.v); }

VESK_LANE M greater(F a, F b) {
    M m;
    VESK_EACH m.v[l] = a.v[l] > b.v[l];
    return m;
}
VESK_LANE M less(F a, F b) {
    M m;
    VESK_EACH m.v[l] = a.v[l] < b.v[l];
    return m;
}
VESK_LANE M greaterEqual(F a, F b) {
    M m;
    VESK_EACH m.v[l] = a.v[l] >= b.v[l];
    return m;
}
VESK_LANE M equal(F a, F b) {
    M m;
    VESK_EACH m.v[l] = a.v[l] == b.v[l];
    return m;
}
VESK_LANE M lessEqual(F a, F b) {
    M m;
    VESK_EACH m.v[l] = a.v[l] <= b.v[l];
    return m;
}
VESK_LANE M both(M a, M b) {
    VESK_EACH a.v[l] = a.v[l] && b.v[l];
    return a;
}
VESK_LANE bool allSet(M m) {
    bool all = true;
    VESK_EACH all = all && m.v[l];
    return all;
}
VESK_LANE M andNot(M a, M b) {
    VESK_EACH a.v[l] = !a.v[l] && b.v[l];
    return a;
}
VESK_LANE F keep(M m, F a) {
    VESK_EACH a.v[l] = m.v[l] ? a.v[l] : 0.0f;
    return a;
}

VESK_LANE I splatInt(int32_t x) {
    I r;
    VESK_EACH r.v[l] = x;
    return r;
}
VESK_LANE I iota() {
    I r;
    VESK_EACH r.v[l] = l;
    return r;
}
// Wrapping, as the vector instructions are.
VESK_LANE I addInt(I a, I b) {
    VESK_EACH a.v[l] = int32_t(uint32_t(a.v[l]) + uint32_t(b.v[l]));
    return a;
}
VESK_LANE I subInt(I a, I b) {
    VESK_EACH a.v[l] = int32_t(uint32_t(a.v[l]) - uint32_t(b.v[l]));
    return a;
}
// CVTTPS2DQ: out-of-range and NaN lanes give INT32_MIN.
VESK_LANE I truncate(F a) {
    I r;
    VESK_EACH r.v[l] = (a.v[l] >= -2147483648.0f && a.v[l] < 2147483648.0f) ? int32_t(a.v[l]) : INT32_MIN;
    return r;
}
VESK_LANE F toFloat(I a) {
    F r;
    VESK_EACH r.v[l] = float(a.v[l]);
    return r;
}
VESK_LANE int32_t firstLane(I a) { return a.v[0]; }
VESK_LANE bool allEqual(I a, I b) {
    bool all = true;
    VESK_EACH all = all && a.v[l] == b.v[l];
    return all;
}
VESK_LANE M greaterInt(I a, I b) {
    M m;
    VESK_EACH m.v[l] = a.v[l] > b.v[l];
    return m;
}
VESK_LANE I selectInt(M m, I a, I b) {
    VESK_EACH a.v[l] = m.v[l] ? b.v[l] : a.v[l];
    return a;
}
VESK_LANE I keepInt(M m, I a) {
    VESK_EACH a.v[l] = m.v[l] ? a.v[l] : 0;
    return a;
}
VESK_LANE void storeInt(int32_t* p, I a) { std::memcpy(p, a.v, sizeof a.v); }
VESK_LANE F gather(const float* row, I offset, M m) {
    F r;
    VESK_EACH r.v[l] = m.v[l] ? row[offset.v[l]] : 0.0f;
    return r;
}

#undef VESK_EACH

}  // namespace lanes
}  // namespace
}  // namespace vesk
