// The PCX picture loader and the picture blit.
#pragma once

#include <cstdint>
#include <cstdio>

namespace intro {

extern std::FILE* fp;      // the picture file while it is read
extern std::uint16_t w, h; // picture size in pixels
extern std::uint8_t* pcx;  // the working picture, w*h bytes
extern std::uint8_t* pic;  // the picture as loaded, w*h bytes

// Loads a run-length encoded PCX into pcx (and allocates pic); ends the program on failure.
void avaapcx(const char* tiedosto);
// Copies the w x h picture in pcx into dbuf with its top-left pixel at (xx, yy).
void naytapcx(std::int16_t xx, std::int16_t yy);

} // namespace intro
