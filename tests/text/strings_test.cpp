// Glyph cells and strings in the frame buffer and the text layer, the refused codes and cells,
// and the text layer's clear.
#include "intro/driver/content.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

namespace {

constexpr std::uint8_t untouched = 0x77; // no glyph colour
const char* const message = intro::original_content().message.c_str();

// The buffers are globals shared by the whole program, so every test starts from a fresh fill;
// afterwards any byte that is not the fill value was written by the call under test.
class Strings : public ::testing::Test {
  protected:
    // The colours are signed chars: -1 is byte 255 and -128 is byte 128. The fills come after the
    // glyphs are made, so nothing those calls might leave in the buffers reaches a test.
    Strings() {
        intro::getchars(-1);
        intro::getchars1(-1);
        intro::getchars2(-128);
        std::memset(intro::dbuf, untouched, intro::dbuf_size);
        std::memset(intro::pici, untouched, intro::pici_size);
    }
    // A copy, so it can be held against the buffer after a later drawing.
    static std::vector<std::uint8_t> layer() {
        return {intro::pici, intro::pici + intro::pici_size};
    }
    static std::vector<std::uint8_t> frame() {
        return {intro::dbuf, intro::dbuf + intro::dbuf_size};
    }
};

// 37 cells of 8 columns make 296, so from column 10 the last is 305; the 8 glyph rows are 10 to
// 17.
TEST_F(Strings, TheMessageAt10_10CoversColumns10To305OfRows10To17) {
    ASSERT_EQ(std::strlen(message), 37u);
    intro::showstring1(10, 10, message);
    for (int i = 0; i < intro::pici_size; ++i) {
        const int x = i % 320, y = i / 320;
        const bool inside = x >= 10 && x <= 305 && y >= 10 && y <= 17;
        const std::uint8_t b = intro::pici[i];
        if (inside)
            ASSERT_TRUE(b == 0 || b == 255) << x << ',' << y;
        else
            ASSERT_EQ(b, untouched) << x << ',' << y;
    }
}

// Six cells drawn one by one must give the same frame as the string; the last starts at 140 + 8 *
// 5 = 180. A seventh cell drawn by the string would make the two differ.
TEST_F(Strings, AStringIsItsCells8PixelsApart) {
    intro::showstring(140, 85, intro::original_content().credits_heading.c_str());
    const auto string = frame();
    // The string's pixels must go first, or cells that drew nothing would still compare equal.
    std::memset(intro::dbuf, untouched, intro::dbuf_size);
    for (int n = 0; n < 6; ++n)
        intro::showchar(static_cast<std::int16_t>(140 + 8 * n), 85,
                        static_cast<unsigned char>(intro::original_content().credits_heading[n]));
    EXPECT_EQ(frame(), string);
}

TEST_F(Strings, AnEmptyStringDrawsNothing) {
    intro::showstring(10, 10, "");
    intro::showstring1(10, 10, "");
    EXPECT_EQ(frame(), std::vector<std::uint8_t>(intro::dbuf_size, untouched));
    EXPECT_EQ(layer(), std::vector<std::uint8_t>(intro::pici_size, untouched));
}

// A cell writes its background zeros as well as its set pixels, so drawing over the first colour
// leaves the same layer as the second colour alone.
TEST_F(Strings, TheSecondColourOverwritesEveryByteOfTheFirst) {
    intro::showstring2(10, 10, message);
    const auto alone = layer();
    std::memset(intro::pici, untouched, intro::pici_size);
    intro::showstring1(10, 10, message);
    intro::showstring2(10, 10, message);
    EXPECT_EQ(layer(), alone);
}

// A space is not skipped: it clears its 8x8 cell. Codes 32 and 123 are the two ends of the range
// with slots, as 31 and 124 are refused below.
TEST_F(Strings, ASpaceAndCode123AreCellsOfZeros) {
    intro::showchar(0, 0, ' ');
    intro::showchar(8, 0, 123);
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(intro::dbuf[r * 320 + x], 0);
    EXPECT_EQ(intro::dbuf[16], untouched);
}

// There is no clip at the right edge, only a linear offset: column 316 + 4 is offset 320, the
// start of row 1. The glyph's columns 4 to 7 therefore land in columns 0 to 3 there, and column 4
// keeps the fill.
TEST_F(Strings, ACellPastColumn319GoesOnInTheNextRow) {
    intro::showchar(316, 0, 'H'); // columns 0,1 and 4,5 of each row are set
    EXPECT_EQ(intro::dbuf[316], 255);
    EXPECT_EQ(intro::dbuf[320 + 0], 255); // glyph column 4
    EXPECT_EQ(intro::dbuf[320 + 3], 0);   // glyph column 7
    EXPECT_EQ(intro::dbuf[320 + 4], untouched);
}

// Codes without a slot and cells with a byte outside their buffer draw nothing at all.
struct Refused {
    // Chooses the function as well as the buffer: showchar1 draws into pici, showchar into dbuf.
    bool into_layer;
    std::int16_t x, y;
    unsigned char code;
};
// GoogleTest calls this to name a failing case. The code is printed as an int, because 0 or 31 as
// a character would be unreadable.
void PrintTo(const Refused& c, std::ostream* os) {
    *os << "code " << int{c.code} << " at (" << c.x << ", " << c.y << ") into "
        << (c.into_layer ? "pici" : "dbuf");
}

class RefusedCell : public Strings, public ::testing::WithParamInterface<Refused> {};

// Both buffers are compared whole, so a write that strayed into the other one, or into the spare
// bytes at the end, is caught too.
TEST_P(RefusedCell, ChangesNoByte) {
    const Refused& c = GetParam();
    if (c.into_layer)
        intro::showchar1(c.x, c.y, c.code);
    else
        intro::showchar(c.x, c.y, c.code);
    EXPECT_EQ(frame(), std::vector<std::uint8_t>(intro::dbuf_size, untouched));
    EXPECT_EQ(layer(), std::vector<std::uint8_t>(intro::pici_size, untouched));
}

// A cell's last byte is (y + 7) * 320 + x + 7: at (313, 192) that is 63680 + 320 = 64000, and at
// (318, 42) 15680 + 325 = 16005. The extreme coordinates guard against 16-bit arithmetic: cut to
// 16 bits, the starts of (-32768, -32768) and (32767, 32767) would be 32768 and 32447, both inside
// the picture.
INSTANTIATE_TEST_SUITE_P(
    Text, RefusedCell,
    ::testing::Values(Refused{false, 10, 10, 0}, Refused{false, 10, 10, 31},
                      Refused{false, 10, 10, 124}, Refused{true, 10, 10, 255},
                      Refused{false, 313, 192, 'A'}, // last byte would be 64000
                      Refused{false, 0, 193, 'A'}, Refused{false, -1, 0, 'A'},
                      Refused{false, 0, -1, 'A'}, Refused{false, -32768, -32768, 'A'},
                      Refused{false, 32767, 32767, 'A'},
                      Refused{true, 318, 42, 'A'}, // last byte would be 16005
                      Refused{true, 0, 44, 'A'}, Refused{true, -8, 0, 'A'}));

// One column left of the refused cells above: (312, 192) ends at 63680 + 319 = 63999 and (317, 42)
// at 15680 + 324 = 16004.
TEST_F(Strings, CellsEndingOnTheLastByteOfTheirBufferAreDrawn) {
    intro::showchar(312, 192, 'A');
    EXPECT_NE(intro::dbuf[63999 - 7], untouched);
    EXPECT_EQ(intro::dbuf[64000], untouched);
    intro::showchar1(317, 42, 'A');
    EXPECT_EQ(intro::pici[16004], 0); // glyph row 7 is clear
    EXPECT_NE(intro::pici[42 * 320 + 317], untouched);
}

// The bounds are checked for each cell, not for the string: 'A' and 'B' fit, 'B' ending exactly at
// 63999, and stay drawn when 'C' is refused.
TEST_F(Strings, ACellOfAStringPastTheFrameIsRefusedAlone) {
    intro::showstring(304, 192, "ABC"); // 'C' would end at byte 64007
    EXPECT_NE(intro::dbuf[192 * 320 + 304], untouched);
    EXPECT_NE(intro::dbuf[192 * 320 + 312], untouched);
    EXPECT_EQ(intro::dbuf[193 * 320], untouched); // where 'C' would have started
    for (int i = 64000; i < intro::dbuf_size; ++i) EXPECT_EQ(intro::dbuf[i], untouched);
}

// The layer has 16005 bytes, so the clear stops two short of its end and the last two keep what
// they held.
TEST_F(Strings, PicicleerClearsBytes0To16002Only) {
    intro::picicleer();
    for (int i = 0; i <= 16002; ++i) ASSERT_EQ(intro::pici[i], 0) << i;
    EXPECT_EQ(intro::pici[16003], untouched);
    EXPECT_EQ(intro::pici[16004], untouched);
}

} // namespace
