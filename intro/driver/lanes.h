// A serial in-place sweep run as 32 chains side by side in SSE2 lanes, or 64 in AVX2's, still
// exact.
//
// The sweeps carry a small state from byte to byte, and every step divides it down, so two
// chains started from different states soon hold the same one ("merge") and then stay equal.
// The positions are cut into one chunk a lane; each lane starts some `warmup` positions before its
// chunk, from a guessed state, and all run in lockstep. Where a lane reaches its chunk with the
// state the chunk before it ended with, its bytes are exactly the serial sweep's; where it does
// not (inputs that keep chains apart, such as runs of 255 in smooth3_bright), that chunk is
// redone serially from the true state, with the lane's own chain replayed beside it, until the
// two meet: from there the lane's bytes are the serial sweep's. The inputs are read before
// anything is written, so no lane sees another's writes; a lane's warm-up writes land on the
// chunk before it, whose own lane writes them later in the lockstep.
//
// A Chain has `states` u16 values of state, `step` as the serial loop does it, and `vstep`
// doing the same on a vector of lanes, written once over the operations below for both widths.
// An AVX2 register holds two SSE2 rows side by side, and its unpacks work on each half alone,
// so one transpose serves lanes m and m + 8 at once.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include <cstdint>

namespace intro::lanes {
// This header is compiled for SSE2 and, in a file of its own, for AVX2: each copy has its own
// namespace, so that the linker never takes one instruction set's copy of a function for the
// other's.
#if defined(__AVX2__)
inline namespace avx2 {
#else
inline namespace sse2 {
#endif

using Lane = std::uint16_t;

constexpr int groups = 4;  // vectors of lanes
constexpr int warmup = 64; // steps before a lane's chunk, at least
constexpr int min_chunk = 2 * warmup;

template <class R> constexpr int width = static_cast<int>(sizeof(R) / sizeof(Lane));
template <class R> constexpr int count = groups * width<R>; // lanes

// The 16-bit operations, for both widths.
inline __m128i add(__m128i a, __m128i b) {
    return _mm_add_epi16(a, b);
}
inline __m128i mulhi(__m128i a, __m128i b) {
    return _mm_mulhi_epu16(a, b);
}
inline __m128i subs(__m128i a, __m128i b) {
    return _mm_subs_epu16(a, b);
}
inline __m128i mullo(__m128i a, __m128i b) {
    return _mm_mullo_epi16(a, b);
}
inline __m128i bits_and(__m128i a, __m128i b) {
    return _mm_and_si128(a, b);
}
template <int n> __m128i shr(__m128i a) {
    return _mm_srli_epi16(a, n);
}
template <int n> __m128i shl(__m128i a) {
    return _mm_slli_epi16(a, n);
}
inline bool equal(__m128i a, __m128i b) {
    return _mm_movemask_epi8(_mm_cmpeq_epi16(a, b)) == 0xFFFF;
}
inline __m128i unpacklo16(__m128i a, __m128i b) {
    return _mm_unpacklo_epi16(a, b);
}
inline __m128i unpackhi16(__m128i a, __m128i b) {
    return _mm_unpackhi_epi16(a, b);
}
inline __m128i unpacklo32(__m128i a, __m128i b) {
    return _mm_unpacklo_epi32(a, b);
}
inline __m128i unpackhi32(__m128i a, __m128i b) {
    return _mm_unpackhi_epi32(a, b);
}
inline __m128i unpacklo64(__m128i a, __m128i b) {
    return _mm_unpacklo_epi64(a, b);
}
inline __m128i unpackhi64(__m128i a, __m128i b) {
    return _mm_unpackhi_epi64(a, b);
}
inline __m128i packus(__m128i a, __m128i b) {
    return _mm_packus_epi16(a, b);
}
inline __m128i unpacklo8(__m128i a, __m128i b) {
    return _mm_unpacklo_epi8(a, b);
}
inline __m128i unpackhi8(__m128i a, __m128i b) {
    return _mm_unpackhi_epi8(a, b);
}
// The low eight bytes to `at` and the high eight to `at + next`; with AVX2, the upper half's
// to `half` bytes further on.
inline void store_two(__m128i v, std::uint8_t* at, int next, int /*half*/) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), v);
    // storeh_pi rather than storeh_pd, which GCC writes as an aligned store of a double.
    _mm_storeh_pi(reinterpret_cast<__m64*>(at + next), _mm_castsi128_ps(v));
}
inline void store(Lane* at, __m128i v) {
    _mm_store_si128(reinterpret_cast<__m128i*>(at), v);
}

template <class R> R splat(Lane v);
template <class R> R load(const Lane* at);  // aligned
template <class R> R loadu(const Lane* at); // unaligned
// Eight u16 values; with AVX2, eight more from `half` values further on in the upper half.
template <class R> R load_row(const Lane* at, int half);

template <> inline __m128i splat<__m128i>(Lane v) {
    return _mm_set1_epi16(static_cast<short>(v));
}
template <> inline __m128i load<__m128i>(const Lane* at) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(at));
}
template <> inline __m128i loadu<__m128i>(const Lane* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
template <> inline __m128i load_row<__m128i>(const Lane* at, int /*half*/) {
    return loadu<__m128i>(at);
}

#if defined(__AVX2__)
inline __m256i add(__m256i a, __m256i b) {
    return _mm256_add_epi16(a, b);
}
inline __m256i mulhi(__m256i a, __m256i b) {
    return _mm256_mulhi_epu16(a, b);
}
inline __m256i subs(__m256i a, __m256i b) {
    return _mm256_subs_epu16(a, b);
}
inline __m256i mullo(__m256i a, __m256i b) {
    return _mm256_mullo_epi16(a, b);
}
inline __m256i bits_and(__m256i a, __m256i b) {
    return _mm256_and_si256(a, b);
}
template <int n> __m256i shr(__m256i a) {
    return _mm256_srli_epi16(a, n);
}
template <int n> __m256i shl(__m256i a) {
    return _mm256_slli_epi16(a, n);
}
inline bool equal(__m256i a, __m256i b) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi16(a, b)) == -1;
}
inline __m256i unpacklo16(__m256i a, __m256i b) {
    return _mm256_unpacklo_epi16(a, b);
}
inline __m256i unpackhi16(__m256i a, __m256i b) {
    return _mm256_unpackhi_epi16(a, b);
}
inline __m256i unpacklo32(__m256i a, __m256i b) {
    return _mm256_unpacklo_epi32(a, b);
}
inline __m256i unpackhi32(__m256i a, __m256i b) {
    return _mm256_unpackhi_epi32(a, b);
}
inline __m256i unpacklo64(__m256i a, __m256i b) {
    return _mm256_unpacklo_epi64(a, b);
}
inline __m256i unpackhi64(__m256i a, __m256i b) {
    return _mm256_unpackhi_epi64(a, b);
}
inline __m256i packus(__m256i a, __m256i b) {
    return _mm256_packus_epi16(a, b);
}
inline __m256i unpacklo8(__m256i a, __m256i b) {
    return _mm256_unpacklo_epi8(a, b);
}
inline __m256i unpackhi8(__m256i a, __m256i b) {
    return _mm256_unpackhi_epi8(a, b);
}
inline void store_two(__m256i v, std::uint8_t* at, int next, int half) {
    store_two(_mm256_castsi256_si128(v), at, next, half);
    store_two(_mm256_extracti128_si256(v, 1), at + half, next, half);
}
inline void store(Lane* at, __m256i v) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), v);
}
template <> inline __m256i splat<__m256i>(Lane v) {
    return _mm256_set1_epi16(static_cast<short>(v));
}
template <> inline __m256i load<__m256i>(const Lane* at) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(at));
}
template <> inline __m256i loadu<__m256i>(const Lane* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}
template <> inline __m256i load_row<__m256i>(const Lane* at, int half) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(loadu<__m128i>(at)),
                                   loadu<__m128i>(at + half), 1);
}
#endif

// 8x8 transpose of 16-bit values, in each half: row m, column j to row j, column m. Inlined,
// so that the rows stay in registers.
template <class R> [[gnu::always_inline]] inline void transpose8(R* r) {
    const R a0 = unpacklo16(r[0], r[1]), a1 = unpackhi16(r[0], r[1]);
    const R a2 = unpacklo16(r[2], r[3]), a3 = unpackhi16(r[2], r[3]);
    const R a4 = unpacklo16(r[4], r[5]), a5 = unpackhi16(r[4], r[5]);
    const R a6 = unpacklo16(r[6], r[7]), a7 = unpackhi16(r[6], r[7]);
    const R b0 = unpacklo32(a0, a2), b1 = unpackhi32(a0, a2);
    const R b2 = unpacklo32(a1, a3), b3 = unpackhi32(a1, a3);
    const R b4 = unpacklo32(a4, a6), b5 = unpackhi32(a4, a6);
    const R b6 = unpacklo32(a5, a7), b7 = unpackhi32(a5, a7);
    r[0] = unpacklo64(b0, b4);
    r[1] = unpackhi64(b0, b4);
    r[2] = unpacklo64(b1, b5);
    r[3] = unpackhi64(b1, b5);
    r[4] = unpacklo64(b2, b6);
    r[5] = unpackhi64(b2, b6);
    r[6] = unpacklo64(b3, b7);
    r[7] = unpackhi64(b3, b7);
}

// Eight steps of eight lanes (in each half), u16 values of at most 255, row j the step j, to
// each lane's eight bytes at out + lane * stride: packed to bytes first, so that the transpose
// moves sixteen values a register.
template <class R>
[[gnu::always_inline]] inline void store_bytes(const R* made, std::uint8_t* out, int stride,
                                               int half) {
    const R b02 = packus(made[0], made[2]), b13 = packus(made[1], made[3]);
    const R b46 = packus(made[4], made[6]), b57 = packus(made[5], made[7]);
    const R c01 = unpacklo8(b02, b13), c23 = unpackhi8(b02, b13); // a lane's steps 0 1, 2 3
    const R c45 = unpacklo8(b46, b57), c67 = unpackhi8(b46, b57);
    const R d0 = unpacklo16(c01, c23), d4 = unpackhi16(c01, c23); // lanes 0-3, 4-7: steps 0-3
    const R e0 = unpacklo16(c45, c67), e4 = unpackhi16(c45, c67);
    store_two(unpacklo32(d0, e0), out, stride, half);
    store_two(unpackhi32(d0, e0), out + 2 * stride, stride, half);
    store_two(unpacklo32(d4, e4), out + 4 * stride, stride, half);
    store_two(unpackhi32(d4, e4), out + 6 * stride, stride, half);
}

template <class State> bool same(const State& a, const State& b) {
    for (std::size_t c = 0; c < a.size(); ++c)
        if (a[c] != b[c]) return false;
    return true;
}

// The first position after `first` where an input differs from its value at `first`, or `end`.
template <class R, class Chain> int first_change(const Chain& chain, int first, int end) {
    int p = first + 1;
    for (; p + width<R> <= end; p += width<R>) {
        bool alike = true;
        for (int i = 0; i < Chain::inputs; ++i)
            alike = alike && equal(loadu<R>(chain.input[i] + p), splat<R>(chain.input[i][first]));
        if (!alike) break;
    }
    for (; p < end; ++p)
        for (int i = 0; i < Chain::inputs; ++i)
            if (chain.input[i][p] != chain.input[i][first]) return p;
    return p;
}

// Runs the chain over positions [first, end) from `state` on lanes of R, writing the byte of
// position p, `dim` steps darker (stopping at 0), to out[p + Chain::out_offset]; answers the
// state after the last position. The darkening touches only what is written, never the state.
template <class R, class Chain>
typename Chain::State sweep(const Chain& chain, int first, int end, typename Chain::State state,
                            std::uint8_t* out, Lane dim = 0) {
    using State = typename Chain::State;
    constexpr int states = Chain::states;
    constexpr int inputs = Chain::inputs;
    constexpr int w = width<R>;
    constexpr int lanes = count<R>;
    auto dimmed = [dim](std::uint8_t b) {
        return static_cast<std::uint8_t>(b > dim ? b - dim : 0);
    };
    auto serial = [&](int from, int to, State s) {
        for (int p = from; p < to; ++p) out[p + Chain::out_offset] = dimmed(chain.step(s, p));
        return s;
    };
    // Lane k begins at first + k stride; its chunk, `warm` steps later. The lanes run in
    // blocks of eight steps, so the warm-up takes up to seven more than `warmup` to make whole
    // blocks of any stride, and what the lanes leave to the serial tail is under lanes + 8.
    const int stride = (end - first - warmup - 7) / lanes;
    if (stride < min_chunk) return serial(first, end, state);
    const int warm = warmup + (8 - (stride + warmup) % 8) % 8;
    const int steps = stride + warm;
    const int half = 8 * stride; // from lane m to lane m + 8

    // The lanes' guesses. After a bright stroke the averaging sweeps come down onto a flat
    // stretch at the upper of its two fixed points (v + 1 rather than v), as a chain started
    // from above does, so the lanes start from 255. Before the first change in the input (the
    // black top of most frames) the true chain has only seen that one input, so a lane that
    // begins there starts from the true start state and reaches the same fixed point.
    const int unchanged = first_change<R>(chain, first, first + (lanes - 1) * stride + 1);
    alignas(32) Lane lane_state[states][lanes];
    for (int k = 0; k < lanes; ++k)
        for (int c = 0; c < states; ++c)
            lane_state[c][k] = first + k * stride < unchanged ? state[c] : 255;
    R s[groups][states];
    for (int g = 0; g < groups; ++g)
        for (int c = 0; c < states; ++c) s[g][c] = load<R>(&lane_state[c][w * g]);

    alignas(32) Lane seam[states][lanes];
    const R dark = splat<R>(dim);
    for (int t = 0; t < steps; t += 8) {
        R in[groups][inputs][8];
        for (int g = 0; g < groups; ++g)
            for (int i = 0; i < inputs; ++i) {
                for (int m = 0; m < 8; ++m) {
                    const int at = first + (w * g + m) * stride + t;
                    in[g][i][m] = load_row<R>(chain.input[i] + at, half);
                }
                transpose8(in[g][i]);
            }
        R made[groups][8];
        for (int j = 0; j < 8; ++j) {
            for (int g = 0; g < groups; ++g) {
                R step_in[inputs];
                for (int i = 0; i < inputs; ++i) step_in[i] = in[g][i][j];
                made[g][j] = subs(Chain::vstep(s[g], step_in), dark);
            }
            if (t + j + 1 == warm)
                for (int g = 0; g < groups; ++g)
                    for (int c = 0; c < states; ++c) store(&seam[c][w * g], s[g][c]);
        }
        for (int g = 0; g < groups; ++g)
            store_bytes(made[g], out + first + w * g * stride + t + Chain::out_offset, stride,
                        half);
    }
    for (int g = 0; g < groups; ++g)
        for (int c = 0; c < states; ++c) store(&lane_state[c][w * g], s[g][c]);

    // Lane 0 started from the true state. Each later lane's chunk is exact from where the lane
    // holds the state the serial chain holds there; before that it is redone serially.
    for (int c = 0; c < states; ++c) state[c] = lane_state[c][0];
    for (int k = 1; k < lanes; ++k) {
        State lane;
        for (int c = 0; c < states; ++c) lane[c] = seam[c][k];
        const int chunk = first + k * stride + warm;
        bool met = same(lane, state);
        for (int p = chunk; !met && p < chunk + stride; ++p) {
            out[p + Chain::out_offset] = dimmed(chain.step(state, p));
            chain.step(lane, p);
            met = same(lane, state);
        }
        if (met)
            for (int c = 0; c < states; ++c) state[c] = lane_state[c][k];
    }
    return serial(first + lanes * stride + warm, end, state);
}

} // namespace sse2 or avx2
} // namespace intro::lanes

#endif
