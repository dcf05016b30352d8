// The ROM font captured into coloured glyph tables, the text layer, glyph and string drawing.
#pragma once

#include <cstdint>

namespace intro {

constexpr int glyph_table_size = 92 * 64; // slot k holds code 32 + k; slot 91 stays blank
constexpr int pici_size = 16005;

extern signed char chars1[glyph_table_size]; // message, colour 255, into pici
extern signed char chars2[glyph_table_size]; // message, colour 128, into pici
extern signed char chars3[glyph_table_size]; // credits, into dbuf

// The text layer: 320-byte rows, rows 0..49 shown over the frame's top rows, 0 transparent.
extern std::uint8_t* pici;

void getchars(signed char col);  // fills chars3
void getchars1(signed char col); // fills chars1
void getchars2(signed char col); // fills chars2

// An opaque 8x8 cell, top-left at (x, y); a cell past column 319 goes on in the next row. A
// code outside 32..123, or a cell with any byte outside its target (dbuf's 64000 picture bytes,
// pici's 16005 bytes), is refused: nothing is drawn.
void showchar(std::int16_t x, std::int16_t y, unsigned char shar);  // chars3 into dbuf
void showchar1(std::int16_t x, std::int16_t y, unsigned char shar); // chars1 into pici
void showchar2(std::int16_t x, std::int16_t y, unsigned char shar); // chars2 into pici
// One cell per byte, 8 pixels apart on row y; no wrap, no control characters.
void showstring(std::int16_t x, std::int16_t y, const char* string);
void showstring1(std::int16_t x, std::int16_t y, const char* string);
void showstring2(std::int16_t x, std::int16_t y, const char* string);

// Clears pici bytes 0..16002: the 50 shown rows and 3 bytes beyond.
void picicleer();

} // namespace intro
