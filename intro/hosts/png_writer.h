// Screens as indexed PNG files: the 320x200 colour indices, the 256 colours beside them, and the
// pixel shape of the 4:3 monitor they were made for.
#pragma once

#include "intro/pc/host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hosts {

// A pixel of the 320x200 mode on a 4:3 monitor is 6/5 as tall as it is wide; pHYs says so as
// 6 pixels a unit across and 5 down.
constexpr std::uint32_t png_pixels_per_unit_x = 6;
constexpr std::uint32_t png_pixels_per_unit_y = 5;

// Encodes a frame as an 8-bit indexed PNG whose PLTE holds its palette in full. Returns the
// file's bytes in `png`.
pc::Status encode_indexed_png(const pc::Frame& frame, std::vector<std::uint8_t>& png);

// Writes the frame to `path`, which must not exist: the file appears whole or not at all and
// never replaces another. A failure names the path.
pc::Status write_indexed_png(const std::string& path, const pc::Frame& frame);

} // namespace hosts
