// core/pairs.h: two doubles worked as one, for the solver's positions side by side.
// Needs SSE2, which every x86-64 processor has.
#pragma once

#include <cstdint>
#include <emmintrin.h>

// NOTE: each operation here is one correctly rounded operation in each lane, as + - * / and
// std::sqrt are on one double: a formula written with pairs gives, lane by lane, the bits of
// the same formula written with doubles, so long as the operations come in the same order.

// Two lanes: lane 0 and lane 1 of an array of doubles, or two values.
struct Pair {
    __m128d lanes;
};

// The lanes k and k + 1 of an array aligned to 16 bytes (k even).
inline Pair pair_at(const double* lanes, int k) {
    return {_mm_load_pd(lanes + k)};
}
inline void store_pair(double* lanes, int k, Pair p) {
    _mm_store_pd(lanes + k, p.lanes);
}
// value in both lanes; first and second in lanes 0 and 1
inline Pair both(double value) {
    return {_mm_set1_pd(value)};
}
inline Pair pair_of(double first, double second) {
    return {_mm_set_pd(second, first)};
}

inline Pair operator+(Pair a, Pair b) {
    return {_mm_add_pd(a.lanes, b.lanes)};
}
inline Pair operator-(Pair a, Pair b) {
    return {_mm_sub_pd(a.lanes, b.lanes)};
}
inline Pair operator*(Pair a, Pair b) {
    return {_mm_mul_pd(a.lanes, b.lanes)};
}
inline Pair operator/(Pair a, Pair b) {
    return {_mm_div_pd(a.lanes, b.lanes)};
}
inline Pair square_root(Pair a) {
    return {_mm_sqrt_pd(a.lanes)};
}
// std::fabs in each lane: the sign bit cleared
inline Pair magnitude(Pair a) {
    const __m128d all_but_sign = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    return {_mm_and_pd(all_but_sign, a.lanes)};
}

// A comparison of two pairs, lane by lane: false in a lane where either is not a number.
struct PairTest {
    __m128d lanes;
};
inline PairTest operator>(Pair a, Pair b) {
    return {_mm_cmpgt_pd(a.lanes, b.lanes)};
}
inline PairTest operator<(Pair a, Pair b) {
    return {_mm_cmplt_pd(a.lanes, b.lanes)};
}
inline PairTest operator>=(Pair a, Pair b) {
    return {_mm_cmpge_pd(a.lanes, b.lanes)};
}
inline PairTest operator==(Pair a, Pair b) {
    return {_mm_cmpeq_pd(a.lanes, b.lanes)};
}
inline PairTest operator&(PairTest a, PairTest b) {
    return {_mm_and_pd(a.lanes, b.lanes)};
}
// Whether a lane is not a number.
inline PairTest not_a_number(Pair a) {
    return {_mm_cmpunord_pd(a.lanes, a.lanes)};
}

// The test's lanes as bits k and k + 1 of a mask of lanes.
inline uint32_t lane_bits(PairTest t, int k) {
    return static_cast<uint32_t>(_mm_movemask_pd(t.lanes)) << k;
}
inline bool either(PairTest t) {
    return _mm_movemask_pd(t.lanes) != 0;
}
