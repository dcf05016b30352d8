// The PC's 80x25 text screen, as the window shows the closing text after the show: grey on
// black in the ROM font, each 8x8 glyph doubled down into an 8x16 cell, 640x400 in all.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace hosts {

constexpr int text_columns = 80;
constexpr int text_rows = 25;
constexpr int cell_width = 8;
constexpr int cell_height = 16;
constexpr int text_screen_width = text_columns * cell_width; // 640
constexpr int text_screen_height = text_rows * cell_height;  // 400
constexpr std::uint32_t text_grey = 0xFFAAAAAAU;             // the colour of attribute 7
constexpr std::uint32_t text_black = 0xFF000000U;

// The screen with `text` written from its top left as the console writes it: a line break
// starts the next row, a row wraps after 80 characters, and past the last row the screen
// scrolls. Characters the font lacks show as blanks. ARGB, row-major.
std::vector<std::uint32_t> text_screen(std::string_view text);

} // namespace hosts
