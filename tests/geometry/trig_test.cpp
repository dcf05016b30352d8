// The byte-angle tables hold sines and cosines of single-precision angles, bit for bit.
#include "intro/geometry/geometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

// Comparing bit patterns allows no rounding slack and tells -0.0 from 0.0, which == on floats does
// not.
std::uint32_t bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

TEST(Trig, QuarterTurnsAreExactWhereTheAngleIs) {
    intro::build_tables();
    EXPECT_EQ(bits(intro::sini[0]), bits(0.0f));
    EXPECT_EQ(bits(intro::cosi[0]), bits(1.0f));
    // The float angle misses pi/2 by about 4.4e-8, which moves the sine by only 1e-15, so it still
    // rounds to exactly 1.
    EXPECT_EQ(bits(intro::sini[64]), bits(1.0f));
    EXPECT_EQ(bits(intro::cosi[128]), bits(-1.0f));
    EXPECT_EQ(bits(intro::sini[192]), bits(-1.0f));
}

TEST(Trig, TablesHoldTheSingleAngleNotTheExactMultiple) {
    intro::build_tables();
    // float(pi/2) lies just above pi/2, float(pi) just above pi, float(3pi/2) just below.
    EXPECT_LT(intro::cosi[64], 0.0f);
    // Near a zero crossing the result is the angle's own rounding error, so an exact 0 here would
    // mean the angle was never rounded to float.
    EXPECT_NEAR(intro::cosi[64], -4.371139e-8f, 1e-13f);
    EXPECT_NEAR(intro::sini[128], -8.742278e-8f, 1e-13f);
    EXPECT_NEAR(intro::cosi[192], 1.1924881e-8f, 1e-13f);
    // Every entry is the float sine of the float angle.
    for (int n = 0; n < 256; ++n) {
        // 256 steps make a full turn, so n = 64 is pi/2. The angle is rounded to float before the
        // sine is taken, and that order decides the last bits.
        float a = static_cast<float>(n * intro::pi / 128);
        EXPECT_EQ(bits(intro::sini[n]), bits(intro::sin(a))) << n;
        EXPECT_EQ(bits(intro::cosi[n]), bits(intro::cos(a))) << n;
    }
}

TEST(Trig, SingleInSingleOut) {
    float half_pi = static_cast<float>(intro::pi / 2);
    EXPECT_NEAR(intro::cos(half_pi), -4.371139e-8f, 1e-13f);
    EXPECT_EQ(bits(intro::sin(half_pi)), bits(1.0f));
}

} // namespace

namespace {

TEST(Trunc16, TowardZeroAndDefinedOutOfRange) {
    struct Case {
        double v;
        std::int16_t want;
    };
    // Range is judged after truncation: 32767.9 still fits as 32767, while 32768.0 gives
    // INT16_MIN. NaN needs its own row because it fails every ordered comparison.
    const Case cases[] = {{52.59, 52},
                          {-0.7, 0},
                          {-0.6, 0},
                          {-1.5, -1},
                          {32767.9, 32767},
                          {-32768.9, -32768},
                          {32768.0, INT16_MIN},
                          {1e10, INT16_MIN},
                          {-1e300, INT16_MIN},
                          {1.0 / 0.0, INT16_MIN},
                          {0.0 / 0.0, INT16_MIN}};
    for (const Case& c : cases) EXPECT_EQ(intro::trunc16(c.v), c.want) << c.v;
}

} // namespace
