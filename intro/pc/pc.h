// The PC as the show sees it: the BIOS and DOS services, VGA video memory and ports, the
// keyboard, the ROM font and the pause. Effect code reaches the machine only through these.
#pragma once

#include "intro/pc/hardware.h"

#include <cstdint>
#include <string>

namespace pc {

// BIOS int 10h, function 00h: set the video mode (0x13 graphics, 3 text). Clears the screen and
// loads the BIOS default palette.
void bios_set_mode(std::uint8_t mode);

// Segment A000h: the 64000 bytes the VGA shows in mode 0x13, one colour index per pixel.
std::uint8_t* video_memory();

// Called once the frame buffer has been copied into video memory: the monitor shows it (and a
// recording host writes it down). Paces the show.
void frame_presented();

// Port I/O, as the VGA's DAC and status registers answer it.
void outp(std::uint16_t port, std::uint8_t value);
std::uint8_t inp(std::uint16_t port);

// BIOS int 16h, function 01h: is a keystroke waiting? The keystroke stays in the buffer.
bool bios_key_waiting();

// DOS int 21h, function 08h: wait for a keystroke and take it out of the buffer.
void dos_read_key();

// The ROM's 8x8 glyph of `code` (32..122): 8 rows, top first, bit 7 the leftmost pixel.
// Any other code answers an empty glyph.
const std::uint8_t* rom_glyph(std::uint8_t code);

// Where DOS finds the file `name` to open (int 21h, function 3Dh): the current folder first,
// then the folder of data installed with the program (see disk.h).
std::string file_path(const char* name);

// Not the PC's: after the show's own message that the file `name` is missing (which ends
// without a line end), a line of its own for the user saying where it was looked for.
void report_missing_file(const char* name);

// The run-time library's delay(): pause for `ms` milliseconds.
void delay(unsigned ms);

} // namespace pc
