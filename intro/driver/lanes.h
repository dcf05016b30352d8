// A serial in-place sweep run as 32 chains side by side in SSE2 lanes, still exact.
//
// The sweeps carry a small state from byte to byte, and every step divides it down, so two
// chains started from different states soon hold the same one ("merge") and then stay equal.
// The positions are cut into 32 chunks; each lane starts `warmup` positions before its chunk,
// from a guessed state, and all run in lockstep. Where a lane reaches its chunk with the state
// the chunk before it ended with, its bytes are exactly the serial sweep's; where it does not
// (inputs that keep chains apart, such as runs of 255 in smooth3_bright), that chunk is redone
// serially from the true state. The inputs are read before anything is written, so no lane
// sees another's writes; a lane's warm-up writes land on the chunk before it, whose own lane
// writes them later in the lockstep.
//
// A Chain has `states` u16 values of state, `step` as the serial loop does it, and `vstep`
// doing the same on eight lanes at once. With `aux`, the lanes also keep one more byte of
// their state a position (`vaux`), so that `lane_state` can read a lane's whole state after
// any position of its chunk but the first from the bytes: a redo then stops where the serial
// chain meets the lane's, since from there they agree.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>

#include <array>
#include <cstdint>

namespace intro::lanes {

constexpr int groups = 4;         // vectors of eight lanes
constexpr int count = 8 * groups; // lanes
constexpr int warmup = 64;        // steps before a lane's chunk; a multiple of 8
constexpr int min_chunk = 2 * warmup;

// 8x8 transpose of 16-bit values: row m, column j to row j, column m.
inline void transpose8(__m128i* r) {
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

// Runs the chain over positions [first, end) from `state`, writing the byte of position p to
// out[p + Chain::out_offset]; answers the state after the last position. `aux` holds a byte
// a position when the Chain has one.
template <class Chain>
typename Chain::State sweep(const Chain& chain, int first, int end, typename Chain::State state,
                            std::uint8_t* out, std::uint8_t* aux = nullptr) {
    using State = typename Chain::State;
    constexpr int states = Chain::states;
    constexpr int inputs = Chain::inputs;
    auto serial = [&](int from, int to, State s) {
        for (int p = from; p < to; ++p) out[p + Chain::out_offset] = chain.step(s, p);
        return s;
    };
    const int stride = (end - first - warmup) / count / 8 * 8; // lane k begins at first + k stride
    if (stride < min_chunk) return serial(first, end, state);
    const int steps = stride + warmup;

    // The lanes' guesses. After a bright stroke the averaging sweeps come down onto a flat
    // stretch at the upper of its two fixed points (v + 1 rather than v), as a chain started
    // from above does, so the lanes start from 255. Before the first change in the input (the
    // black top of most frames) the true chain has only seen that one input, so a lane that
    // begins there starts from the true start state and reaches the same fixed point.
    int unchanged = first + 1;
    for (bool same = true; same && unchanged < end; unchanged += same) {
        for (int i = 0; i < inputs; ++i)
            same = same && chain.input[i][unchanged] == chain.input[i][first];
    }
    alignas(16) std::uint16_t lane_state[states][count];
    for (int k = 0; k < count; ++k)
        for (int c = 0; c < states; ++c)
            lane_state[c][k] = first + k * stride < unchanged ? state[c] : 255;
    __m128i s[groups][states];
    for (int g = 0; g < groups; ++g)
        for (int c = 0; c < states; ++c)
            s[g][c] = _mm_load_si128(reinterpret_cast<const __m128i*>(&lane_state[c][8 * g]));

    alignas(16) std::uint16_t seam[states][count];
    for (int t = 0; t < steps; t += 8) {
        __m128i in[groups][inputs][8];
        for (int g = 0; g < groups; ++g)
            for (int i = 0; i < inputs; ++i) {
                for (int m = 0; m < 8; ++m) {
                    const int at = first + (8 * g + m) * stride + t;
                    in[g][i][m] =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(chain.input[i] + at));
                }
                transpose8(in[g][i]);
            }
        __m128i made[groups][8];
        [[maybe_unused]] __m128i kept[groups][8];
        for (int j = 0; j < 8; ++j)
            for (int g = 0; g < groups; ++g) {
                __m128i step_in[inputs];
                for (int i = 0; i < inputs; ++i) step_in[i] = in[g][i][j];
                made[g][j] = Chain::vstep(s[g], step_in);
                if constexpr (Chain::aux) kept[g][j] = Chain::vaux(s[g]);
            }
        if constexpr (Chain::aux) {
            // vaux of every step, stored as a byte a position like the lanes' output.
            for (int g = 0; g < groups; ++g) {
                transpose8(kept[g]);
                for (int m = 0; m < 8; ++m) {
                    const int at = first + (8 * g + m) * stride + t;
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(aux + at),
                                     _mm_packus_epi16(kept[g][m], kept[g][m]));
                }
            }
        }
        for (int g = 0; g < groups; ++g) {
            transpose8(made[g]);
            for (int m = 0; m < 8; ++m) {
                const int at = first + (8 * g + m) * stride + t + Chain::out_offset;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at),
                                 _mm_packus_epi16(made[g][m], made[g][m]));
            }
        }
        if (t + 8 == warmup)
            for (int g = 0; g < groups; ++g)
                for (int c = 0; c < states; ++c)
                    _mm_store_si128(reinterpret_cast<__m128i*>(&seam[c][8 * g]), s[g][c]);
    }
    for (int g = 0; g < groups; ++g)
        for (int c = 0; c < states; ++c)
            _mm_store_si128(reinterpret_cast<__m128i*>(&lane_state[c][8 * g]), s[g][c]);

    // Lane 0 started from the true state. Each later lane's chunk is exact if the lane entered
    // it with the state the chunk before ended with; otherwise it is redone serially.
    for (int c = 0; c < states; ++c) state[c] = lane_state[c][0];
    for (int k = 1; k < count; ++k) {
        bool merged = true;
        for (int c = 0; c < states; ++c) merged = merged && seam[c][k] == state[c];
        const int chunk = first + k * stride + warmup;
        if (merged) {
            for (int c = 0; c < states; ++c) state[c] = lane_state[c][k];
        } else {
            out[chunk + Chain::out_offset] = chain.step(state, chunk);
            for (int p = chunk + 1; p < chunk + stride; ++p) {
                const State lane = chain.lane_state(out, aux, p); // before step p overwrites it
                const std::uint8_t byte = chain.step(state, p);
                if (state == lane) {
                    for (int c = 0; c < states; ++c) state[c] = lane_state[c][k];
                    break;
                }
                out[p + Chain::out_offset] = byte;
            }
        }
    }
    return serial(first + count * stride + warmup, end, state);
}

} // namespace intro::lanes

#endif
