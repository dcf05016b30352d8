// The 3D point: rotation order, projection and copy, on the cube's corners.
#include "intro/geometry/geometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

using intro::xyz;

// SetUp runs before each test, so the tables are built before any point here is turned.
class Point : public ::testing::Test {
  protected:
    void SetUp() override { intro::build_tables(); }
};

// Near rather than equal, because quarter turns leave small remainders: cosi[64] is about -4.4e-8,
// which times 20 is near 1e-6, well inside 1e-5.
void expect_near(const xyz& p, float x, float y, float z) {
    EXPECT_NEAR(p.x, x, 1e-5);
    EXPECT_NEAR(p.y, y, 1e-5);
    EXPECT_NEAR(p.z, z, 1e-5);
}

TEST_F(Point, NoTurnLeavesEveryBit) {
    xyz p{1.1f, -2.3f, 0.7f, 5, 6};
    p.kaanna(0, 0, 0);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(1.1f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(p.y), std::bit_cast<std::uint32_t>(-2.3f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(p.z), std::bit_cast<std::uint32_t>(0.7f));
    EXPECT_EQ(p.scrx, 5);
    EXPECT_EQ(p.scry, 6);
}

TEST_F(Point, QuarterTurnsAboutYThenZ) {
    // box2[0] is (20, 20, 20). The y turn gives (20, 20, -20) and the z turn then (-20, 20, -20);
    // z first would leave (20, 20, 20).
    xyz p = intro::box2[0];
    p.kaanna(0, 64, 64);
    expect_near(p, -20, 20, -20);
    p.laske_xyz();
    EXPECT_EQ(p.scrx, 122);
    EXPECT_EQ(p.scry, 65);
}

TEST_F(Point, XTurnComesBeforeY) {
    xyz p = intro::box2[0];
    p.kaanna(64, 64, 0);
    expect_near(p, 20, -20, -20); // y first would leave (20, 20, 20)
}

TEST_F(Point, CornersProject) {
    // Row j is for box2[j]. The centre is (160, 100), and the fraction is cut after it is added:
    // 43 and a bit gives 203 on the right but 116 on the left.
    const int expected[8][2] = {{203, 52}, {197, 65}, {203, 147}, {197, 134},
                                {116, 52}, {122, 65}, {116, 147}, {122, 134}};
    for (int j = 0; j < 8; ++j) {
        xyz p = intro::box2[j];
        p.laske_xyz();
        EXPECT_EQ(p.scrx, expected[j][0]) << j;
        EXPECT_EQ(p.scry, expected[j][1]) << j;
    }
    // Starting from (1, 1) shows that both screen coordinates are written.
    xyz origin{0, 0, 0, 1, 1};
    origin.laske_xyz();
    EXPECT_EQ(origin.scrx, 160);
    EXPECT_EQ(origin.scry, 100);
}

TEST_F(Point, CornersFollowTheirIndexBits) {
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(intro::box2[j].x, (j & 4) ? -20 : 20) << j;
        EXPECT_EQ(intro::box2[j].y, (j & 2) ? -20 : 20) << j;
        EXPECT_EQ(intro::box2[j].z, (j & 1) ? -20 : 20) << j;
    }
}

TEST_F(Point, CopyKeepsTheScreenPosition) {
    xyz p{0, 0, 0, 12, 34};
    p.kopioi(intro::box2[7]);
    expect_near(p, -20, -20, -20);
    EXPECT_EQ(p.scrx, 12);
    EXPECT_EQ(p.scry, 34);
}

} // namespace
