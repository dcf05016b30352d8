// The picture blit: the driver's placement, opaque zeros, the wrap past column 319, and
// placements that would reach outside the frame buffer.
#include "intro/picture/picture.h"
#include "intro/video/video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

namespace {

constexpr std::uint8_t untouched = 0xAA;

// A w x h picture of non-zero bytes that differ from their neighbours, shown through pcx.
class Blit : public ::testing::Test {
  protected:
    Blit() { std::memset(intro::dbuf, untouched, intro::dbuf_size); }
    ~Blit() override { intro::pcx = nullptr; }

    void picture(std::uint16_t width, std::uint16_t height, bool with_zeros = false) {
        intro::w = width;
        intro::h = height;
        pixels_.resize(std::size_t{width} * height);
        for (std::size_t i = 0; i < pixels_.size(); ++i)
            pixels_[i] = with_zeros && i % 2 == 0 ? 0 : static_cast<std::uint8_t>(1 + i % 200);
        intro::pcx = pixels_.data();
    }
    std::uint8_t pixel(int x, int y) const { return pixels_[std::size_t(y) * intro::w + x]; }

    std::vector<std::uint8_t> pixels_;
};

TEST_F(Blit, FillsExactlyColumns120To319OfRows75To199) {
    picture(200, 125);
    intro::naytapcx(120, 75);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t expected = x >= 120 && y >= 75 ? pixel(x - 120, y - 75) : untouched;
            ASSERT_EQ(intro::dbuf[y * 320 + x], expected) << x << ',' << y;
        }
    for (int i = 64000; i < intro::dbuf_size; ++i) EXPECT_EQ(intro::dbuf[i], untouched);
}

TEST_F(Blit, ZeroIsWrittenLikeAnyColour) {
    picture(4, 1, true);
    intro::naytapcx(10, 10);
    EXPECT_EQ(intro::dbuf[10 * 320 + 10], 0);
    EXPECT_EQ(intro::dbuf[10 * 320 + 11], pixel(1, 0));
}

TEST_F(Blit, EmptyPictureWritesNothing) {
    for (const auto& [width, height] : {std::pair<int, int>{0, 5}, {5, 0}, {0, 0}}) {
        picture(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
        intro::naytapcx(0, 0);
    }
    for (int i = 0; i < intro::dbuf_size; ++i) ASSERT_EQ(intro::dbuf[i], untouched) << i;
}

TEST_F(Blit, ARowPastColumn319GoesOnInTheNextRow) {
    picture(10, 2);
    intro::naytapcx(315, 0);
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(intro::dbuf[315 + x], pixel(x, 0));
        EXPECT_EQ(intro::dbuf[320 + 315 + x], pixel(x, 1));
    }
}

// The rule for any placement: frame byte (yy + y) * 320 + xx + x gets pixel (x, y), column by
// column, unless that index lies outside 0..63999; the spare bytes are never written.
struct Placement {
    std::uint16_t width, height;
    std::int16_t xx, yy;
};
void PrintTo(const Placement& c, std::ostream* os) {
    *os << c.width << " x " << c.height << " at (" << c.xx << ", " << c.yy << ")";
}

class AnyPlacement : public Blit, public ::testing::WithParamInterface<Placement> {};

TEST_P(AnyPlacement, WritesOnlyInsideTheFrame) {
    const Placement& c = GetParam();
    picture(c.width, c.height);
    std::vector<std::uint8_t> expected(intro::dbuf, intro::dbuf + intro::dbuf_size);
    for (long x = 0; x < c.width; ++x)
        for (long y = 0; y < c.height; ++y) {
            const long at = (c.yy + y) * 320 + c.xx + x;
            if (at >= 0 && at < 64000) expected[at] = pixel(int(x), int(y));
        }
    intro::naytapcx(c.xx, c.yy);
    EXPECT_EQ(std::vector<std::uint8_t>(intro::dbuf, intro::dbuf + intro::dbuf_size), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Picture, AnyPlacement,
    ::testing::Values(Placement{80, 50, 120, 75},  // the show's own
                      Placement{80, 130, 120, 75}, // taller than fits: the bottom is dropped
                      Placement{320, 200, 0, 0},   // the whole frame
                      Placement{320, 200, 1, 1},   // the last row and a pixel dropped
                      Placement{80, 50, -40, -25}, // above and left of the frame
                      Placement{80, 50, 300, 190}, // off the bottom right
                      Placement{400, 100, 0, 150}, // wider than the frame: rows wrap
                      Placement{65535, 1, 0, 0},   // the widest picture
                      Placement{1, 65535, 160, 0}, // the tallest picture
                      Placement{255, 257, -32768, -32768}, Placement{255, 257, 32767, 32767},
                      Placement{257, 255, 32767, -32768}, Placement{257, 255, -32768, 199}));

TEST(BlitWithoutPicture, DoesNothing) {
    intro::pcx = nullptr;
    intro::w = 10;
    intro::h = 10;
    std::memset(intro::dbuf, untouched, intro::dbuf_size);
    intro::naytapcx(0, 0);
    for (int i = 0; i < intro::dbuf_size; ++i) ASSERT_EQ(intro::dbuf[i], untouched);
}

} // namespace
