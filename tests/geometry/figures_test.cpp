// The pentagram, the balls and their rings, drawn into the frame buffer and read back.
#include "intro/geometry/geometry.h"

#include "intro/video/video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace {

using intro::dbuf;

std::uint8_t at(int x, int y) {
    return dbuf[y * 320 + x];
}

std::vector<std::uint8_t> frame() {
    return {dbuf, dbuf + intro::dbuf_size};
}

// The frame that the given segments leave on a cleared buffer.
std::vector<std::uint8_t> lines_frame(const std::vector<std::pair<int, int>>& points, int c) {
    intro::cleer();
    for (std::size_t n = 0; n + 1 < points.size(); ++n)
        intro::lini(points[n].first, points[n].second, points[n + 1].first, points[n + 1].second,
                    static_cast<signed char>(c));
    std::vector<std::uint8_t> f = frame();
    intro::cleer();
    return f;
}

TEST(Pensa, FirstCallDrawsTheStarAtPhaseThree) {
    intro::py = 0;
    const auto expected =
        lines_frame({{109, 186}, {251, 60}, {62, 78}, {226, 175}, {150, 0}, {109, 186}}, 255);
    intro::pensa(160, 100, 100, 255);
    EXPECT_EQ(intro::py, 3);
    EXPECT_EQ(frame(), expected); // V(100) = (150, 0) lies on row 0, outside the clip
}

TEST(Pensa, TenthCallLosesTheStrokeWhoseEndsShareAColumn) {
    intro::py = 0;
    for (int call = 0; call < 9; ++call) intro::pensa(160, 100, 100, 255);
    intro::cleer();
    intro::pensa(160, 100, 100, 255);
    EXPECT_EQ(intro::py, 30);
    // Stroke 2 starts at V(60) = (190, 4); stroke 1 from V(180) = (190, 195) is not drawn, and
    // stroke 5 ends there without plotting its end point.
    EXPECT_EQ(at(190, 4), 255);
    EXPECT_EQ(at(190, 195), 0);
    intro::cleer();
}

TEST(Pensa, ColourIsTheLowByte) {
    intro::py = 0;
    intro::cleer();
    intro::pensa(160, 100, 100, 0x180);
    EXPECT_EQ(at(109, 186), 0x80);
    intro::cleer();
}

TEST(Pallo, FirstRingTruncatesOntoTheCentre) {
    std::memset(dbuf, 9, intro::picture_bytes);
    intro::pallo(160, 100, 2, 255);
    // Ring 0 puts colour 0 on the centre; ring 1's dots 1 to 24 then truncate onto it too.
    EXPECT_EQ(at(160, 100), 254);
    EXPECT_EQ(at(160, 101), 254); // dot 0
    EXPECT_EQ(at(161, 99), 254);  // dot 25: cos of the single-precision pi/2 is just below 0
    EXPECT_EQ(at(161, 100), 9);   // ... so no dot lands here
    EXPECT_EQ(at(159, 99), 254);  // dot 50: sin of the single-precision pi is just below 0
    intro::cleer();
}

TEST(Pallo, OuterRingsWinWhereTheyOverlap) {
    intro::cleer();
    intro::pallo(160, 100, 3, 255);
    EXPECT_EQ(at(160, 100), 254);
    EXPECT_EQ(at(160, 101), 252); // ring 2's dots near the bottom truncate onto ring 1's
    EXPECT_EQ(at(160, 102), 252);
    intro::cleer();
}

TEST(Pallo, OneRingIsTheCentreInColourZero) {
    std::memset(dbuf, 9, intro::picture_bytes);
    intro::pallo(160, 100, 1, 255);
    EXPECT_EQ(at(160, 100), 0);
    EXPECT_EQ(at(160, 101), 9);
    intro::cleer();
}

TEST(Pallo, NoRingsDrawNothing) {
    std::memset(dbuf, 9, intro::picture_bytes);
    const auto before = frame();
    for (int k2 : {0, -1, -300}) {
        intro::pallo(160, 100, static_cast<std::int16_t>(k2), 255);
        intro::pa_ymp(50, 0, static_cast<std::int16_t>(k2));
        intro::pa_ymp2(50, 0, static_cast<std::int16_t>(k2));
    }
    EXPECT_EQ(frame(), before);
    intro::cleer();
}

TEST(Pallo, TableMatchesTheDirectDots) {
    std::mt19937 random(3);
    for (int n = 0; n < 200; ++n) {
        const auto x = static_cast<std::int16_t>(random() % 400 - 40);
        const auto y = static_cast<std::int16_t>(random() % 300 - 50);
        // Now and then more rings than a stamp holds, drawn dot by dot.
        const auto k2 = static_cast<std::int16_t>(n % 50 == 0 ? 65 + n % 7 : random() % 40 - 2);
        const auto c = static_cast<std::int16_t>(random() % 512 - 128);
        intro::cleer();
        intro::plain::pallo(x, y, k2, c);
        const auto want = frame();
        intro::cleer();
        intro::pallo(x, y, k2, c);
        ASSERT_EQ(frame(), want) << x << " " << y << " " << k2 << " " << c;
    }
    intro::cleer();
}

// Ball centres: one ring per ball leaves a single colour-0 dot on a frame of 9s.
std::vector<std::pair<int, int>> centres(void (*ring)(std::int16_t, std::int16_t, std::int16_t)) {
    std::memset(dbuf, 9, intro::picture_bytes);
    ring(50, 0, 1);
    std::vector<std::pair<int, int>> found;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (at(x, y) == 0) found.emplace_back(x, y);
    intro::cleer();
    return found;
}

std::vector<std::pair<int, int>> sorted(std::vector<std::pair<int, int>> v) {
    std::sort(v.begin(), v.end(), [](auto a, auto b) {
        return std::pair(a.second, a.first) < std::pair(b.second, b.first);
    });
    return v;
}

TEST(Rings, TenBallsFillTheCircle) {
    EXPECT_EQ(centres(intro::pa_ymp), sorted({{160, 150},
                                              {189, 140},
                                              {207, 115},
                                              {207, 84},
                                              {189, 59},
                                              {159, 50},
                                              {130, 59},
                                              {112, 84},
                                              {112, 115},
                                              {130, 140}}));
}

TEST(Rings, ThreeBallsSit33HundredthsApart) {
    EXPECT_EQ(centres(intro::pa_ymp2), sorted({{160, 150}, {203, 75}, {117, 73}}));
}

} // namespace
