// The three smoothing sweeps as lane chains (lanes.h), on the vectors R of the file that runs
// them: __m128i in passes.cpp, __m256i in passes_avx2.cpp, built for AVX2. Everything here is
// a template over R, so the two builds of it never share a function.
#pragma once

#if defined(__SSE2__)

#include "intro/driver/lanes.h"

#include "intro/video/video.h"

#include <array>
#include <cstdint>

namespace intro {

// Inputs of the lanes, read from the bytes before the sweep writes any (passes.cpp).
extern std::uint16_t chain_input[2][dbuf_size];

namespace lanes {

// y <- (y + x_i + x_{i+1}) / 3 + 1, wrapping 256 to 0; the input is x_i + x_{i+1}.
template <class R> struct BrightChain {
    static constexpr int states = 1, inputs = 1, out_offset = 0;
    using State = std::array<Lane, states>;
    const Lane* input[inputs];
    std::uint8_t step(State& s, int p) const {
        s[0] = static_cast<Lane>(((s[0] + input[0][p]) / 3 + 1) & 255);
        return static_cast<std::uint8_t>(s[0]);
    }
    // v / 3 = (v * 21846) >> 16 for every v below 2^16.
    static R vstep(R* s, const R* in) {
        const R third = mulhi(add(s[0], in[0]), splat<R>(21846));
        s[0] = bits_and(add(third, splat<R>(1)), splat<R>(255));
        return s[0];
    }
};

// State (b_{j-1}, a_j, a_{j+1}); the input is x_{j+2} + x_{j+3} + 2; the byte is b_j.
template <class R> struct PairChain {
    static constexpr int states = 3, inputs = 1, out_offset = 0;
    using State = std::array<Lane, states>;
    const Lane* input[inputs];
    std::uint8_t step(State& s, int p) const {
        s[0] = static_cast<Lane>((s[0] + s[1] + s[2] + 2) / 3);
        s[1] = s[2];
        s[2] = static_cast<Lane>((s[2] + input[0][p]) / 3);
        return static_cast<std::uint8_t>(s[0]);
    }
    static R vstep(R* s, const R* in) {
        const R k3 = splat<R>(21846);
        s[0] = mulhi(add(add(s[0], s[1]), add(s[2], splat<R>(2))), k3);
        s[1] = s[2];
        s[2] = mulhi(add(s[2], in[0]), k3);
        return s[0];
    }
};

// State (q_{i-1}, r_{i-2}); inputs e_i and s_i (see smooth5_rise); the byte r_{i-1} goes to
// byte i - 1.
template <class R> struct RiseChain {
    static constexpr int states = 2, inputs = 2, out_offset = -1;
    using State = std::array<Lane, states>;
    const Lane* input[inputs];
    std::uint8_t step(State& s, int p) const {
        const Lane q_prev = s[0];
        s[0] = static_cast<Lane>((6 * s[0] + input[0][p]) / 25);
        s[1] = static_cast<Lane>((s[0] + q_prev + s[1] + input[1][p]) / 5);
        return static_cast<std::uint8_t>(s[1]);
    }
    // v / 25 = ((v * 5243) >> 16) >> 1 below 43690, v / 5 = (v * 13108) >> 16 below 16384;
    // the sums stay below 6376 and 1276.
    static R vstep(R* s, const R* in) {
        const R q_prev = s[0];
        s[0] = shr<1>(mulhi(add(mullo(s[0], splat<R>(6)), in[0]), splat<R>(5243)));
        s[1] = mulhi(add(add(s[0], q_prev), add(s[1], in[1])), splat<R>(13108));
        return s[1];
    }
};

// smooth3_bright and smooth3_pair in one chain: state (y_{p-1}, a_{p-2}, b_{p-3}) with y the
// bright sweep's bytes and a, b the pair's writes over them (see smooth3_bright_pair); the input
// is x_p + x_{p+1}; the byte b_{p-2} goes to byte p - 2.
template <class R> struct BrightPairChain {
    static constexpr int states = 3, inputs = 1, out_offset = -2;
    using State = std::array<Lane, states>;
    const Lane* input[inputs];
    std::uint8_t step(State& s, int p) const {
        const Lane y = static_cast<Lane>(((s[0] + input[0][p]) / 3 + 1) & 255);
        const Lane a = static_cast<Lane>((s[1] + s[0] + y + 2) / 3);
        s[2] = static_cast<Lane>((s[2] + s[1] + a + 2) / 3);
        s[0] = y;
        s[1] = a;
        return static_cast<std::uint8_t>(s[2]);
    }
    static R vstep(R* s, const R* in) {
        const R k3 = splat<R>(21846);
        const R two = splat<R>(2);
        const R y = bits_and(add(mulhi(add(s[0], in[0]), k3), splat<R>(1)), splat<R>(255));
        const R a = mulhi(add(add(s[1], s[0]), add(y, two)), k3);
        s[2] = mulhi(add(add(s[2], s[1]), add(a, two)), k3);
        s[0] = y;
        s[1] = a;
        return s[2];
    }
};

static_assert(21846 * 3 == 65538 && 5243 * 25 == 131075 && 13108 * 5 == 65540);

// Bytes [from, to) of the frame `dim` steps darker, stopping at 0.
inline void dim_bytes(std::uint8_t* d, int from, int to, Lane dim) {
    for (int i = from; i < to; ++i) d[i] = static_cast<std::uint8_t>(d[i] > dim ? d[i] - dim : 0);
}

template <class R> void smooth3_bright() {
    std::uint8_t* d = dbuf;
    Lane* u = chain_input[0];
    for (int i = 3; i < 64000; ++i) u[i] = static_cast<Lane>(d[i] + d[i + 1]);
    sweep<R>(BrightChain<R>{{u}}, 3, 64000, {d[2]}, d);
}

// smooth3_pair, then the picture's bytes `dim` steps darker.
template <class R> void smooth3_pair(Lane dim = 0) {
    // Byte j ends as b_j = (b_{j-1} + a_j + a_{j+1} + 2) / 3, where a_j = (a_{j-1} + x_j +
    // x_{j+1} + 2) / 3 is its first write, as the right neighbour, and x the bytes before the
    // sweep. Bytes 2 and 3 enter unwritten; 63999 and 64000 keep a, which only the right-hand
    // write reaches.
    std::uint8_t* d = dbuf;
    Lane* u = chain_input[0];
    for (int j = 2; j < 63999; ++j) u[j] = static_cast<Lane>(d[j + 2] + d[j + 3] + 2);
    const auto end = sweep<R>(PairChain<R>{{u}}, 2, 63999, {d[1], d[2], d[3]}, d, dim);
    d[63999] = static_cast<std::uint8_t>(end[1]);
    d[64000] = static_cast<std::uint8_t>(end[2]);
    if (dim != 0) {
        dim_bytes(d, 0, 2, dim);
        dim_bytes(d, 63999, 64000, dim);
    }
}

// smooth3_bright, smooth3_pair and the picture's bytes `dim` steps darker, in one sweep.
template <class R> void smooth3_bright_pair(Lane dim) {
    // The bright sweep leaves y_i in byte i (i = 3..63999; y_2, y_64000 and y_64001 are the
    // bytes as they were), and the pair sweep over those leaves b_j = (b_{j-1} + a_j + a_{j+1} +
    // 2) / 3 with a_j = (a_{j-1} + y_j + y_{j+1} + 2) / 3 (as in smooth3_pair, a_2 = y_2 and
    // a_3 = y_3 entering unwritten, b_1 = x_1). One chain runs the three two steps apart.
    std::uint8_t* d = dbuf;
    Lane* u = chain_input[0];
    for (int i = 3; i < 64000; ++i) u[i] = static_cast<Lane>(d[i] + d[i + 1]);
    const Lane y3 = static_cast<Lane>(((d[2] + u[3]) / 3 + 1) & 255);
    const Lane y4 = static_cast<Lane>(((y3 + u[4]) / 3 + 1) & 255);
    const Lane b2 = static_cast<Lane>((d[1] + d[2] + y3 + 2) / 3);
    const Lane y64000 = d[64000];
    const Lane y64001 = d[64001];
    d[2] = static_cast<std::uint8_t>(b2 > dim ? b2 - dim : 0);
    const auto end = sweep<R>(BrightPairChain<R>{{u}}, 5, 64000, {y4, y3, b2}, d, dim);
    const Lane a63999 = static_cast<Lane>((end[1] + end[0] + y64000 + 2) / 3);
    const Lane a64000 = static_cast<Lane>((a63999 + y64000 + y64001 + 2) / 3);
    const Lane b63998 = static_cast<Lane>((end[2] + end[1] + a63999 + 2) / 3);
    d[63998] = static_cast<std::uint8_t>(b63998);
    d[63999] = static_cast<std::uint8_t>(a63999);
    d[64000] = static_cast<std::uint8_t>(a64000);
    dim_bytes(d, 0, 2, dim);
    dim_bytes(d, 63998, 64000, dim);
}

// smooth5_rise, then the picture's bytes `dim` steps darker.
template <class R> void smooth5_rise(Lane dim = 0) {
    // Step i writes q_i into byte i, then p_{i+1} into byte i + 1 and r_{i-1} into byte i - 1.
    // p_i is (q_{i-1} + x_i + x_{i+1} + s_{i-1}) / 5, so q_i folds to (6 q_{i-1} + e_i) / 25 with
    // e_i = x_i + x_{i+1} + s_{i-1} + 5 (x_{i+1} + s_i), s_i the two bytes below and x the bytes
    // before the sweep. Byte j ends as r_j; bytes 62999 and 63000 keep q and p.
    std::uint8_t* d = dbuf;
    Lane* e = chain_input[0];
    Lane* s = chain_input[1];
    for (int i = 3; i < 63000; ++i) s[i] = static_cast<Lane>(d[i + 320] + d[i + 640]);
    for (int i = 4; i < 63000; ++i)
        e[i] = static_cast<Lane>(d[i] + d[i + 1] + s[i - 1] + 5 * (d[i + 1] + s[i]));
    const Lane q_prev = d[2];
    const Lane q = static_cast<Lane>((d[3] + d[4] + q_prev + s[3]) / 5); // byte 3 enters unwritten
    const Lane r = static_cast<Lane>((q + q_prev + d[1] + s[3]) / 5);
    d[2] = static_cast<std::uint8_t>(r);
    const auto end = sweep<R>(RiseChain<R>{{e, s}}, 4, 63000, {q, r}, d, dim);
    d[63000] = static_cast<std::uint8_t>((end[0] + d[63000] + d[63001] + s[62999]) / 5);
    d[62999] = static_cast<std::uint8_t>(end[0]);
    if (dim != 0) {
        dim_bytes(d, 0, 3, dim);
        dim_bytes(d, 62999, 64000, dim);
    }
}

} // namespace lanes

// The same sweeps on AVX2's lanes (passes_avx2.cpp), where the build has them.
namespace avx2 {
void smooth3_bright();
void smooth3_pair();
void smooth5_rise();
void smooth3_bright_pair_darken(std::uint16_t dim);
void smooth3_pair_darken(std::uint16_t dim);
void smooth5_rise_darken(std::uint16_t dim);
void text_over();
void darken(std::uint8_t step);
} // namespace avx2

} // namespace intro

#endif
