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
// forgets it within eight steps, so a redo stops where the lane's chain meets the serial one.
template <int kind> struct ToyChain {
    static constexpr int states = 1, inputs = 1, out_offset = 0;
    using State = std::array<Lane, states>;
    const Lane* input[inputs];
    std::uint8_t step(State& s, int p) const {
        const Lane u = input[0][p];
        s[0] = kind == 0 ? (s[0] + u) & 255 : kind == 1 ? u : (s[0] + u) / 2;
        return static_cast<std::uint8_t>(s[0]);
    }
    template <class R> static R vstep(R* s, const R* in) {
        using namespace intro::lanes;
        if (kind == 0) s[0] = bits_and(add(s[0], in[0]), splat<R>(255));
        if (kind == 1) s[0] = in[0];
        if (kind == 2) s[0] = shr<1>(add(s[0], in[0]));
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
                              std::pair{100, 100 + intro::lanes::groups * 8 * 8 * 20}}) {
        const typename Chain::State start{static_cast<Lane>(random() & 255)};
        std::vector<std::uint8_t> want(size + 8, 7), got = want;
        typename Chain::State s = start;
        for (int p = first; p < end; ++p) want[p] = chain.step(s, p);
        const auto end_state = intro::lanes::sweep<__m128i>(chain, first, end, start, got.data());
        ASSERT_EQ(got, want) << first << " to " << end << ", seed " << seed;
        ASSERT_EQ(end_state, s) << first << " to " << end << ", seed " << seed;
    }
}

TEST(Lanes, MatchTheSerialLoopWhetherTheChainsMergeOrNot) {
    for (unsigned seed = 0; seed < 4; ++seed) {
        expect_serial_result<ToyChain<0>>(seed);
        expect_serial_result<ToyChain<1>>(seed);
        expect_serial_result<ToyChain<2>>(seed);
    }
}

} // namespace

#endif
