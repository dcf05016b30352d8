// The frame buffer and what acts on the display: mode, presentation, clearing, retrace wait,
// keyboard poll; single bytes, clipped pixels and lines. The passes over the whole buffer are
// in intro/driver/passes.h.
#pragma once

#include <cstdint>

namespace intro {

constexpr int dbuf_size = 64005; // 320x200 picture and 5 spare bytes the sweeps reach into
constexpr int picture_bytes = 64000;

// The frame buffer: pixel (x, y) at byte y*320 + x. Allocated before main, freed at shutdown.
extern std::uint8_t* dbuf;

// BIOS video mode: 0x13 for 320x200x256, 3 for text.
void setmode(signed char a);
// Presents the frame: dbuf's 64000 picture bytes to video memory, no retrace wait.
void p();
// Clears the picture bytes to 0; the spare bytes are left alone.
void cleer();
// Stores one byte at a linear index 0..63999. Indices above 32767 arrive as negative ints and
// address as the unsigned 16-bit offset they are; offsets past the picture store nothing.
void ppdb(std::int16_t yx, signed char c);
// Waits for the start of the next vertical retrace.
void wvr();
// -1 when a keystroke is waiting (it stays waiting), 0 otherwise.
std::int16_t kbhit();
// Waits for a keystroke and discards it.
void getch();

// One pixel, clipped to 3 <= x <= 319, 1 <= y <= 199.
void pp(std::int16_t x, std::int16_t y, signed char col);
// A segment by an error-term stepper: start drawn, end not; nothing when x1 == x2 or y1 == y2.
void lini(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, signed char c);

} // namespace intro
