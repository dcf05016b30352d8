// The frame buffer operations, presentation, keyboard poll, the pixel clip and the line stepper.
#include "intro/pc/machine.h"
#include "intro/pc/null_host.h"
#include "intro/video/video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using intro::dbuf;

// Gives each test a machine of its own on a null host, and a zeroed frame buffer, since dbuf is a
// global that would otherwise carry over the last test's pixels.
class Video : public ::testing::Test {
  protected:
    Video() : machine_(pc::make_null_host(), {0.0, {}}), use_(machine_) {
        std::memset(dbuf, 0, intro::dbuf_size);
    }
    pc::Machine machine_;
    // Declared after machine_, which it refers to, so it is built after the machine and destroyed
    // before it.
    pc::UseMachine use_;
};

TEST_F(Video, PresentCopiesEveryPictureByteAndCountsOnePresentation) {
    // Neighbouring bytes differ by 7, and bytes one row apart by 2240, which is 192 modulo 256, so
    // a copy shifted by a byte or a row would not compare equal.
    for (int i = 0; i < intro::dbuf_size; ++i) dbuf[i] = static_cast<std::uint8_t>(i * 7 + 3);
    intro::setmode(0x13);
    intro::p();
    const auto& vram = machine_.vga().memory_view();
    // The length compared is that of video memory, so the spare bytes of dbuf play no part.
    EXPECT_TRUE(std::equal(vram.begin(), vram.end(), dbuf));
    EXPECT_EQ(machine_.presentations(), 1);
}

TEST_F(Video, ModeSetClearsVideoMemory) {
    intro::setmode(0x13);
    // Something other than zero must be in video memory first, or the clear would prove nothing.
    std::memset(dbuf, 9, intro::picture_bytes);
    intro::p();
    intro::setmode(3);
    const auto& vram = machine_.vga().memory_view();
    EXPECT_TRUE(std::all_of(vram.begin(), vram.end(), [](std::uint8_t b) { return b == 0; }));
}

// The clear covers the 64000 picture bytes and stops before the five spare ones.
TEST_F(Video, CleerLeavesTheSpareBytes) {
    std::memset(dbuf, 0xAB, intro::dbuf_size);
    intro::cleer();
    EXPECT_TRUE(std::all_of(dbuf, dbuf + 64000, [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(dbuf + 64000, dbuf + 64005, [](std::uint8_t b) { return b == 0xAB; }));
}

// The first argument is an offset into the frame, not a column, and the colour is stored as a
// byte, so -1 becomes 255.
TEST_F(Video, PpdbWritesTheLinearIndex) {
    intro::ppdb(0, -1);
    intro::ppdb(static_cast<std::int16_t>(63999), 7); // -1537: the offset is taken unsigned
    EXPECT_EQ(dbuf[0], 255);
    EXPECT_EQ(dbuf[63999], 7);
    // Offsets 64000..65535 lie past the picture: the spare bytes and beyond stay untouched.
    for (int offset : {64000, 64004, 64005, 65535})
        intro::ppdb(static_cast<std::int16_t>(offset), 9);
    EXPECT_TRUE(std::all_of(dbuf + 64000, dbuf + 64005, [](std::uint8_t b) { return b == 0; }));
}

// Polling does not consume the key: kbhit goes on answering -1 until getch takes it.
TEST_F(Video, KbhitReportsAWaitingKeyUntilItIsRead) {
    EXPECT_EQ(intro::kbhit(), 0);
    machine_.press_key();
    EXPECT_EQ(intro::kbhit(), -1);
    EXPECT_EQ(intro::kbhit(), -1);
    intro::getch();
    EXPECT_EQ(intro::kbhit(), 0);
}

// The window is columns 3 to 319 and rows 1 to 199, and a point inside lands at y * 320 + x, as
// 100 * 320 + 3 = 32003. Without the clip, (320, 100) would land at the start of row 101 and (-1,
// 50) at the end of row 49.
TEST_F(Video, PpClipsToItsWindow) {
    const struct {
        int x, y;
        int byte; // -1: nothing drawn
    } cases[] = {{2, 100, -1},    {3, 100, 32003}, {319, 199, 63999}, {320, 100, -1},
                 {100, 0, -1},    {100, 200, -1},  {-1, 50, -1},      {3, 1, 323},
                 {-32768, 5, -1}, {5, 32767, -1}};
    for (const auto& c : cases) {
        std::memset(dbuf, 0, intro::dbuf_size);
        intro::pp(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), 77);
        int written = -1, count = 0;
        // The whole buffer is searched, spare bytes included, so a second byte written anywhere in
        // it shows in the count.
        for (int i = 0; i < intro::dbuf_size; ++i)
            if (dbuf[i] != 0) written = i, ++count;
        EXPECT_EQ(written, c.byte) << c.x << "," << c.y;
        EXPECT_LE(count, 1);
    }
}

// The points a line leaves in the frame, in plotting order as far as the frame can tell:
// each point gets its own colour from a counter.
std::vector<std::pair<int, int>> line_points(int x1, int y1, int x2, int y2) {
    std::memset(dbuf, 0, intro::dbuf_size);
    intro::lini(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2), 99);
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < 64000; ++i)
        if (dbuf[i] == 99) points.emplace_back(i % 320, i / 320);
    // Every point has the same colour, so the list is ordered by column and then row, whichever
    // way the line was drawn.
    std::sort(points.begin(), points.end());
    return points;
}

using Points = std::vector<std::pair<int, int>>;

// A line takes as many steps as its larger difference and leaves out its end point. An error term
// starting at 2 * dy - dx gives these points: from (10, 10) to (13, 11) it is -1, so y stays at
// 10, then 1, so y goes to 11. Level, upright and zero-length lines draw nothing, even inside the
// window.
TEST_F(Video, LiniStepsAsItsErrorTermSays) {
    const struct {
        int x1, y1, x2, y2;
        Points expected;
    } cases[] = {
        {10, 10, 13, 11, {{10, 10}, {11, 10}, {12, 11}}},
        {13, 11, 10, 10, {{11, 10}, {12, 11}, {13, 11}}},
        {10, 10, 11, 12, {{10, 10}, {11, 11}}},
        {11, 12, 10, 10, {{10, 11}, {11, 12}}}, // reversed: another middle point
        {10, 10, 14, 11, {{10, 10}, {11, 10}, {12, 11}, {13, 11}}},
        {10, 10, 12, 11, {{10, 10}, {11, 11}}}, // error term 0 already steps y
        {10, 10, 12, 12, {{10, 10}, {11, 11}}}, // equal differences: diagonal
        {10, 10, 11, 14, {{10, 10}, {10, 11}, {11, 12}, {11, 13}}},
        {5, 5, 5, 9, {}},
        {5, 5, 9, 5, {}},
        {5, 5, 5, 5, {}},
        {0, 1, 5, 3, {{3, 2}, {4, 3}}}, // (0,1), (1,1), (2,2) fall outside the clip
    };
    for (const auto& c : cases)
        EXPECT_EQ(line_points(c.x1, c.y1, c.x2, c.y2), c.expected)
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
}

TEST_F(Video, LiniWalksFarOutsideTheFrameAndDrawsOnlyTheInside) {
    Points points = line_points(-300, -200, 600, 400);
    // With no points the loop below would pass without checking anything.
    ASSERT_FALSE(points.empty());
    // Only the lower bounds need a test: the points are read back from offsets below 64000, so x
    // cannot pass 319 nor y 199.
    for (auto [x, y] : points) {
        EXPECT_GE(x, 3);
        EXPECT_GE(y, 1);
    }
    EXPECT_EQ(dbuf[64000], 0);
}

} // namespace
