// The font capture: the slot layout, the colour of set and clear pixels, recolouring, and the
// blank slot 91; and the font the ROM serves, compiled from assets/font.txt.
#include "intro/pc/font_rom.h"
#include "intro/pc/pc.h"
#include "intro/text/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>

namespace {

// Checks how ROM glyphs are spread into three global tables, one byte per pixel and 64 bytes per
// glyph. The parameterised tests run once for each pair of capture function and table; since the
// tables outlive a test, each test captures before it reads. The remaining tests check that the
// captures keep to their own tables and that the ROM matches the compiled font.
struct Table {
    const char* name;
    void (*capture)(signed char);
    signed char* table;
};
void PrintTo(const Table& t, std::ostream* os) {
    *os << t.name;
}

class Capture : public ::testing::TestWithParam<Table> {};

TEST_P(Capture, PutsCodeAInSlot33Bytes2112To2175) {
    GetParam().capture(-1);
    const std::uint8_t* rom = pc::rom_glyph('A');
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 8; ++j) {
            // Bit 7 is the leftmost pixel, so column j is read from bit 7 - j.
            const bool set = (rom[r] >> (7 - j)) & 1;
            // Slots count from code 32, so 'A' (65) is slot 33 and starts at 33 * 64 = 2112.
            ASSERT_EQ(GetParam().table[2112 + r * 8 + j], set ? -1 : 0) << r << ',' << j;
        }
}

TEST_P(Capture, LeavesTheSpaceAndSlot91Blank) {
    GetParam().capture(-1);
    GetParam().capture(77);
    const signed char* t = GetParam().table;
    EXPECT_TRUE(std::all_of(t, t + 64, [](signed char b) { return b == 0; }));
    // Code 122 fills slot 90, so slot 91 lies just past the last glyph and must stay zero whatever
    // the colour.
    EXPECT_TRUE(std::all_of(t + 91 * 64, t + 92 * 64, [](signed char b) { return b == 0; }));
}

TEST_P(Capture, RecoloursEveryGlyph) {
    GetParam().capture(-1);
    GetParam().capture(-128);
    const std::set<signed char> values(GetParam().table,
                                       GetParam().table + intro::glyph_table_size);
    // Any pixel the second capture missed would still be -1 and add a third value to the set.
    EXPECT_EQ(values, (std::set<signed char>{-128, 0}));
}

TEST_P(Capture, WithColour0LeavesAllZero) {
    // Fills the table first, so the zeros checked below must come from the second capture.
    GetParam().capture(-1);
    GetParam().capture(0);
    const signed char* t = GetParam().table;
    EXPECT_TRUE(std::all_of(t, t + intro::glyph_table_size, [](signed char b) { return b == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Text, Capture,
                         ::testing::Values(Table{"chars3", intro::getchars, intro::chars3},
                                           Table{"chars1", intro::getchars1, intro::chars1},
                                           Table{"chars2", intro::getchars2, intro::chars2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Capture, FillsOnlyItsOwnTable) {
    intro::getchars1(-1);
    intro::getchars2(-128);
    // Each table gets its own colour and all are read only after the last capture, so a later
    // capture spilling into an earlier table would show.
    intro::getchars(5);
    EXPECT_EQ(intro::chars1[2112 + 2], -1); // 'A' row 0 column 2 is set
    EXPECT_EQ(intro::chars2[2112 + 2], -128);
    EXPECT_EQ(intro::chars3[2112 + 2], 5);
}

TEST(RomFont, ServesCodes32To122AndBlankOtherwise) {
    for (int code = 32; code <= 122; ++code)
        EXPECT_TRUE(std::equal(pc::rom_glyph(static_cast<std::uint8_t>(code)),
                               pc::rom_glyph(static_cast<std::uint8_t>(code)) + 8,
                               pc::font_rom.begin() + (code - 32) * 8));
    // 31 and 123 are the codes just outside the font's range; 0 and 255 are the ends of a byte.
    for (const int code : {0, 31, 123, 255}) {
        const std::uint8_t* glyph = pc::rom_glyph(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(std::all_of(glyph, glyph + 8, [](std::uint8_t b) { return b == 0; }));
    }
}

// Every printable glyph but the space has ink; letters are drawn, not left blank.
TEST(RomFont, EveryVisibleCodeHasAGlyph) {
    for (int code = 33; code <= 122; ++code) {
        const std::uint8_t* glyph = pc::rom_glyph(static_cast<std::uint8_t>(code));
        EXPECT_TRUE(std::any_of(glyph, glyph + 8, [](std::uint8_t b) { return b != 0; }))
            << static_cast<char>(code);
    }
}

} // namespace
