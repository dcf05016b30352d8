// The lane sweep against the serial loop it stands for, on chains that merge at once, that
// never merge (every chunk redone) and that merge only sometimes.
#include "intro/driver/lanes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#if defined(__SSE2__)

namespace {

using Lane = std::uint16_t;

// y <- (y + u) mod 256 never forgets its start; y <- u forgets it at once; y <- (y + u) / 2
// forgets it within eight steps. With `Aux` the lanes keep the state as their extra byte and a
// redo stops where it meets them; without, it redoes the whole chunk.
template <int kind, bool Aux> struct ToyChain {
    static constexpr int states = 1, inputs = 1, out_offset = 0;
    static constexpr bool aux = Aux;
    using State = std::array<Lane, states>;
    const Lane* input[inputs];
    State lane_state(const std::uint8_t* /*out*/, const std::uint8_t* kept, int p) const {
        return {static_cast<Lane>(Aux ? kept[p] : 256)}; // 256: never a state, so never met
    }
    static __m128i vaux(const __m128i* s) { return s[0]; }
    std::uint8_t step(State& s, int p) const {
        const Lane u = input[0][p];
        s[0] = kind == 0 ? (s[0] + u) & 255 : kind == 1 ? u : (s[0] + u) / 2;
        return static_cast<std::uint8_t>(s[0]);
    }
    static __m128i vstep(__m128i* s, const __m128i* in) {
        if (kind == 0) s[0] = _mm_and_si128(_mm_add_epi16(s[0], in[0]), _mm_set1_epi16(255));
        if (kind == 1) s[0] = in[0];
        if (kind == 2) s[0] = _mm_srli_epi16(_mm_add_epi16(s[0], in[0]), 1);
        return s[0];
    }
};

template <class Chain> void expect_serial_result(unsigned seed) {
    std::mt19937 random(seed);
    constexpr int size = 64000;
    std::vector<Lane> input(size + 8);
    for (auto& u : input) u = static_cast<Lane>(random() & 255);
    // Long stretches of one value keep the halving chain's lanes apart for a while.
    for (int k = 0; k < 40; ++k) {
        const int at = static_cast<int>(random() % (size - 3000));
        std::fill(input.begin() + at, input.begin() + at + 1 + random() % 3000, 255);
    }
    const Chain chain{{input.data()}};
    for (auto [first, end] : {std::pair{3, 64000}, std::pair{2, 63999}, std::pair{0, 4000},
                              std::pair{100, 100 + intro::lanes::count * 8 * 20}}) {
        const typename Chain::State start{static_cast<Lane>(random() & 255)};
        std::vector<std::uint8_t> want(size + 8, 7), got = want, aux(size + 8);
        typename Chain::State s = start;
        for (int p = first; p < end; ++p) want[p] = chain.step(s, p);
        const auto end_state =
            intro::lanes::sweep(chain, first, end, start, got.data(), aux.data());
        ASSERT_EQ(got, want) << first << " to " << end << ", seed " << seed;
        ASSERT_EQ(end_state, s) << first << " to " << end << ", seed " << seed;
    }
}

TEST(Lanes, MatchTheSerialLoopWhetherTheChainsMergeOrNot) {
    for (unsigned seed = 0; seed < 4; ++seed) {
        expect_serial_result<ToyChain<0, false>>(seed);
        expect_serial_result<ToyChain<0, true>>(seed);
        expect_serial_result<ToyChain<1, false>>(seed);
        expect_serial_result<ToyChain<2, false>>(seed);
        expect_serial_result<ToyChain<2, true>>(seed);
    }
}

} // namespace

#endif
