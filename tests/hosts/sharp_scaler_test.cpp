// The window's CPU scaling: exact at whole multiples, and at any other size every screen row
// and column covers the same share of the picture, blended only where one meets the next.
#include "intro/hosts/window/sharp_scaler.h"
#include "intro/pc/hardware.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int sw = pc::screen_width;
constexpr int sh = pc::screen_height;

std::vector<std::uint32_t> scaled(const std::vector<std::uint32_t>& screen, int w, int h) {
    hosts::SharpScaler scaler;
    scaler.resize(sw, sh, w, h);
    std::vector<std::uint32_t> out(std::size_t(w) * h);
    scaler.scale(screen.data(), out.data(), std::size_t(w));
    return out;
}

TEST(SharpScaler, WholeMultiplesAreExactBlocks) {
    std::vector<std::uint32_t> screen(std::size_t(sw) * sh);
    for (std::size_t i = 0; i < screen.size(); ++i)
        screen[i] = 0xFF000000U | static_cast<std::uint32_t>(i * 2654435761U & 0xFFFFFFU);
    for (auto [a, b] : {std::pair{1, 1}, {3, 3}, {5, 6}}) {
        auto out = scaled(screen, a * sw, b * sh);
        for (int y = 0; y < b * sh; ++y)
            for (int x = 0; x < a * sw; ++x)
                ASSERT_EQ(out[std::size_t(y) * a * sw + x], screen[std::size_t(y / b) * sw + x / a])
                    << a << "x" << b << " at " << x << "," << y;
    }
}

// Rows of white (the even ones) and black: the white an output row holds, summed over the
// picture's height, is each screen row's share; the same for columns.
TEST(SharpScaler, EveryRowAndColumnGetsTheSameShareAtAnySize) {
    for (auto [w, h] : {std::pair{960, 720}, {666, 500}, {1280, 1024}, {1000, 625}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        for (bool rows : {true, false}) {
            std::vector<std::uint32_t> screen(std::size_t(sw) * sh);
            for (int y = 0; y < sh; ++y)
                for (int x = 0; x < sw; ++x)
                    screen[std::size_t(y) * sw + x] =
                        ((rows ? y : x) % 2 == 0) ? 0xFFFFFFFFU : 0xFF000000U;
            auto out = scaled(screen, w, h);
            const int n = rows ? h : w;
            const int source = rows ? sh : sw;
            // Each output line's white, 0 to 1, to the white screen line nearest its centre.
            std::vector<double> white_of(static_cast<std::size_t>(source / 2), 0.0);
            for (int i = 0; i < n; ++i) {
                const std::uint32_t p = rows ? out[std::size_t(i) * w] : out[std::size_t(i)];
                const double centre = (i + 0.5) * source / n - 0.5;
                const auto k = static_cast<std::size_t>(
                    std::clamp(std::lround(centre / 2), 0L, long(source / 2 - 1)));
                white_of[k] += (p & 0xFFU) / 255.0;
            }
            double total = 0;
            for (double v : white_of) total += v;
            EXPECT_NEAR(total, n / 2.0, n * 0.01);
            // Nearest-neighbour scaling would give each line a whole number of output lines,
            // 3 or 4 for a share of 3.6: off by 0.4 or more.
            const double share = double(n) / source;
            double worst = 0;
            for (std::size_t k = 1; k + 1 < white_of.size(); ++k)
                worst = std::max(worst, std::abs(white_of[k] - share));
            EXPECT_LT(worst, 0.15) << (rows ? "rows" : "columns");
        }
    }
}

} // namespace
