// The 8x8 font the ROM holds for codes 32..122, made at build time from the font text file.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

constexpr int font_first_code = 32;
constexpr int font_last_code = 122;
constexpr int font_glyphs = font_last_code - font_first_code + 1; // 91

extern const std::array<std::uint8_t, font_glyphs * 8> font_rom;

} // namespace pc
