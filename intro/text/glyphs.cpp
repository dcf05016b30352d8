// The ROM font captured into coloured glyph tables, one byte per pixel.
#include "intro/text/text.h"

#include "intro/pc/pc.h"

namespace intro {

signed char chars1[glyph_table_size] = {};
signed char chars2[glyph_table_size] = {};
signed char chars3[glyph_table_size] = {};

namespace {

// Codes 32..122 in order, top row first, bit 7 first: the bytes follow one another from the
// start of the table, so slot k is code 32 + k. Slot 91 is never written and stays zero.
void capture(signed char* table, signed char col) {
    int n = 0;
    for (int code = 32; code <= 122; ++code) {
        const std::uint8_t* rows = pc::rom_glyph(static_cast<std::uint8_t>(code));
        for (int r = 0; r < 8; ++r)
            for (int bit = 7; bit >= 0; --bit) table[n++] = (rows[r] >> bit) & 1 ? col : 0;
    }
}

} // namespace

void getchars(signed char col) {
    capture(chars3, col);
}
void getchars1(signed char col) {
    capture(chars1, col);
}
void getchars2(signed char col) {
    capture(chars2, col);
}

} // namespace intro
