// The passes as the show runs them: the same in-place ascending sweeps as the plain loops of
// passes_plain.cpp, reshaped so that the carried value waits on as little work as possible.
//
// A three-point sweep carries one value along: y <- (y + u) / 3 + c, with u the other two bytes.
// Nested floor divisions fold into one, (floor((y + u0) / 3) + c + u1) / 3 =
// floor((y + u0 + 3 (c + u1)) / 9), so eight steps at once are eight independent divisions of
// y + W_m by 3^(m+1), where the W_m depend only on the bytes. The carried value then waits on
// one multiply per eight bytes instead of eight.
//
// With SSE2 the three sweeps run instead as 32 chains side by side (lanes.h, chains.h), or 64
// where the CPU has AVX2, each checked where it joins the one before it; the folded loops are
// what other machines run.
#include "intro/driver/passes.h"

#include "intro/driver/bytewise.h"
#include "intro/driver/chains.h"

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

#if !defined(__SSE2__)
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

namespace {

// darken(n)'s step as the fused sweeps take it: n of 0 or less darkens nothing.
[[maybe_unused]] std::uint16_t darkening(std::int16_t n) {
    return n <= 0 ? 0 : n >= 255 ? 255 : static_cast<std::uint16_t>(n);
}

// The fused passes' calls in turn, for a lab that turns passes off and for the folded loops.
void in_turn_smooth3_bright_pair_darken(std::int16_t n) {
    smooth3_bright();
    smooth3_pair();
    darken(n);
}
void in_turn_smooth3_pair_darken(std::int16_t n) {
    smooth3_pair();
    darken(n);
}
void in_turn_smooth5_rise_darken(std::int16_t n) {
    smooth5_rise();
    darken(n);
}

} // namespace

#if defined(__SSE2__)

alignas(32) std::uint16_t chain_input[2][dbuf_size];

namespace {

Lanes widest = Lanes::avx2;

bool on_avx2() {
#if defined(INTRO_AVX2_SWEEPS)
    static const bool cpu_has_avx2 = [] {
        __builtin_cpu_init(); // may run before the library's own constructors
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return widest == Lanes::avx2 && cpu_has_avx2;
#else
    return false;
#endif
}

} // namespace

void limit_lanes(Lanes most) {
    widest = most;
}

void text_over() {
    if (on_avx2()) return avx2::text_over();
    bytewise::text_over(pici, dbuf);
}

Lanes lanes_in_use() {
    return on_avx2() ? Lanes::avx2 : Lanes::sse2;
}

void smooth3_bright() {
    if ((passes_off & pass_smooth3_bright) != 0) return;
    if (on_avx2()) return avx2::smooth3_bright();
    lanes::smooth3_bright<__m128i>();
}

void smooth3_pair() {
    if ((passes_off & pass_smooth3_pair) != 0) return;
    if (on_avx2()) return avx2::smooth3_pair();
    lanes::smooth3_pair<__m128i>();
}

void smooth5_rise() {
    if ((passes_off & pass_smooth5_rise) != 0) return;
    if (on_avx2()) return avx2::smooth5_rise();
    lanes::smooth5_rise<__m128i>();
}

void smooth3_bright_pair_darken(std::int16_t n) {
    if (passes_off != 0) return in_turn_smooth3_bright_pair_darken(n);
    if (on_avx2()) return avx2::smooth3_bright_pair_darken(darkening(n));
    lanes::smooth3_bright_pair<__m128i>(darkening(n));
}

void smooth3_pair_darken(std::int16_t n) {
    if (passes_off != 0) return in_turn_smooth3_pair_darken(n);
    if (on_avx2()) return avx2::smooth3_pair_darken(darkening(n));
    lanes::smooth3_pair<__m128i>(darkening(n));
}

void smooth5_rise_darken(std::int16_t n) {
    if (passes_off != 0) return in_turn_smooth5_rise_darken(n);
    if (on_avx2()) return avx2::smooth5_rise_darken(darkening(n));
    lanes::smooth5_rise<__m128i>(darkening(n));
}

#else

void limit_lanes(Lanes /*most*/) {}

void text_over() {
    bytewise::text_over(pici, dbuf);
}

Lanes lanes_in_use() {
    return Lanes::none;
}

void smooth3_bright() {
    if ((passes_off & pass_smooth3_bright) != 0) return;
    folded_smooth3_bright();
}
void smooth3_pair() {
    if ((passes_off & pass_smooth3_pair) != 0) return;
    folded_smooth3_pair();
}
void smooth5_rise() {
    if ((passes_off & pass_smooth5_rise) != 0) return;
    folded_smooth5_rise();
}

void smooth3_bright_pair_darken(std::int16_t n) {
    in_turn_smooth3_bright_pair_darken(n);
}
void smooth3_pair_darken(std::int16_t n) {
    in_turn_smooth3_pair_darken(n);
}
void smooth5_rise_darken(std::int16_t n) {
    in_turn_smooth5_rise_darken(n);
}

#endif

namespace {

void darken_by(std::int16_t n) {
    if (n <= 0) return;
    const std::uint8_t step = n >= 255 ? 255 : static_cast<std::uint8_t>(n);
#if defined(__SSE2__)
    if (on_avx2()) return avx2::darken(step);
#endif
    bytewise::darken(dbuf, step);
}

} // namespace

void darken(std::int16_t n) {
    if ((passes_off & pass_darken) == 0) darken_by(n);
}

void blur() {
    if ((passes_off & pass_blur) == 0) darken_by(1);
}

void palep() {
    std::uint8_t* __restrict d = dbuf;
    for (int i = 0; i < 64000; ++i) d[i] = static_cast<std::uint8_t>(d[i] + 1);
}

void reveal_step(std::uint16_t pk) {
    if ((passes_off & pass_reveal_step) != 0) return;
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
