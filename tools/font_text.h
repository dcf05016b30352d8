// The font's text form (assets/font.txt): "char 0xNN" lines, each followed by 8 rows of 8
// pixels, '#' set and '.' clear, for every code 0x20..0x7A in order. Lines starting with ';'
// and blank lines are skipped.
#pragma once

#include "intro/pc/font_rom.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tools {

// The codes the ROM holds are the PC model's.
constexpr int font_first_code = pc::font_first_code;
constexpr int font_last_code = pc::font_last_code;
constexpr int font_glyph_count = pc::font_glyphs;

// The ROM layout: 8 bytes a glyph in code order, top row first, bit 7 the leftmost pixel.
using FontRom = std::array<std::uint8_t, font_glyph_count * 8>;

struct FontError {
    int line = 0; // 1-based line of the text where the fault is
    std::string message;
};

std::variant<FontRom, FontError> parse_font_text(std::string_view text);

} // namespace tools
