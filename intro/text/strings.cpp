// The text layer, glyph cells and strings drawn from the glyph tables, and the layer's clear.
#include "intro/text/text.h"

#include "intro/video/video.h"

#include <cstring>

namespace intro {

// Cleared at allocation, so a layer that is composited before its first clear shows nothing.
std::uint8_t* pici = new std::uint8_t[pici_size]();

namespace {

constexpr int row_bytes = 320;

// An opaque 8x8 cell: eight row copies, zeros included. The target is one run of bytes, so a
// cell past column 319 goes on in the next row. Codes outside 32..123 have no slot, and a cell
// with any byte outside the target's `size` bytes is refused: nothing is drawn.
void draw_cell(const signed char* table, std::uint8_t* target, std::int32_t size, std::int16_t x,
               std::int16_t y, unsigned char shar) {
    if (shar < 32 || shar > 123) return;
    const std::int32_t first = std::int32_t{y} * row_bytes + x;
    const std::int32_t last = first + 7 * row_bytes + 7;
    if (first < 0 || last >= size) return;
    const signed char* glyph = table + (shar - 32) * 64;
    for (int r = 0; r < 8; ++r) std::memcpy(target + first + r * row_bytes, glyph + r * 8, 8);
}

// No wrap and no control characters: every byte is a cell, 8 pixels right of the last.
template <void (*show)(std::int16_t, std::int16_t, unsigned char)>
void draw_string(std::int16_t x, std::int16_t y, const char* string) {
    for (; *string != '\0'; ++string) {
        show(x, y, static_cast<unsigned char>(*string));
        x = static_cast<std::int16_t>(x + 8);
    }
}

} // namespace

// The credits draw into the frame's picture bytes; the spare bytes after them are the sweeps'.
void showchar(std::int16_t x, std::int16_t y, unsigned char shar) {
    draw_cell(chars3, dbuf, picture_bytes, x, y, shar);
}
void showchar1(std::int16_t x, std::int16_t y, unsigned char shar) {
    draw_cell(chars1, pici, pici_size, x, y, shar);
}
void showchar2(std::int16_t x, std::int16_t y, unsigned char shar) {
    draw_cell(chars2, pici, pici_size, x, y, shar);
}

void showstring(std::int16_t x, std::int16_t y, const char* string) {
    draw_string<showchar>(x, y, string);
}
void showstring1(std::int16_t x, std::int16_t y, const char* string) {
    draw_string<showchar1>(x, y, string);
}
void showstring2(std::int16_t x, std::int16_t y, const char* string) {
    draw_string<showchar2>(x, y, string);
}

// 8001 two-byte words and one byte: the 50 shown rows and 3 bytes beyond; 16003 and 16004 are
// left as they are.
void picicleer() {
    std::memset(pici, 0, 8001 * 2 + 1);
}

} // namespace intro
