// The text screen the window holds after the show: the ROM font's glyphs doubled down into
// 8x16 cells, grey on black, lines and wrapping and scrolling as the console has them.
#include "intro/hosts/window/text_screen.h"
#include "intro/pc/font_rom.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using hosts::cell_height;
using hosts::cell_width;
using hosts::text_screen_width;

// Whether cell (row, column) holds exactly the glyph of `c`, each font row two pixel rows.
bool cell_is(const std::vector<std::uint32_t>& screen, int row, int column, char c) {
    for (int y = 0; y < cell_height; ++y) {
        const std::uint8_t bits =
            pc::font_rom[std::size_t(c - pc::font_first_code) * 8 + std::size_t(y / 2)];
        for (int x = 0; x < cell_width; ++x) {
            const std::uint32_t p = screen[std::size_t(row * cell_height + y) * text_screen_width +
                                           std::size_t(column * cell_width + x)];
            if (p != ((bits & (0x80U >> x)) != 0 ? hosts::text_grey : hosts::text_black))
                return false;
        }
    }
    return true;
}

TEST(TextScreen, GlyphsFillTheirCellsFromTheTopLeft) {
    const auto screen = hosts::text_screen("     -=VELMORAN=-\n\nKoodi: Motti\n");
    ASSERT_EQ(screen.size(), std::size_t(640) * 400);
    EXPECT_TRUE(cell_is(screen, 0, 5, '-'));
    EXPECT_TRUE(cell_is(screen, 0, 8, 'E'));
    EXPECT_TRUE(cell_is(screen, 2, 0, 'K'));
    EXPECT_TRUE(cell_is(screen, 2, 11, 'i'));
    EXPECT_TRUE(cell_is(screen, 1, 0, ' '));
    EXPECT_TRUE(cell_is(screen, 3, 0, ' '));
}

TEST(TextScreen, LongLinesWrapAndTheScreenScrolls) {
    const auto wrapped = hosts::text_screen(std::string(80, 'x') + "y");
    EXPECT_TRUE(cell_is(wrapped, 0, 79, 'x'));
    EXPECT_TRUE(cell_is(wrapped, 1, 0, 'y'));
    std::string many;
    for (int i = 0; i < 30; ++i) many += char('A' + i % 26) + std::string("\r\n");
    const auto scrolled = hosts::text_screen(many);
    // 30 lines and the empty one after them: the last 25 rows show lines 7 to 30.
    EXPECT_TRUE(cell_is(scrolled, 0, 0, 'G'));
    EXPECT_TRUE(cell_is(scrolled, 23, 0, 'D'));
    EXPECT_TRUE(cell_is(scrolled, 24, 0, ' '));
}

TEST(TextScreen, CharactersTheFontLacksAreBlank) {
    const auto screen = hosts::text_screen("{\x7f\xc3\xa4\t");
    for (int column = 0; column < 5; ++column) EXPECT_TRUE(cell_is(screen, 0, column, ' '));
}

} // namespace
