// The passes as the show runs them: the same in-place ascending sweeps as the plain loops of
// passes_plain.cpp, reshaped so that the carried value waits on as little work as possible.
//
// A three-point sweep carries one value along: y <- (y + u) / 3 + c, with u the other two bytes.
// Nested floor divisions fold into one, (floor((y + u0) / 3) + c + u1) / 3 =
// floor((y + u0 + 3 (c + u1)) / 9), so eight steps at once are eight independent divisions of
// y + W_m by 3^(m+1), where the W_m depend only on the bytes. The carried value then waits on
// one multiply per eight bytes instead of eight.
//
// With SSE2 the three sweeps run instead as 32 chains side by side (lanes.h), each checked
// where it joins the one before it; the folded loops are what other machines run.
#include "intro/driver/passes.h"

#include "intro/driver/lanes.h"

#include "intro/picture/picture.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

#include <array>
#include <cstdint>

namespace intro {
namespace {

constexpr int fold = 8;

constexpr std::array<std::uint64_t, fold + 1> powers_of_3 = [] {
    std::array<std::uint64_t, fold + 1> p{};
    p[0] = 1;
    for (int m = 1; m <= fold; ++m) p[m] = p[m - 1] * 3;
    return p;
}();

// floor(v / 3^(m+1)) = (v * reciprocal[m]) >> 40 for every v below 2^22: the reciprocal's
// rounding adds less than v / 2^40 < 2^-18, under the 1 / 3^8 a quotient is away from the next
// integer.
constexpr int reciprocal_shift = 40;
constexpr std::array<std::uint64_t, fold> reciprocals = [] {
    std::array<std::uint64_t, fold> r{};
    for (int m = 0; m < fold; ++m) {
        const std::uint64_t d = powers_of_3[m + 1];
        r[m] = ((std::uint64_t{1} << reciprocal_shift) + d - 1) / d;
    }
    return r;
}();

// Eight steps of y <- (y + u[m]) / 3 + c from y. Sums stay below 2^21 for u up to 512.
// A result of 256 (only from three 255s with c = 1) is left for the caller to see.
template <unsigned c> void thirds8(std::uint32_t y, const std::uint32_t* u, std::uint32_t* out) {
    std::uint64_t w = u[0];
    for (int m = 0; m < fold; ++m) {
        if (m > 0) w += powers_of_3[m] * (c + u[m]);
        out[m] = static_cast<std::uint32_t>(((y + w) * reciprocals[m]) >> reciprocal_shift) + c;
    }
}

// floor(v / 25) = (v * 10486) >> 18 for v up to 6375, the largest six-fold sum of smooth5_rise.
constexpr std::uint32_t by25_multiplier = 10486;
constexpr int by25_shift = 18;
constexpr bool by25_exact() {
    for (std::uint32_t v = 0; v <= 6375; ++v)
        if (((v * by25_multiplier) >> by25_shift) != v / 25) return false;
    return true;
}
static_assert(by25_exact());

#if defined(__SSE2__)

using Lane = std::uint16_t;

// Inputs of the lanes, read from the bytes before the sweep writes any, and the lanes' record
// of their state; padding for the last eight-wide stores.
alignas(16) Lane chain_input[2][dbuf_size + 8];
alignas(16) std::uint8_t chain_aux[dbuf_size + 8];

// y <- (y + x_i + x_{i+1}) / 3 + 1, wrapping 256 to 0; the input is x_i + x_{i+1}.
struct BrightChain {
    static constexpr int states = 1, inputs = 1, out_offset = 0;
    static constexpr bool aux = false;
    using State = std::array<Lane, states>;
    const Lane* input[inputs];
    State lane_state(const std::uint8_t* out, const std::uint8_t* /*aux*/, int p) const {
        return {out[p]};
    }
    std::uint8_t step(State& s, int p) const {
        s[0] = static_cast<Lane>(((s[0] + input[0][p]) / 3 + 1) & 255);
        return static_cast<std::uint8_t>(s[0]);
    }
    // v / 3 = (v * 21846) >> 16 for every v below 2^16.
    static __m128i vstep(__m128i* s, const __m128i* in) {
        const __m128i third = _mm_mulhi_epu16(_mm_add_epi16(s[0], in[0]), _mm_set1_epi16(21846));
        s[0] = _mm_and_si128(_mm_add_epi16(third, _mm_set1_epi16(1)), _mm_set1_epi16(255));
        return s[0];
    }
};

// State (b_{j-1}, a_j, a_{j+1}); the input is x_{j+2} + x_{j+3} + 2; the byte is b_j.
struct PairChain {
    static constexpr int states = 3, inputs = 1, out_offset = 0;
    static constexpr bool aux = true; // a_{j+2}, the state's last part after step j
    using State = std::array<Lane, states>;
    const Lane* input[inputs];
    State lane_state(const std::uint8_t* out, const std::uint8_t* aux, int j) const {
        return {out[j], aux[j - 1], aux[j]};
    }
    static __m128i vaux(const __m128i* s) { return s[2]; }
    std::uint8_t step(State& s, int p) const {
        s[0] = static_cast<Lane>((s[0] + s[1] + s[2] + 2) / 3);
        s[1] = s[2];
        s[2] = static_cast<Lane>((s[2] + input[0][p]) / 3);
        return static_cast<std::uint8_t>(s[0]);
    }
    static __m128i vstep(__m128i* s, const __m128i* in) {
        const __m128i k3 = _mm_set1_epi16(21846);
        const __m128i sum =
            _mm_add_epi16(_mm_add_epi16(s[0], s[1]), _mm_add_epi16(s[2], _mm_set1_epi16(2)));
        s[0] = _mm_mulhi_epu16(sum, k3);
        s[1] = s[2];
        s[2] = _mm_mulhi_epu16(_mm_add_epi16(s[2], in[0]), k3);
        return s[0];
    }
};

// State (q_{i-1}, r_{i-2}); inputs e_i and s_i (see smooth5_rise); the byte r_{i-1} goes to
// byte i - 1.
struct RiseChain {
    static constexpr int states = 2, inputs = 2, out_offset = -1;
    static constexpr bool aux = true; // q_i after step i
    using State = std::array<Lane, states>;
    const Lane* input[inputs];
    State lane_state(const std::uint8_t* out, const std::uint8_t* aux, int i) const {
        return {aux[i], out[i - 1]};
    }
    static __m128i vaux(const __m128i* s) { return s[0]; }
    std::uint8_t step(State& s, int p) const {
        const Lane q_prev = s[0];
        s[0] = static_cast<Lane>((6 * s[0] + input[0][p]) / 25);
        s[1] = static_cast<Lane>((s[0] + q_prev + s[1] + input[1][p]) / 5);
        return static_cast<std::uint8_t>(s[1]);
    }
    // v / 25 = ((v * 5243) >> 16) >> 1 below 43690, v / 5 = (v * 13108) >> 16 below 16384;
    // the sums stay below 6376 and 1276.
    static __m128i vstep(__m128i* s, const __m128i* in) {
        const __m128i q_prev = s[0];
        const __m128i six_q = _mm_add_epi16(_mm_slli_epi16(s[0], 2), _mm_slli_epi16(s[0], 1));
        s[0] =
            _mm_srli_epi16(_mm_mulhi_epu16(_mm_add_epi16(six_q, in[0]), _mm_set1_epi16(5243)), 1);
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(s[0], q_prev), _mm_add_epi16(s[1], in[1]));
        s[1] = _mm_mulhi_epu16(sum, _mm_set1_epi16(13108));
        return s[1];
    }
};

static_assert(21846 * 3 == 65538 && 5243 * 25 == 131075 && 13108 * 5 == 65540);

#else
void folded_smooth3_bright() {
    std::uint8_t* d = dbuf;
    std::uint32_t y = d[2];
    int i = 3;
    for (; i + fold <= 64000; i += fold) {
        std::uint32_t u[fold];
        std::uint32_t out[fold];
        for (int m = 0; m < fold; ++m) u[m] = d[i + m] + d[i + m + 1];
        thirds8<1>(y, u, out);
        std::uint32_t wrapped = 0;
        for (int m = 0; m < fold; ++m) wrapped |= out[m];
        if (wrapped & 256) {
            // Three 255s: the sum 765 is stored as 0, and the fold does not know; step singly.
            for (int m = 0; m < fold; ++m) {
                y = ((y + u[m]) / 3 + 1) & 255;
                out[m] = y;
            }
        }
        for (int m = 0; m < fold; ++m) d[i + m] = static_cast<std::uint8_t>(out[m]);
        y = out[fold - 1];
    }
    for (; i < 64000; ++i) {
        y = ((y + d[i] + d[i + 1]) / 3 + 1) & 255;
        d[i] = static_cast<std::uint8_t>(y);
    }
}

void folded_smooth3_pair() {
    // Byte j ends as b_j = (b_{j-1} + a_j + a_{j+1} + 2) / 3, where a_j = (a_{j-1} + x_j +
    // x_{j+1} + 2) / 3 is its first write, as the right neighbour, and x the bytes before the
    // sweep. The a chain runs eight bytes ahead and is never stored, except for bytes 63999
    // and 64000, which only the right-hand write reaches.
    std::uint8_t* d = dbuf;
    std::uint32_t b = d[1];
    std::uint32_t a0 = d[2]; // a_j: bytes 2 and 3 enter unwritten
    std::uint32_t a1 = d[3]; // a_{j+1}
    int j = 2;
    for (; j + fold + 1 <= 64000; j += fold) {
        std::uint32_t u[fold];
        std::uint32_t a[fold + 2];
        for (int m = 0; m < fold; ++m) u[m] = d[j + 2 + m] + d[j + 3 + m] + 2;
        a[0] = a0;
        a[1] = a1;
        thirds8<0>(a1, u, a + 2);
        for (int m = 0; m < fold; ++m) u[m] = a[m] + a[m + 1] + 2;
        std::uint32_t out[fold];
        thirds8<0>(b, u, out);
        for (int m = 0; m < fold; ++m) d[j + m] = static_cast<std::uint8_t>(out[m]);
        b = out[fold - 1];
        a0 = a[fold];
        a1 = a[fold + 1];
    }
    // The last bytes one at a time: a reaches 64000, b stops at 63998.
    for (; j <= 63998; ++j) {
        b = (b + a0 + a1 + 2) / 3;
        const std::uint32_t next = (a1 + d[j + 2] + d[j + 3] + 2) / 3; // up to a_64000
        d[j] = static_cast<std::uint8_t>(b);
        a0 = a1;
        a1 = next;
    }
    d[63999] = static_cast<std::uint8_t>(a0);
    d[64000] = static_cast<std::uint8_t>(a1);
}

void folded_smooth5_rise() {
    // Step i writes q_i into byte i, then p_{i+1} into byte i + 1 and r_{i-1} into byte i - 1.
    // p_i is (q_{i-1} + x_i + x_{i+1} + s_{i-1}) / 5, so q_i folds to (6 q_{i-1} + e_i) / 25 with
    // e_i = x_i + x_{i+1} + s_{i-1} + 5 (x_{i+1} + s_i), s_i the two bytes below and x the bytes
    // before the sweep. Byte j ends as r_j; bytes 62999 and 63000 keep q and p.
    std::uint8_t* d = dbuf;
    auto below = [d](int i) -> std::uint32_t { return d[i + 320] + d[i + 640]; };
    std::uint32_t q_prev = d[2];
    std::uint32_t r = d[1];
    std::uint32_t s = below(3);
    std::uint32_t q = (d[3] + d[4] + q_prev + s) / 5; // byte 3 enters unwritten
    r = (q + q_prev + r + s) / 5;
    d[2] = static_cast<std::uint8_t>(r);
    for (int i = 4; i < 63000; ++i) {
        const std::uint32_t s_prev = s;
        s = below(i);
        const std::uint32_t x0 = d[i];
        const std::uint32_t x1 = d[i + 1];
        const std::uint32_t e = x0 + x1 + s_prev + 5 * (x1 + s);
        q_prev = q;
        q = (q * (6 * by25_multiplier) + e * by25_multiplier) >> by25_shift;
        r = (q + q_prev + r + s) / 5;
        d[i - 1] = static_cast<std::uint8_t>(r);
    }
    d[63000] = static_cast<std::uint8_t>((q + d[63000] + d[63001] + s) / 5);
    d[62999] = static_cast<std::uint8_t>(q);
}

#endif

} // namespace

void text_over() {
    const std::uint8_t* __restrict src = pici;
    std::uint8_t* __restrict dst = dbuf;
    // A mask instead of a choice: clang's cost model leaves the choice scalar on SSE2.
    for (int i = 0; i < 16000; ++i) {
        const std::uint8_t t = src[i];
        const std::uint8_t keep = t == 0 ? 0xFF : 0;
        dst[i] = static_cast<std::uint8_t>(t | (dst[i] & keep));
    }
}

#if defined(__SSE2__)

void smooth3_bright() {
    std::uint8_t* d = dbuf;
    Lane* u = chain_input[0];
    for (int i = 3; i < 64000; ++i) u[i] = static_cast<Lane>(d[i] + d[i + 1]);
    lanes::sweep(BrightChain{{u}}, 3, 64000, {d[2]}, d);
}

void smooth3_pair() {
    // Byte j ends as b_j = (b_{j-1} + a_j + a_{j+1} + 2) / 3, where a_j = (a_{j-1} + x_j +
    // x_{j+1} + 2) / 3 is its first write, as the right neighbour, and x the bytes before the
    // sweep. Bytes 2 and 3 enter unwritten; 63999 and 64000 keep a, which only the right-hand
    // write reaches.
    std::uint8_t* d = dbuf;
    Lane* u = chain_input[0];
    for (int j = 2; j < 63999; ++j) u[j] = static_cast<Lane>(d[j + 2] + d[j + 3] + 2);
    const PairChain::State end =
        lanes::sweep(PairChain{{u}}, 2, 63999, {d[1], d[2], d[3]}, d, chain_aux);
    d[63999] = static_cast<std::uint8_t>(end[1]);
    d[64000] = static_cast<std::uint8_t>(end[2]);
}

void smooth5_rise() {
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
    const RiseChain::State end = lanes::sweep(RiseChain{{e, s}}, 4, 63000, {q, r}, d, chain_aux);
    d[63000] = static_cast<std::uint8_t>((end[0] + d[63000] + d[63001] + s[62999]) / 5);
    d[62999] = static_cast<std::uint8_t>(end[0]);
}

#else

void smooth3_bright() {
    folded_smooth3_bright();
}
void smooth3_pair() {
    folded_smooth3_pair();
}
void smooth5_rise() {
    folded_smooth5_rise();
}

#endif

void darken(std::int16_t n) {
    if (n <= 0) return;
    const std::uint8_t step = n >= 255 ? 255 : static_cast<std::uint8_t>(n);
    std::uint8_t* __restrict d = dbuf;
    for (int i = 0; i < 64000; ++i) d[i] = d[i] > step ? d[i] - step : 0;
}

void blur() {
    darken(1);
}

void palep() {
    std::uint8_t* __restrict d = dbuf;
    for (int i = 0; i < 64000; ++i) d[i] = static_cast<std::uint8_t>(d[i] + 1);
}

void reveal_step(std::uint16_t pk) {
    std::uint8_t* __restrict now = pcx;
    const std::uint8_t* __restrict target = pic;
    for (int i = 0; i < pk; ++i) {
        // min(target, now + 10) for a byte below its target; a byte at or above it stays.
        const std::uint8_t v = now[i];
        const std::uint8_t up = v > 245 ? 255 : static_cast<std::uint8_t>(v + 10);
        const std::uint8_t capped = up < target[i] ? up : target[i];
        now[i] = capped > v ? capped : v;
    }
}

} // namespace intro
