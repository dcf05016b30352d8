// The PCX picture loader and the picture blit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

namespace intro {

extern std::FILE* fp;      // the picture file while it is read
extern std::uint16_t w, h; // picture size in pixels
extern std::uint8_t* pcx;  // the working picture, w*h bytes
extern std::uint8_t* pic;  // the picture as loaded, w*h bytes

// Loads a run-length encoded PCX into pcx (and allocates pic); ends the program on failure.
// Failure is text mode, a message naming the file on stderr without a line end, and exit
// status 1: a missing file (or a link to none), one that cannot be read (no permission, a link
// loop, no descriptor left, a read error, or not a regular file: a FIFO is refused, never
// waited on), no memory, or a picture that cannot fit its 16-bit buffers (a file that ends
// inside the 128-byte header, a width or height of 0, 65536 pixels or more). A run reaching
// beyond the last pixel is cut there.
void avaapcx(const char* tiedosto);
// The same from a picture file's bytes read ahead, named `tiedosto` in the messages (a
// picture that cannot fit its buffers); empty: the file `tiedosto` is read as above.
void avaapcx(const char* tiedosto, std::span<const std::uint8_t> data);
// Copies the w x h picture in pcx into dbuf with its top-left pixel at (xx, yy). Not clipped
// at the frame's edges: a row past column 319 goes on in the next frame row. Bytes that would
// land outside frame bytes 0..63999 are dropped, so any position is safe.
void naytapcx(std::int16_t xx, std::int16_t yy);

} // namespace intro
